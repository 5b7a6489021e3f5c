#pragma once

#include <QDate>
#include <QMutex>
#include <QString>
#include <functional>

namespace qv::purchases {

enum TLogLevel { llDebug = 0, llInfo = 1, llWarning = 2, llError = 3 };

// "DEBUG", "INFO", "WARN", "ERROR"; "UNKNOWN" for any other value.
QString LogLevelName(int level);

// Called once for each accepted entry, on the logging thread.
using TLogEvent = std::function<void(TLogLevel level, const QString& message)>;

// The download module's diagnostics: one file a day,
// <LogPath>/mydata_<yyyy-MM-dd>.log, lines "[time] [LEVEL] message" ending in
// CR LF, UTF-8 with a byte-order mark at the start of a new file. Lines of
// several threads never interleave. Set the properties before any worker
// starts; they are not changed while workers run.
class TLogger {
public:
    QString LogPath;             // empty: no file output
    TLogLevel LogLevel = llInfo; // entries below it are dropped
    bool LogToFile = true;
    bool LogToConsole = true;
    TLogEvent OnLog;

    // Raises qv::Error when the day's file cannot be opened or written.
    void Log(TLogLevel level, const QString& message);
    void Debug(const QString& message) { Log(llDebug, message); }
    void Info(const QString& message) { Log(llInfo, message); }
    void Warning(const QString& message) { Log(llWarning, message); }
    void Error(const QString& message) { Log(llError, message); }

    // The file of a day.
    QString FileFor(const QDate& day) const;

private:
    QMutex m_fileLock;
};

// The module's one logger, for every part of it.
TLogger& Logger();

// A line to the module's logger (a file that cannot be written is skipped:
// it is not worth a download), then to a part's own handler when it has one.
void LogAndForward(TLogLevel level, const QString& message, const TLogEvent& handler);

} // namespace qv::purchases
