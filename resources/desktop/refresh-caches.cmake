# Refreshes the desktop's caches of applications (with their MIME types) and of icons over what
# was installed, with whichever of the tools the machine has. A staged install (DESTDIR) for a
# package leaves that to the package's own triggers.
function(refresh tool)
    find_program(path_of_${tool} ${tool})
    if(NOT path_of_${tool})
        return()
    endif()
    execute_process(COMMAND ${path_of_${tool}} ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
        message(WARNING "${tool} failed (${status}): ${error}")
    endif()
endfunction()

if("$ENV{DESTDIR}" STREQUAL "")
    set(share "${CMAKE_INSTALL_PREFIX}/share")
    refresh(update-desktop-database -q "${share}/applications")
    # A hicolor folder in a home has no theme index of its own; the system's applies.
    refresh(gtk-update-icon-cache -q -f -t "${share}/icons/hicolor")
endif()
