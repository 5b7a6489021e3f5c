#include "shell/core/PrivateFiles.h"

#include "shell/core/AppHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

constexpr QFileDevice::Permissions OwnerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions OwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// A home that was there before the program (the user made it and set
// QUORVANTELA_HOME, a script made it: 0755) is closed to others as the
// program's own folders are, when it is the user's.
void closeToOthers(const QString& home)
{
    const QByteArray path = QFile::encodeName(home);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || (st.st_mode & 077) == 0 || st.st_uid != ::geteuid())
        return;
    ::chmod(path.constData(), 0700);
}

bool insideHome(const QString& path)
{
    const QString home = QDir::cleanPath(QFileInfo(AppHome::path()).absoluteFilePath());
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return target == home || target.startsWith(home + QLatin1Char('/'));
}

} // namespace

bool PrepareHome()
{
    const QString home = AppHome::path();
    if (!QFileInfo(home).isDir()) {
        const QString parent = QFileInfo(home).absolutePath();
        if (!QDir().mkpath(parent))
            return false;
        // Made with its final rights, so there is no moment in which others may enter.
        if (!QDir().mkdir(home, OwnerOnlyFolder) && !QFileInfo(home).isDir())
            return false;
    }
    closeToOthers(home);
    // The PDFs' folder, where a new company's mail settings look for them:
    // its first test mail finds it before any document was printed.
    const QString pdf = QDir(home).filePath(QStringLiteral("Pdf"));
    if (!QFileInfo(pdf).isDir())
        QDir().mkdir(pdf, OwnerOnlyFolder);
    return true;
}

bool MakeFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return true;
    // What the program keeps in its home is the user's alone, folders and all.
    if (insideHome(path))
        return MakePrivateFolder(path);
    return QDir().mkpath(path);
}

bool MakePrivateFolder(const QString& path)
{
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(target).isDir())
        return true;
    if (insideHome(target) && !PrepareHome())
        return false;
    // The missing levels from the top down, each made with its final rights.
    QStringList missing;
    for (QString at = target; !QFileInfo(at).exists(); at = QFileInfo(at).absolutePath()) {
        missing.prepend(at);
        if (QFileInfo(at).absolutePath() == at)
            break;
    }
    for (const QString& folder : missing) {
        if (!QDir().mkdir(folder, OwnerOnlyFolder) && !QFileInfo(folder).isDir())
            return false;
    }
    return QFileInfo(target).isDir();
}

bool WritePrivateFile(const QString& path, const QByteArray& content)
{
    if (!MakeFolder(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The new content is written under a temporary name that becomes the
    // file: it must be private before the first byte goes in.
    if (!file.setPermissions(OwnerReadWrite) || file.write(content) != content.size())
        return false;
    return file.commit();
}

NewFileOutcome WriteNewPrivateFile(const QString& path, const QByteArray& content)
{
    if (!MakeFolder(QFileInfo(path).absolutePath()))
        return NewFileOutcome::Failed;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? NewFileOutcome::Exists : NewFileOutcome::Failed;
    const char* data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ::close(fd);
            ::unlink(name.constData()); // no half file under the name
            return NewFileOutcome::Failed;
        }
        data += written;
        left -= written;
    }
    return ::close(fd) == 0 ? NewFileOutcome::Written : NewFileOutcome::Failed;
}

bool SyncFileSystemOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

bool CreatePrivateFile(const QString& path)
{
    if (!MakeFolder(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST;
    ::close(fd);
    return true;
}

bool IsOpenToOthers(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

} // namespace qv
