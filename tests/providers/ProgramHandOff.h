#pragma once

#include "providers/ProvidersModule.h"
#include "shell/app/ProviderHandOff.h"
#include "shell/app/SubsystemModule.h"

#include <memory>
#include <stdexcept>

namespace qv::test {

// The hand-off to the company's provider as the program wires it: the
// providers' module offers it through the program's services.
inline std::unique_ptr<ProviderHandOff> ProgramHandOff(Database& db, EpsilonSessionSource sessions = {})
{
    ProgramServices services;
    ProvidersModule().installServices(services);
    if (!services.providerHandOffs)
        throw std::logic_error("the providers' module offers no hand-off");
    return services.providerHandOffs(db, std::move(sessions));
}

} // namespace qv::test
