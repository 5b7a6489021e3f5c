#pragma once

#include "shell/app/SubsystemModule.h"

namespace qv {

// The myDATA transmission's part of the program: the submission window of the
// main window.
class MyDataModule : public SubsystemModule {
public:
    void registerWindows(WindowRegistry& registry, SharedModules& shared) override;
};

} // namespace qv
