#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace qv {

// A process of this computer named so that it cannot be confused with a
// later process that happens to get the same id: the id and the moment the
// system started it (/proc/<pid>/stat, in clock ticks since boot).
struct ProcessIdentity {
    qint64 pid = 0;
    quint64 startTicks = 0;

    bool operator==(const ProcessIdentity&) const = default;
    // "pid startTicks", as kept in a state file.
    QString toText() const;
    static std::optional<ProcessIdentity> fromText(const QString& text);
    // The identity of a running process, nothing when there is none of that id.
    static std::optional<ProcessIdentity> of(qint64 pid);
};

struct ProcessResult {
    bool started = false;
    bool finished = false; // ended within the time allowed
    int exitCode = -1;
    QByteArray output;     // standard output
};

// Finds a program by name on PATH; empty when there is none.
QString FindProgram(const QString& name);

// Runs a program with an argument list (never through a shell) and waits for
// it at most timeoutMs; a program still running then is killed.
ProcessResult RunAndWait(const QString& program, const QStringList& arguments, int timeoutMs = 30000);

// Starts a program that outlives the caller, with no terminal: standard input
// and output go nowhere, standard error is appended to errorLogFile when one
// is given. Nothing when it could not be started.
std::optional<ProcessIdentity> StartDetached(const QString& program, const QStringList& arguments,
                                             const QString& errorLogFile = {});

// A process as the rows that several workstations share name it (who holds
// a claim or a background job's lock): the computer's identity
// (ThisComputerId, not its host name), the system's start it runs in, the
// process id and its start time, and the host name, which is for people to
// read only: "<computer>.<boot>.<pid>.<start ticks>@<host>".
struct ProcessHolder {
    QString computer;
    QString boot;
    ProcessIdentity process;
    QString host;

    static constexpr qsizetype HostLength = 32; // the rest of a longer name is left out
    QString toText() const;
    // Nothing for a text of another form: one an older version wrote
    // ("<pid>@<host>") names no computer, so nothing is known of its process.
    static std::optional<ProcessHolder> fromText(const QString& text);
    static ProcessHolder thisProcess();
    // Another process of this computer, in this start of the system.
    static ProcessHolder ofThisComputer(const ProcessIdentity& process);
};

// This process as ProcessHolder names it.
QString ThisProcessOnThisComputer();
// The name (as ProcessHolder writes it) is of a process of this computer
// that no longer runs: the system has started again since, or the process
// id is gone, now belongs to a process started at another time, or to a
// process that has ended and waits to be reaped. A process of another
// computer (one of the same host name included), this process, and a text of
// another form are never taken for ended.
bool ProcessOfThisComputerEnded(const QString& name);
// The name is of a process of this computer (ended or not).
bool ProcessOfThisComputer(const QString& name);
// The host name in a holder's name (of either form), for people to read.
QString HostOfProcess(const QString& name);

// The process still runs (and is not a zombie) under the same identity.
bool IsRunning(const ProcessIdentity& process);

// Asks the process to end (SIGTERM) and waits at most waitMs for it; one that
// is still there is killed. Only that exact process is touched: when the id
// now belongs to another process, nothing is done.
void EndProcess(const ProcessIdentity& process, int waitMs = 2000);

} // namespace qv
