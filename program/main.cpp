#include "mydata/ui/TfrMyDataSubmit.h"
#include "mydata/MyDataServices.h"
#include "providers/ProviderServices.h"
#include "shell/core/WaitMessage.h"
#include "shell/ui/ProgramStart.h"
#include "shell/ui/QtUserPrompt.h"
#include "shell/ui/TApplication.h"
#include "shell/ui/TToast.h"
#include "shell/ui/TWaitForm.h"
#include "shell/ui/WindowRegistry.h"

int main(int argc, char** argv)
{
    qv::TApplication app(argc, argv);

    qv::QtUserPrompt prompt;
    qv::UserPrompt::install(&prompt);
    qv::QtWaitIndicator waitIndicator;
    qv::WaitIndicator::install(&waitIndicator);
    qv::InstallProviderServices();
    qv::InstallMyDataServices();

    qv::WindowRegistry registry;
    qv::RegisterMyDataWindows(registry);
    int rc = 1;
    {
        qv::TProgram program(registry, app.arguments());
        if (program.start())
            rc = app.exec();
        program.shutdown();
    }

    qv::HideWaitMessage();
    qv::TToast::clear();
    qv::WaitIndicator::install(nullptr);
    qv::UserPrompt::install(nullptr);
    return rc;
}
