// A document is cancelled once: the documents list and the editor refuse a
// second cancellation beside one saved or issued, the issue refuses one after
// another workstation issued its own, and deleting a cancellation only saved
// leaves the document cancelled by the one issued, also while that issue is
// under way. A document a cancellation names, saved or issued, is not deleted,
// whatever the list read before its question; a cancellation of a document
// deleted meanwhile is not issued. Both engines.
#include "documents/Cancellations.h"
#include "documents/list/InvoicesDM.h"
#include "shell/app/AccountBalance.h"
#include "shell/core/StandardQuestions.h"
#include "shell/db/Transaction.h"
#include "tests/documents/ListAndEditorFixture.h"
#include "tests/documents/SecondWorkstation.h"
#include "tests/support/ErrorOf.h"

#include <QAction>
#include <QTest>
#include <atomic>
#include <optional>
#include <thread>

namespace qv::test {
namespace {

class CancelledOnce : public ListAndEditorDbTest {
protected:
    // An invoice of 24.80 to the customer on credit, issued: ΤΙΠ-1.
    int issuedInvoice() { return issued(kInvoice, customer, {{QStringLiteral("000004"), 2}}); }
    double balance() { return AccountBalance(db(), customer, 0); }
    int cancellationsIssued()
    {
        return count(QStringLiteral("INVOICES"), QStringLiteral("SeriesID = ? AND InvNum > 0"), {kInvoiceCancellation});
    }
    // The invoice's cancellation opened on this workstation and the other
    // before either saved it, then saved on both.
    void saveCancellationsOnBoth(Workstation& other, int invoice)
    {
        other.dm().pCancelInvo(invoice, tInvCmd::cmcancelInvo);
        dm = module();
        dm->pCancelInvo(invoice, tInvCmd::cmcancelInvo);
        saveDocument(other.dm());
        save();
    }
};

// "Ακύρωση παραστατικού" on an invoice whose cancellation waits unissued
// (saved, "Όχι" to the print) is refused, in the list and in the editor,
// naming that cancellation; once it is issued, naming it so. Nor does the
// list's "Διαγραφή" delete the invoice while it waits: issued then, the
// cancellation would credit the customer for a document that is gone.
TEST_P(CancelledOnce, ASecondCancellationAndTheDeleteAreRefusedBesideOneSavedOrIssued)
{
    const int invoice = issuedInvoice();
    auto list = documentsList();

    int cancellation = 0;
    inEditor = [&](TfrNewInv& editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Ακύρωση παραστατικού ΤΙΠ-1 10/05/2024"));
        prompt.answer(PromptButton::Yes); // save
        prompt.answer(PromptButton::No);  // no print yet
        editor.postAction()->trigger();
        cancellation = editor.Data().doc().header().InvID;
    };
    select(*list, invoice);
    list->command(QStringLiteral("aTransInv"))->trigger();
    ASSERT_EQ(editorsOpened, 1);
    ASSERT_GT(cancellation, 0);
    EXPECT_EQ(stored(cancellation, "InvNum"), QStringLiteral("0"));

    // Again: the list opens no editor and names the cancellation saved.
    const QString savedOne = TCancellations::CancellationSaved.arg(QStringLiteral("ΤΙΠ-1"), QStringLiteral("ΑΤΙΠ-0"));
    prompt.clear();
    select(*list, invoice);
    list->command(QStringLiteral("aTransInv"))->trigger();
    EXPECT_EQ(editorsOpened, 1);
    EXPECT_EQ(prompt.texts(), QStringList{savedOne});
    // The editor asked for it directly refuses it too, with nothing to save.
    prompt.clear();
    TfrNewInv& refused = open({tInvCmd::cmcancelInvo, invoice});
    EXPECT_EQ(prompt.texts(), QStringList{savedOne});
    EXPECT_TRUE(refused.Data().doc().lines().isEmpty());
    EXPECT_FALSE(refused.postAction()->isEnabled());
    // Nor is the invoice deleted: the refusal names the cancellation saved.
    prompt.clear();
    deleteFromList(*list, invoice);
    EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmDelete,
                                           TInvoicesDM::DeleteCancellationSaved.arg(1).arg(QStringLiteral("ΑΤΙΠ-0"))}));
    EXPECT_TRUE(exists(invoice));
    EXPECT_DOUBLE_EQ(balance(), 24.80);

    // The saved one is issued from the list: the invoice is cancelled, its
    // debit reversed once.
    inEditor = [&](TfrNewInv& editor) {
        prompt.answer(PromptButton::Yes); // print now
        editor.printAction()->trigger();
    };
    select(*list, cancellation);
    QTest::keyClick(list->grid(), Qt::Key_Return);
    EXPECT_EQ(editorsOpened, 2);
    EXPECT_EQ(stored(cancellation, "InvNum"), QStringLiteral("1"));
    EXPECT_EQ(stored(invoice, "IsCancel"), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(balance(), 0);

    prompt.clear();
    select(*list, invoice);
    list->command(QStringLiteral("aTransInv"))->trigger();
    EXPECT_EQ(editorsOpened, 2);
    EXPECT_EQ(prompt.texts(),
              QStringList{TCancellations::CancelledBy.arg(QStringLiteral("ΤΙΠ-1"), QStringLiteral("ΑΤΙΠ-1"))});
    EXPECT_EQ(cancellationsIssued(), 1);
}

// Two workstations open the invoice's cancellation before either saved it.
// The first issues its own; the other's issue, checked inside its own
// transaction, is refused naming it: one reversal in the ledger. Deleting the
// other's cancellation, saved and never issued, from the list leaves the
// invoice cancelled.
TEST_P(CancelledOnce, TwoWorkstationsCancellingOneInvoiceIssueOneCancellation)
{
    const int invoice = issuedInvoice();
    Workstation other(testDb().openAnother());
    other.dm().pCancelInvo(invoice, tInvCmd::cmcancelInvo);
    dm = module();
    dm->pCancelInvo(invoice, tInvCmd::cmcancelInvo);

    save();
    ASSERT_TRUE(dm->printInvoice());
    EXPECT_EQ(dm->pInvCode(), QStringLiteral("ΑΤΙΠ-1"));

    saveDocument(other.dm());
    const int second = other.dm().doc().header().InvID;
    EXPECT_EQ(errorOf([&] { other.dm().printInvoice(); }),
              TCancellations::CancelledMeanwhile.arg(QStringLiteral("ΤΙΠ-1"), QStringLiteral("ΑΤΙΠ-1")));
    EXPECT_EQ(stored(second, "InvNum"), QStringLiteral("0"));
    EXPECT_EQ(other.dm().doc().header().InvNum, 0);
    EXPECT_EQ(cancellationsIssued(), 1);
    EXPECT_DOUBLE_EQ(balance(), 0); // 24.80 charged, 24.80 reversed

    auto list = documentsList();
    prompt.clear();
    prompt.answer(PromptButton::Yes);
    select(*list, second);
    list->deleteAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmDelete});
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("InvID = ?"), {second}), 0);
    EXPECT_EQ(stored(invoice, "IsCancel"), QStringLiteral("1"));
    EXPECT_EQ(editorsOpened, 0);
}

// PostgreSQL, two workstations at the same moment: the second issue waits on
// the first one's mark of the invoice until the first commits, then finds the
// mark and is refused. (SQLite lets one writer in at a time: the case above
// is what it can show.)
TEST_P(CancelledOnce, AnIssueWaitingOnAnotherIsRefusedWhenTheOtherCommits)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite has one writer at a time";
    const int invoice = issuedInvoice();
    Workstation other(testDb().openAnother());
    saveCancellationsOnBoth(other, invoice);
    std::unique_ptr<Database> watcher = testDb().openAnother();

    QString refusal;
    {
        Transaction held(db());
        ASSERT_TRUE(dm->printInvoice());
        std::atomic<bool> ended{false};
        std::thread secondIssue([&] {
            refusal = errorOf([&] { other.dm().printInvoice(); });
            other.db->closeThreadConnection();
            ended = true;
        });
        EXPECT_TRUE(test::WaitUntilASessionWaitsForALock(*watcher, ended))
            << "the second issue did not wait for the first";
        held.commit();
        secondIssue.join();
    }
    EXPECT_EQ(refusal, TCancellations::CancelledMeanwhile.arg(QStringLiteral("ΤΙΠ-1"), QStringLiteral("ΑΤΙΠ-1")));
    EXPECT_EQ(cancellationsIssued(), 1);
    EXPECT_DOUBLE_EQ(balance(), 0);
    watcher->closeThreadConnection();
}

// While "Διαγραφή εγγραφής ;" stands on the screen, another workstation
// issues the invoice's cancellation: "Ναι" reads the invoice again and
// refuses it as cancelled; the ledger keeps the debit and its reversal. On
// PostgreSQL also with "Ναι" answered while that issue has marked the invoice
// and not yet committed: the delete waits on the invoice's row until the issue
// commits, then finds it cancelled.
TEST_P(CancelledOnce, ADocumentCancelledWhileItsDeleteIsAskedIsNotDeleted)
{
    struct Case {
        const char* name;
        bool underWay; // the issue's transaction still open when "Ναι" is answered
    };
    const Case cases[] = {{"the issue committed", false}, {"the issue under way", true}};
    int issuedSoFar = 0;
    for (const Case& c : cases) {
        if (c.underWay && engine() != Engine::PostgreSQL)
            continue; // SQLite has one writer at a time
        SCOPED_TRACE(c.name);
        const int invoice = issuedInvoice();
        Workstation other(testDb().openAnother());
        other.dm().pCancelInvo(invoice, tInvCmd::cmcancelInvo);
        saveDocument(other.dm());
        auto list = documentsList();

        prompt.clear();
        std::optional<HeldWork> issue;
        prompt.whileAsked([&] {
            if (c.underWay)
                issue.emplace(other, testDb().openAnother(),
                              [](TDmNewInv& issuing) { EXPECT_TRUE(issuing.printInvoice()); });
            else
                EXPECT_TRUE(other.dm().printInvoice());
        });
        deleteFromList(*list, invoice);
        if (issue) {
            EXPECT_TRUE(issue->release()) << "the delete did not wait for the issue";
            EXPECT_EQ(issue->error(), QStringLiteral("(no error)"));
        }
        EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmDelete,
                                               TInvoicesDM::DeleteCancelled.arg(stored(invoice, "InvNum"))}));
        EXPECT_TRUE(exists(invoice));
        EXPECT_EQ(stored(invoice, "IsCancel"), QStringLiteral("1"));
        EXPECT_EQ(cancellationsIssued(), ++issuedSoFar);
        EXPECT_DOUBLE_EQ(balance(), 0);
    }
}

// The invoice is deleted from the list while its cancellation is open in an
// editor and not yet saved (nothing names the invoice then). The
// cancellation's issue is refused: no credit for a document that is gone.
TEST_P(CancelledOnce, ACancellationOfADeletedDocumentIsNotIssued)
{
    const int invoice = issuedInvoice();
    dm = module();
    dm->pCancelInvo(invoice, tInvCmd::cmcancelInvo);
    auto list = documentsList();
    deleteFromList(*list, invoice);
    ASSERT_FALSE(exists(invoice));
    EXPECT_DOUBLE_EQ(balance(), 0);

    save();
    const int cancellation = dm->doc().header().InvID;
    EXPECT_EQ(errorOf([&] { dm->printInvoice(); }), TCancellations::SourceGone);
    EXPECT_EQ(stored(cancellation, "InvNum"), QStringLiteral("0"));
    EXPECT_EQ(cancellationsIssued(), 0);
    EXPECT_DOUBLE_EQ(balance(), 0);
}

// PostgreSQL, two workstations each opened and saved a cancellation of the
// invoice before either was issued. One issues its own; while that issue has
// marked the invoice and not yet committed, the other deletes its unissued
// one from the list. The delete waits on the invoice's row and then reads the
// issued cancellation: the invoice stays cancelled, and the list refuses to
// delete it.
TEST_P(CancelledOnce, DeletingASavedCancellationKeepsTheMarkOfAnIssueUnderWay)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite has one writer at a time";
    const int invoice = issuedInvoice();
    Workstation other(testDb().openAnother());
    saveCancellationsOnBoth(other, invoice);
    const int mine = dm->doc().header().InvID;
    auto list = documentsList();

    {
        HeldWork issue(other, testDb().openAnother(), [](TDmNewInv& issuing) { EXPECT_TRUE(issuing.printInvoice()); });
        prompt.clear();
        deleteFromList(*list, mine);
        EXPECT_TRUE(issue.release()) << "the delete did not wait for the issue";
        EXPECT_EQ(issue.error(), QStringLiteral("(no error)"));
    }
    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmDelete});
    EXPECT_FALSE(exists(mine));
    EXPECT_EQ(stored(invoice, "IsCancel"), QStringLiteral("1"));
    EXPECT_EQ(cancellationsIssued(), 1);
    EXPECT_DOUBLE_EQ(balance(), 0);

    prompt.clear();
    deleteFromList(*list, invoice);
    EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmDelete, TInvoicesDM::DeleteCancelled.arg(1)}));
    EXPECT_TRUE(exists(invoice));
}

QV_INSTANTIATE_ENGINES(CancelledOnce);

} // namespace
} // namespace qv::test
