/*
 * Saves three XDG variables, points them at subfolders of a temporary folder and puts them back on
 * destruction. The old values are read by the member initialisers in the header, which run before
 * the constructor body overwrites the environment.
 */
#include "IsolatedHome.h"

#include <QDir>
#include <QFile>

IsolatedHome::Saved IsolatedHome::save(const char* name) {
    return qEnvironmentVariableIsSet(name) ? Saved(qgetenv(name)) : std::nullopt;
}

void IsolatedHome::restore(const char* name, const Saved& value) {
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

IsolatedHome::IsolatedHome() {
    const QDir dir(m_dir.path());
    dir.mkpath(QStringLiteral("data"));
    dir.mkpath(QStringLiteral("config"));
    dir.mkpath(QStringLiteral("runtime"));
    // Qt accepts only a runtime folder that its owner alone may enter.
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("runtime"))));
}

// This body runs before m_dir is destroyed, so the variables stop naming the folder before it is
// removed.
IsolatedHome::~IsolatedHome() {
    restore("XDG_DATA_HOME", m_oldData);
    restore("XDG_CONFIG_HOME", m_oldConfig);
    restore("XDG_RUNTIME_DIR", m_oldRuntime);
}
