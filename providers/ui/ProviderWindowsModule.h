#pragma once

#include "shell/app/SubsystemModule.h"

namespace qv {

// The providers' windows: the list of e-invoicing providers that the main
// window opens. (What the providers offer the other subsystems is
// ProvidersModule's, in the logic library.)
class ProviderWindowsModule : public SubsystemModule {
public:
    void registerWindows(WindowRegistry& registry, SharedModules& shared) override;
};

} // namespace qv
