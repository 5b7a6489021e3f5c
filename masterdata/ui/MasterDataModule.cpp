#include "masterdata/ui/MasterDataModule.h"

#include "masterdata/ui/MtrlUnitWindows.h"
#include "shell/ui/WindowRegistry.h"

namespace qv {

namespace {
void registerList(WindowRegistry& registry, SharedModules& shared, const char* className,
                  TMasterListWindow* (*create)(Database&))
{
    registry.registerWorkWindow(QLatin1String(className),
                                [&shared, create](const WorkWindowRequest&) -> TChildBaseForm* { return create(shared.database()); });
}

TMasterListWindow* createUnits(Database& db) { return new TfrMtrlUnits(db); }
} // namespace

void MasterDataModule::registerWindows(WindowRegistry& registry, SharedModules& shared)
{
    registerList(registry, shared, "TfrMtrlUnits", &createUnits);
}

} // namespace qv
