/*
 * Gives the program the callbacks that start and stop the purchases background jobs, and builds
 * the environment those jobs run with from the shared modules and the toast function.
 */
#include "purchases/PurchasesModule.h"

#include "purchases/Bridge.h"
#include "shell/app/TDmMain.h"
#include "shell/db/Database.h"

namespace qv::purchases {

void PurchasesModule::installServices(ProgramServices& services)
{
    services.startBackgroundJobs = [this](SharedModules& shared) { StartBackgroundJobs(shared); };
    services.stopBackgroundJobs = [this] { StopBackgroundJobs(); };
}

void PurchasesModule::StartBackgroundJobs(SharedModules& shared)
{
    // A second start leaves the running jobs alone; StopBackgroundJobs has to reset m_jobs before
    // a new set is built.
    if (m_jobs)
        return;
    TBackgroundJobsEnv env;
    env.mainDb = &shared.database();
    env.company = env.mainDb->settings();
    env.hosted = shared.dmMain().cloud() == 1;
    env.connectionProbe = [settings = env.company] {
        // The five-second limit goes into a copy, so env.company keeps its own timeout.
        ConnectionSettings probe = settings;
        probe.connectTimeoutSec = 5;
        return Database::probe(probe).isEmpty();
    };
    env.toast = m_toast;
    env.bridge = MyDataBridgeFactory();
    m_jobs = std::make_unique<TBackgroundJobs>(std::move(env));
    m_jobs->Start();
}

} // namespace qv::purchases
