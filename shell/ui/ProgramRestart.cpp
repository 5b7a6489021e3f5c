#include "shell/ui/ProgramRestart.h"

#include "shell/core/AppHome.h"
#include "shell/core/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qv {

namespace {
bool g_restartRequested = false;
}

void RestartProgramFrom(QWidget* from)
{
    QPointer<QWidget> main = from->window();
    QTimer::singleShot(0, main.data(), [main] {
        if (main && main->isVisible() && main->close())
            g_restartRequested = true;
    });
}

bool ProgramRestartRequested() { return g_restartRequested; }

bool StartProgramAgain(const QStringList& arguments)
{
    // What the new run says on standard error goes beside the program's other logs.
    const QString log = QDir(AppHome::filePath(QStringLiteral("log"))).filePath(QStringLiteral("restart.log"));
    return StartDetached(QCoreApplication::applicationFilePath(), arguments, log).has_value();
}

} // namespace qv
