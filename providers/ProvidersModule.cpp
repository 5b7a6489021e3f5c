#include "providers/ProvidersModule.h"

#include "providers/EpsilonConnection.h"

namespace qv {

void ProvidersModule::installServices(ProgramServices& services)
{
    services.epsilonSessions = []() { return std::make_unique<TEpsilonJWT>(); };
}

} // namespace qv
