#pragma once

#include <QString>

// A folder that refuses writes as a read-only drive or a full one does, for root as well as for a
// normal user: file permissions bind only the latter, a mount binds both. Mounts are made in a
// mount namespace of the process's own (entered through a user namespace when not root), so no
// other process sees them and they vanish with the process.
//
// The namespace belongs to the thread that enters it and to the threads it starts afterwards, and
// a user namespace can only be entered by a process of one thread: call available() before main
// starts any thread, from the initialiser of a variable at namespace scope.
class PrivateMount {
public:
    // Enters the namespace on the first call. Empty when mounts can be made, else why not.
    static QString available();

    // The folder mounted over itself, read-only.
    static PrivateMount readOnly(const QString& folder);
    // An empty volume of `bytes` (whole pages) mounted over the folder.
    static PrivateMount small(const QString& folder, qint64 bytes);

    ~PrivateMount();
    PrivateMount(PrivateMount&& other) noexcept;
    PrivateMount(const PrivateMount&) = delete;
    PrivateMount& operator=(const PrivateMount&) = delete;
    PrivateMount& operator=(PrivateMount&&) = delete;

private:
    explicit PrivateMount(QString folder) : m_folder(std::move(folder)) {}

    QString m_folder; // empty once moved from
};
