#pragma once

#include "shell/app/SubsystemModule.h"

namespace qv {

// The master data's part of the program: the list windows of the main
// window's master-data entries.
class MasterDataModule : public SubsystemModule {
public:
    void registerWindows(WindowRegistry& registry, SharedModules& shared) override;
};

} // namespace qv
