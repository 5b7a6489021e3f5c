/*
 * Registers the provider windows by name as factories, so none is built until it is asked for. The
 * list is created on the heap and handed to the caller, while a batch window lives on the stack of
 * its runner and is gone when its modal run ends.
 */
#include "providers/ui/ProviderWindowsModule.h"

#include "providers/ui/ProviderSubmitWindow.h"
#include "providers/ui/ProviderWindows.h"
#include "shell/core/Async.h"
#include "shell/ui/WindowRegistry.h"

namespace qv {

namespace {

// Opens a provider's batch window modally; when provider transmission is
// turned off, the window says why it cannot open.
template <class Window>
DialogRunner runSubmitWindow(SharedModules& shared)
{
    // The runner keeps a reference to the shared modules, so they must outlive the registry entry.
    return [&shared](QWidget* parent) {
        // Construction is inside the try as well, so a window that refuses to open by throwing is
        // reported here.
        try {
            Window window(parent, false, shared.database(), shared.dmMain());
            window.exec();
        } catch (...) {
            ReportUnhandledException(std::current_exception());
        }
    };
}

} // namespace

void ProviderWindowsModule::registerWindows(WindowRegistry& registry, SharedModules& shared)
{
    registry.registerWorkWindow(QStringLiteral("TfrProvidersList"), [&shared](const WorkWindowRequest&) -> TChildBaseForm* {
        return new TfrProvidersList(shared.database());
    });
    registry.registerDialog(QStringLiteral("TfrParoxosSubmit"), runSubmitWindow<TfrParoxosSubmit>(shared));
    registry.registerDialog(QStringLiteral("TfrParoxosEpsilonSubmit"), runSubmitWindow<TfrParoxosEpsilonSubmit>(shared));
}

} // namespace qv
