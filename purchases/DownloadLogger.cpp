/*
 * Writes the download module's log entries to the console, a daily file and an optional handler,
 * in that order. All callers of Logger() share one object, and LogAndForward wraps it for work
 * that must go on when the file fails.
 */
#include "purchases/DownloadLogger.h"

#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <cstdio>

namespace qv::purchases {

QString LogLevelName(int level)
{
    switch (level) {
    case llDebug:
        return QStringLiteral("DEBUG");
    case llInfo:
        return QStringLiteral("INFO");
    case llWarning:
        return QStringLiteral("WARN");
    case llError:
        return QStringLiteral("ERROR");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

QString TLogger::FileFor(const QDate& day) const
{
    return QDir(LogPath).filePath(QStringLiteral("mydata_") + day.toString(QStringLiteral("yyyy-MM-dd"))
                                  + QStringLiteral(".log"));
}

void TLogger::Log(TLogLevel level, const QString& message)
{
    if (level < LogLevel)
        return;
    // Read once, so an entry made around midnight lands in the file of the day its own line shows.
    const QDateTime now = Clock::current().now();
    // All three values go in with one call, so a "%1" inside the message is left as it is.
    const QString line = QStringLiteral("[%1] [%2] %3")
                             .arg(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), LogLevelName(level), message);
    if (LogToConsole) {
        const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    }
    if (LogToFile && !LogPath.isEmpty()) {
        MakeFolder(LogPath);
        const QString path = FileFor(now.date());
        // Taken before the existence test; otherwise two threads could both see a new file and
        // each write a byte-order mark.
        QMutexLocker lock(&m_fileLock);
        QFile file(path);
        // Remembered before CreatePrivateFile, because afterwards the file exists.
        const bool isNew = !file.exists();
        if (isNew)
            CreatePrivateFile(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            throw qv::Error(QStringLiteral("Cannot open log file %1: %2").arg(path, file.errorString()));
        QByteArray bytes;
        if (isNew)
            bytes += "\xEF\xBB\xBF";
        bytes += (line + QStringLiteral("\r\n")).toUtf8();
        if (file.write(bytes) != bytes.size())
            throw qv::Error(QStringLiteral("Cannot write log file %1: %2").arg(path, file.errorString()));
    }
    // Runs after the file lock is released, and is not reached when the file step throws.
    if (OnLog)
        OnLog(level, message);
}

TLogger& Logger()
{
    static TLogger logger;
    return logger;
}

void LogAndForward(TLogLevel level, const QString& message, const TLogEvent& handler)
{
    try {
        Logger().Log(level, message);
    } catch (const std::exception&) {
    }
    // Gets every message, even one below LogLevel.
    if (handler)
        handler(level, message);
}

} // namespace qv::purchases
