// A window's size and place are kept as the user sets them, not only at a
// normal close: the program killed after the user narrowed the documents
// window (a child process of this test, killed outright), the window comes
// back at the narrowed size.
#include "shell/app/MainWindowSettingsReader.h"
#include "shell/app/TDmMain.h"
#include "shell/core/AppHome.h"
#include "shell/ui/TChildBaseForm.h"
#include "shell/ui/TfrMain.h"
#include "shell/ui/WindowPlacement.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/documents/DocumentDbFixture.h"
#include "tests/program/ProgramOnTheLaptop.h"
#include "tests/support/LaptopScreenshot.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <gtest/gtest.h>
#include <iostream>
#include <unistd.h>

namespace qv::test {
namespace {

// The width the user narrows the documents window to.
constexpr int Narrowed = 900;
const QString DocumentsEntry = QStringLiteral("Παραστατικά");

class KeptPlacement : public DocumentDbTest {
protected:
    void TearDown() override
    {
        frame.stop();
        AppHome::setOverride(QString());
        DocumentDbTest::TearDown();
    }

    // The program's main window on the laptop's screen, over the home given.
    void start(const QString& homePath)
    {
        AppHome::setOverride(homePath);
        testDb().makeMain();
        frame.start(db(), *main);
    }
    // The documents window opened from its menu entry: its frame in the main window.
    QMdiSubWindow* openDocuments()
    {
        const std::function<QAction*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) -> QAction* {
            for (QAction* action : actions) {
                if (action->menu()) {
                    if (QAction* found = find(action->menu()->actions()))
                        return found;
                } else if (action->text() == DocumentsEntry) {
                    return action;
                }
            }
            return nullptr;
        };
        QAction* entry = find(frame->menuBar()->actions());
        if (!entry)
            return nullptr;
        entry->trigger();
        QApplication::processEvents();
        const QList<TChildBaseForm*> windows = frame->workWindows();
        return windows.isEmpty() ? nullptr : qobject_cast<QMdiSubWindow*>(windows.last()->parentWidget());
    }

    ProgramOnTheLaptop frame;
};

// The program the test kills: it opens the documents window, the user
// narrows it, and it goes on running, the narrowed size kept, until it is
// killed (or its parent is gone). Run only as the child of the test below.
TEST_P(KeptPlacement, DISABLED_TheProgramTheUserNarrowsAWindowIn)
{
    const pid_t parent = getppid();
    start(qEnvironmentVariable("QV_KEPT_HOME"));
    QMdiSubWindow* documents = openDocuments();
    ASSERT_NE(documents, nullptr);
    ASSERT_GT(documents->width(), Narrowed);
    documents->resize(Narrowed, documents->height()); // the user drags its edge
    const QString placement = TfrMain::WorkWindowPlacement(QStringLiteral("TfrInvoices"), -1);
    while (KeptWindowSize(placement).width() != Narrowed)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::cout << "narrowed and kept" << std::endl;
    while (getppid() == parent)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

TEST_P(KeptPlacement, TheDocumentsWindowNarrowedComesBackNarrowedAfterTheProgramIsKilled)
{
    const QString placement = TfrMain::WorkWindowPlacement(QStringLiteral("TfrInvoices"), -1);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QV_KEPT_HOME"), home.path());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_also_run_disabled_tests"),
                   QStringLiteral("--gtest_filter=*KeptPlacement.DISABLED_TheProgramTheUserNarrowsAWindowIn/SQLite")});
    ASSERT_TRUE(program.waitForStarted());
    // Until the program says the window is narrowed and its size kept, or it ends.
    QByteArray said;
    while (!said.contains("narrowed and kept") && program.waitForReadyRead(-1))
        said += program.readAllStandardOutput();
    const bool narrowedRunning = program.state() == QProcess::Running && said.contains("narrowed and kept");
    program.kill(); // no close, no event: the program is gone
    program.waitForFinished(-1);
    ASSERT_TRUE(narrowedRunning) << said.toStdString();
    EXPECT_EQ(KeptWindowSize(placement).width(), Narrowed);

    // The program started again over the same home.
    start(home.path());
    QMdiSubWindow* documents = openDocuments();
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(documents->width(), Narrowed);
}

QV_INSTANTIATE_ENGINES(KeptPlacement);

} // namespace
} // namespace qv::test
