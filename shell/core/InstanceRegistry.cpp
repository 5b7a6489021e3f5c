/*
 * Counts running instances through flock locks that the kernel drops when a process ends, even
 * after a crash. An InstanceRegistry creates and locks a file of its own in enter() and removes it
 * in leave(); count() tries the lock of each other file to tell live from dead. Callers hold a
 * FileLock on guardFile() around these steps, because count() also deletes files.
 */
#include "shell/core/InstanceRegistry.h"

#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qv {

namespace {

// The hyphen keeps the guard file "instances.lock" out of the match, so it is neither counted nor
// removed.
const QString InstancePattern = QStringLiteral("instance-*.lock");

int openForLock(const QString& path)
{
    // O_CLOEXEC keeps the descriptor from programs started later, which would otherwise hold the
    // lock on after this process closed it.
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

void makeFolder(const QString& folder)
{
    if (!MakeFolder(folder))
        throw Error(QStringLiteral("Αδυναμία δημιουργίας του φακέλου %1").arg(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

FileLock::FileLock(const QString& path)
{
    makeFolder(QFileInfo(path).absolutePath());
    m_fd = openForLock(path);
    if (m_fd < 0)
        throw Error(QStringLiteral("Αδυναμία ανοίγματος του αρχείου %1").arg(path));
    // A signal can interrupt the blocking wait, which is then begun again.
    while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the lock
}

InstanceRegistry::InstanceRegistry(QString folder) : m_folder(std::move(folder)) {}

InstanceRegistry::~InstanceRegistry() { leave(); }

QString InstanceRegistry::guardFile() const { return QDir(m_folder).filePath(QStringLiteral("instances.lock")); }

void InstanceRegistry::enter()
{
    if (entered())
        return;
    makeFolder(m_folder);
    m_ownFile = QDir(m_folder).filePath(QStringLiteral("instance-%1-%2.lock")
                                            .arg(QCoreApplication::applicationPid())
                                            .arg(QUuid::createUuid().toString(QUuid::Id128).left(8)));
    // Until the flock below succeeds, the new file looks abandoned to another instance's count(),
    // which would delete it; the guard lock closes that gap.
    m_fd = openForLock(m_ownFile);
    if (m_fd < 0)
        throw Error(QStringLiteral("Αδυναμία ανοίγματος του αρχείου %1").arg(m_ownFile));
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        // Back to -1, so that entered() stays false and the destructor does not close the
        // descriptor again.
        m_fd = -1;
        throw Error(QStringLiteral("Αδυναμία κλειδώματος του αρχείου %1").arg(m_ownFile));
    }
}

void InstanceRegistry::leave()
{
    if (!entered())
        return;
    QFile::remove(m_ownFile);
    ::close(m_fd);
    m_fd = -1;
    m_ownFile.clear();
}

int InstanceRegistry::count() const
{
    int live = 0;
    const QDir dir(m_folder);
    for (const QString& name : dir.entryList({InstancePattern}, QDir::Files)) {
        const QString path = dir.filePath(name);
        if (path == m_ownFile) {
            ++live;
            continue;
        }
        // Without O_CREAT, a file that vanished after the listing is skipped instead of made anew.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Nobody holds it: its instance is gone.
            QFile::remove(path);
        } else {
            ++live;
        }
        ::close(fd);
    }
    return live;
}

} // namespace qv
