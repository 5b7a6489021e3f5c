/*
 * Registers a factory that makes a new TEpsilonJWT on each call, creating none itself.
 */
#include "providers/ProviderServices.h"

#include "providers/EpsilonConnection.h"
#include "shell/app/TDmMain.h"

namespace qv {

void InstallProviderServices()
{
    TDmMain::setEpsilonSessionFactory([]() { return std::make_unique<TEpsilonJWT>(); });
}

} // namespace qv
