#pragma once

#include "shell/app/SubsystemModule.h"

namespace qv {

// The database tools' part of the program: the automatic backup of the close
// and the dialogs of backup, restore, the automatic backup switch and the SQL
// runner (this one behind the administrator code).
class DbToolsModule : public SubsystemModule {
public:
    void installServices(ProgramServices& services) override;
    void registerWindows(WindowRegistry& registry, SharedModules& shared) override;
};

} // namespace qv
