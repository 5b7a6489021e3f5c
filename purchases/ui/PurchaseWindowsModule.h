#pragma once

#include "shell/app/SubsystemModule.h"

namespace qv::purchases {

// The purchases' windows in the main window: the collections and supplier
// payments lists and the received documents.
class PurchaseWindowsModule : public SubsystemModule {
public:
    void registerWindows(WindowRegistry& registry, SharedModules& shared) override;
};

} // namespace qv::purchases
