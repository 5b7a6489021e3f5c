// A delivery note is invoiced or cancelled, never both: an invoice made from
// it and its cancellation may both be saved, but the issue of the one checks
// again, under the note's row lock, what the issue of the other did, and
// refuses with the text the opening of that document uses. Both engines;
// two workstations at the same moment on PostgreSQL.
#include "documents/Cancellations.h"
#include "documents/TDocumentOpening.h"
#include "tests/documents/PrintFixture.h"
#include "tests/documents/SecondWorkstation.h"
#include "tests/support/ErrorOf.h"

#include <memory>

namespace qv::test {
namespace {

class NoteInvoicedOrCancelled : public PrintDbTest {
protected:
    void SetUp() override
    {
        PrintDbTest::SetUp();
        if (IsSkipped())
            return;
        setSeries(kDeliveryNote, QStringLiteral("MyData_invoiceTypeID = 28"));
    }

    // An issued delivery note to the wholesale customer, accepted by myDATA.
    int transmittedNote()
    {
        const int note = issued(kDeliveryNote, kWholesaleCustomer, {{QStringLiteral("000004"), 2}});
        transmit(note, QString::number(nextMark++));
        return note;
    }
    // The note's invoice as the delivery notes' window opens it, saved.
    static void saveInvoiceFrom(TDmNewInv& module, int note) { saveInvoiceFromNotes(module, {note}); }
    // The note's cancellation as the list opens it, saved.
    static void saveCancellationOf(TDmNewInv& module, int note)
    {
        module.pCancelInvo(note, tInvCmd::cmcancelInvo);
        saveDocument(module);
    }
    // "FullyTransfer/IsCancel" of the note.
    QString state(int note)
    {
        const DbRow r =
            FirstRow(db().exec(QStringLiteral("SELECT FullyTransfer, IsCancel FROM INVOICES WHERE InvID = ?"), {note}));
        return QStringLiteral("%1/%2").arg(r.integer("FullyTransfer")).arg(r.integer("IsCancel"));
    }
    int storedNumber(int invId)
    {
        return value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {invId}).toInt();
    }
    // Which of the two documents made from the note is issued first; the
    // other's issue is refused.
    struct Case {
        const char* name;
        bool invoiceFirst;
        const char* note; // FullyTransfer/IsCancel after both
    };
    static inline const Case cases[] = {
        {"the invoice issued, then the cancellation", true, "1/0"},
        {"the cancellation issued, then the invoice", false, "0/1"},
    };
    QString refusal(const Case& c, int note)
    {
        return c.invoiceFirst ? TCancellations::NoteTransformed
                              : TDocumentOpening::TransformCancelled.arg(codeOf(note));
    }

    qint64 nextMark = 400001000000201;
};

// Both documents saved before either is issued; the second issue is refused
// and stays a saved document without a number.
TEST_P(NoteInvoicedOrCancelled, TheSecondIssueIsRefused)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int note = transmittedNote();
        std::unique_ptr<TDmNewInv> invoice = module();
        std::unique_ptr<TDmNewInv> cancellation = module();
        if (c.invoiceFirst) {
            saveCancellationOf(*cancellation, note);
            saveInvoiceFrom(*invoice, note);
        } else {
            saveInvoiceFrom(*invoice, note);
            saveCancellationOf(*cancellation, note);
        }
        TDmNewInv& first = c.invoiceFirst ? *invoice : *cancellation;
        TDmNewInv& second = c.invoiceFirst ? *cancellation : *invoice;
        EXPECT_TRUE(first.printInvoice());
        EXPECT_EQ(errorOf([&] { second.printInvoice(); }), refusal(c, note));
        EXPECT_EQ(storedNumber(second.doc().header().InvID), 0);
        EXPECT_GT(storedNumber(first.doc().header().InvID), 0);
        EXPECT_EQ(state(note), QLatin1String(c.note));
    }
}

// PostgreSQL, two workstations at the same moment: the other workstation's
// issue has taken or cancelled the note and not yet committed; this one's
// issue waits on the note's row until it commits, then reads what it did
// and is refused.
TEST_P(NoteInvoicedOrCancelled, AnIssueWaitingOnTheOtherIsRefused)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite has one writer at a time";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int note = transmittedNote();
        Workstation other(testDb().openAnother());
        std::unique_ptr<TDmNewInv> mine = module();
        if (c.invoiceFirst) {
            saveInvoiceFrom(other.dm(), note);
            saveCancellationOf(*mine, note);
        } else {
            saveCancellationOf(other.dm(), note);
            saveInvoiceFrom(*mine, note);
        }
        QString refused;
        {
            HeldWork first(other, testDb().openAnother(),
                           [](TDmNewInv& issuing) { EXPECT_TRUE(issuing.printInvoice()); });
            refused = errorOf([&] { mine->printInvoice(); });
            EXPECT_TRUE(first.release()) << "the second issue did not wait for the first";
            EXPECT_EQ(first.error(), QStringLiteral("(no error)"));
        }
        EXPECT_EQ(refused, refusal(c, note));
        EXPECT_EQ(storedNumber(mine->doc().header().InvID), 0);
        EXPECT_EQ(state(note), QLatin1String(c.note));
    }
}

QV_INSTANTIATE_ENGINES(NoteInvoicedOrCancelled);

} // namespace
} // namespace qv::test
