#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// Points the user's data, settings and runtime folders at a fresh temporary folder for its
// lifetime, so a test and the commands it starts share nothing with the machine's session.
class IsolatedHome {
public:
    IsolatedHome();
    ~IsolatedHome();
    IsolatedHome(const IsolatedHome&) = delete;
    IsolatedHome& operator=(const IsolatedHome&) = delete;

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    // Absent where the variable was not set, so it is unset again rather than left empty.
    using Saved = std::optional<QByteArray>;
    static Saved save(const char* name);
    static void restore(const char* name, const Saved& value);

    Saved m_oldData = save("XDG_DATA_HOME");
    Saved m_oldConfig = save("XDG_CONFIG_HOME");
    Saved m_oldRuntime = save("XDG_RUNTIME_DIR");
};
