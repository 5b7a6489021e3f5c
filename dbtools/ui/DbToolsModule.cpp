#include "dbtools/ui/DbToolsModule.h"

#include "dbtools/BackupSettings.h"
#include "dbtools/TBackupSql.h"
#include "dbtools/ui/TfrBackupDB.h"
#include "dbtools/ui/TfrExecSql.h"
#include "dbtools/ui/TfrRestoreDB.h"
#include "dbtools/ui/TfrSetAutoBackup.h"
#include "shell/app/TDmMain.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/ui/TAdminPassDlg.h"
#include "shell/ui/WindowRegistry.h"

namespace qv {

namespace {

// A hosted database is left to its administrator: the window does not open.
bool refusedWhenHosted(const QString& text)
{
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
        TfrRestoreDB window(shared.database(), parent, [&shared] { shared.dmMain().ForgetMyDataRec(); });
        window.exec();
    });
    registry.registerDialog(QStringLiteral("TfrSetAutoBackup"), [](QWidget* parent) {
        TfrSetAutoBackup window(parent);
        window.exec();
    });
    registry.registerDialog(QStringLiteral("TfrExecSql"), [&shared](QWidget* parent) {
        if (!AdminCodeGiven(shared.database(), parent, AdminCodeDialog()))
            return;
        TfrExecSql window(shared.database().settings(), parent);
        window.exec();
    });
}

} // namespace qv
