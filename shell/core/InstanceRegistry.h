#pragma once

#include <QString>

namespace qv {

// Holds an exclusive lock on a file for the life of the object (flock): the
// one way the program's instances on this computer take turns at a shared
// step. Blocks until the lock is had; raises qv::Error when the file cannot
// be opened.
class FileLock {
public:
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd = -1;
};

// The running instances of the program that share something (the database
// tunnel), counted with lock files in one folder: each instance holds a lock
// on a file of its own while it is registered. A file whose lock can be taken
// was left by an instance that ended without leaving (a crash) and is
// removed, so the count never includes the dead.
class InstanceRegistry {
public:
    explicit InstanceRegistry(QString folder);
    ~InstanceRegistry(); // leaves
    InstanceRegistry(const InstanceRegistry&) = delete;
    InstanceRegistry& operator=(const InstanceRegistry&) = delete;

    const QString& folder() const { return m_folder; }
    // A lock over the folder for steps that must see the count unchanged.
    QString guardFile() const;

    // Call with guardFile() locked.
    void enter();
    void leave();
    bool entered() const { return m_fd >= 0; }
    // Registered instances still running, this one included when entered.
    int count() const;

private:
    QString m_folder;
    QString m_ownFile;
    int m_fd = -1;
};

} // namespace qv
