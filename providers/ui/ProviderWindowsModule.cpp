#include "providers/ui/ProviderWindowsModule.h"

#include "providers/ui/ProviderSubmitWindow.h"
#include "providers/ui/ProviderWindows.h"
#include "shell/core/Async.h"
#include "shell/ui/WindowRegistry.h"

namespace qv {

void ProviderWindowsModule::registerWindows(WindowRegistry& registry, SharedModules& shared)
{
    registry.registerWorkWindow(QStringLiteral("TfrProvidersList"), [&shared](const WorkWindowRequest&) -> TChildBaseForm* {
        return new TfrProvidersList(shared.database());
    });
    registry.registerDialog(QStringLiteral("TfrParoxosSubmit"), [&shared](QWidget* parent) {
        try {
            TfrParoxosSubmit window(parent, false, shared.database(), shared.dmMain());
            window.exec();
        } catch (...) {
            // Provider transmission turned off: the window says why it cannot open.
            ReportUnhandledException(std::current_exception());
        }
    });
}

} // namespace qv
