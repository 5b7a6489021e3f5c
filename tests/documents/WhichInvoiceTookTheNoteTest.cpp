// Which invoice took a delivery note has one answer: the notes of the
// invoice's customer that its lines name or whose MARK it correlates. The
// list's "Διαγραφή" keeps exactly the notes the invoice's issue takes, and
// the list's "Μετασχηματίστηκε σε" and "Προήλθε από" go between exactly
// those, also where the invoice's header names another note (its lines were
// changed after it was made) or the invoice's customer was changed. Both
// engines.
#include "documents/DeleteRefusals.h"
#include "documents/TDocumentIssuer.h"
#include "documents/list/InvoicesDM.h"
#include "shell/core/StandardQuestions.h"
#include "tests/documents/ListAndEditorFixture.h"
#include "tests/support/ErrorOf.h"

namespace qv::test {
namespace {

class WhichInvoiceTookTheNote : public NotesIntoInvoicesDbTest {
protected:
    // An issued delivery note to the customer, never staged.
    int note(int custId) { return issued(kDeliveryNote, custId, {{QStringLiteral("000004"), 2}}); }
    TListedDocument listed(int invId) { return *ReadListedDocument(db(), invId); }
    int fullyTransfer(int invId)
    {
        return value(QStringLiteral("SELECT COALESCE(FullyTransfer, 0) FROM INVOICES WHERE InvID = ?"), {invId}).toInt();
    }
    int headerSource(int invId) { return value(QStringLiteral("SELECT InvIDS FROM INVOICES WHERE InvID = ?"), {invId}).toInt(); }
};

// The invoice's header names one note, its lines another; or the invoice
// names its note everywhere but was moved to another customer. Each note the
// list leads to from the invoice is one its issue takes and its delete
// keeps; each other note is neither taken nor kept, and the list does not
// lead from it to the invoice.
TEST_P(WhichInvoiceTookTheNote, TheDeleteTheIssueAndTheListGiveOneAnswer)
{
    enum class Changed { Lines, Customer };
    const struct Case {
        const char* name;
        Changed changed;
    } cases[] = {
        {"the header names one note, the lines another", Changed::Lines},
        {"the invoice moved to another customer", Changed::Customer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // named: the note the invoice's header names; the other note is the
        // one its lines name after the change (none when the customer changed).
        int lines = 0;
        int named = 0;
        int invoice = 0;
        if (c.changed == Changed::Lines) {
            lines = note(customer);
            named = note(customer);
            invoice = invoiceFrom(named);
            // The invoice's lines as they stand after a change: the other
            // note's (the editor keeps a line's source, so it is set here).
            db().exec(QStringLiteral("UPDATE INVLINES SET InvIDS = ? WHERE InvID = ?"), {lines, invoice});
        } else {
            named = note(customer);
            invoice = invoiceFrom(named);
            dm->pEditInvo(invoice, tInvCmd::cmeditInvo);
            dm->doc().getCustDetails(QStringLiteral("1"), kWholesaleCustomer);
            save();
            ASSERT_EQ(value(QStringLiteral("SELECT CustID FROM INVOICES WHERE InvID = ?"), {invoice}).toInt(),
                      kWholesaleCustomer);
        }
        ASSERT_EQ(headerSource(invoice), named);
        const QList<int> taken = lines ? QList<int>{lines} : QList<int>{};

        // The list, from the invoice and from each note.
        TInvoicesDM actions(db(), *main);
        EXPECT_EQ(actions.CameFrom(listed(invoice)), taken);
        EXPECT_EQ(actions.TransformedTo(listed(named)), 0);
        if (lines) {
            EXPECT_EQ(actions.TransformedTo(listed(lines)), invoice);
            // The window's commands open those documents in the editor.
            auto list = documentsList();
            QList<int> opened;
            inEditor = [&](TfrNewInv& editor) { opened << editor.Data().doc().header().InvID; };
            select(*list, invoice);
            list->command(QStringLiteral("aCanceledFrom"))->trigger();
            select(*list, lines);
            list->command(QStringLiteral("aTrasnfTo"))->trigger();
            inEditor = nullptr;
            EXPECT_EQ(opened, (QList<int>{lines, invoice}));
        }

        // The issue takes the notes the list named, and only those.
        dm->pEditInvo(invoice, tInvCmd::cmeditInvo);
        if (lines) {
            EXPECT_TRUE(dm->printInvoice());
            EXPECT_EQ(fullyTransfer(lines), 1);
        } else {
            EXPECT_EQ(errorOf([&] { dm->printInvoice(); }), TDocumentIssuer::NotesNotFound);
        }
        EXPECT_EQ(fullyTransfer(named), 0);

        // The delete keeps the notes the issue took, and only those.
        auto list = documentsList();
        prompt.clear();
        deleteFromList(*list, named);
        EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmDelete});
        EXPECT_FALSE(exists(named));
        if (lines) {
            prompt.clear();
            deleteFromList(*list, lines);
            EXPECT_EQ(prompt.texts(),
                      (QStringList{StandardQuestions::ConfirmDelete,
                                   TDeleteRefusals::NoteInvoiced.arg(listed(lines).InvNum).arg(codeOf(invoice))}));
            EXPECT_TRUE(exists(lines));
        }

        // Once the invoice is gone the note it took is given back, and goes.
        prompt.clear();
        deleteFromList(*list, invoice);
        EXPECT_FALSE(exists(invoice));
        if (lines) {
            EXPECT_EQ(fullyTransfer(lines), 0);
            deleteFromList(*list, lines);
            EXPECT_FALSE(exists(lines));
        }
    }
}

QV_INSTANTIATE_ENGINES(WhichInvoiceTookTheNote);

} // namespace
} // namespace qv::test
