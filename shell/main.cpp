/*
 * Starts the Qt application, installs the user prompt and wait indicator behind their static
 * hooks, shows a main window with an empty MDI area, and runs the event loop until it ends.
 */
#include "shell/core/AppHome.h"
#include "shell/core/SystemInfo.h"
#include "shell/ui/QtUserPrompt.h"
#include "shell/ui/TToast.h"
#include "shell/ui/TWaitForm.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QStatusBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvantela"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvantela"));
    QApplication::setApplicationVersion(qv::GetFileVersionText());

    qv::QtUserPrompt prompt;
    qv::UserPrompt::install(&prompt);
    qv::QtWaitIndicator waitIndicator;
    qv::WaitIndicator::install(&waitIndicator);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorvantela"));
    window.setCentralWidget(new QMdiArea(&window));
    window.statusBar()->addWidget(new QLabel(qv::AppHome::path()));
    window.resize(1024, 700);
    qv::TWaitForm::setAnchor(&window);
    window.show();

    const int rc = app.exec();
    qv::TToast::clear();
    // Both hooks point at locals of main, so they are cleared before those objects are destroyed
    // on return.
    qv::WaitIndicator::install(nullptr);
    qv::UserPrompt::install(nullptr);
    return rc;
}
