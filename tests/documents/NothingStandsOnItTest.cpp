// A document is deleted only when nothing stands on it, decided on the
// document as stored when the delete acts, under its row lock. The editor's
// "Διαγραφή" takes a document never issued: one another workstation issued,
// cancelled or made into an invoice while the question stood on the screen
// keeps its ledger rows and stays. The list's "Διαγραφή" keeps a delivery note
// an invoice made from it names, issued or only saved, until that invoice is
// gone; an offer made into an invoice still goes. Both engines; on PostgreSQL
// also with the other workstation's work under way when "Ναι" is answered.
#include "documents/DeleteRefusals.h"
#include "documents/list/InvoicesDM.h"
#include "shell/core/StandardQuestions.h"
#include "tests/documents/ListAndEditorFixture.h"
#include "tests/documents/SecondWorkstation.h"
#include "tests/support/ErrorOf.h"

#include <QAction>
#include <optional>

namespace qv::test {
namespace {

class NothingStandsOnIt : public ListAndEditorDbTest {
protected:
    static constexpr int kOffer = 7002;

    // A document of the series saved on this workstation and not issued:
    // 2 × 000004 to the customer (24,80 for an invoice, on credit).
    int savedDocument(int seriesId)
    {
        startNew(seriesId, customer, vatOf(customer));
        addLine(QStringLiteral("000004"), 2);
        save();
        return dm->doc().header().InvID;
    }
    // Ledger rows whose document is gone.
    int orphanLedgerRows()
    {
        return count(QStringLiteral("TAKINGS"),
                     QStringLiteral("InvID IS NOT NULL AND InvID NOT IN (SELECT InvID FROM INVOICES)"));
    }
    int number(int invId)
    {
        return value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {invId}).toInt();
    }

    // The stored document opened on a workstation and issued there.
    static void issue(TDmNewInv& module, int invId)
    {
        module.pEditInvo(invId, tInvCmd::cmeditInvo);
        EXPECT_TRUE(module.printInvoice());
    }
    // The document's cancellation opened on a workstation and saved there,
    // issued too when asked; its id.
    static int cancel(TDmNewInv& module, int invId, bool issued)
    {
        module.pCancelInvo(invId, tInvCmd::cmcancelInvo);
        saveDocument(module);
        if (issued) {
            EXPECT_TRUE(module.printInvoice());
        }
        return module.doc().header().InvID;
    }
    // An invoice made from the document alone (the list's "Μετασχηματισμός"),
    // saved and issued on a workstation; its id.
    static int invoiceFrom(TDmNewInv& module, int invId)
    {
        module.pTransformToInvo(invId, kInvoice, tInvCmd::cmtransToInvo);
        saveDocument(module);
        EXPECT_TRUE(module.printInvoice());
        return module.doc().header().InvID;
    }
};

// What another workstation does to a saved document while the editor's
// "Διαγραφή εγγραφής ;" stands on this one's screen, and what the delete then
// says. The work that makes the refusal (the last step) is, on PostgreSQL,
// also held open while "Ναι" is answered: the delete waits on the document's
// row and reads what the work committed. A cancellation only saved locks
// nothing of the document: it is shown committed only.
TEST_P(NothingStandsOnIt, TheEditorsDeleteDecidesOnTheDocumentAsStoredNow)
{
    enum class Meanwhile { Issued, Cancelled, CancellationSaved, Invoiced };
    struct Case {
        const char* name;
        int seriesId;
        Meanwhile meanwhile;
        bool holdable;
    };
    const Case cases[] = {
        {"issued", kInvoice, Meanwhile::Issued, true},
        {"issued and cancelled", kInvoice, Meanwhile::Cancelled, true},
        {"issued, its cancellation saved", kInvoice, Meanwhile::CancellationSaved, false},
        {"a delivery note issued and made into an invoice", kDeliveryNote, Meanwhile::Invoiced, true},
    };
    for (const Case& c : cases) {
        for (const bool underWay : {false, true}) {
            if (underWay && (!c.holdable || engine() != Engine::PostgreSQL))
                continue; // SQLite has one writer at a time
            SCOPED_TRACE(std::string(c.name) + (underWay ? ", under way" : ""));
            const int doc = savedDocument(c.seriesId);
            TfrNewInv& editor = open({tInvCmd::cmeditInvo, doc});
            ASSERT_TRUE(editor.deleteAction()->isEnabled());

            Workstation first(testDb().openAnother());
            Workstation last(testDb().openAnother());
            int made = 0;
            const auto lastStep = [&made, c, doc](TDmNewInv& module) {
                switch (c.meanwhile) {
                case Meanwhile::Issued:
                    issue(module, doc);
                    break;
                case Meanwhile::Cancelled:
                    made = cancel(module, doc, true);
                    break;
                case Meanwhile::CancellationSaved:
                    made = cancel(module, doc, false);
                    break;
                case Meanwhile::Invoiced:
                    made = invoiceFrom(module, doc);
                    break;
                }
            };
            std::optional<HeldWork> held;
            prompt.clear();
            prompt.whileAsked([&] {
                if (c.meanwhile != Meanwhile::Issued)
                    issue(first.dm(), doc);
                if (underWay)
                    held.emplace(last, testDb().openAnother(), lastStep);
                else
                    lastStep(last.dm());
            });
            prompt.answer(PromptButton::Yes);
            editor.deleteAction()->trigger();
            if (held) {
                EXPECT_TRUE(held->release()) << "the delete did not wait for the other workstation";
                EXPECT_EQ(held->error(), QStringLiteral("(no error)"));
            }

            QString refusal;
            switch (c.meanwhile) {
            case Meanwhile::Issued:
                refusal = TDeleteRefusals::IssuedMeanwhile.arg(codeOf(doc));
                break;
            case Meanwhile::Cancelled:
                refusal = TDeleteRefusals::Cancelled.arg(number(doc));
                break;
            case Meanwhile::CancellationSaved:
                refusal = TDeleteRefusals::CancellationSaved.arg(number(doc)).arg(QStringLiteral("ΑΤΙΠ-0"));
                break;
            case Meanwhile::Invoiced:
                refusal = TDeleteRefusals::NoteInvoiced.arg(number(doc)).arg(codeOf(made));
                break;
            }
            EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmDelete, refusal}));
            EXPECT_TRUE(exists(doc));
            EXPECT_GT(number(doc), 0);
            EXPECT_EQ(orphanLedgerRows(), 0);
        }
    }
}

// The list's "Διαγραφή" of an issued delivery note (the last of its series,
// never staged for myDATA) that an invoice was made from: by the delivery
// notes' window (the invoice correlates the note's MARK) or on its own (a note
// of the series before it was marked for goods movement, without myDATA
// type), the invoice issued or only saved. The note stays, its refusal naming
// the invoice, until that invoice is deleted; then the note goes. An offer
// made into an invoice goes as it always did: it moves nothing. On PostgreSQL
// the invoice's issue is also held open while "Ναι" is answered: the delete
// waits on the note's row and reads the issue.
TEST_P(NothingStandsOnIt, TheListKeepsADeliveryNoteAnInvoiceWasMadeFrom)
{
    enum class Made { ByTheNotesWindow, OnItsOwn };
    struct Case {
        const char* name;
        int seriesId;
        bool typed; // the note series' myDATA type is the delivery note's
        Made made;
        bool issued;
        bool kept;
    };
    const Case cases[] = {
        {"a note made into an invoice with the delivery notes' window", kDeliveryNote, true, Made::ByTheNotesWindow,
         true, true},
        {"a note in an invoice only saved", kDeliveryNote, true, Made::ByTheNotesWindow, false, true},
        {"a note of a series without myDATA type made into an invoice on its own", kDeliveryNote, false, Made::OnItsOwn,
         true, true},
        {"an offer made into an invoice", kOffer, false, Made::OnItsOwn, true, false},
    };
    qint64 mark = 400001000000301;
    for (const Case& c : cases) {
        for (const bool underWay : {false, true}) {
            if (underWay && (!c.issued || engine() != Engine::PostgreSQL))
                continue; // SQLite has one writer at a time
            SCOPED_TRACE(std::string(c.name) + (underWay ? ", under way" : ""));
            setSeries(kDeliveryNote, c.typed ? QStringLiteral("MyData_invoiceTypeID = 28")
                                             : QStringLiteral("MyData_invoiceTypeID = NULL"));
            const int source = issued(c.seriesId, customer, {{QStringLiteral("000004"), 2}});
            if (c.made == Made::ByTheNotesWindow)
                transmit(source, QString::number(mark++));

            Workstation other(testDb().openAnother());
            if (c.made == Made::ByTheNotesWindow) {
                saveInvoiceFromNotes(other.dm(), {source});
            } else {
                other.dm().pTransformToInvo(source, kInvoice, tInvCmd::cmtransToInvo);
                saveDocument(other.dm());
            }
            const int invoice = other.dm().doc().header().InvID;
            auto list = documentsList();
            prompt.clear();
            {
                std::optional<HeldWork> issuing;
                const auto issueIt = [](TDmNewInv& module) { EXPECT_TRUE(module.printInvoice()); };
                if (underWay)
                    issuing.emplace(other, testDb().openAnother(), issueIt);
                else if (c.issued)
                    issueIt(other.dm());
                deleteFromList(*list, source);
                if (issuing) {
                    EXPECT_TRUE(issuing->release()) << "the delete did not wait for the invoice's issue";
                    EXPECT_EQ(issuing->error(), QStringLiteral("(no error)"));
                }
            }
            if (!c.kept) {
                EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmDelete});
                EXPECT_FALSE(exists(source));
                continue;
            }
            const QString& refusal = c.issued ? TDeleteRefusals::NoteInvoiced : TDeleteRefusals::NoteInvoiceSaved;
            EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmDelete,
                                                   refusal.arg(number(source)).arg(codeOf(invoice))}));
            EXPECT_TRUE(exists(source));
            // Nor does the list open a cancellation of a note an issued invoice took.
            if (c.issued)
                EXPECT_EQ(errorOf([&] {
                              TInvoicesDM(db(), *main).CheckCancel(*ReadListedDocument(db(), source), QDate(2024, 5, 10));
                          }),
                          TInvoicesDM::CancelTransformed);

            // Once the invoice is deleted (and has given the note back), the note goes.
            prompt.clear();
            deleteFromList(*list, invoice);
            deleteFromList(*list, source);
            EXPECT_EQ(prompt.texts(),
                      (QStringList{StandardQuestions::ConfirmDelete, StandardQuestions::ConfirmDelete}));
            EXPECT_FALSE(exists(invoice));
            EXPECT_FALSE(exists(source));
        }
    }
}

QV_INSTANTIATE_ENGINES(NothingStandsOnIt);

} // namespace
} // namespace qv::test
