#pragma once

#include "shell/app/SubsystemModule.h"

namespace qv {

// The e-invoicing providers' part of the program: the provider-2 session that
// the shared data module makes and logs in at start, and the hand-off through
// which an issued document goes to the company's provider.
class ProvidersModule : public SubsystemModule {
public:
    void installServices(ProgramServices& services) override;
};

} // namespace qv
