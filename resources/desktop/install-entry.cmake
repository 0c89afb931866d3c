# Installs the desktop entry `entry` with its program named by its installed path, staged as
# `staged`. A session that started before the install has no bin folder of the prefix on its
# PATH, and the desktop ignores an entry whose program it cannot find there.
set(program_folder "${CMAKE_INSTALL_PREFIX}/bin")
# The entry format quotes the path: a backslash before \ " ` and $, every backslash doubled
# again as in any text value, and % doubled as the escape of the field codes.
foreach(reserved "\\" "\"" "`" "$")
    string(REPLACE "${reserved}" "\\${reserved}" program_folder "${program_folder}")
endforeach()
string(REPLACE "\\" "\\\\" program_folder "${program_folder}")
string(REPLACE "%" "%%" program_folder "${program_folder}")

file(READ "${entry}" text)
if(NOT text MATCHES "\nExec=([^ \n]+)")
    message(FATAL_ERROR "${entry} has no Exec line")
endif()
set(program "${CMAKE_MATCH_1}")
string(REPLACE "\nExec=${program}" "\nExec=\"${program_folder}/${program}\"" text "${text}")
file(WRITE "${staged}" "${text}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${staged}")
