#pragma once

#include "shell/app/SubsystemModule.h"

namespace qv {

// The settings' part of the program: the company's and the workstation's
// settings windows and the small settings windows of the tools menu.
class SettingsModule : public SubsystemModule {
public:
    void registerWindows(WindowRegistry& registry, SharedModules& shared) override;
};

} // namespace qv
