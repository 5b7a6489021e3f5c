/*
 * Registers the settings windows under the names by which the registry opens them. Work windows
 * are created with new, wrapped in a TEditWorkWindow and handed back to the caller, while the
 * dialogs live on the stack and block in exec until they are closed. The lambdas hold shared by
 * reference, so it must live as long as the registry may call them.
 */
#include "settings/ui/SettingsModule.h"

#include "clientregister/ui/ClientRegisterModule.h"
#include "masterdata/ui/TEditWorkWindow.h"
#include "settings/ui/SmallSettingsWindows.h"
#include "settings/ui/TfrCompany.h"
#include "settings/ui/TfrParams.h"
#include "shell/app/TDmMain.h"
#include "shell/ui/ProgramRestart.h"
#include "shell/ui/WindowRegistry.h"

namespace qv {

namespace {

// Ends the program from a window inside the main window and starts it again:
// the company's settings are read afresh by the next run.
void RestartProgramFromWindow(SharedModules& shared, QWidget* from)
{
    shared.dmMain().ForgetMyDataRec();
    RestartProgramFrom(from);
}

} // namespace

void SettingsModule::registerWindows(WindowRegistry& registry, SharedModules& shared)
{
    registry.registerWorkWindow(QStringLiteral("TfrCompany"), [&shared](const WorkWindowRequest&) -> TChildBaseForm* {
        // The hooks are the company window's way to the restart and to the choice of register
        // services, neither of which it carries out itself.
        TfrCompany::Hooks hooks;
        hooks.restartProgram = [&shared](QWidget* from) { RestartProgramFromWindow(shared, from); };
        hooks.addRegisterServices = [&shared](QWidget* parent, int company) {
            AddRegisterServices(shared.database(), parent, company);
        };
        return new TEditWorkWindow(new TfrCompany(shared.database(), std::move(hooks)));
    });
    registry.registerWorkWindow(QStringLiteral("TfrParams"), [&shared](const WorkWindowRequest&) -> TChildBaseForm* {
        return new TEditWorkWindow(new TfrParams(shared.database(), shared.dmMain()));
    });
    registry.registerDialog(QStringLiteral("TfrSetStyle"), [](QWidget* parent) {
        TfrSetStyle window(parent);
        window.exec();
    });
    registry.registerDialog(QStringLiteral("TFrmZeroSeriesYear"), [&shared](QWidget* parent) {
        TFrmZeroSeriesYear window(shared.database(), shared.dmMain(), parent);
        window.exec();
    });
    registry.registerDialog(QStringLiteral("TfrAddCustomForm"), [&shared](QWidget* parent) {
        TfrAddCustomForm window(shared.database(), parent);
        window.exec();
    });
    registry.registerDialog(QStringLiteral("TfrAbout"), [&shared](QWidget* parent) {
        // The version recorded in the parameter Sver comes first; the text built into the program
        // stands in when that is empty.
        const QString recorded = shared.dmMain().Param(QStringLiteral("Sver")).toString();
        TfrAbout window(recorded.isEmpty() ? QStringLiteral(QV_VERSION_TEXT) : recorded, parent);
        window.exec();
    });
}

} // namespace qv
