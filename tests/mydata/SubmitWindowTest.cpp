#include "mydata/ui/MyDataModule.h"
#include "mydata/ui/MyDataSubmitModel.h"
#include "mydata/ui/TfrMyDataSubmit.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Errors.h"
#include "shell/core/GreekFigures.h"
#include "shell/db/LockWaits.h"
#include "shell/db/WindowLockWait.h"
#include "shell/ui/QtUserPrompt.h"
#include "shell/ui/TWaitForm.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/mydata/SubmitWindowFixture.h"
#include "tests/support/HeldDatabase.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/ModalWindows.h"
#include "tests/support/Screenshot.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QFrame>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qv;

using test::SubmitWindowTest;

TEST_P(SubmitWindowTest, StartsOnTheFilterAndItsPeriodChoicesSetTheDates)
{
    TfrMyDataSubmit& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Αποστολή δεδομένων MyData"));
    EXPECT_TRUE(w.filterPanelShown());
    EXPECT_FALSE(w.resultPanelShown());
    EXPECT_FALSE(w.isFiltered());
    auto* choice = child<QComboBox>("cbDateSelect");
    auto* from = child<QDateEdit>("dpExpDateFrom");
    auto* to = child<QDateEdit>("dpExpDateTo");
    EXPECT_EQ(choice->currentText(), QStringLiteral("Σήμερα"));
    EXPECT_EQ(from->date(), QDate(2024, 3, 10));
    EXPECT_TRUE(from->isReadOnly());
    EXPECT_TRUE(to->isHidden());
    EXPECT_TRUE(child<QFrame>("Panel3")->isHidden());
    EXPECT_EQ(child<QComboBox>("cbsInfo")->currentIndex(), -1);
    auto* types = child<QComboBox>("ccbInvoiceType");
    EXPECT_EQ(types->count(), count(QStringLiteral("AADE_InvoiceTypes")));
    EXPECT_TRUE(types->itemText(0).startsWith(QStringLiteral("1.1 - ")));
    EXPECT_EQ(types->currentText(), QString());
    w.setInvoiceTypeChecked(1, true);
    w.setInvoiceTypeChecked(20, true);
    EXPECT_EQ(w.checkedInvoiceTypes(), (QList<int>{1, 20}));
    EXPECT_TRUE(types->currentText().startsWith(QStringLiteral("1.1 - ")));
    EXPECT_TRUE(types->currentText().contains(QStringLiteral(", 11.1 - ")));

    choice->setCurrentIndex(2); // this month
    EXPECT_EQ(from->date(), QDate(2024, 3, 1));
    EXPECT_EQ(to->date(), QDate(2024, 3, 31));
    EXPECT_FALSE(to->isHidden());
    choice->setCurrentIndex(0); // today again: the to-date is gone
    EXPECT_TRUE(to->isHidden());
    EXPECT_EQ(to->text().trimmed(), QString());
    choice->setCurrentIndex(6); // dates of one's own
    EXPECT_FALSE(from->isReadOnly());
    EXPECT_FALSE(to->isReadOnly());
    EXPECT_EQ(from->text().trimmed(), QString());

    w.Panel4Click();
    EXPECT_FALSE(child<QFrame>("Panel3")->isHidden());
    w.Panel4Click();
    EXPECT_TRUE(child<QFrame>("Panel3")->isHidden());
}

TEST_P(SubmitWindowTest, SearchShowsTheDocumentsOfThePeriodWithTheirStateAndMessages)
{
    stageInvoice(101);
    stageInvoice(102);
    stageInvoice(103, QDate(2024, 3, 9));
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHresponseErrors = ? WHERE MyData_DHInvID = 102"),
              {QStringLiteral("Λάθη Αποστολής myDATA:\r\n102 - Λάθος ΑΦΜ\r\n")});
    TfrMyDataSubmit& w = open();

    w.SearchDocuments();
    EXPECT_TRUE(w.isFiltered());
    EXPECT_TRUE(w.resultPanelShown());
    EXPECT_FALSE(w.filterPanelShown());
    ASSERT_EQ(listedIds(), (QList<int>{101, 102}));
    EXPECT_EQ(cell(0, "sInfo").toString(), QStringLiteral("1.Διαβίβαση σύνοψης"));
    EXPECT_EQ(cell(0, "MyData_DHinvCode").toString(), QStringLiteral("ΤΙΠ-101"));
    EXPECT_EQ(cell(0, "MyData_DHissueDate").toString(), QStringLiteral("10/03/2024"));
    EXPECT_EQ(cell(0, "GROSSVALUE").toString(), GreekFigure(12.4));
    EXPECT_EQ(cell(0, "invoiceTypeName").toString().left(4), QStringLiteral("1.1 "));
    EXPECT_FALSE(cell(0, "CustName", Qt::BackgroundRole).isValid());
    EXPECT_EQ(cell(1, "CustName", Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
    // The whole text, in a tip that wraps.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(cell(1, "NETVALUE", Qt::ToolTipRole).toString()).toPlainText(),
              QStringLiteral("Λάθη Αποστολής myDATA:\n102 - Λάθος ΑΦΜ"));
    EXPECT_EQ(w.gridModel().headerData(0, Qt::Horizontal).toString(), QStringLiteral("Επόμενη ενέργεια"));

    // "Yesterday" with only the retail type ticked finds nothing; back to the filter first.
    w.SearchDocuments();
    EXPECT_TRUE(w.filterPanelShown());
    EXPECT_FALSE(w.isFiltered());
    EXPECT_EQ(w.Data().RecordCount(), 0);
    child<QComboBox>("cbDateSelect")->setCurrentIndex(1);
    w.SearchDocuments();
    EXPECT_EQ(listedIds(), QList<int>{103});
    w.SearchDocuments();
    w.setInvoiceTypeChecked(20, true);
    w.SearchDocuments();
    EXPECT_EQ(listedIds(), QList<int>{});
}

TEST_P(SubmitWindowTest, SendAndCancelTheListedDocuments)
{
    stageInvoice(101);
    stageInvoice(102);
    stageInvoice(103);
    markForCancellation(103, QStringLiteral("400001000000003"));
    TfrMyDataSubmit& w = open();

    // Nothing happens before a search.
    w.tlbSendClick();
    EXPECT_TRUE(wait->shown().isEmpty());

    w.SearchDocuments();
    ASSERT_EQ(w.Data().RecordCount(), 3);
    w.tlbSendClick();
    EXPECT_EQ(wait->shown(), (QStringList{QStringLiteral("Υπολογισμός Mydata 1"), QStringLiteral("Υπολογισμός Mydata 2"),
                                          QStringLiteral("Υπολογισμός Mydata 3"), QStringLiteral("Τελικός Υπολογισμός!")}));
    EXPECT_FALSE(wait->visible());
    EXPECT_EQ(clock->slept(), 300);
    EXPECT_EQ(mydata->received().size(), 2);
    EXPECT_EQ(prompt->texts(), QStringList{QStringLiteral("Διαβιβάστηκαν 2 συνόψεις παραστατικών στο MyData.")});
    // The listing is read again: what was sent has left it.
    EXPECT_EQ(listedIds(), QList<int>{103});
    EXPECT_TRUE(logText().contains(QStringLiteral("800123456 MyDATA_SUBMITFORM Invoice (rec-count: 3)")));

    // Only a cancellation is left: sending says there is nothing to send.
    prompt->clear();
    w.tlbSendClick();
    EXPECT_EQ(prompt->texts(), QStringList{TfrMyDataSubmit::NoRecordsText});

    prompt->clear();
    w.tlbCancelClick();
    EXPECT_EQ(mydata->cancellations(), 1);
    EXPECT_EQ(prompt->texts(), QStringList{QStringLiteral("Διαβιβάστηκαν 1 ακυρώσεις παραστατικών στο MyData.")});
    EXPECT_EQ(state(103), 4);
    EXPECT_EQ(w.Data().RecordCount(), 0);
    EXPECT_TRUE(logText().contains(QStringLiteral("800123456 MyDATA_SUBMITFORM CancelInvoice (rec-count: 1)")));

    // An empty listing: no wait panel, no message.
    prompt->clear();
    const int panels = int(wait->shown().size());
    w.tlbSendClick();
    w.tlbCancelClick();
    EXPECT_EQ(wait->shown().size(), panels);
    EXPECT_TRUE(prompt->texts().isEmpty());
}

TEST_P(SubmitWindowTest, TitleClicksSortTheListingAndMarkTheColumn)
{
    stageInvoice(101, QDate(2024, 3, 10), 30.00);
    stageInvoice(102, QDate(2024, 3, 10), 10.00);
    stageInvoice(103, QDate(2024, 3, 10), 20.00);
    TfrMyDataSubmit& w = open();
    w.SearchDocuments();
    const int gross = int(MyDataSubmitModel::Columns().size()) - 2;
    ASSERT_EQ(w.gridModel().fieldOf(gross), QStringLiteral("GROSSVALUE"));

    w.dbgSendToMyDATATitleClick(gross);
    EXPECT_EQ(listedIds(), (QList<int>{102, 103, 101}));
    EXPECT_TRUE(w.gridModel().headerData(gross, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    w.dbgSendToMyDATATitleClick(gross);
    EXPECT_EQ(listedIds(), (QList<int>{101, 103, 102}));
    w.dbgSendToMyDATATitleClick(gross);
    EXPECT_EQ(listedIds(), (QList<int>{102, 103, 101}));

    w.dbgSendToMyDATATitleClick(1);
    EXPECT_FALSE(w.gridModel().headerData(gross, Qt::Horizontal, Qt::FontRole).isValid());
    EXPECT_EQ(w.gridModel().boldColumn(), 1);
    w.close();
    EXPECT_EQ(w.gridModel().boldColumn(), -1);
}

// The send run on screen, with the program's own boxes and wait panel: every
// box it shows (a post without a reply, the run's summary) is read and
// answered by a click with the panel out of its way, the panel comes back
// while the run goes on, and the window keeps painting while myDATA holds its
// reply.
TEST_P(SubmitWindowTest, TheRunsBoxesAreReadAboveTheWaitPanelAndTheWindowPaintsWhileMyDataAnswers)
{
    stageInvoice(101);
    stageInvoice(102);
    QtUserPrompt boxes;
    ScopedUserPrompt scope(boxes);
    // The first post gets no reply; the second one's reply waits for the gate.
    mydata->next(FakeMyData::Answer::NeverAnswers);
    auto gate = std::make_shared<test::FakeGate>();
    mydata->setOnSendInvoices([gate](int requests) {
        if (requests == 2)
            gate->pass([] { return false; });
    });
    TfrMyDataSubmit& w = open();
    w.show();
    w.SearchDocuments();
    ASSERT_EQ(w.Data().RecordCount(), 2);
    QtWaitIndicator panel;
    WaitIndicator::install(&panel);

    bool paintedWhileHeld = false;
    QString panelWhileHeld;
    test::BoxesAnswered user([&] {
        if (gate->held() == 1 && !paintedWhileHeld) {
            // The window's own loop runs while the reply is held.
            const TWaitForm* waitPanel = TWaitForm::current();
            paintedWhileHeld = true;
            panelWhileHeld = waitPanel && waitPanel->isVisible() ? waitPanel->text() : QString();
            gate->open();
        }
    });
    w.tlbSendClick();
    const QList<test::BoxesAnswered::Box> boxesSeen = user.boxes();
    WaitIndicator::install(wait.get());

    ASSERT_EQ(boxesSeen.size(), 2);
    EXPECT_FALSE(boxesSeen[0].text.startsWith(QStringLiteral("Διαβιβάστηκαν"))) << boxesSeen[0].text.toStdString();
    EXPECT_TRUE(boxesSeen[1].text.startsWith(QStringLiteral("Διαβιβάστηκαν 1 συνόψεις"))) << boxesSeen[1].text.toStdString();
    for (const test::BoxesAnswered::Box& seen : boxesSeen)
        EXPECT_FALSE(seen.panelShown) << seen.text.toStdString();
    EXPECT_TRUE(paintedWhileHeld);
    EXPECT_EQ(panelWhileHeld, WaitPanelText(QStringLiteral("Τελικός Υπολογισμός!")));
    EXPECT_EQ(TWaitForm::current(), nullptr);
    EXPECT_EQ(mydata->accepted().size(), 1);
}

// Another program holds the database (SQLite) or the staging headers' rows
// (PostgreSQL) while the window's send or cancellation run goes: the panel
// says that the database is busy with another program and offers
// "Διακοπή", and the window goes on answering. Stopped, the run ends and says
// so, and every document is as it was: not sent (nor cancelled), not claimed,
// no attempt recorded, nothing posted. The send run again, the holder letting
// go meanwhile: it sends them all.
TEST_P(SubmitWindowTest, ARunMeetingTheDatabaseHeldByAnotherProgramWaitsOnThePanelAndCanBeStopped)
{
    const QList<int> toSend{101, 102};
    for (int invId : toSend)
        stageInvoice(invId);
    const QList<int> toCancel{103, 104};
    for (int invId : toCancel) {
        stageInvoice(invId);
        markForCancellation(invId, QStringLiteral("4000000000") + QString::number(invId));
    }
    QtUserPrompt boxes;
    ScopedUserPrompt scope(boxes);
    QtWaitIndicator panel;
    WaitIndicator::install(&panel);
    ScopedWindowLockWait windowThread;
    TfrMyDataSubmit& w = open();
    w.show();

    struct Case {
        const char* name;
        bool cancellations;
        bool stop;
    };
    for (const Case& c : {Case{"send, stopped", false, true}, Case{"cancel, stopped", true, true},
                          Case{"send, let go", false, false}}) {
        SCOPED_TRACE(c.name);
        if (w.resultPanelShown())
            w.SearchDocuments(); // back to the filter
        w.SearchDocuments();
        ASSERT_EQ(w.Data().RecordCount(), 4);
        test::HeldDatabase held(testDb().openAnother(),
                                QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHUpdDate = MyData_DHUpdDate"));
        QString panelWhileHeld;
        test::BoxesAnswered user([&] {
            const TWaitForm* waitPanel = TWaitForm::current();
            if (panelWhileHeld.isEmpty() && waitPanel && waitPanel->isVisible() && waitPanel->stopButton()->isVisible()) {
                // The window's own loop runs while the run waits.
                panelWhileHeld = waitPanel->text();
                if (c.stop)
                    QTest::mouseClick(waitPanel->stopButton(), Qt::LeftButton);
                else
                    held.release();
            }
        });
        if (c.cancellations)
            w.tlbCancelClick();
        else
            w.tlbSendClick();
        const QStringList boxesSeen = user.texts();
        EXPECT_FALSE(held.guardRanOut());
        held.releaseAndWait();

        EXPECT_EQ(panelWhileHeld, WaitPanelText(WindowLockWait::BusyText(engine())));
        EXPECT_EQ(TWaitForm::current(), nullptr);
        if (c.stop) {
            EXPECT_EQ(boxesSeen, QStringList{LockWaitStopped::TextFor(engine())});
            EXPECT_TRUE(mydata->received().isEmpty());
            EXPECT_EQ(mydata->cancellations(), 0);
            for (int invId : toSend + toCancel) {
                SCOPED_TRACE(invId);
                const QVariantMap h = header(invId);
                EXPECT_EQ(state(invId), toCancel.contains(invId) ? 3 : 1);
                EXPECT_TRUE(h.value("mydata_dhclaimedby").isNull());
                EXPECT_TRUE(h.value("mydata_dhsendattemptdate").isNull());
                EXPECT_TRUE(h.value("mydata_dhcancelattemptdate").isNull());
                EXPECT_TRUE(h.value("mydata_dhresponseerrors").isNull());
            }
        } else {
            EXPECT_EQ(boxesSeen, QStringList{QStringLiteral("Διαβιβάστηκαν 2 συνόψεις παραστατικών στο MyData.")});
            EXPECT_EQ(mydata->accepted().size(), 2);
            for (int invId : toSend)
                EXPECT_EQ(state(invId), 0) << invId;
        }
    }
    WaitIndicator::install(wait.get());
}

// myDATA answering a status in place of its reply (a refused request or
// login, a failure of its server) is told in one box, in Greek, with the
// status it answered after it: no status alone in English, no second box
// naming a kind of failure. So for the window's send and cancellation runs;
// the next runs, answered, send and cancel what was left.
TEST_P(SubmitWindowTest, AStatusInPlaceOfMyDatasReplyIsToldInOneGreekBoxWithTheStatus)
{
    const struct {
        const char* name;
        FakeMyData::Answer answer;
        QString send, cancel;
    } cases[] = {
        {"400", FakeMyData::Answer::BadRequest, TMyDataSubmitDM::Status400 + QStringLiteral("400 Bad Request"),
         TMyDataSubmitDM::OtherStatus + QStringLiteral("400 Bad Request")},
        {"401", FakeMyData::Answer::Unauthorized, TMyDataSubmitDM::Status401 + QStringLiteral("401 Unauthorized"),
         TMyDataSubmitDM::Status401 + QStringLiteral("401 Unauthorized")},
        {"500", FakeMyData::Answer::ServerError,
         TMyDataSubmitDM::Status5xx + QStringLiteral("\r\n500 Internal Server Error"),
         TMyDataSubmitDM::Status5xx + QStringLiteral("\r\n500 Internal Server Error")},
    };
    TfrMyDataSubmit& w = open();
    w.resize(test::LaptopWindowInside);
    w.show();
    const auto search = [&] {
        if (w.resultPanelShown())
            w.SearchDocuments(); // back to the filter
        w.SearchDocuments();
    };
    int invId = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int sent = ++invId, cancelled = ++invId;
        stageInvoice(sent);
        stageInvoice(cancelled);
        markForCancellation(cancelled, QStringLiteral("4000010000000%1").arg(cancelled));
        search();
        ASSERT_EQ(listedIds(), (QList<int>{sent, cancelled}));

        prompt->clear();
        mydata->next(c.answer);
        w.tlbSendClick();
        EXPECT_EQ(prompt->texts(), QStringList{c.send});
        EXPECT_EQ(prompt->shown().first().kind, PromptKind::Error);
        EXPECT_EQ(header(sent).value("mydata_dhtransmissionfailure").toInt(), 3);
        EXPECT_EQ(state(sent), 1);

        prompt->clear();
        mydata->setCancelAnswer(c.answer);
        w.tlbCancelClick();
        EXPECT_EQ(prompt->texts(), QStringList{c.cancel});
        EXPECT_EQ(state(cancelled), 3);

        // Answered, the next runs send and cancel them.
        mydata->setCancelAnswer(FakeMyData::Answer::Accept);
        w.tlbSendClick();
        w.tlbCancelClick();
        EXPECT_EQ(state(sent), 0);
        EXPECT_EQ(state(cancelled), 4);
    }

    // The box itself, as the user reads it over the window.
    stageInvoice(++invId);
    search();
    mydata->next(FakeMyData::Answer::ServerError);
    QtUserPrompt boxes;
    ScopedUserPrompt scope(boxes);
    QString read;
    test::WhenModalShows<QMessageBox> user([&](QMessageBox& box) {
        read = box.text();
        test::SaveScreenshot(&box, QStringLiteral("mydata-server-error"));
        box.accept();
    });
    w.tlbSendClick();
    EXPECT_TRUE(user.answered());
    EXPECT_EQ(read.remove(QLatin1Char('\r')), QString(cases[2].send).remove(QLatin1Char('\r')));
}

TEST(MyDataWindows, TheSubmissionWindowIsRegisteredForTheMainWindow)
{
    struct NotStarted : SharedModules {
        Database& database() override { throw Error(QStringLiteral("not started")); }
        TDmMain& dmMain() override { throw Error(QStringLiteral("not started")); }
    } notStarted;
    WindowRegistry registry;
    MyDataModule().registerWindows(registry, notStarted);
    EXPECT_TRUE(registry.hasDialog(QStringLiteral("TfrMyDataSubmit")));
}

QV_INSTANTIATE_ENGINES(SubmitWindowTest);
