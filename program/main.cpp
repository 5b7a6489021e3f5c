#include "printing/ui/QtReportOutput.h"
#include "program/ProgramModules.h"
#include "shell/core/Clock.h"
#include "shell/core/WaitMessage.h"
#include "shell/db/WindowLockWait.h"
#include "shell/ui/ProgramRestart.h"
#include "shell/ui/ProgramStart.h"
#include "shell/ui/QtUserPrompt.h"
#include "shell/ui/TApplication.h"
#include "shell/ui/TToast.h"
#include "shell/ui/TWaitForm.h"
#include "shell/ui/WindowRegistry.h"

// The composition root: the ambient services of the user interface, and every
// subsystem (ProgramModules, the one list of them) joined to the program's start.
int main(int argc, char** argv)
{
    qv::SettleLocalTimeZone();
    qv::TApplication app(argc, argv);

    // The ambient services of the user interface.
    qv::QtUserPrompt prompt;
    qv::UserPrompt::install(&prompt);
    qv::QtWaitIndicator waitIndicator;
    qv::WaitIndicator::install(&waitIndicator);
    // A database another program holds is waited for on the panel, which
    // offers a stop, while the windows paint.
    qv::ScopedWindowLockWait lockWaits;
    // Reports go to the system's printers and Qt's preview window.
    qv::QtReportOutput reportOutput;
    qv::ReportOutput::install(&reportOutput);

    const qv::ProgramModules modules;
    qv::ProgramServices services = modules.services();

    qv::WindowRegistry registry;
    int rc = 1;
    {
        qv::TProgram program(registry, services, app.arguments());
        modules.registerWindows(registry, program);
        if (program.start())
            rc = app.exec();
        program.shutdown();
    }
    // A change of the company's settings ends the run to start again, once
    // everything of this one (its background jobs' locks too) is let go.
    qv::RestartWhenRequested(app.arguments().mid(1));

    qv::HideWaitMessage();
    qv::TToast::clear();
    qv::ReportOutput::install(nullptr);
    qv::WaitIndicator::install(nullptr);
    qv::UserPrompt::install(nullptr);
    return rc;
}
