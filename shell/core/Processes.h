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

// This process, named for a row that other programs and workstations read:
// "<process id>@<host name>".
QString ThisProcessOnThisComputer();
// The name (as ThisProcessOnThisComputer writes it) is of a process of this
// computer, not this one, that no longer runs. A process of another computer,
// or a text that names no process, is never taken for ended.
bool ProcessOfThisComputerEnded(const QString& name);

// The process still runs (and is not a zombie) under the same identity.
bool IsRunning(const ProcessIdentity& process);

// Asks the process to end (SIGTERM) and waits at most waitMs for it; one that
// is still there is killed. Only that exact process is touched: when the id
// now belongs to another process, nothing is done.
void EndProcess(const ProcessIdentity& process, int waitMs = 2000);

} // namespace qv
