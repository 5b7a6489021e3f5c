/*
 * Appends one timestamped line to the log file of a category and day, opening and closing the file
 * on each call. The line is built first; a mutex then orders the threads of this process and a
 * file lock orders separate processes. A failure to make the folder, open the file or write to it
 * is raised as an Error.
 */
#include "shell/core/DailyLog.h"

#include "shell/core/AppHome.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/SafeFileName.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qv {

namespace {

QMutex g_logMutex;

// One write may take only part of the bytes: if 60 of 100 are accepted, the loop goes on with the
// 40 left from data + 60. A call interrupted by a signal is simply repeated.
void writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error(QStringLiteral("Αδυναμία εγγραφής στο αρχείο καταγραφής: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        data += n;
        left -= n;
    }
}

} // namespace

QString DailyLogPath(const QString& category, const QDate& date)
{
    return QDir(AppHome::filePath(QStringLiteral("log")))
        .filePath(SafeFileName(category) + QLatin1Char('_') + date.toString(QStringLiteral("yyyyMMdd"))
                  + QStringLiteral(".log"));
}

void WriteDailyLog(const QString& message, const QString& category)
{
    // Read once, so that a line written around midnight carries the same day as the file it goes
    // to.
    const QDateTime now = Clock::current().now();
    const QString folder = AppHome::filePath(QStringLiteral("log"));
    if (!MakeFolder(folder))
        throw Error(QStringLiteral("Αδυναμία δημιουργίας του φακέλου %1").arg(folder));

    const QByteArray line = (now.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QLatin1Char('\t')
                             + message + QStringLiteral("\r\n"))
                                .toUtf8();
    const QByteArray path = QFile::encodeName(DailyLogPath(category, now.date()));

    QMutexLocker lock(&g_logMutex);
    // O_APPEND puts each write at the file's current end, even after another process has made it
    // longer.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error(QStringLiteral("Αδυναμία ανοίγματος του αρχείου καταγραφής %1: %2")
                        .arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(std::strerror(errno))));
    // Another instance of the program may be appending to the same file.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    try {
        writeAll(fd, line);
    } catch (...) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        // Passed on only once the lock and the descriptor are released.
        throw;
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

} // namespace qv
