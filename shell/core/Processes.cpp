/*
 * Names processes by process id plus kernel start time, runs programs to their end or detached,
 * and writes these identities as text that can be read back. The checks on a process rest on
 * readStat, which reads /proc: ProcessIdentity::of takes the start time from it, and IsRunning
 * compares that time again later. EndProcess asks IsRunning before each signal. ProcessHolder adds
 * the computer and its boot, so a text read from shared rows is looked up in /proc only where its
 * id means something.
 */
#include "shell/core/Processes.h"

#include "shell/core/ComputerIdentity.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace qv {

namespace {

struct ProcStat {
    char state = '?';
    quint64 startTicks = 0;
};

// /proc/<pid>/stat: "pid (comm) state ppid ..."; the name may hold blanks
// and parentheses, so the fields are counted after the last ')'.
std::optional<ProcStat> readStat(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    // A process that has gone has no such file, so a failed open is the ordinary answer for an id
    // not in use.
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = f.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    // fields[0] is field 3 (state); the start time is field 22.
    if (fields.size() < 20 || fields[0].isEmpty())
        return std::nullopt;
    bool ok = false;
    ProcStat stat;
    stat.state = fields[0].at(0);
    // After the cut, the index is the field number less 3, so field 22 stands at 22 - 3 = 19 and
    // at least 20 fields are needed.
    stat.startTicks = fields[19].toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return stat;
}

} // namespace

QString ProcessIdentity::toText() const { return QStringLiteral("%1 %2").arg(pid).arg(startTicks); }

std::optional<ProcessIdentity> ProcessIdentity::fromText(const QString& text)
{
    const QStringList parts = text.simplified().split(QLatin1Char(' '));
    if (parts.size() != 2)
        return std::nullopt;
    bool okPid = false, okTicks = false;
    ProcessIdentity id{parts[0].toLongLong(&okPid), parts[1].toULongLong(&okTicks)};
    // An id of 0 or below is refused because kill() takes it for a process group, not a single
    // process.
    if (!okPid || !okTicks || id.pid <= 0)
        return std::nullopt;
    return id;
}

std::optional<ProcessIdentity> ProcessIdentity::of(qint64 pid)
{
    const auto stat = readStat(pid);
    if (!stat)
        return std::nullopt;
    return ProcessIdentity{pid, stat->startTicks};
}

QString FindProgram(const QString& name) { return QStandardPaths::findExecutable(name); }

ProcessResult RunAndWait(const QString& program, const QStringList& arguments, int timeoutMs)
{
    ProcessResult result;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start();
    // A program that did not start leaves the defaults: started and finished false, exit code -1,
    // no output.
    if (!p.waitForStarted(timeoutMs))
        return result;
    result.started = true;
    // The time allowed counts afresh here, after the wait for the start.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Gives the killed child up to a second to be reaped before p is destroyed; the result
        // keeps started true and finished false.
        p.waitForFinished(1000);
        return result;
    }
    // A program that crashed in time also counts as not finished, with exit code -1, but its
    // output is still handed over.
    result.finished = p.exitStatus() == QProcess::NormalExit;
    result.exitCode = result.finished ? p.exitCode() : -1;
    result.output = p.readAllStandardOutput();
    return result;
}

std::optional<ProcessIdentity> StartDetached(const QString& program, const QStringList& arguments,
                                             const QString& errorLogFile)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    // Append keeps what earlier runs wrote to the same log.
    p.setStandardErrorFile(errorLogFile.isEmpty() ? QProcess::nullDevice() : errorLogFile, QIODevice::Append);
    qint64 pid = 0;
    if (!p.startDetached(&pid) || pid <= 0)
        return std::nullopt;
    return ProcessIdentity::of(pid);
}

QString ProcessHolder::toText() const
{
    return QStringLiteral("%1.%2.%3.%4@%5").arg(computer, boot).arg(process.pid).arg(process.startTicks).arg(host);
}

std::optional<ProcessHolder> ProcessHolder::fromText(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 0)
        return std::nullopt;
    const QStringList parts = text.left(at).split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[0].isEmpty() || parts[1].isEmpty())
        return std::nullopt;
    bool okPid = false, okTicks = false;
    ProcessHolder holder{parts[0], parts[1], {parts[2].toLongLong(&okPid), parts[3].toULongLong(&okTicks)}, text.mid(at + 1)};
    if (!okPid || !okTicks || holder.process.pid <= 0)
        return std::nullopt;
    return holder;
}

ProcessHolder ProcessHolder::ofThisComputer(const ProcessIdentity& process)
{
    // Only a name's own characters: '@' and '#' divide a holder's text.
    QString host = QSysInfo::machineHostName().left(HostLength);
    host.replace(QLatin1Char('@'), QLatin1Char('-')).replace(QLatin1Char('#'), QLatin1Char('-'));
    return {ThisComputerId(), ThisBootId(), process, host};
}

ProcessHolder ProcessHolder::thisProcess()
{
    // Read once and kept, since a process's id and start time stay the same while it runs.
    static const ProcessIdentity self = ProcessIdentity::of(QCoreApplication::applicationPid())
                                            .value_or(ProcessIdentity{QCoreApplication::applicationPid(), 0});
    return ofThisComputer(self);
}

QString ThisProcessOnThisComputer() { return ProcessHolder::thisProcess().toText(); }

bool ProcessOfThisComputer(const QString& name)
{
    const std::optional<ProcessHolder> holder = ProcessHolder::fromText(name);
    return holder && holder->computer == ThisComputerId();
}

bool ProcessOfThisComputerEnded(const QString& name)
{
    const std::optional<ProcessHolder> holder = ProcessHolder::fromText(name);
    // For another computer's process or an unreadable text, the local /proc can tell nothing, so
    // the answer is the cautious one: not known to have ended.
    if (!holder || holder->computer != ThisComputerId())
        return false;
    // A process does not outlive the system's start it ran in.
    if (holder->boot != ThisBootId())
        return true;
    // Ticks count from boot, so they are compared only once the boot is known to be the same.
    return !IsRunning(holder->process);
}

QString HostOfProcess(const QString& name)
{
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    return at < 0 ? QString() : name.mid(at + 1);
}

bool IsRunning(const ProcessIdentity& process)
{
    const auto stat = readStat(process.pid);
    // A zombie keeps its /proc entry and start time until it is reaped, so the state is checked
    // too. If ticks 900 were recorded and the id now shows 5000, it belongs to a later process.
    return stat && stat->startTicks == process.startTicks && stat->state != 'Z' && stat->state != 'X';
}

void EndProcess(const ProcessIdentity& process, int waitMs)
{
    if (!IsRunning(process))
        return;
    ::kill(pid_t(process.pid), SIGTERM);
    QElapsedTimer waited;
    waited.start();
    // Polling /proc also works for a process that is not our child. Each turn checks the identity
    // again, so an id reused meanwhile ends the loop before SIGKILL could reach a stranger. With
    // waitMs 0, SIGKILL follows SIGTERM at once if the process is still there.
    while (IsRunning(process)) {
        if (waited.elapsed() >= waitMs) {
            ::kill(pid_t(process.pid), SIGKILL);
            // Does not wait for the kill to take effect, so the process may still show as running
            // for a moment.
            return;
        }
        QThread::msleep(5);
    }
}

} // namespace qv
