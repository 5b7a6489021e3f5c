/*
 * Asks systemctl for the state of a user's service and turns its answer into the ServiceState
 * numbers. Calls go through systemctl(), which adds --user and hands them to the runner, so
 * replacing the runner replaces all contact with the system. start and stop judge success by
 * asking status afterwards, not by the command's exit code. One flag, m_logged, is shared by the
 * log messages.
 */
#include "shell/core/ServiceControl.h"

#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"

#include <QRegularExpression>

namespace qv {

SystemdUserServices::SystemdUserServices(Runner runner) : m_runner(std::move(runner))
{
    if (!m_runner)
        m_runner = [](const QString& program, const QStringList& arguments) {
            const QString found = FindProgram(program);
            // An empty result has started false, which systemctl() takes to mean that there is no
            // service manager.
            return found.isEmpty() ? ProcessResult{} : RunAndWait(found, arguments, 60000);
        };
}

QString SystemdUserServices::unitName(const QString& service)
{
    static const QRegularExpression unit(QStringLiteral("^[A-Za-z0-9:_.@-]+$"));
    // A leading '-' is refused because it would look like an option. "abc" gives "abc.service",
    // "abc.service" stays as it is, and "a/b" gives nothing.
    if (!unit.match(service).hasMatch() || service.startsWith(QLatin1Char('-')))
        return {};
    return service.endsWith(QStringLiteral(".service")) ? service : service + QStringLiteral(".service");
}

void SystemdUserServices::logOnce(const QString& text)
{
    // The flag covers all texts and services: once one message is written, later ones from this
    // object are dropped, so repeated status checks do not fill the log.
    if (m_logged)
        return;
    m_logged = true;
    WriteDailyLog(text, LogCategory::General);
}

ProcessResult SystemdUserServices::systemctl(const QStringList& arguments)
{
    ProcessResult r = m_runner(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments);
    if (!r.started)
        logOnce(QStringLiteral("Δεν υπάρχει διαχείριση υπηρεσιών (systemctl) σε αυτόν τον υπολογιστή· "
                               "οι υπηρεσίες δεν ελέγχονται."));
    return r;
}

int SystemdUserServices::status(const QString& service)
{
    const QString unit = unitName(service);
    if (unit.isEmpty())
        return ServiceState::None;
    const ProcessResult r = systemctl({QStringLiteral("show"), QStringLiteral("--property=LoadState"),
                                       QStringLiteral("--property=ActiveState"), QStringLiteral("--"), unit});
    if (!r.started)
        return ServiceState::None;
    if (!r.finished || r.exitCode != 0) {
        logOnce(QStringLiteral("Η διαχείριση υπηρεσιών του χρήστη δεν απαντά· η υπηρεσία %1 δεν ελέγχεται.").arg(service));
        return ServiceState::None;
    }
    QString load, active;
    for (const QByteArray& line : r.output.split('\n')) {
        if (line.startsWith("LoadState="))
            load = QString::fromUtf8(line.mid(10)).trimmed();
        else if (line.startsWith("ActiveState="))
            active = QString::fromUtf8(line.mid(12)).trimmed();
    }
    // For a unit it does not know, "systemctl show" still exits with 0 and reports the load state
    // "not-found", so this property decides, not the exit code.
    if (load != QLatin1String("loaded")) {
        logOnce(QStringLiteral("Η υπηρεσία %1 δεν είναι εγκατεστημένη.").arg(service));
        return ServiceState::None;
    }
    if (active == QLatin1String("active") || active == QLatin1String("reloading"))
        return ServiceState::Running;
    if (active == QLatin1String("activating"))
        return ServiceState::StartPending;
    if (active == QLatin1String("deactivating"))
        return ServiceState::StopPending;
    // Whatever else a loaded unit reports counts as stopped, "failed" and "inactive" alike.
    return ServiceState::Stopped;
}

bool SystemdUserServices::start(const QString& service)
{
    const QString unit = unitName(service);
    if (unit.isEmpty())
        return false;
    // systemctl waits for the start job to finish.
    systemctl({QStringLiteral("start"), QStringLiteral("--"), unit});
    return status(service) == ServiceState::Running;
}

bool SystemdUserServices::stop(const QString& service)
{
    const QString unit = unitName(service);
    if (unit.isEmpty())
        return false;
    systemctl({QStringLiteral("stop"), QStringLiteral("--"), unit});
    // A service that is not installed has state None, so stopping it answers false.
    return status(service) == ServiceState::Stopped;
}

} // namespace qv
