// The doctors' list's commands on receipts (the general list's delete and
// counters, the receipts' own cancel and recalculation checks), on both
// engines with the doctors' seed.
#include "documents/Cancellations.h"
#include "documents/list/DocumentsList.h"
#include "documents/list/InvoicesDctrDM.h"
#include "masterdata/ListExport.h"
#include "mydata/MyDataInsert.h"
#include "shell/core/StandardQuestions.h"
#include "tests/documents/DoctorsFixture.h"
#include "tests/support/ErrorOf.h"

using namespace qv;
using namespace qv::test;

class DoctorsListCommands : public DoctorsDbTest {
protected:
    // A saved receipt of the patient priced 40.00, issued when asked; its id.
    int receipt(bool issue, int series = kReceipt)
    {
        startReceipt(kPatient, series);
        priceLine(40);
        save();
        if (issue) {
            EXPECT_TRUE(dm->printInvoice());
        }
        return dm->doc().header().InvID;
    }
    bool exists(int invId) { return value(QStringLiteral("SELECT COUNT(*) FROM INVOICES WHERE InvID = ?"), {invId}).toInt() == 1; }
    int seriesNum(int seriesId) { return value(QStringLiteral("SELECT SeriesNum FROM SERIES WHERE SeriesID = ?"), {seriesId}).toInt(); }
    // The receipt staged for myDATA, with a MARK when given.
    void stage(int invId, const QString& mark = {})
    {
        InsertInvToMyData(db(), invId, false);
        if (!mark.isEmpty())
            db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHMark = ? WHERE MyData_DHInvID = ?"), {mark, invId});
    }
    TInvoicesDctrDM commands() { return TInvoicesDctrDM(db(), *main); }
    // The receipt as the list's commands read it.
    TListedDocument listed(int invId)
    {
        const std::optional<TListedDocument> doc = ReadListedDocument(db(), invId);
        EXPECT_TRUE(doc.has_value());
        return doc.value_or(TListedDocument{});
    }
    // The list's delete, as the doctors' list runs it.
    bool deleteReceipt(int invId) { return TInvoicesDM(db(), *main).DeleteInvoice(listed(invId), clock.now().date()); }
};

// What deleting does with each kind of receipt.
TEST_P(DoctorsListCommands, Delete)
{
    const int first = receipt(true);   // ΑΠΥ-1
    const int second = receipt(true);  // ΑΠΥ-2, the last number
    const int unissued = receipt(false);
    const int marked = receipt(true);  // ΑΠΥ-3, transmitted
    stage(marked, QStringLiteral("400000000000123"));
    ASSERT_EQ(seriesNum(kReceipt), 3);

    struct Case {
        const char* name;
        int invId;
        QString error;     // raised
        QString shown;     // shown instead
        bool deleted;
        int seriesNum;
    } cases[] = {
        {"transmitted", marked, "(no error)", TInvoicesDM::DeleteInMyData, false, 3},
        {"not the last number", first, TInvoicesDM::DeleteNotLast.arg(1), {}, false, 3},
        {"not issued", unissued, "(no error)", {}, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.clear();
        EXPECT_EQ(errorOf([&] { deleteReceipt(c.invId); }), c.error);
        EXPECT_EQ(prompt.texts().value(0), StandardQuestions::ConfirmDelete);
        EXPECT_EQ(prompt.texts().value(1), c.shown);
        EXPECT_EQ(exists(c.invId), !c.deleted);
        EXPECT_EQ(seriesNum(kReceipt), c.seriesNum);
    }
    // The last number without MARK: the counter goes back and the ledger rows go.
    db().exec(QStringLiteral("DELETE FROM MyData_DocHeader"));
    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_invoiceMark = NULL"));
    EXPECT_TRUE(deleteReceipt(marked));
    EXPECT_EQ(seriesNum(kReceipt), 2);
    EXPECT_TRUE(deleteReceipt(second));
    EXPECT_EQ(seriesNum(kReceipt), 1);
    EXPECT_EQ(takings(kPatient).size(), 2); // the first receipt's debit and credit stay
    // Answering No to the question deletes nothing.
    prompt.answer(PromptButton::No);
    EXPECT_FALSE(deleteReceipt(first));
    EXPECT_TRUE(exists(first));
}

// Deleting an issued cancellation gives the cancelled receipt back its state;
// a cancelled receipt cannot go before its cancellation.
TEST_P(DoctorsListCommands, DeleteACancellation)
{
    const int cancelled = receipt(true);
    dm = module();
    dm->pCancelInvo(cancelled, tInvCmd::cmcancelInvo);
    save();
    ASSERT_TRUE(dm->printInvoice());
    const int cancellation = dm->doc().header().InvID;
    EXPECT_EQ(errorOf([&] { deleteReceipt(cancelled); }), TInvoicesDM::DeleteCancelled.arg(1));
    EXPECT_TRUE(deleteReceipt(cancellation));
    EXPECT_EQ(value(QStringLiteral("SELECT IsCancel FROM INVOICES WHERE InvID = ?"), {cancelled}).toInt(), 0);
    EXPECT_EQ(seriesNum(kReceiptCancellation), 0);
}

// A receipt is cancelled once: the list's "Ακύρωση παραστατικού" refuses a
// receipt whose cancellation waits unissued, and one whose cancellation was
// issued, naming it.
TEST_P(DoctorsListCommands, AReceiptWithACancellationIsNotCancelledAgain)
{
    const int cancelled = receipt(true);
    dm = module();
    dm->pCancelInvo(cancelled, tInvCmd::cmcancelInvo);
    save();
    EXPECT_EQ(errorOf([&] { commands().MayCancel(listed(cancelled)); }),
              TCancellations::CancellationSaved.arg(QStringLiteral("ΑΠΥ-1"), QStringLiteral("ΑΑΠΥ-0")));
    ASSERT_TRUE(dm->printInvoice());
    EXPECT_EQ(errorOf([&] { commands().MayCancel(listed(cancelled)); }),
              TCancellations::CancelledBy.arg(QStringLiteral("ΑΠΥ-1"), QStringLiteral("ΑΑΠΥ-1")));
}

// The counters of the year count the documents of sending series still to
// send: issued ones, and those not issued; the doctors' edition minds no
// goods-movement start.
TEST_P(DoctorsListCommands, Counters)
{
    const int issued = receipt(true);
    receipt(false);
    receipt(true);
    stage(issued, QStringLiteral("400000000000123"));
    db().exec(QStringLiteral("UPDATE INVOICES SET IsPrinted = 1 WHERE InvNum > 0")); // the issued ones came out
    const QDateTime companyStart(QDate(2030, 1, 1), QTime(0, 0));
    const QDateTime start = TDocumentsListEdition::Doctors().goodsMovementStart(companyStart);
    EXPECT_FALSE(start.isValid());
    EXPECT_EQ(TDocumentsListEdition::General().goodsMovementStart(companyStart), companyStart);
    TDocumentCounters counts = ReadDocumentCounters(db(), 2024, start);
    EXPECT_EQ(counts.notSent, 1);
    EXPECT_EQ(counts.notPrinted, 1);
    // Receipts of a goods-movement series dated before the company's
    // goods-movement start: the general list leaves them out, this one not.
    db().exec(QStringLiteral("UPDATE SERIES SET isDeliveryNote = 1 WHERE SeriesID = ?"), {kReceipt});
    EXPECT_EQ(ReadDocumentCounters(db(), 2024, companyStart).notSent, 0);
    EXPECT_EQ(ReadDocumentCounters(db(), 2024, start).notSent, 1);
    counts = ReadDocumentCounters(db(), 2025, start);
    EXPECT_EQ(counts.notSent, 0);
    EXPECT_EQ(counts.notPrinted, 0);
    EXPECT_EQ(DocumentCounterText(1, NotPrintedCaption, 2024),
              QStringLiteral("1 παραστατικά που δεν έχουν εκτυπωθεί το 2024"));
}

// The doctors' rows: the columns shown, in order, and the export, which adds
// the series' print name and the patient's contact details.
TEST_P(DoctorsListCommands, RowsAndExport)
{
    receipt(true);
    const TDocumentsListEdition edition = TDocumentsListEdition::Doctors();
    QStringList shown;
    for (const ListColumn& column : edition.spec.columns)
        if (column.shown)
            shown << column.field;
    EXPECT_EQ(shown, (QStringList{QStringLiteral("InvDate"), QStringLiteral("InvCode"), QStringLiteral("sInfo1"),
                                  QStringLiteral("InvNum"), QStringLiteral("CustName"), QStringLiteral("ExportNetAmount"),
                                  QStringLiteral("ExportVatAmount"), QStringLiteral("ExportTotAmount"),
                                  QStringLiteral("MyData_invoiceMark")}));
    EXPECT_EQ(edition.defaultColumns, shown.size());

    MasterList list(db(), edition.spec);
    list.setFilter(DocumentsDateWindow(clock.now().date()));
    list.open();
    const ExportTable table = ExportRows(list, ExportLayout{edition.exportFields});
    EXPECT_EQ(table.titles,
              (QStringList{QStringLiteral("Ημερ/νία"), QStringLiteral("PrintName"), QStringLiteral("Απόδειξη"),
                           QStringLiteral("Αριθμός"), QStringLiteral("Επωνυμία"), QStringLiteral("Καθαρή Αξία"),
                           QStringLiteral("Αξία Φ.Π.Α."), QStringLiteral("Συνολ. Αξία"), QStringLiteral("Διεύθυνση"),
                           QStringLiteral("Πόλη"), QStringLiteral("Zip"), QStringLiteral("Phone"), QStringLiteral("Email")}));
    ASSERT_EQ(table.rows.size(), 1);
    QStringList texts;
    for (const ExportTable::Cell& cell : table.rows.first())
        texts << cell.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("10/05/2024"), QStringLiteral("Απόδειξη Παροχής Υπηρεσίων"),
                                  QStringLiteral("ΑΠΥ-1"),
                                  QStringLiteral("1"), QStringLiteral("Παπαδόπουλος Γιάννης"), QStringLiteral("40,00"),
                                  QStringLiteral("0,00"), QStringLiteral("40,00"), QStringLiteral("Οδός 1"),
                                  QStringLiteral("Θεσσαλονίκη"), QString(), QStringLiteral("2310000001"), QString()}));
}

// The checks before a cancellation and before the myDATA recalculation.
TEST_P(DoctorsListCommands, CancelAndRecalculationChecks)
{
    const int issued = receipt(true);
    const int unissued = receipt(false);
    EXPECT_TRUE(commands().MayCancel(listed(issued)));
    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_IsErp = 0, MyData_invoiceUid = 'U', MyData_invoiceMark = 'M', "
                             "MyData_authenticationCode = 'A' WHERE InvID = ?"),
              {issued});
    EXPECT_EQ(errorOf([&] { commands().MayCancel(listed(issued)); }), TInvoicesDctrDM::ProviderNoCancel);
    EXPECT_EQ(errorOf([&] { commands().RecalculateMyData(listed(issued), nullptr); }), TInvoicesDctrDM::ProviderNoChange);

    prompt.clear();
    prompt.answer(PromptButton::Ok);
    EXPECT_EQ(errorOf([&] { commands().RecalculateMyData(listed(unissued), nullptr); }), TInvoicesDctrDM::NotPrinted);
    EXPECT_EQ(prompt.texts(), QStringList{TInvoicesDctrDM::RecalculateQuestion});
    prompt.answer(PromptButton::Cancel);
    EXPECT_EQ(errorOf([&] { commands().RecalculateMyData(listed(unissued), nullptr); }), QStringLiteral("(no error)"));
}

QV_INSTANTIATE_ENGINES(DoctorsListCommands);
