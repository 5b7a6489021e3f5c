#include "shell/core/Async.h"
#include "shell/core/Errors.h"
#include "shell/ui/QtUserPrompt.h"
#include "shell/ui/TToast.h"
#include "shell/ui/TWaitForm.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/shell/WaitPanelFixture.h"
#include "tests/support/RecordingUserPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qv;

using WaitPanelTest = test::WaitPanelTest;

TEST_F(WaitPanelTest, ShowsTheMessageAndThePleaseWaitLine)
{
    ShowWaitMessage(QStringLiteral("Αποστολή στο myDATA"));
    TWaitForm* panel = TWaitForm::current();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->size(), QSize(547, 82));
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(panel->text(), QStringLiteral("Αποστολή στο myDATA\r\nΠαρακαλώ  περιμένετε..."));
    EXPECT_EQ(panel->text().split(QStringLiteral("\r\n")).size(), 2);
    auto* label = panel->findChild<QLabel*>(QStringLiteral("lbMessage"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->wordWrap());
}

TEST_F(WaitPanelTest, OneHideClosesThePanelWhateverWasShown)
{
    ShowWaitMessage(QStringLiteral("πρώτο"));
    ShowWaitMessage(QStringLiteral("δεύτερο"));
    ASSERT_NE(TWaitForm::current(), nullptr);
    EXPECT_EQ(TWaitForm::current()->messages(), (QStringList{"πρώτο", "δεύτερο"}));
    EXPECT_TRUE(TWaitForm::current()->text().startsWith(QStringLiteral("δεύτερο")));
    HideWaitMessage();
    EXPECT_EQ(TWaitForm::current(), nullptr);
    HideWaitMessage(); // without a panel: nothing
    EXPECT_EQ(TWaitForm::current(), nullptr);
}

TEST_F(WaitPanelTest, ScopeHidesThePanelWhenTheTaskRaises)
{
    try {
        WaitMessageScope wait(QStringLiteral("Σύνδεση"));
        EXPECT_NE(TWaitForm::current(), nullptr);
        throw Error(QStringLiteral("failed"));
    } catch (const Error&) {
    }
    EXPECT_EQ(TWaitForm::current(), nullptr);
}

// What the user sees while a modal window is open over the panel: whether the
// panel is on screen, the window's text. The window is answered by a click on
// its first button, as a user answers it (not by Enter, which passes a box
// the panel covers).
struct ModalSeen {
    QString text;
    bool panelShown = false;
};

class ModalWatcher {
public:
    ModalWatcher(std::function<void()> whileOpen = {}) : m_whileOpen(std::move(whileOpen))
    {
        m_look.setInterval(5);
        QObject::connect(&m_look, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || m_answered.contains(modal))
                return;
            m_answered << modal;
            TWaitForm* panel = TWaitForm::current();
            auto* box = qobject_cast<QMessageBox*>(modal);
            m_seen.append({box ? box->text() : modal->windowTitle(), panel && panel->isVisible()});
            if (m_whileOpen)
                m_whileOpen();
            if (box)
                QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
            else
                static_cast<QDialog*>(modal)->accept();
        });
        m_look.start();
    }
    const QList<ModalSeen>& seen() const { return m_seen; }

private:
    std::function<void()> m_whileOpen;
    QTimer m_look;
    QList<QPointer<QWidget>> m_answered;
    QList<ModalSeen> m_seen;
};

TEST_F(WaitPanelTest, StepsAsideForEveryModalWindowAndComesBackAfterIt)
{
    QtUserPrompt prompt;
    ScopedUserPrompt scope(prompt);
    ShowWaitMessage(QStringLiteral("Τελικός Υπολογισμός!"));
    ASSERT_TRUE(TWaitForm::current()->isVisible());

    // Every kind of modal window a task may show while its panel is up.
    const QList<std::function<void()>> modals = {
        [] { UserPrompt::current().error(QStringLiteral("Απέτυχε η διαβίβαση")); },
        [] { UserPrompt::current().confirm(QStringLiteral("Να συνεχίσω;")); },
        [] { UserPrompt::current().ask(QStringLiteral("Κλείνει μόνο του"), PromptKind::Information, {PromptButton::Ok}); },
        [] {
            QDialog dialog; // a file or print dialog
            dialog.setWindowTitle(QStringLiteral("Εκτύπωση"));
            dialog.exec();
        },
    };
    ModalWatcher watcher;
    for (const auto& show : modals) {
        show();
        // Back for the rest of the task, as it was.
        ASSERT_NE(TWaitForm::current(), nullptr);
        EXPECT_TRUE(TWaitForm::current()->isVisible());
        EXPECT_FALSE(TWaitForm::current()->steppedAside());
        EXPECT_TRUE(TWaitForm::current()->text().startsWith(QStringLiteral("Τελικός Υπολογισμός!")));
    }
    ASSERT_EQ(watcher.seen().size(), modals.size());
    for (const ModalSeen& seen : watcher.seen())
        EXPECT_FALSE(seen.panelShown) << seen.text.toStdString();
}

TEST_F(WaitPanelTest, AMessageShownUnderABoxWaitsForItAndAPanelClosedMeanwhileStaysClosed)
{
    QtUserPrompt prompt;
    ScopedUserPrompt scope(prompt);
    ShowWaitMessage(QStringLiteral("Σύνδεση"));
    {
        // A task's next step while its box is open re-words the panel out of sight.
        ModalWatcher watcher([] { ShowWaitMessage(QStringLiteral("Λήψη παραστατικών")); });
        prompt.inform(QStringLiteral("Συνδεθήκατε"));
        ASSERT_EQ(watcher.seen().size(), 1);
        EXPECT_FALSE(watcher.seen().first().panelShown);
    }
    ASSERT_NE(TWaitForm::current(), nullptr);
    EXPECT_TRUE(TWaitForm::current()->isVisible());
    EXPECT_TRUE(TWaitForm::current()->text().startsWith(QStringLiteral("Λήψη παραστατικών")));
    {
        ModalWatcher watcher([] { HideWaitMessage(); });
        prompt.inform(QStringLiteral("Τέλος"));
        ASSERT_EQ(watcher.seen().size(), 1);
    }
    EXPECT_EQ(TWaitForm::current(), nullptr);
}

// A message that can be stopped: "Διακοπή" beside it, the user's input for
// the panel alone (application-modal) while it is up, a press stops once and
// greys the button; the next message takes the stop and the input back. A
// glance beneath (a click on the panel) would let input through: not then.
TEST_F(WaitPanelTest, AMessageThatCanBeStoppedOffersDiakopiAndTakesTheInputUntilTheNextMessage)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    TWaitForm::setAnchor(&window);
    ShowWaitMessage(QStringLiteral("Τελικός Υπολογισμός!"));
    int stops = 0;
    EXPECT_TRUE(ShowStoppableWaitMessage(
        QStringLiteral("Η βάση δεδομένων είναι απασχολημένη από άλλο πρόγραμμα.\r\n"
                       "Με «Διακοπή» η εργασία σταματά και ό,τι δεν έγινε μένει ως ήταν."),
        [&stops] { ++stops; }));
    TWaitForm* panel = TWaitForm::current();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->size(), QSize(547, 82));
    ASSERT_TRUE(panel->stopButton()->isVisible());
    EXPECT_EQ(panel->stopButton()->text(), QStringLiteral("Διακοπή"));
    EXPECT_TRUE(panel->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), panel);
    test::SaveScreenshot(panel, QStringLiteral("wait-panel-database-busy"));

    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(panel->isVisible());
    QTest::mouseClick(panel->stopButton(), Qt::LeftButton);
    QTest::mouseClick(panel->stopButton(), Qt::LeftButton);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(panel->stopButton()->isEnabled());

    ShowWaitMessage(QStringLiteral("Τελικός Υπολογισμός!"));
    EXPECT_EQ(TWaitForm::current(), panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->stopButton()->isVisible());
    EXPECT_FALSE(panel->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    TWaitForm::setAnchor(nullptr);
}

// The panel stands on the window the user works in (a modal one over the
// main window: the editor, a submission window) and goes with it as it is
// moved or resized; with that window gone, on the main window; with no
// window worked in, on the main window too.
TEST_F(WaitPanelTest, StandsOnTheWindowWorkedInAndGoesWithIt)
{
    // On a laptop's screen, every window wholly on it.
    QScreen* laptop = test::LaptopScreen();
    ASSERT_NE(laptop, nullptr);
    const QPoint screen = laptop->availableGeometry().topLeft();
    QWidget main;
    main.setGeometry(QRect(screen, QSize(500, 400)));
    main.show();
    TWaitForm::setAnchor(&main);
    const auto centredOn = [](const QWidget& window) {
        QApplication::processEvents();
        const TWaitForm* panel = TWaitForm::current();
        return panel && panel->isVisible()
               && (panel->geometry().center() - window.frameGeometry().center()).manhattanLength() <= 2;
    };

    QDialog editor;
    editor.setWindowModality(Qt::ApplicationModal);
    editor.setGeometry(QRect(screen + QPoint(400, 100), QSize(900, 600)));
    editor.show();
    ShowWaitMessage(QStringLiteral("Γίνεται αποστολή στο myDATA"));
    EXPECT_EQ(TWaitForm::current()->standsOn(), &editor);
    EXPECT_TRUE(centredOn(editor));
    editor.move(screen + QPoint(80, 120));
    EXPECT_TRUE(centredOn(editor));
    editor.resize(700, 500);
    EXPECT_TRUE(centredOn(editor));
    ShowWaitMessage(QStringLiteral("Λήψη απάντησης")); // the next step, on the same window
    EXPECT_TRUE(centredOn(editor));

    editor.hide();
    ShowWaitMessage(QStringLiteral("Τελικός Υπολογισμός!"));
    EXPECT_TRUE(centredOn(main));
    HideWaitMessage();
    ShowWaitMessage(QStringLiteral("Σύνδεση"));
    EXPECT_TRUE(centredOn(main));
    TWaitForm::setAnchor(nullptr);
}

class ToastTest : public ::testing::Test {
protected:
    void TearDown() override { TToast::clear(); }
    static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static int bottom() { return area().y() + area().height(); }
};

TEST_F(ToastTest, ToastsStackUpwardsAndCloseTheGap)
{
    TToastForm* a = TToast::Show(QStringLiteral("Λήψη"), QStringLiteral("1"), toastInfo, 4000);
    TToastForm* b = TToast::Show(QStringLiteral("Λήψη"), QStringLiteral("2"), toastSuccess, 4000);
    TToastForm* c = TToast::Show(QStringLiteral("Λήψη"), QStringLiteral("3"), toastError, 4000);
    const int right = area().x() + area().width();
    EXPECT_EQ(a->geometry(), QRect(right - 340, bottom() - 88, 320, 68));
    EXPECT_EQ(b->geometry().top(), bottom() - 162);
    EXPECT_EQ(c->geometry().top(), bottom() - 236);
    EXPECT_TRUE(a->windowFlags() & Qt::WindowDoesNotAcceptFocus);

    a->startFading();
    for (int i = 0; i < 14; ++i)
        a->fadeTick();
    ASSERT_EQ(TToast::toasts().size(), 2);
    EXPECT_EQ(b->geometry().top(), bottom() - 88);
    EXPECT_EQ(c->geometry().top(), bottom() - 162);
}

// A message longer than two lines makes its toast taller, so that it reads
// whole; the toasts above it stand 6 pixels higher, as over any other. A
// message longer than the tallest toast ends with an ellipsis.
TEST_F(ToastTest, ALongMessageMakesItsToastTallerAndTheOnesAboveStandOverIt)
{
    const QString longer = QStringLiteral("Σφάλμα συγχρονισμού: δεν υπήρξε σύνδεση με το myDATA. Θα ξαναδοκιμαστεί "
                                          "στον επόμενο κύκλο. Οι λεπτομέρειες είναι στο αρχείο καταγραφής.");
    TToastForm* a = TToast::Show(QStringLiteral("Λήψη"), QStringLiteral("1"), toastInfo, 4000);
    TToastForm* b = TToast::Show(QStringLiteral("Αρχικός συγχρονισμός αγορών"), longer, toastError, 6000);
    TToastForm* c = TToast::Show(QStringLiteral("Λήψη"), QStringLiteral("3"), toastSuccess, 4000);
    EXPECT_EQ(a->height(), TToastForm::ToastHeight);
    EXPECT_GT(b->height(), TToastForm::ToastHeight);
    const QRect room = TToastForm::MessageRect(b->size());
    EXPECT_LE(QFontMetrics(TToastForm::MessageFont()).boundingRect(room, Qt::TextWordWrap, longer).height(),
              room.height());
    EXPECT_EQ(a->geometry().bottom() + 1, bottom() - 20);
    EXPECT_EQ(b->geometry().bottom() + 1, a->geometry().top() - 6);
    EXPECT_EQ(c->geometry().bottom() + 1, b->geometry().top() - 6);
    EXPECT_EQ(b->width(), TToastForm::ToastWidth);

    // The oldest gone, the long one stands at the bottom.
    a->startFading();
    for (int i = 0; i < 14; ++i)
        a->fadeTick();
    EXPECT_EQ(b->geometry().bottom() + 1, bottom() - 20);
    EXPECT_EQ(c->geometry().bottom() + 1, b->geometry().top() - 6);

    TToastForm* endless = TToast::Show(QStringLiteral("t"), QStringLiteral("λέξη ").repeated(300), toastError, 10);
    EXPECT_EQ(endless->height(), TToastForm::MostHeight);
}

TEST_F(ToastTest, HoldsThenFadesInThirteenVisibleStepsAndCloses)
{
    TToastForm* t = TToast::Show(QStringLiteral("Τίτλος"), QStringLiteral("Μήνυμα"), toastInfo, 4000);
    EXPECT_EQ(t->holdIntervalMs(), 4000);
    EXPECT_EQ(t->alpha(), 240);
    EXPECT_FALSE(t->isFading());
    // 4000 ms of holding, then 14 ticks of 25 ms: gone 4.35 s after it appeared.
    EXPECT_EQ(t->holdIntervalMs() + 14 * TToastForm::FadeIntervalMs, 4350);

    QTest::mouseClick(t, Qt::LeftButton); // a click starts the fade at once
    EXPECT_TRUE(t->isFading());
    QPointer<TToastForm> guard(t);
    for (int i = 0; i < 13; ++i) {
        t->fadeTick();
        ASSERT_EQ(TToast::toasts().size(), 1) << "still visible after step " << i + 1;
        EXPECT_EQ(t->alpha(), 240 - 18 * (i + 1));
    }
    t->fadeTick();
    EXPECT_TRUE(TToast::toasts().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(ToastTest, KindsHaveTheirAccentAndTheGreekTextIsAnswered)
{
    EXPECT_EQ(TToastForm::accentColour(toastInfo), QColor(27, 123, 200));
    EXPECT_EQ(TToastForm::accentColour(toastSuccess), QColor(40, 154, 40));
    EXPECT_EQ(TToastForm::accentColour(toastError), QColor(204, 32, 32));
    EXPECT_EQ(TToast::Msg(QStringLiteral("Ολοκληρώθηκε"), QStringLiteral("Done")), QStringLiteral("Ολοκληρώθηκε"));
    TToastForm* t = TToast::Show(QStringLiteral("t"), QString(500, QLatin1Char('w')), toastError, 10);
    EXPECT_FALSE(t->grab().isNull()); // a long message paints without trouble
}

TEST(AsyncRun, ResultsAndErrorsComeBackOnTheUserInterfaceThread)
{
    test::RecordingUserPrompt prompt;
    QThread* uiThread = QThread::currentThread();
    int result = 0;
    QThread* successThread = nullptr;
    Async::Run<int>([]() { return 42; },
                    [&](int r) {
                        result = r;
                        successThread = QThread::currentThread();
                    })
        .waitForFinished();
    EXPECT_EQ(result, 0); // not before the caller's handler has returned
    QCoreApplication::processEvents();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(successThread, uiThread);

    QString caught;
    Async::Run<int>([]() -> int { throw Error(QStringLiteral("λάθος")); }, {},
                    [&](std::exception_ptr e) {
                        try {
                            std::rethrow_exception(e);
                        } catch (const Error& err) {
                            caught = err.message();
                        }
                    })
        .waitForFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(caught, QStringLiteral("λάθος"));

    // Without an error callback the default handler shows the box.
    Async::Run<int>([]() -> int { throw Error(QStringLiteral("χωρίς χειριστή")); }, {}).waitForFinished();
    QCoreApplication::processEvents();
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].text, QStringLiteral("χωρίς χειριστή"));
    EXPECT_EQ(prompt.shown()[0].kind, PromptKind::Error);
}
