// The documents list's "Μετασχηματίστηκε σε" on a document nothing was made
// from, and "Προήλθε από" on one whose source is not there or that came from
// none: the list says so and opens nothing, neither an empty editor nor an
// empty list of sources. Where there is a document, the editor opens on it.
// Both engines.
#include "documents/list/InvoicesDM.h"
#include "tests/documents/ListAndEditorFixture.h"

namespace qv::test {
namespace {

class NothingMadeFromIt : public NotesIntoInvoicesDbTest {
protected:
    QString codeOf(int invId) { return ReadListedDocument(db(), invId)->InvCode; }

    // A command of the grid's menu on the document, as the user runs it: what
    // it said, and the documents the editors it opened showed.
    struct Outcome {
        QStringList told;
        QList<int> opened;
        QStringList dialogs;
    };
    Outcome run(const char* command, int invId)
    {
        auto list = documentsList();
        select(*list, invId);
        prompt.clear();
        dialogs.clear();
        Outcome outcome;
        inEditor = [&](TfrNewInv& editor) { outcome.opened << editor.Data().doc().header().InvID; };
        list->command(QLatin1String(command))->trigger();
        inEditor = nullptr;
        outcome.told = prompt.texts();
        outcome.dialogs = dialogs;
        return outcome;
    }
};

TEST_P(NothingMadeFromIt, TheListSaysSoAndOpensNoEmptyEditor)
{
    const int note = issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 2}});
    const int invoice = issuedInvoice(customer);
    const int moved = issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 1}});
    const int movedInvoice = invoiceFrom(moved);
    // Moved to another customer, the invoice was not made from the note its
    // header still names (TTransformations).
    dm->pEditInvo(movedInvoice, tInvCmd::cmeditInvo);
    dm->doc().getCustDetails(QStringLiteral("1"), kWholesaleCustomer);
    save();

    const QString madeFromNothing = TfrInvoices::NothingMadeFrom;
    const QString fromNothing = TfrInvoices::NoSource;
    const struct Case {
        const char* name;
        const char* command;
        int invId;
        QString told; // %1: the document's code
    } cases[] = {
        {"a delivery note before it was invoiced", "aTrasnfTo", note, madeFromNothing},
        {"an invoice", "aTrasnfTo", invoice, madeFromNothing},
        {"an invoice made from nothing", "aCanceledFrom", invoice, fromNothing},
        {"an invoice whose note is not its source any more", "aCanceledFrom", movedInvoice, fromNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run(c.command, c.invId);
        EXPECT_EQ(outcome.told, QStringList{c.told.arg(codeOf(c.invId))});
        EXPECT_TRUE(outcome.opened.isEmpty());
        EXPECT_TRUE(outcome.dialogs.isEmpty()) << outcome.dialogs.join(QLatin1Char(',')).toStdString();
    }

    // Once something was made from the note, each command leads to the other
    // document, without a word.
    const int made = invoiceFrom(note);
    const Outcome forward = run("aTrasnfTo", note);
    EXPECT_TRUE(forward.told.isEmpty()) << forward.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(forward.opened, QList<int>{made});
    const Outcome back = run("aCanceledFrom", made);
    EXPECT_TRUE(back.told.isEmpty()) << back.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(back.opened, QList<int>{note});
}

QV_INSTANTIATE_ENGINES(NothingMadeFromIt);

} // namespace
} // namespace qv::test
