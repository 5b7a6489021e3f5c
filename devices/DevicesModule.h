#pragma once

#include "shell/app/SubsystemModule.h"

namespace qv {

// The fiscal devices join the program: the main window's X and Z reports go
// to the signature device through its exchange folder in the home.
class DevicesModule : public SubsystemModule {
public:
    void installServices(ProgramServices& services) override;
};

// The X or Z report through the program's signature device.
void IssueFiscalReport(FiscalReport report);

} // namespace qv
