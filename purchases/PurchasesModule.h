#pragma once

#include "purchases/BackgroundJobs.h"
#include "shell/app/SubsystemModule.h"

#include <functional>
#include <memory>

namespace qv::purchases {

// The purchases subsystem's part of the program: the background jobs that the
// main window starts after its settings are applied and stops when it is
// destroyed, before the shared modules go. The notices they show come through
// the toast function the composition root gives.
class PurchasesModule : public SubsystemModule {
public:
    using Toast = std::function<void(const QString& title, const QString& text, int kind, int durationMs)>;

    explicit PurchasesModule(Toast toast) : m_toast(std::move(toast)) {}

    void installServices(ProgramServices& services) override;

    void StartBackgroundJobs(SharedModules& shared);
    void StopBackgroundJobs() { m_jobs.reset(); }
    TBackgroundJobs* jobs() const { return m_jobs.get(); }

private:
    Toast m_toast;
    std::unique_ptr<TBackgroundJobs> m_jobs;
};

} // namespace qv::purchases
