/*
 * Registers an opener for the mail settings dialog; it keeps a reference to shared, which must
 * outlive the registry's use of it.
 */
#include "mail/ui/MailModule.h"

#include "mail/ui/TfrSMParams.h"
#include "shell/ui/WindowRegistry.h"

namespace qv {

void MailModule::registerWindows(WindowRegistry& registry, SharedModules& shared)
{
    registry.registerDialog(QStringLiteral("TfrSMParams"), [&shared](QWidget* parent) {
        TfrSMParams window(shared.database(), parent);
        window.exec();
    });
}

} // namespace qv
