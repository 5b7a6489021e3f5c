#pragma once

#include "shell/core/Processes.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace qv {

// The states of a background service, numbered as the program always kept them.
namespace ServiceState {
constexpr int None = 0; // not installed, or no service manager to ask
constexpr int Stopped = 1;
constexpr int StartPending = 2;
constexpr int StopPending = 3;
constexpr int Running = 4;
} // namespace ServiceState

// Starts, stops and asks after the background services of this computer.
class ServiceControl {
public:
    virtual ~ServiceControl() = default;

    // The service's state, ServiceState::None when it is not installed.
    virtual int status(const QString& service) = 0;
    // Answers whether the service runs (is stopped) afterwards.
    virtual bool start(const QString& service) = 0;
    virtual bool stop(const QString& service) = 0;

    bool isRunning(const QString& service) { return status(service) == ServiceState::Running; }
    bool isInstalled(const QString& service) { return status(service) != ServiceState::None; }
};

// The user's systemd services, through "systemctl --user" (unit
// "<service>.service"). Where there is no systemctl or no user service
// manager, every service counts as not installed and nothing is done; the
// daily log says so once per object.
class SystemdUserServices : public ServiceControl {
public:
    using Runner = std::function<ProcessResult(const QString& program, const QStringList& arguments)>;

    // The runner starts systemctl (tests give their own); by default RunAndWait.
    explicit SystemdUserServices(Runner runner = {});

    int status(const QString& service) override;
    bool start(const QString& service) override;
    bool stop(const QString& service) override;

    // "<service>.service"; nothing for a name that is not a unit name.
    static QString unitName(const QString& service);

private:
    ProcessResult systemctl(const QStringList& arguments);
    void logOnce(const QString& text);

    Runner m_runner;
    bool m_logged = false;
};

} // namespace qv
