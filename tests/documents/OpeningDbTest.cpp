#include "shell/db/StoredValues.h"
#include "documents/TTranformDocsService.h"
#include "shell/core/Errors.h"
#include "tests/documents/DocumentDbFixture.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/ScopedLocale.h"

using namespace qv;
using namespace qv::test;

class Opening : public DocumentDbTest {
protected:
    ScopedLocale c; // the amounts asserted as the C locale writes them
    void TearDown() override
    {
        TTranformDocsService::FreeInstance();
        DocumentDbTest::TearDown();
    }

    // A document written straight into the tables (an issued one when number
    // is above 0), with one line per (code, qty, price); its id.
    int storedDocument(int seriesId, int custId, int number, const QList<std::tuple<QString, double, double>>& lines,
                       const QString& mark = {}, const QDate& day = QDate(2024, 5, 10))
    {
        const int id = 1000 + m_nextId++;
        db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, LowVat, PaymentID, "
                                 "MyData_invoiceMark, MyData_movePerpose, Shipment, FromLoc, DestLoc, FullyTransfer) "
                                 "VALUES (?, ?, ?, ?, ?, 0, 1000, ?, 1, 'Οδικώς', 'Από', 'Προς', 0)"),
                  {id, seriesId, number, QDateTime(day, QTime(9, 0)), custId, mark.isEmpty() ? QVariant() : QVariant(mark)});
        int n = 0;
        for (const auto& [code, qty, price] : lines) {
            const int mtrl = value(QStringLiteral("SELECT MtrlID FROM MTRLS WHERE MtrlCode = ?"), {code}).toInt();
            const int vatCat = value(QStringLiteral("SELECT VatCat FROM MTRLS WHERE MtrlID = ?"), {mtrl}).toInt();
            db().exec(QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, Qty, Price, Amount, MtrlDesc, VatCat, "
                                     "MtrType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                      {id * 100 + ++n, id, mtrl, qty, price, qty * price, QStringLiteral("Γραμμή %1").arg(n), vatCat});
        }
        return id;
    }

    int m_nextId = 0;
};

// A new document takes the workstation's series, today, cash, the normal VAT
// regime and the transport defaults of a goods series, starting from the
// company's seat.
TEST_P(Opening, NewDocumentDefaults)
{
    dm = module();
    dm->NewInvoice(-1, tInvCmd::cmnewInvo);
    const TInvHeader& h = dm->doc().header();
    EXPECT_EQ(dm->doc().headerState(), TRecordState::Insert);
    EXPECT_EQ(h.SeriesID, kDefaultSeries);
    EXPECT_EQ(dm->doc().pSeriesType(), 1);
    EXPECT_EQ(h.InvDate, QDateTime(QDate(2024, 5, 10), QTime(0, 0)));
    EXPECT_EQ(h.InvDispatchDate, h.InvDate);
    EXPECT_EQ(h.InvDispatchTime, QDateTime(QDate(1899, 12, 30), QTime(10, 20, 30, 400)));
    EXPECT_EQ(h.PaymentID, 1000);
    EXPECT_EQ(h.LowVat, 0);
    EXPECT_EQ(h.MyData_invoiceTypeID, 1);
    EXPECT_EQ(h.DestLoc, QStringLiteral("Έδρα τους"));
    EXPECT_EQ(h.MyData_movePerpose, 1);
    EXPECT_EQ(h.Shipment, QStringLiteral("Οδικώς"));
    EXPECT_EQ(h.Start.Address, QStringLiteral("ΓΡ. ΛΑΜΠΡΑΚΗ 150"));
    EXPECT_EQ(h.Start.BranchCode, 0);
    EXPECT_EQ(h.FromLoc, QStringLiteral("ΓΡ. ΛΑΜΠΡΑΚΗ 150,12345,ΘΕΣΣΑΛΟΝΙΚΗ"));
    EXPECT_FALSE(h.CustID);

    // A services series carries no transport data.
    dm->doc().setSeriesID(kServicesInvoice);
    EXPECT_TRUE(dm->doc().header().FromLoc.isEmpty());
    EXPECT_TRUE(dm->doc().header().Shipment.isEmpty());
    EXPECT_FALSE(dm->doc().header().MyData_movePerpose);
    EXPECT_EQ(dm->doc().header().MyData_invoiceTypeID, 7);

    // Choosing the customer sets the delivery place and the customer's terms.
    dm->doc().setSeriesID(kInvoice);
    dm->doc().getCustDetails(QStringLiteral("1"), kWholesaleCustomer);
    EXPECT_EQ(dm->doc().header().CustName, QStringLiteral("Πελάτης Χονδρικής"));
    EXPECT_EQ(dm->doc().header().PaymentID, 2001);
    EXPECT_EQ(dm->doc().custAcnID(), 1101);
    EXPECT_EQ(dm->doc().header().DestLoc, QStringLiteral("Τσιμισκή 1,12345,Θεσσαλονίκη"));
    EXPECT_EQ(dm->doc().header().Dlv.City, QStringLiteral("Θεσσαλονίκη"));

    // A branch of the company replaces the seat.
    db().exec(QStringLiteral("INSERT INTO BRANCH (BRANCHID, COMPANY, TITLE, MYDATA_BRANCHCODE, ADDRESS, STREETNUMBER, ZIP, "
                             "CITY, ISACTIVE) VALUES (1, 1, 'Αποθήκη', 2, 'Οδός Λαγκαδά', '120', '56430', "
                             "'Σταυρούπολη Θεσσαλονίκης Ελλάδα', 1)"));
    dm->doc().setBranchID(1);
    EXPECT_EQ(dm->doc().header().Start.BranchCode, 2);
    EXPECT_EQ(dm->doc().header().Start.StreetNumber, QStringLiteral("120"));
    // "Οδός Λαγκαδά 120,56430,Σταυρούπολη Θεσσαλονίκης Ελλάδα" (54) kept to the field's 50 characters
    EXPECT_EQ(dm->doc().header().FromLoc, QStringLiteral("Οδός Λαγκαδά 120,56430,Σταυρούπολη Θεσσαλονίκης Ελ"));
}

// A workstation that recommends a customer fills it into new retail receipts
// and posts the header.
TEST_P(Opening, RecommendedCustomerOnRetailReceipts)
{
    db().exec(QStringLiteral("UPDATE APPLPARAMS SET SeriesID = 7102, UseRcmndCustm = 1, RcmndCustmId = 2"));
    dm = module();
    dm->NewInvoice(-1, tInvCmd::cmnewInvo);
    EXPECT_EQ(dm->doc().header().CustID, kRetailCustomer);
    EXPECT_EQ(dm->doc().headerState(), TRecordState::Browse);
    EXPECT_EQ(dm->doc().ChangeCount(), 1);
    EXPECT_EQ(dm->doc().header().InvID, 0); // drawn by the save

    db().exec(QStringLiteral("UPDATE APPLPARAMS SET SeriesID = 7202"));
    dm = module();
    dm->NewInvoice(-1, tInvCmd::cmnewInvo);
    EXPECT_FALSE(dm->doc().header().CustID);
}

// An issued document, and an unissued cancellation, open read-only; a saved
// one opens for editing.
TEST_P(Opening, IssuedDocumentsOpenReadOnly)
{
    startInvoice();
    addLine(QStringLiteral("000004"), 1);
    save();
    dm = module();
    dm->pEditInvo(1, tInvCmd::cmeditInvo);
    EXPECT_FALSE(dm->doc().readOnly());

    dm->printInvoice();
    dm = module();
    dm->pEditInvo(1, tInvCmd::cmeditInvo);
    EXPECT_TRUE(dm->doc().readOnly());
    EXPECT_EQ(errorOf([&] { dm->doc().headerForEdit().Remarks = QStringLiteral("x"); }),
              TDocumentCalculator::ReadOnly);
    EXPECT_EQ(errorOf([&] { dm->doc().appendLine(); }), TDocumentCalculator::ReadOnly);

    dm = module();
    dm->pCancelInvo(1, tInvCmd::cmcancelInvo);
    save();
    const int cancellation = dm->doc().header().InvID;
    dm = module();
    dm->pEditInvo(cancellation, tInvCmd::cmeditInvo);
    EXPECT_TRUE(dm->doc().readOnly());
    EXPECT_TRUE(dm->opening().bCancelInvo());
    EXPECT_EQ(dm->opening().pMyDataSendDoc(), 1); // of the cancelled invoice's series
    // Issuing lifts the lock of an unissued cancellation, and marks the invoice.
    EXPECT_TRUE(dm->printInvoice());
    EXPECT_EQ(value(QStringLiteral("SELECT IsCancel FROM INVOICES WHERE InvID = 1")).toInt(), 1);

    // A manually numbered document stays open until myDATA has its MARK.
    db().exec(QStringLiteral("INSERT INTO SERIES (SeriesID, SeriesCode, SeriesName, SeriesType, PrintName, IsActive, "
                             "SrValMv, SrSaleMv, UsePrice, IsManual) VALUES (7600, 'ΧΕΙΡ', 'Χειρόγραφο', 1, 'Τ', 1, 1, 130, 1, 1)"));
    startNew(7600, kRetailCustomer, QStringLiteral("000000000"));
    addLine(QStringLiteral("000004"), 1);
    dm->doc().headerForEdit().InvNum = 15;
    dm->doPost(false);
    dm->doPost(true);
    const int manual = dm->doc().header().InvID;
    dm = module();
    dm->pEditInvo(manual, tInvCmd::cmeditInvo);
    EXPECT_FALSE(dm->doc().readOnly());
    db().exec(QStringLiteral("INSERT INTO MyData_DocHeader (MyData_DHInvID, MyData_DHMark, MyData_DHSeriesSr, MyData_DHinvAA, "
                             "MyData_DHissueDate) VALUES (?, '400000000000077', 'ΧΕΙΡ', 15, ?)"),
              {manual, clock.now()});
    dm = module();
    dm->pEditInvo(manual, tInvCmd::cmeditInvo);
    EXPECT_TRUE(dm->doc().readOnly());
}

// Copying refuses nothing to copy, a cancellation and a document without
// lines.
TEST_P(Opening, CopyRefusals)
{
    const int cancelled = issuedInvoice();
    dm = module();
    dm->pCancelInvo(cancelled, tInvCmd::cmcancelInvo);
    save();
    const int cancellation = dm->doc().header().InvID;
    const int empty = storedDocument(kInvoice, kRetailCustomer, 0, {});
    struct Case {
        int id;
        const char* error;
    } cases[] = {
        {0, "Πρέπει να επιλέξετε κάποιο παραστατικό\r\nγια να κάνετε αντιγραφή."},
        {cancellation, "Δεν επιτρέπεται η αντιγραφή ακυρωτικού."},
        {empty, "To παραστατικό που αντιγράφετε\r\nδεν έχει γραμμές."},
        {4242, "To παραστατικό που αντιγράφετε\r\nδεν έχει γραμμές."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        dm = module();
        EXPECT_EQ(errorOf([&] { dm->pCopyInvo(c.id, tInvCmd::cmcopyInvo); }), QString::fromUtf8(c.error));
    }
}

// A copy takes the customer, terms, transport, lines with their discounts and
// the document discount; not the date, number, relations or results.
TEST_P(Opening, CopyTakesTheDocumentAsItIsNow)
{
    startInvoice(kWholesaleCustomer);
    dm->doc().appendLine();
    dm->doc().setLineMtrlCode(QStringLiteral("000004"));
    dm->doc().setLineQty(2);
    dm->doc().setLinePrice(12.00);
    dm->doc().setLineDiscount(10); // 24.00 − 2.40 = 21.60
    dm->doc().postLine();
    addLine(QStringLiteral("000003"), 1);
    dm->doc().setDiscPerc(5);
    dm->doc().headerForEdit().TruckNo = QStringLiteral("ΝΒΧ-1234");
    dm->doc().headerForEdit().Remarks = QStringLiteral("Σημείωση");
    dm->doc().headerForEdit().RelDoc = QStringLiteral("Παραγγελία 7");
    save();
    dm->printInvoice();
    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_invoiceMark = '400000000000009' WHERE InvID = 1"));
    clock.set(QDateTime(QDate(2024, 6, 3), QTime(8, 0)));

    dm = module();
    dm->pCopyInvo(1, tInvCmd::cmcopyInvo);
    const TInvHeader& h = dm->doc().header();
    EXPECT_EQ(dm->doc().headerState(), TRecordState::Insert);
    EXPECT_EQ(h.SeriesID, kInvoice);
    EXPECT_EQ(h.CustID, kWholesaleCustomer);
    EXPECT_EQ(h.PaymentID, 2001);
    EXPECT_EQ(h.MyData_invoiceTypeID, 1);
    EXPECT_EQ(h.InvDate, QDateTime(QDate(2024, 6, 3), QTime(0, 0)));
    EXPECT_FALSE(h.InvNum);
    EXPECT_TRUE(h.RelDoc.isEmpty());
    EXPECT_TRUE(h.MyData_invoiceMark.isEmpty());
    EXPECT_FALSE(h.InvIDS);
    EXPECT_EQ(h.TruckNo, QStringLiteral("ΝΒΧ-1234"));
    EXPECT_EQ(h.Remarks, QStringLiteral("Σημείωση"));
    ASSERT_EQ(dm->doc().lines().size(), 2);
    EXPECT_EQ(dm->doc().lines()[0].LnDiscAmount, 10);
    EXPECT_DOUBLE_EQ(dm->doc().lines()[0].Amount, 21.60);
    EXPECT_FALSE(dm->doc().lines()[1].LnDiscAmount); // a source line without discount keeps none
    EXPECT_DOUBLE_EQ(dm->doc().lines()[1].Amount, 10.00);
    EXPECT_EQ(h.DiscPerc, 5);
    EXPECT_DOUBLE_EQ(*h.Discount, 1.58); // 5 % of 31.60
    EXPECT_EQ(dm->doc().pInvNetAmnt(), QStringLiteral("30,02"));
}

// Lines are filled from the materials as they are now: an inactive one
// refuses the copy; a plastic-bag fee comes once, from its line.
TEST_P(Opening, CopiedLinesFollowTheCurrentMaterials)
{
    const int bagFee = addCharge(QStringLiteral("Περιβαλλοντικό τέλος"), 2, std::nullopt, 3, 0, 0, 5, true);
    addMaterial(QStringLiteral("BAG"), 1, 3, 0, 0, bagFee, 1, 0.07);
    startInvoice();
    addLine(QStringLiteral("000004"), 1);
    addLine(QStringLiteral("BAG"), 3);
    ASSERT_EQ(dm->doc().charges().size(), 1);
    save();
    const int source = dm->doc().header().InvID;
    EXPECT_DOUBLE_EQ(dm->doc().charges()[0].ExpVal, 0.21); // 3 × 0.07

    // The fee has gone up since: the copy's bag line brings the new fee, and
    // the source's row does not come as well.
    db().exec(QStringLiteral("UPDATE MTRLS SET MtrExpVal = 0.08 WHERE MtrlCode = 'BAG'"));
    dm = module();
    dm->pCopyInvo(source, tInvCmd::cmcopyInvo);
    ASSERT_EQ(dm->doc().charges().size(), 1);
    EXPECT_DOUBLE_EQ(dm->doc().charges()[0].ExpVal, 0.24);
    EXPECT_DOUBLE_EQ(dm->doc().charges()[0].ExpVatVal, 0.06); // 24 % of 0.24 = 0.0576

    db().exec(QStringLiteral("UPDATE MTRLS SET IsActive = 0 WHERE MtrlCode = 'BAG'"));
    dm = module();
    EXPECT_EQ(errorOf([&] { dm->pCopyInvo(source, tInvCmd::cmcopyInvo); }), QStringLiteral("Το είδος δεν είναι ενεργό!"));
}

// Cancelling refuses documents that cannot be cancelled, before anything is
// built.
TEST_P(Opening, CancellationRefusals)
{
    const int issued = issuedInvoice();
    startInvoice();
    addLine(QStringLiteral("000004"), 1);
    save();
    const int saved = dm->doc().header().InvID;
    const int order = storedDocument(7001, kRetailCustomer, 3, {{QStringLiteral("000004"), 1, 10}});
    const int cancelled = storedDocument(kInvoice, kRetailCustomer, 8, {{QStringLiteral("000004"), 1, 10}});
    db().exec(QStringLiteral("UPDATE INVOICES SET IsCancel = 1 WHERE InvID = ?"), {cancelled});
    const int noLines = storedDocument(kInvoice, kRetailCustomer, 9, {});

    struct Case {
        const char* name;
        int id;
        int cnSeries;      // of the invoice series
        bool cancelActive; // the invoices' cancellation series
        const char* error;
    } cases[] = {
        {"no document", 0, 9405, true, "Πρέπει να επιλέξετε κάποιο παραστατικό\r\nγια να κάνετε ακύρωση."},
        {"not issued", saved, 9405, true, "To παραστατικό που επιλέξατε για ακύρωση\r\nδεν έχει εκτυπωθεί."},
        {"cancelled", cancelled, 9405, true, "To παραστατικό ΤΙΠ-8 που επιλέξατε για ακύρωση\r\nέχει ήδη ακυρωθεί."},
        {"no cancellation series", order, 9405, true, "Δεν έχει οριστεί σειρά ακύρωσης."},
        {"series missing", issued, 9999, true, "Η σειρά ακύρωσης που έχει οριστεί δεν υπάρχει!"},
        {"series inactive", issued, 9405, false, "Η σειρά ακύρωσης που έχει οριστεί δεν είναι ενεργή!"},
        {"no lines", noLines, 9405, true, "To παραστατικό που ακυρώνετε\r\nδεν έχει γραμμές."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("UPDATE SERIES SET CnSeries = ? WHERE SeriesID = 7202"), {c.cnSeries});
        db().exec(QStringLiteral("UPDATE SERIES SET IsActive = ? WHERE SeriesID = 9405"), {c.cancelActive});
        dm = module(); // a new module reads the series afresh
        EXPECT_EQ(errorOf([&] { dm->pCancelInvo(c.id, tInvCmd::cmcancelInvo); }), QString::fromUtf8(c.error));
        EXPECT_TRUE(dm->doc().lines().isEmpty());
    }
}

// A cancellation carries the cancelled document's customer, lines and
// relation; issuing it marks the cancelled document. On a series that
// cancels on the same day only, another day is refused.
TEST_P(Opening, CancellationCarriesTheSourceAndMarksIt)
{
    const int source = issuedInvoice();
    dm = module();
    dm->pCancelInvo(source, tInvCmd::cmcancelInvo);
    const TInvHeader& h = dm->doc().header();
    EXPECT_TRUE(dm->opening().bCancelInvo());
    EXPECT_EQ(h.SeriesID, kInvoiceCancellation);
    EXPECT_EQ(h.CustID, kRetailCustomer);
    EXPECT_EQ(h.InvIDS, source);
    EXPECT_EQ(h.RelDoc, QStringLiteral("ΤΙΠ-1 10/05/2024"));
    EXPECT_EQ(dm->opening().pTransInvoCaption(), QStringLiteral("Ακύρωση παραστατικού ΤΙΠ-1 10/05/2024"));
    EXPECT_EQ(dm->opening().pMyDataSendDoc(), 1);
    EXPECT_EQ(dm->opening().vPrevCancelDate(), 1);
    ASSERT_EQ(dm->doc().lines().size(), 1);
    EXPECT_EQ(dm->doc().lines()[0].InvIDS, source);
    EXPECT_DOUBLE_EQ(dm->doc().lines()[0].Qty, 10);
    EXPECT_EQ(dm->doc().pInvTotAmnt(), QStringLiteral("124,00"));

    clock.set(QDateTime(QDate(2024, 5, 11), QTime(9, 0)));
    dm->doc().setInvDate(QDateTime(QDate(2024, 5, 11), QTime(0, 0)));
    EXPECT_EQ(errorOf([&] { dm->doPost(false); }),
              QStringLiteral("ΠΡΟΣΟΧΗ!!! Ημερομηνία διαφορετική\r\nαπό αυτή του προς ακύρωση παραστατικού."));
    dm->opening().setPrevCancelDate(0); // a series that cancels on any day
    save();
    EXPECT_TRUE(dm->printInvoice());
    EXPECT_EQ(dm->pInvCode(), QStringLiteral("ΑΤΙΠ-1"));
    EXPECT_EQ(value(QStringLiteral("SELECT IsCancel FROM INVOICES WHERE InvID = ?"), {source}).toInt(), 1);
    // The cancellation series moves value the other way: −124.00, paid in cash.
    EXPECT_EQ(takings(kRetailCustomer),
              (QStringList{"124.00/0.00/Τιμολόγιο Πώλησης ΤΙΠ 1", "0.00/124.00/Από Τιμολόγιο Πώλησης ΤΙΠ 1",
                           "-124.00/0.00/Ειδικό Ακυρωτικό Στοιχείο ΑΤΙΠ 1",
                           "0.00/-124.00/Από Ειδικό Ακυρωτικό Στοιχείο ΑΤΙΠ 1"}));
}

// Transforming one issued document into another series, and its refusals.
TEST_P(Opening, TransformingOneDocument)
{
    const int note = storedDocument(kDeliveryNote, kWholesaleCustomer, 4, {{QStringLiteral("000004"), 3, 11.00}},
                                    QStringLiteral("400000000000123"));
    const int saved = storedDocument(kDeliveryNote, kWholesaleCustomer, 0, {{QStringLiteral("000004"), 1, 10}});
    const int cancelled = storedDocument(kDeliveryNote, kWholesaleCustomer, 5, {{QStringLiteral("000004"), 1, 10}});
    db().exec(QStringLiteral("UPDATE INVOICES SET IsCancel = 1 WHERE InvID = ?"), {cancelled});
    const int empty = storedDocument(kDeliveryNote, kWholesaleCustomer, 6, {});
    db().exec(QStringLiteral("UPDATE SERIES SET IsActive = 0 WHERE SeriesID = 7001"));
    struct Case {
        int id;
        int target;
        const char* error;
    } cases[] = {
        {0, kInvoice, "Πρέπει να επιλέξετε κάποιο παραστατικό\r\nγια να κάνετε μετασχηματισμό."},
        {saved, kInvoice, "To παραστατικό που επιλέξατε για μετασχηματισμό\r\nδεν έχει εκτυπωθεί."},
        {cancelled, kInvoice, "To παραστατικό ΔΑΠ-5 που επιλέξατε για μετασχηματισμό\r\nέχει ακυρωθεί."},
        {note, 9999, "Η σειρά μετασχηματισμού που έχει οριστεί δεν υπάρχει!"},
        {note, 7001, "Η σειρά μετασχηματισμού που έχει οριστεί δεν είναι ενεργή!"},
        {empty, kInvoice, "To παραστατικό που μετασχηματίζεται\r\nδεν έχει γραμμές."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        dm = module();
        EXPECT_EQ(errorOf([&] { dm->pTransformToInvo(c.id, c.target, tInvCmd::cmtransToInvo); }),
                  QString::fromUtf8(c.error));
    }

    dm = module();
    dm->pTransformToInvo(note, kInvoice, tInvCmd::cmtransToInvo);
    const TInvHeader& h = dm->doc().header();
    EXPECT_EQ(h.SeriesID, kInvoice);
    EXPECT_EQ(h.TransferMode, 1);
    EXPECT_EQ(h.InvIDS, note);
    EXPECT_EQ(h.RelDoc, QStringLiteral("ΔΑΠ-4 10/05/2024"));
    EXPECT_EQ(h.MyData_DHcorrelatedInvoices, QStringLiteral("400000000000123")); // type 1.1 correlates it
    EXPECT_EQ(dm->opening().pTransInvoCaption(), QStringLiteral("Μετασχηματισμός παραστατικού ΔΑΠ-4 10/05/2024"));
    ASSERT_EQ(dm->doc().lines().size(), 1);
    EXPECT_EQ(dm->doc().lines()[0].InvIDS, note);
    EXPECT_DOUBLE_EQ(dm->doc().lines()[0].Price, 11.00);

    // Its issue marks the note it came from through its lines.
    save();
    ASSERT_TRUE(dm->printInvoice());
    EXPECT_EQ(value(QStringLiteral("SELECT FullyTransfer FROM INVOICES WHERE InvID = ?"), {note}).toInt(), 1);
}

// Delivery notes into one invoice: one line per material, and per price when
// prices are kept; the codes of the notes in RelDoc; their marks correlated.
TEST_P(Opening, DeliveryNotesIntoOneInvoice)
{
    const int a = storedDocument(kDeliveryNote, kWholesaleCustomer, 1,
                                 {{QStringLiteral("000004"), 1, 10}, {QStringLiteral("000003"), 2, 10}},
                                 QStringLiteral("400000000000001"));
    const int b = storedDocument(kDeliveryNote, kWholesaleCustomer, 2, {{QStringLiteral("000004"), 2, 10}},
                                 QStringLiteral("400000000000002"));
    const int c = storedDocument(kDeliveryNote, kWholesaleCustomer, 3, {{QStringLiteral("000004"), 3, 12}},
                                 QStringLiteral("400000000000003"));
    struct Case {
        bool keepPrices;
        QStringList lines; // code qty price
    } cases[] = {
        {true, {"000003 2 10", "000004 3 10", "000004 3 12"}},
        {false, {"000003 2 10", "000004 6 10"}}, // the material's own price
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keepPrices);
        TTranformDocsService& service = TTranformDocsService::GetInstance();
        service.ClearFields();
        for (int id : {c, a, b})
            service.AddIdToList(id);
        service.SetNewDocKeepPrices(k.keepPrices);
        dm = module();
        dm->pTransformDaToInvo(kInvoice, tInvCmd::cmtransDaToInvo);
        QStringList lines;
        for (const TInvLine& l : dm->doc().lines())
            lines << QStringLiteral("%1 %2 %3").arg(l.MtrlCode).arg(l.Qty).arg(l.Price);
        EXPECT_EQ(lines, k.lines);
        EXPECT_EQ(dm->doc().header().RelDoc, QStringLiteral("ΔΑΠ-1,ΔΑΠ-2,ΔΑΠ-3"));
        EXPECT_EQ(dm->doc().header().TransferMode, 1);
        EXPECT_EQ(dm->doc().correlated().size(), 3);
        EXPECT_EQ(dm->opening().pTransInvoCaption(), QStringLiteral("Μετασχηματισμός παραστατικών"));
        EXPECT_EQ(dm->opening().pMyDataSendDoc(), 1);
    }

    // Its issue marks the notes.
    save();
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("FullyTransfer = 1")), 0);
    ASSERT_TRUE(dm->printInvoice());
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("FullyTransfer = 1")), 3);
}

// RelDoc grows by the notes' codes while they fit in its 150 characters; a
// code that does not fit is left out, and so is every later one that does not.
TEST_P(Opening, RelDocStopsAtItsWidth)
{
    db().exec(QStringLiteral("INSERT INTO SERIES (SeriesID, SeriesCode, SeriesName, SeriesType, PrintName, IsActive, "
                             "SrValMv, SrSaleMv, UsePrice) VALUES (7210, 'ΔΕΛΤΙΟΑΠΟΣ', 'Δελτία', 1, 'Δελτίο', 1, 0, 110, 1)"));
    // Codes of 12 characters for 1..9, then 14, 15, 16 and 15.
    TTranformDocsService& service = TTranformDocsService::GetInstance();
    for (int number : {1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 1000, 10000, 2000})
        service.AddIdToList(storedDocument(7210, kWholesaleCustomer, number, {{QStringLiteral("000004"), 1, 10}}));
    dm = module();
    dm->pTransformDaToInvo(kInvoice, tInvCmd::cmtransDaToInvo);
    // 9 × 12 + 14 + 15 and ten commas = 147; "-10000" would make it 164 and "-2000" 163.
    const QString expected = QStringLiteral("ΔΕΛΤΙΟΑΠΟΣ-1,ΔΕΛΤΙΟΑΠΟΣ-2,ΔΕΛΤΙΟΑΠΟΣ-3,ΔΕΛΤΙΟΑΠΟΣ-4,ΔΕΛΤΙΟΑΠΟΣ-5,"
                                             "ΔΕΛΤΙΟΑΠΟΣ-6,ΔΕΛΤΙΟΑΠΟΣ-7,ΔΕΛΤΙΟΑΠΟΣ-8,ΔΕΛΤΙΟΑΠΟΣ-9,ΔΕΛΤΙΟΑΠΟΣ-100,"
                                             "ΔΕΛΤΙΟΑΠΟΣ-1000");
    EXPECT_EQ(expected.size(), 147);
    EXPECT_EQ(dm->doc().header().RelDoc, expected);
    ASSERT_EQ(dm->doc().lines().size(), 1);
    EXPECT_DOUBLE_EQ(dm->doc().lines()[0].Qty, 13);
}

// An accommodation-fee document for a stay: the fee item on the customer of
// the stay, for the nights of the stay on a hotel workstation, else for the
// quantity of the source document.
TEST_P(Opening, AccommodationFeeDocument)
{
    const int fee = addMaterial(QStringLiteral("ΦΔ"), 2, 0, 1.50, 1.50);
    db().exec(QStringLiteral("UPDATE APPLPARAMS SET AcmdnTaxSeriesID = 7107, AcmdnTaxMtrlID = ?"), {fee});
    startInvoice();
    addLine(QStringLiteral("000004"), 10);
    dm->doc().headerForEdit().HotelStartDate = QDateTime(QDate(2024, 5, 7), QTime(14, 0));
    dm->doc().headerForEdit().HotelEndDate = QDateTime(QDate(2024, 5, 10), QTime(11, 0));
    dm->doc().headerForEdit().HotelRoom = QStringLiteral("12");
    save();
    ASSERT_TRUE(dm->printInvoice());
    const int stay = dm->doc().header().InvID;

    struct Case {
        bool hotel;
        double qty;
    } cases[] = {{true, 3}, {false, 10}}; // 7 May 14:00 to 10 May 11:00: the nights of the 7th, 8th and 9th
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hotel);
        db().exec(QStringLiteral("UPDATE APPLPARAMS SET IsHotel = ?"), {c.hotel});
        dm = module();
        dm->opening().setFqcmdnTaxSeriesID(stay);
        dm->NewInvoice(-1, tInvCmd::cmnewAcmdnTaxInvo);
        EXPECT_EQ(dm->opening().pAcmdnTaxSeriesID(), 7107);
        EXPECT_EQ(dm->opening().acmdnTaxMtrlID(), fee);
        dm->doc().setSeriesID(dm->opening().pAcmdnTaxSeriesID());
        dm->doc().headerForEdit().AcmdnTaxPrevInvID = stay;
        dm->NewAcmdnTaxInvo(stay);
        EXPECT_EQ(dm->doc().header().CustID, kRetailCustomer);
        EXPECT_EQ(dm->doc().header().RelDoc, QStringLiteral("ΤΙΠ-1 10/05/2024"));
        EXPECT_EQ(dm->doc().header().HotelRoom, QStringLiteral("12"));
        ASSERT_EQ(dm->doc().lines().size(), 1);
        EXPECT_EQ(dm->doc().lines()[0].MtrlCode, QStringLiteral("ΦΔ"));
        EXPECT_DOUBLE_EQ(dm->doc().lines()[0].Qty, c.qty);
    }
}

// A customer without VAT number cannot be chosen; one with an empty number can.
TEST_P(Opening, CustomerWithoutVatNumberCannotBeChosen)
{
    db().exec(QStringLiteral("INSERT INTO CUSTOMERS (CustID, CustName, VatNum, LowVat, PaymentID, CustAcnID) "
                             "VALUES (10, 'Χωρίς ΑΦΜ', NULL, 0, 1000, 1101), (11, 'Κενό ΑΦΜ', '', 2, 2000, 1101)"));
    startInvoice();
    EXPECT_EQ(errorOf([&] { dm->doc().getCustDetails(QString(), 10); }), QStringLiteral("Το ΑΦΜ ή ο πελάτης δεν υπάρχει"));
    addLine(QStringLiteral("000004"), 1);
    dm->doc().getCustDetails(QString(), 11);
    EXPECT_EQ(dm->doc().header().CustID, 11);
    EXPECT_EQ(dm->doc().header().LowVat, 2);
    EXPECT_EQ(dm->doc().pInvVatAmnt(), QStringLiteral("0,00")); // the exempt regime valued the line again
}

// A manually numbered series that transmits cannot be chosen when every
// document goes to the e-invoicing provider, nor for the kinds of documents
// the provider takes.
TEST_P(Opening, ManualSeriesAndTheProvider)
{
    db().exec(QStringLiteral("INSERT INTO E_PROVIDERS (ProviderId, ProviderName, ProviderWebsite, ProviderStartDate, "
                             "ProviderSubmitType, ProviderIsActive) VALUES (1, 'Π', 'w', ?, 1, 1)"),
              {QDateTime(QDate(2024, 1, 1), QTime(0, 0))});
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_paroxosSubmit = 1, ProviderId = 1"));
    db().exec(QStringLiteral("INSERT INTO SERIES (SeriesID, SeriesCode, SeriesName, SeriesType, PrintName, IsActive, "
                             "SrValMv, SrSaleMv, UsePrice, MyData_sendDoc, IsManual) VALUES "
                             "(7601, 'ΧΤ', 'Χειρ. τιμολόγιο', 1, 'Τ', 1, 1, 130, 1, 1, 1), "
                             "(7602, 'ΧΑ', 'Χειρ. απόδειξη', 1, 'Α', 1, 1, 120, 2, 1, 1)"));
    dm = module();
    dm->NewInvoice(-1, tInvCmd::cmnewInvo);
    EXPECT_EQ(errorOf([&] { dm->doc().setSeriesID(7601); }),
              QStringLiteral("Δεν επιτρέπεται η αποστολή χειρόγραφων παραστατικών\r\n\r\nσε πάροχο ηλεκτρ. τιμολόγησης!"));
    EXPECT_EQ(dm->doc().header().SeriesID, kDefaultSeries); // the choice failed
    dm->doc().setSeriesID(7602);                            // submit type 1 sends retail documents to myDATA
    EXPECT_EQ(dm->doc().header().SeriesID, 7602);
}

// After an issue a workstation that issues in a row starts afresh.
TEST_P(Opening, RepeatedIssueStartsAfresh)
{
    db().exec(QStringLiteral("UPDATE APPLPARAMS SET RepeatedInv = 1"));
    issuedInvoice();
    EXPECT_TRUE(dm->doc().readOnly());
    EXPECT_TRUE(dm->opening().pniRepeatedInv());
    dm->RepeatedInv();
    EXPECT_FALSE(dm->doc().readOnly());
    EXPECT_TRUE(dm->doc().lines().isEmpty());
    dm->NewInvoice(-1, tInvCmd::cmnewInvo);
    dm->doc().getCustDetails(QStringLiteral("1"), kWholesaleCustomer);
    addLine(QStringLiteral("000004"), 1);
    save();
    EXPECT_EQ(dm->doc().header().InvID, 2);
}

QV_INSTANTIATE_ENGINES(Opening);
