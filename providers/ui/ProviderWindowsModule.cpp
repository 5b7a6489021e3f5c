#include "providers/ui/ProviderWindowsModule.h"

#include "providers/ui/ProviderWindows.h"
#include "shell/ui/WindowRegistry.h"

namespace qv {

void ProviderWindowsModule::registerWindows(WindowRegistry& registry, SharedModules& shared)
{
    registry.registerWorkWindow(QStringLiteral("TfrProvidersList"), [&shared](const WorkWindowRequest&) -> TChildBaseForm* {
        return new TfrProvidersList(shared.database());
    });
}

} // namespace qv
