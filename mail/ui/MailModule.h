#pragma once

#include "shell/app/SubsystemModule.h"

namespace qv {

// E-mail's part of the program: the mail settings dialog of the main window.
// The send dialog (TfrSendEmail) is opened by the windows that print.
class MailModule : public SubsystemModule {
public:
    void registerWindows(WindowRegistry& registry, SharedModules& shared) override;
};

} // namespace qv
