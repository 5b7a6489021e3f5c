#include "shell/ui/ProgramStart.h"

#include "shell/app/MainWindowSettingsReader.h"
#include "shell/app/TDmMain.h"
#include "shell/app/TUniMainModule.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"
#include "shell/ui/TWaitForm.h"
#include "shell/ui/VisualStyle.h"

#include <QApplication>

namespace qv {

TProgram::TProgram(WindowRegistry& registry, ProgramServices services, QStringList arguments)
    : m_registry(registry), m_services(std::move(services)), m_arguments(std::move(arguments))
{
}

TProgram::~TProgram() { shutdown(); }

bool TProgram::start()
{
    QApplication::setStyle(QStringLiteral("Fusion"));

    m_uniMainModule = std::make_unique<TUniMainModule>();
    try {
        m_uniMainModule->DataModuleCreate();
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
    }
    if (!m_uniMainModule->pDatabaseConected()) {
        UserPrompt::current().error(NotConnected);
        return false;
    }
    if (m_uniMainModule->terminateRequested())
        return false;

    Database& db = m_uniMainModule->database();
    m_dmMain = std::make_unique<TDmMain>(db, m_uniMainModule->pProgramType(), m_uniMainModule->pvIscloud(),
                                         m_uniMainModule->MSSQLDatabase(), m_services.epsilonSessions);
    SetDmMain(m_dmMain.get());
    try {
        if (!m_dmMain->DataModuleCreate())
            return false;
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
    }

    m_frMain = std::make_unique<TfrMain>(m_registry);
    TWaitForm::setAnchor(m_frMain.get());
    m_frMain->setHooks(m_hooks);
    m_frMain->setMailSenderNotifier(m_mailSender);
    m_uniMainModule->IsSucessConnection();
    if (m_uniMainModule->terminateRequested())
        return false;
    ApplySavedStyle();
    try {
        m_frMain->applySettings(ReadMainWindowSettings(db, *m_dmMain));
    } catch (const Abort&) {
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
    }

    // The connection file may have gone while the modules were created.
    if (!IniFile(SettingsFile::Connection).exists()) {
        UserPrompt::current().inform(ConnectionFileVanished);
        return false;
    }

    m_frMain->show();
    if (ReadIniInteger(QStringLiteral("MainModule"), QStringLiteral("UpdateInstalled"), SettingsFile::Workstation, 0) > 0)
        ShowWaitMessage(UpgradingWait);
    return true;
}

void TProgram::shutdown()
{
    m_frMain.reset();
    if (m_dmMain) {
        SetDmMain(nullptr);
        m_dmMain.reset();
    }
    m_uniMainModule.reset();
}

Database& TProgram::database()
{
    if (!m_uniMainModule || !m_uniMainModule->pDatabaseConected())
        throw Error(NotConnected);
    return m_uniMainModule->database();
}

TDmMain& TProgram::dmMain()
{
    if (!m_dmMain)
        throw Error(NotConnected);
    return *m_dmMain;
}

} // namespace qv
