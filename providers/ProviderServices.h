#pragma once

namespace qv {

// Hands the shared data module what it needs of the providers at start: the
// provider-2 session it creates and logs in when that provider is active.
void InstallProviderServices();

} // namespace qv
