/*
 * Fills two service slots with factories: one makes a new TEpsilonJWT, the other a TParoxosHandOff
 * that takes over the session source passed to it.
 */
#include "providers/ProvidersModule.h"

#include "providers/EpsilonConnection.h"
#include "providers/ParoxosHandOff.h"

namespace qv {

void ProvidersModule::installServices(ProgramServices& services)
{
    services.epsilonSessions = []() { return std::make_unique<TEpsilonJWT>(); };
    services.providerHandOffs = [](Database& db, EpsilonSessionSource session) {
        return std::make_unique<TParoxosHandOff>(db, std::move(session));
    };
}

} // namespace qv
