#include "shell/core/Clock.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/WindowManager.h"

#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QTemporaryFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QtMessageHandler g_previousHandler = nullptr;

// The PostgreSQL driver says this when a query is read after another statement
// on its connection threw its remaining rows away: rows were lost, so the
// test that caused it fails. So does one during which the driver could not
// free a statement in a transaction a failure aborted: the server keeps it.
// (On a connection the server ended, as a test's database is dropped, there
// is nothing to keep.)
void failOnLostResults(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("Query results lost")))
        ADD_FAILURE() << "a query was read after another statement discarded its rows: " << message.toStdString();
    if (message.contains(QLatin1String("Unable to free statement"))
        && message.contains(QLatin1String("current transaction is aborted")))
        ADD_FAILURE() << "a statement was let go where the server could not free it: " << message.toStdString();
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// A modal window or a menu that no test closes would hold its event loop
// until ctest ends the whole executable, hiding which case hung. Looking about
// once a second (in whatever loop runs), the watchdog fails the running test
// for a window it found on top at 120 looks in a row, and closes it, so the
// test ends instead of hanging. It counts its looks, not the time: each look
// is a pass of the loop in which the test's own answer could have come, so a
// loaded machine, which only spaces the looks out, cannot trip it.
class ModalWatchdog {
public:
    static constexpr int GuardLooks = 120;

    ModalWatchdog()
    {
        m_timer.setInterval(1000);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }

private:
    void look()
    {
        QWidget* top = QApplication::activePopupWidget();
        if (!top)
            top = QApplication::activeModalWidget();
        if (top != m_seen) {
            m_seen = top;
            m_looks = 0;
            return;
        }
        if (!top || ++m_looks < GuardLooks)
            return;
        ADD_FAILURE() << "the window \"" << top->windowTitle().toStdString() << "\" ("
                      << top->metaObject()->className() << ") was still waiting after " << GuardLooks
                      << " looks for an answer that never came; the test kit closed it";
        if (auto* dialog = qobject_cast<QDialog*>(top))
            dialog->reject();
        else
            top->close();
        m_seen = nullptr;
    }

    QTimer m_timer;
    QPointer<QWidget> m_seen;
    int m_looks = 0;
};

// The offscreen platform's screens: its own as it makes it (every test's
// windows stand there, as before), and a laptop's far from it, which no
// window reaches unless a test puts it there. The platform reads the file as
// the application starts.
bool WriteOffscreenScreens(QTemporaryFile& file)
{
    const QRect laptop = qv::test::LaptopScreenGeometry;
    const QString screens =
        QStringLiteral("{\"screens\": ["
                       "{\"name\": \"\", \"x\": 0, \"y\": 0, \"width\": 800, \"height\": 800, "
                       "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}, "
                       "{\"name\": \"%1\", \"x\": %2, \"y\": %3, \"width\": %4, \"height\": %5, "
                       "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
            .arg(qv::test::LaptopScreenName)
            .arg(laptop.x())
            .arg(laptop.y())
            .arg(laptop.width())
            .arg(laptop.height());
    return file.open() && file.write(screens.toUtf8()) > 0 && file.flush();
}

} // namespace

// Windows under test are drawn offscreen; the whole suite runs without a display.
int main(int argc, char** argv)
{
    // Local time as the program takes it at its start.
    qv::SettleLocalTimeZone();
    QTemporaryFile screens;
    // The run under the window manager that tools/test starts (its display
    // named in QV_TEST_DISPLAY); without it the windows stay offscreen and
    // the tests asking for it skip.
    if (qv::test::WindowManagerAsked() && !qEnvironmentVariableIsEmpty("QV_TEST_DISPLAY")) {
        qputenv("DISPLAY", qgetenv("QV_TEST_DISPLAY"));
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if ((platform.isEmpty() || platform == "offscreen") && WriteOffscreenScreens(screens))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    else if (platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The fake peers on 127.0.0.1 are reached directly even where a proxy is configured.
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const QByteArray list = qgetenv(name);
        qputenv(name, list.isEmpty() ? QByteArray("127.0.0.1,localhost") : list + ",127.0.0.1,localhost");
    }
    g_previousHandler = qInstallMessageHandler(failOnLostResults);
    QApplication app(argc, argv);
    // The pictures of docs/ show the program as it runs: in Greek, its
    // numbers with a decimal comma (the program's TGreekQtTexts sets it so).
    if (!qEnvironmentVariableIsEmpty("QV_SCREENSHOTS"))
        QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    ModalWatchdog watchdog;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
