// The editor's and the documents list's writes meeting a database another
// program holds (the mail sender, a download, a backup; on PostgreSQL another
// workstation): each waits on the wait panel, which offers "Διακοπή", while
// the window goes on painting; stopped, nothing of it is written; let go, it
// is written once. Both engines.
#include "documents/list/DocumentsList.h"
#include "mydata/MyDataInsert.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/WaitMessage.h"
#include "shell/db/LockWaits.h"
#include "shell/db/WindowLockWait.h"
#include "shell/ui/TWaitForm.h"
#include "tests/documents/ListAndEditorFixture.h"
#include "tests/support/BusyDatabaseUser.h"
#include "tests/support/ModalWindows.h"
#include "transmission/DocumentTransmission.h"

#include <QAction>

namespace qv::test {
namespace {

class BusyDatabaseEditor : public ListAndEditorDbTest {
protected:
    void SetUp() override
    {
        ListAndEditorDbTest::SetUp();
        if (IsSkipped())
            return;
        WaitIndicator::install(&panel);
    }
    void TearDown() override
    {
        WaitIndicator::install(nullptr);
        list.reset();
        ListAndEditorDbTest::TearDown();
    }

    // Another program's write to the document's row, held open: on SQLite
    // it holds the whole database, on PostgreSQL the row.
    std::unique_ptr<HeldDatabase> holdDocument(int invId)
    {
        return std::make_unique<HeldDatabase>(
            testDb().openAnother(),
            QStringLiteral("UPDATE INVOICES SET InvVersion = InvVersion WHERE InvID = %1").arg(invId));
    }
    // The user's command run while the database is held: the panel watched,
    // the window asked to paint, then the wait stopped or the holder let go.
    void whileHeld(QWidget& shown, HeldDatabase& held, bool stop, const std::function<void()>& command)
    {
        BusyDatabaseUser user(shown, held, stop);
        {
            BoxesAnswered looks([&] { user(); });
            command();
        }
        EXPECT_FALSE(held.guardRanOut());
        held.releaseAndWait();
        EXPECT_TRUE(user.paintedWhileWaiting());
        EXPECT_EQ(user.panelText(), WaitPanelText(WindowLockWait::BusyText(engine())));
        EXPECT_EQ(TWaitForm::current(), nullptr);
    }
    // A new invoice of two pieces entered in the editor and saved without
    // its number ("Όχι" to the print).
    int savedInEditor()
    {
        TfrNewInv& w = open();
        enterInvoice(w, kInvoice, QStringLiteral("090000045"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("2"));
        prompt.answer(PromptButton::Yes);
        prompt.answer(PromptButton::No);
        w.postAction()->trigger();
        return w.Data().doc().header().InvID;
    }
    int seriesCounter(int seriesId)
    {
        return value(QStringLiteral("SELECT s.SeriesNum FROM SERIES c JOIN SERIES s ON s.SeriesID = "
                                    "COALESCE(c.SSeries, c.SeriesID) WHERE c.SeriesID = ?"),
                     {seriesId})
            .toInt();
    }

    QtWaitIndicator panel;
    ScopedWindowLockWait windowThread;
    std::unique_ptr<TfrInvoices> list;
};

// "Εκτύπωση" of a saved invoice while another program holds the database (on
// PostgreSQL the series' counter, which the issue draws from last, after
// writing the document): the issue waits on the panel. Stopped, the invoice
// keeps no number, the counter stays, no ledger row, nothing sent, and the
// stop is said in Greek. Let go, it is issued once: one number drawn, one
// ledger row, sent, and no failure logged for the tries that met the lock.
TEST_P(BusyDatabaseEditor, TheIssueWaitsOnThePanelAndDrawsOneNumberOnce)
{
    const int counterSeries = value(QStringLiteral("SELECT COALESCE(SSeries, SeriesID) FROM SERIES WHERE SeriesID = ?"),
                                    {kInvoice})
                                  .toInt();
    const int counterBefore = seriesCounter(kInvoice);
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "let go");
        const int invId = savedInEditor();
        ASSERT_GT(invId, 0);
        ASSERT_EQ(stored(invId, "InvNum"), QStringLiteral("0"));
        const int ledgerRows = takings(customer).size();
        const qsizetype sent = mydata->received().size();
        HeldDatabase held(testDb().openAnother(),
                          QStringLiteral("UPDATE SERIES SET SeriesNum = SeriesNum WHERE SeriesID = %1").arg(counterSeries));
        prompt.clear();
        prompt.answer(PromptButton::Yes); // "Να εκτυπωθεί το παραστατικό ;"
        whileHeld(*window, held, stop, [&] { window->printAction()->trigger(); });

        if (stop) {
            EXPECT_EQ(prompt.texts(),
                      (QStringList{StandardQuestions::ConfirmPrint, LockWaitStopped::TextFor(engine())}));
            EXPECT_EQ(stored(invId, "InvNum"), QStringLiteral("0"));
            EXPECT_EQ(seriesCounter(kInvoice), counterBefore);
            EXPECT_EQ(takings(customer).size(), ledgerRows);
            EXPECT_EQ(mydata->received().size(), sent);
            EXPECT_EQ(window->codeEdit()->text(), QStringLiteral("ΤΙΠ-0"));
        } else {
            EXPECT_EQ(stored(invId, "InvNum"), QString::number(counterBefore + 1));
            EXPECT_EQ(seriesCounter(kInvoice), counterBefore + 1);
            EXPECT_EQ(takings(customer).size(), ledgerRows + 1);
            EXPECT_EQ(mydata->received().size(), sent + 1);
            EXPECT_EQ(window->codeEdit()->text(), QStringLiteral("ΤΙΠ-%1").arg(counterBefore + 1));
            EXPECT_EQ(count(QStringLiteral("DB_Errors")), 0);
        }
    }
}

// The other writes a window starts, each meeting the document's row held by
// another program: the editor's save of a stored document, its delete, a
// cancellation saved and issued, the list's delete. Each waits on the panel;
// stopped, nothing of it is written; let go, it is.
TEST_P(BusyDatabaseEditor, EveryWriteOfTheEditorAndTheListWaitsOnThePanel)
{
    struct Case {
        const char* name;
        // Makes the document; answers the row to hold.
        std::function<int()> prepare;
        // The user's command, its questions answered "Ναι".
        std::function<void(int)> command;
        // Whether what the command writes is in the database.
        std::function<bool(int)> written;
    };
    const Case cases[] = {
        {"the editor's save of a stored document",
         [&] {
             const int invId = savedInEditor();
             typeCell(0, TInvLinesModel::Qty, QStringLiteral("5"));
             leaveLine(0);
             return invId;
         },
         [&](int) {
             prompt.answer(PromptButton::Yes);
             prompt.answer(PromptButton::No); // not printed yet
             window->postAction()->trigger();
         },
         [&](int invId) {
             return value(QStringLiteral("SELECT SUM(Qty) FROM INVLINES WHERE InvID = ?"), {invId}).toDouble() == 5;
         }},
        {"the editor's delete",
         [&] { return savedInEditor(); },
         [&](int) {
             prompt.answer(PromptButton::Yes);
             window->deleteAction()->trigger();
         },
         [&](int invId) { return !exists(invId); }},
        {"a cancellation saved and issued",
         [&] {
             const int invoice = issued(kInvoice, customer, {{QStringLiteral("000004"), 2}});
             open({tInvCmd::cmcancelInvo, invoice});
             return invoice;
         },
         [&](int) {
             prompt.answer(PromptButton::Yes); // save
             prompt.answer(PromptButton::Yes); // print
             window->postAction()->trigger();
         },
         [&](int invoice) { return stored(invoice, "IsCancel") == QStringLiteral("1"); }},
        {"the list's delete",
         [&] {
             const int invId = savedInEditor();
             window.reset();
             list = documentsList();
             return invId;
         },
         [&](int invId) { deleteFromList(*list, invId); },
         [&](int invId) { return !exists(invId); }},
    };
    for (const Case& c : cases) {
        for (const bool stop : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (stop ? ", stopped" : ", let go"));
            list.reset();
            const int invId = c.prepare();
            ASSERT_GT(invId, 0);
            ASSERT_FALSE(c.written(invId));
            QWidget& shown = list ? static_cast<QWidget&>(*list) : static_cast<QWidget&>(*window);
            const auto held = holdDocument(invId);
            prompt.clear();
            whileHeld(shown, *held, stop, [&] { c.command(invId); });
            EXPECT_EQ(c.written(invId), !stop);
            EXPECT_EQ(prompt.texts().contains(LockWaitStopped::TextFor(engine())), stop) << prompt.texts().join(QStringLiteral(" | ")).toStdString();
        }
    }
}

// The check before the number meets a row another program holds: the cancellation of a staged
// invoice, whose check stages the cancellation over the invoice's staging, while that staging's
// row is held (on SQLite, the whole database). The issue waits on the panel as every write does,
// never taking the lock for a failure of the check: stopped, the cancellation keeps no number and
// the invoice stays uncancelled; let go, it is issued once.
TEST_P(BusyDatabaseEditor, TheCheckBeforeTheNumberWaitsOnThePanel)
{
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "let go");
        const int invoice = issued(kInvoice, customer, {{QStringLiteral("000004"), 2}});
        ASSERT_EQ(InsertInvToMyData(db(), invoice, false), QString());
        open({tInvCmd::cmcancelInvo, invoice});
        HeldDatabase held(testDb().openAnother(),
                          QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHIsCancel = MyData_DHIsCancel "
                                         "WHERE MyData_DHInvID = %1")
                              .arg(invoice));
        prompt.clear();
        prompt.answer(PromptButton::Yes); // save
        prompt.answer(PromptButton::Yes); // print
        whileHeld(*window, held, stop, [&] { window->postAction()->trigger(); });
        EXPECT_EQ(prompt.texts().contains(LockWaitStopped::TextFor(engine())), stop)
            << prompt.texts().join(QStringLiteral(" | ")).toStdString();
        // (On SQLite the save before the issue waits too: stopped, nothing is saved.)
        EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("InvIDS = ? AND InvNum > 0"), {invoice}), stop ? 0 : 1);
        EXPECT_EQ(stored(invoice, "IsCancel") == QStringLiteral("1"), !stop);
        EXPECT_TRUE(prompt.texts().filter(TDocumentTransmission::NotIssuedUnchecked).isEmpty());
    }
}

QV_INSTANTIATE_ENGINES(BusyDatabaseEditor);

} // namespace
} // namespace qv::test
