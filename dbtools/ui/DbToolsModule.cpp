/*
 * Connects the database tools to the program: it installs the hook for the close and registers
 * four dialogs by name. Each registered function builds its window on the stack and runs it
 * modally, so the window lives until it is closed. Three of them keep a reference to the shared
 * modules, which must therefore outlive the registry's use of them.
 */
#include "dbtools/ui/DbToolsModule.h"

#include "dbtools/BackupSettings.h"
#include "dbtools/TBackupSql.h"
#include "dbtools/ui/TfrBackupDB.h"
#include "dbtools/ui/TfrExecSql.h"
#include "dbtools/ui/TfrRestoreDB.h"
#include "dbtools/ui/TfrSetAutoBackup.h"
#include "shell/app/TDmMain.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/ui/TAdminPassDlg.h"
#include "shell/ui/WindowRegistry.h"

namespace qv {

namespace {

// A hosted database is left to its administrator: the window does not open.
bool refusedWhenHosted(const QString& text)
{
    // Only a hosted database is refused here; a client workstation passes and is left to the
    // window itself.
    if (CheckBackupAccess() != BackupAccess::Hosted)
        return false;
    UserPrompt::current().warn(text);
    return true;
}

} // namespace

void DbToolsModule::installServices(ProgramServices& services) { services.autoBackup = AutomaticBackupAtClose(); }

void DbToolsModule::registerWindows(WindowRegistry& registry, SharedModules& shared)
{
    registry.registerDialog(QStringLiteral("TfrBackupDB"), [&shared](QWidget* parent) {
        if (refusedWhenHosted(TfrBackupDB::HostedText))
            return;
        TfrBackupDB window(shared.database(), CompanyDatabaseName(), parent);
        window.exec();
    });
    registry.registerDialog(QStringLiteral("TfrRestoreDB"), [&shared](QWidget* parent) {
        if (refusedWhenHosted(TfrRestoreDB::HostedText))
            return;
        TfrRestoreDB window(shared.database(), parent, [&shared] {
            // This comes before the messages, so whatever a window reads in answer to one is read
            // after the record was forgotten.
            shared.dmMain().ForgetMyDataRec();
            // What windows and the editors' lookups keep of the company is read again.
            for (int message : {Msg::WM_REFRESH_SERIES, Msg::WM_REFRESH_EXPENSES, Msg::WM_REFRESH_VATCATEGS,
                                Msg::WM_REFRESH_APPLPARAMS, Msg::WM_REFRESH_COMPANY, Msg::WM_REFRESH_CUSTOMERS,
                                Msg::WM_SEARCH_MATERIALS, Msg::WM_REFRESH_INVOICES})
                BroadcastFormMessage(message);
        });
        window.exec();
    });
    registry.registerDialog(QStringLiteral("TfrSetAutoBackup"), [](QWidget* parent) {
        TfrSetAutoBackup window(parent);
        window.exec();
    });
    registry.registerDialog(QStringLiteral("TfrExecSql"), [&shared](QWidget* parent) {
        // The code is asked for at each opening and before the window exists, because its
        // constructor already connects to the database.
        if (!AdminCodeGiven(shared.database(), parent, AdminCodeDialog()))
            return;
        // Only the settings are handed over; the window's runner opens a connection of its own.
        TfrExecSql window(shared.database().settings(), parent);
        window.exec();
    });
}

} // namespace qv
