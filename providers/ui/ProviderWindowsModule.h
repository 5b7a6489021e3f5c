#pragma once

#include "shell/app/SubsystemModule.h"

namespace qv {

// The providers' windows: the list of e-invoicing providers and the batch
// window of provider 1 that the main window opens. (What the providers offer the other subsystems is
// ProvidersModule's, in the logic library.)
class ProviderWindowsModule : public SubsystemModule {
public:
    void registerWindows(WindowRegistry& registry, SharedModules& shared) override;
};

} // namespace qv
