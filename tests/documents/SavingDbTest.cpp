#include "documents/DocumentWriteChecks.h"
#include "shell/db/StoredValues.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Errors.h"
#include "shell/db/Numbering.h"
#include "tests/documents/DocumentDbFixture.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/ScopedLocale.h"

#include <QSignalSpy>

using namespace qv;
using namespace qv::test;

class Saving : public DocumentDbTest {
protected:
    ScopedLocale c; // the amounts asserted as the C locale writes them
};

// Header, lines, charge rows and marks are written together, with keys from
// the sequences and number 0; blank texts are NULL. The totals after the save
// come from the stored analysis and agree with those of the lines.
TEST_P(Saving, WritesTheWholeDocument)
{
    const int packing = addCharge(QStringLiteral("Έξοδα συσκευασίας"), 3, std::nullopt, 3, 2.50, 1, 4, true);
    startInvoice(kWholesaleCustomer);
    addLine(QStringLiteral("000004"), 2); // 20.00 + 4.80
    addLine(QStringLiteral("000003"), 1); // 10.00 + 1.30
    dm->doc().appendCharge(packing);            // 2.50 + 0.60
    dm->doc().addCorrelated(400001234567890LL);
    dm->doc().headerForEdit().TruckNo = QString();
    dm->doc().headerForEdit().Remarks = QStringLiteral("Παράδοση πρωί");
    EXPECT_EQ(dm->doc().pInvTotAmnt(), QStringLiteral("39,20"));
    EXPECT_TRUE(dm->doc().Modified());

    QSignalSpy totals(&DataChangedBus::current(), &DataChangedBus::dataChanged);
    save();
    EXPECT_FALSE(dm->doc().Modified());
    EXPECT_TRUE(dm->doc().calculateTotals());
    EXPECT_EQ(dm->doc().header().InvID, 1);
    EXPECT_EQ(dm->doc().lines()[0].InvLineID, 1);
    EXPECT_EQ(dm->doc().lines()[1].InvLineID, 2);
    // The keys came from the sequences: nobody draws them again.
    EXPECT_GT(NextVal(db(), QStringLiteral("InvID")), 1);
    EXPECT_GT(NextVal(db(), QStringLiteral("InvLineID")), 2);

    QSqlQuery h = db().exec(QStringLiteral("SELECT InvNum, SeriesID, CustID, PaymentID, LowVat, FromLoc, DestLoc, Shipment, "
                                           "MyData_movePerpose, MyData_invoiceTypeID, TruckNo, ShipKind, Remarks, "
                                           "FullyTransfer, IsCancel, DlvAddress FROM INVOICES WHERE InvID = 1"));
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 0);
    EXPECT_EQ(h.value(1).toInt(), kInvoice);
    EXPECT_EQ(h.value(2).toInt(), kWholesaleCustomer);
    EXPECT_EQ(h.value(3).toInt(), 2001);
    EXPECT_EQ(h.value(4).toInt(), 0);
    EXPECT_EQ(h.value(5).toString(), QStringLiteral("ΓΡ. ΛΑΜΠΡΑΚΗ 150,12345,ΘΕΣΣΑΛΟΝΙΚΗ"));
    EXPECT_EQ(h.value(6).toString(), QStringLiteral("Τσιμισκή 1,12345,Θεσσαλονίκη"));
    EXPECT_EQ(h.value(7).toString(), QStringLiteral("Οδικώς"));
    EXPECT_EQ(h.value(8).toInt(), 1);
    EXPECT_EQ(h.value(9).toInt(), 1);
    EXPECT_TRUE(h.value(10).isNull());
    EXPECT_TRUE(h.value(11).isNull());
    EXPECT_EQ(h.value(12).toString(), QStringLiteral("Παράδοση πρωί"));
    EXPECT_EQ(h.value(13).toInt(), 0);
    EXPECT_EQ(h.value(14).toInt(), 0);
    EXPECT_EQ(h.value(15).toString(), QStringLiteral("Τσιμισκή 1"));
    h.finish();
    EXPECT_EQ(dbv::toDateTime(value(QStringLiteral("SELECT InvDate FROM INVOICES WHERE InvID = 1"))),
              QDateTime(QDate(2024, 5, 10), QTime(10, 20, 30, 400)));

    EXPECT_EQ(count(QStringLiteral("INVLINES"), QStringLiteral("InvID = 1")), 2);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Amount FROM INVLINES WHERE InvLineID = 1")).toDouble(), 20.00);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT ExpVatVal FROM EXPENSESANAL WHERE InvId = 1 AND ExpAnalLineID = 1"))
                         .toDouble(),
                     0.60);
    EXPECT_EQ(value(QStringLiteral("SELECT ExpReducesAmount FROM EXPENSESANAL WHERE InvId = 1")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT MARK FROM InvCorrelatedInvoices WHERE InvID = 1")).toLongLong(),
              400001234567890LL);

    // The editor shows the analysis after a save: its totals agree with the lines'.
    dm->doc().getVatAnal();
    dm->doc().getInvTotals();
    ASSERT_EQ(dm->doc().vatAnal().size(), 2);
    EXPECT_EQ(dm->doc().vatAnal()[1].VatPerc, 24);
    EXPECT_DOUBLE_EQ(dm->doc().vatAnal()[1].TotAmount, 27.90); // 20.00 + 2.50 + 4.80 + 0.60
    EXPECT_EQ(dm->doc().pInvNetAmnt(), QStringLiteral("30,00"));
    EXPECT_EQ(dm->doc().pInvVatAmnt(), QStringLiteral("6,70"));
    EXPECT_EQ(dm->doc().pInvTotAmnt(), QStringLiteral("39,20"));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT TotAmount FROM V_INVOICES WHERE InvID = 1")).toDouble(), 39.20);
    EXPECT_GT(totals.count(), 0);
    EXPECT_EQ(totals.last().at(0).toInt(), Msg::WM_INVOICE_TOTALS);
}

// The header checks run in their order: series, customer, payment method, then
// (once the header has been posted before) lines, movement title.
TEST_P(Saving, HeaderChecksInTheirOrder)
{
    struct Case {
        const char* name;
        std::function<void(TDmNewInv&)> arrange;
        const char* error;
    } cases[] = {
        {"no series", [](TDmNewInv& m) { m.doc().setSeriesID(std::nullopt); },
         "Παρακαλώ καταχωρήστε σειρά παραστατικού!"},
        {"no customer either", [](TDmNewInv& m) { m.doc().setSeriesID(std::nullopt); m.doc().headerForEdit().CustID.reset(); },
         "Παρακαλώ καταχωρήστε σειρά παραστατικού!"},
        {"no customer", [](TDmNewInv& m) { m.doc().headerForEdit().CustID.reset(); m.doc().headerForEdit().PaymentID = 0; },
         "Παρακαλώ καταχωρήστε πελάτη!"},
        {"no payment method", [](TDmNewInv& m) { m.doc().headerForEdit().PaymentID = 0; },
         "Παρακαλώ καταχωρήστε τρόπο πληρωμης!"},
        {"other movement without title",
         [](TDmNewInv& m) { m.doc().headerForEdit().MyData_movePerpose = 19; },
         "Ο Τίτλος Λοιπής Αιτίας Διακίνησης συμπληρώνεται\r\nόταν έχετε επιλέξει Λοιπές Διακινήσεις!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startInvoice();
        addLine(QStringLiteral("000004"), 1);
        c.arrange(*dm);
        EXPECT_EQ(errorOf([&] { dm->doc().postHeader(); }), QString::fromUtf8(c.error));
        EXPECT_EQ(dm->doc().headerState(), TRecordState::Insert); // the failed post keeps the edit
    }

    // Without lines a new header may be posted once; after that, not again.
    startInvoice();
    dm->doc().postHeader();
    EXPECT_EQ(dm->doc().ChangeCount(), 1);
    EXPECT_EQ(dm->doc().header().InvID, 0); // drawn by the save, with the lines' keys
    dm->doc().editHeader();
    EXPECT_EQ(errorOf([&] { dm->doc().postHeader(); }), QStringLiteral("Το παραστατικό δεν έχει γραμμές."));

    // Another movement purpose clears a title left behind; 19 keeps it.
    startInvoice();
    addLine(QStringLiteral("000004"), 1);
    dm->doc().headerForEdit().otherMovePurposeTitle = QStringLiteral("Επισκευή");
    dm->doc().postHeader();
    EXPECT_TRUE(dm->doc().header().otherMovePurposeTitle.isNull());
    dm->doc().headerForEdit().MyData_movePerpose = 19;
    dm->doc().headerForEdit().otherMovePurposeTitle = QStringLiteral("Επισκευή");
    dm->doc().postHeader();
    EXPECT_EQ(dm->doc().header().otherMovePurposeTitle, QStringLiteral("Επισκευή"));
}

// The line checks: a material first, then a quantity, then a value where the
// document moves value.
TEST_P(Saving, LineChecks)
{
    startInvoice();
    dm->doc().appendLine();
    EXPECT_EQ(errorOf([&] { dm->doc().postLine(); }),
              QStringLiteral("Πρέπει να επιλέξετε κάποιο είδος\r\nγια να καταχωρηθεί η γραμμή."));
    dm->doc().setLineMtrlCode(QStringLiteral("000004"));
    dm->doc().setLineQty(0);
    EXPECT_EQ(errorOf([&] { dm->doc().postLine(); }), QStringLiteral("Παρακαλώ καταχωρήστε ποσότητα"));
    dm->doc().setLineQty(1);
    dm->doc().setLinePrice(0);
    EXPECT_EQ(errorOf([&] { dm->doc().postLine(); }),
              QStringLiteral("Προσοχή η αξία της γραμμής είναι μηδέν.\r\nΕλέγξτε την τιμή."));
    dm->doc().setLinePrice(5);
    dm->doc().postLine();
    EXPECT_EQ(dm->doc().lines().size(), 1);
}

// A line whose material does not suit the series is named when the document
// is saved (the series was changed after the line was entered).
TEST_P(Saving, SeriesKindMismatchNamesTheLines)
{
    startNew(kServicesInvoice, kWholesaleCustomer, QStringLiteral("1"));
    addLine(QStringLiteral("000005"), 1);
    dm->doc().setSeriesID(kInvoice);
    dm->doPost(false);
    EXPECT_EQ(errorOf([&] { dm->AddZeroInvNumAndDate(); }),
              QStringLiteral(" changecount 1\r\nInvLines 1- CheckSeriesType 1\r\n000005\r\n"
                             "Προσοχή ελέγξτε τη σειρά και τα είδη που έχετε καταχωρήσει."));
    EXPECT_EQ(dm->doc().pChkSeriesTypeMtrls(), QStringLiteral("000005\r\n"));
    EXPECT_EQ(count(QStringLiteral("INVOICES")), 0);
}

// Before the first save the number becomes 0 and a date of today or before
// takes the time of saving; a later date keeps its day alone.
TEST_P(Saving, NumberZeroAndTheTimeOfSaving)
{
    struct Case {
        QDate date;
        QDateTime stored;
    } cases[] = {
        {QDate(2024, 5, 10), QDateTime(QDate(2024, 5, 10), QTime(10, 20, 30, 400))},
        {QDate(2024, 5, 9), QDateTime(QDate(2024, 5, 9), QTime(10, 20, 30, 400))},
        {QDate(2024, 5, 11), QDateTime(QDate(2024, 5, 11), QTime(0, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString().toStdString());
        startInvoice();
        addLine(QStringLiteral("000004"), 1);
        dm->doc().setInvDate(c.date.startOfDay());
        dm->doPost(false);
        EXPECT_FALSE(dm->doc().header().InvNum);
        dm->AddZeroInvNumAndDate();
        EXPECT_EQ(dm->doc().header().InvNum, 0);
        dm->doPost(true);
        EXPECT_EQ(dbv::toDateTime(value(QStringLiteral("SELECT InvDate FROM INVOICES WHERE InvID = ?"),
                                        {dm->doc().header().InvID})),
                  c.stored);
    }
}

// The external id: the document id, the time of saving and a random number
// of five digits.
TEST_P(Saving, ExternalSystemIdIsIdTimeAndRandomNumber)
{
    startInvoice();
    addLine(QStringLiteral("000004"), 1);
    save();
    struct Case {
        quint32 random;
        const char* id;
    } cases[] = {{42, "1.2024.05.10.10.20.30.400.00042"}, {0, "1.2024.05.10.10.20.30.400.00000"},
                 {65535, "1.2024.05.10.10.20.30.400.65535"}};
    for (const Case& c : cases) {
        clock.setRandom(c.random);
        EXPECT_EQ(dm->NewExternalSystemId(), QString::fromLatin1(c.id));
    }
    clock.setRandom(7);
    dm->doc().headerForEdit().ExternalSystemId = dm->NewExternalSystemId();
    dm->doc().postHeader();
    dm->doPost(true);
    EXPECT_EQ(value(QStringLiteral("SELECT ExternalSystemId FROM INVOICES WHERE InvID = 1")).toString(),
              QStringLiteral("1.2024.05.10.10.20.30.400.00007"));
}

// A manually numbered series needs a number that no other document of the
// series carries in the same year.
TEST_P(Saving, ManualNumbersAreUniqueWithinTheYear)
{
    db().exec(QStringLiteral("INSERT INTO SERIES (SeriesID, SeriesCode, SeriesName, SeriesType, PrintName, IsActive, "
                             "SrValMv, SrSaleMv, UsePrice, MyData_invoiceTypeID, MyData_sendDoc, IsManual, CancelDate) "
                             "VALUES (7600, 'ΧΕΙΡ', 'Χειρόγραφο', 1, 'Τιμολόγιο', 1, 1, 130, 1, 1, 1, 1, 1)"));
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, LowVat, PaymentID) "
                             "VALUES (900, 7600, 5, ?, 1, 0, 1000), (901, 7600, 6, ?, 1, 0, 1000)"),
              {QDateTime(QDate(2024, 2, 1), QTime(9, 0)), QDateTime(QDate(2023, 12, 30), QTime(9, 0))});
    struct Case {
        std::optional<int> number;
        const char* error; // nullptr: saved
    } cases[] = {
        {std::nullopt, "Παρακαλώ καταχωρήστε Αριθμό Παραστατικού."},
        {0, "Παρακαλώ καταχωρήστε Αριθμό Παραστατικού."},
        {5, "Υπάρχει χειρόγραφο παραστατικό με αυτό το νούμενο!!"},
        {6, nullptr}, // used in 2023 only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number.value_or(-1));
        startNew(7600, kWholesaleCustomer, QStringLiteral("1"));
        addLine(QStringLiteral("000004"), 1);
        dm->doc().headerForEdit().InvNum = c.number;
        const QString error = errorOf([&] {
            dm->doPost(false);
            dm->doPost(true);
        });
        EXPECT_EQ(error, c.error ? QString::fromUtf8(c.error) : QStringLiteral("(no error)"));
    }
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("SeriesID = 7600 AND InvNum = 6")), 2);
}

// A record the database refuses fails the whole save with the reconcile text;
// nothing of the document is left in the database, and once the cause is
// gone the same document saves.
TEST_P(Saving, AFailedSaveLeavesNothing)
{
    const int gone = addCharge(QStringLiteral("Διαγραμμένη"), 3, std::nullopt, 0, 1.00, 1, 4, true);
    startInvoice();
    addLine(QStringLiteral("000004"), 2);
    dm->doc().appendCharge(gone);
    db().exec(QStringLiteral("DELETE FROM EXPENSES WHERE ExpID = ?"), {gone});
    dm->doPost(false);
    dm->AddZeroInvNumAndDate();
    const QString error = errorOf([&] { dm->doPost(true); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Λάθος κατά την ενέργεια Εισαγωγή στον πινακα ExpAnal.\r\nΜήνυμα λάθους: ")))
        << error.toStdString();
    EXPECT_EQ(dm->UE(), error);
    EXPECT_EQ(count(QStringLiteral("INVOICES")), 0);
    EXPECT_EQ(count(QStringLiteral("INVLINES")), 0);
    EXPECT_EQ(count(QStringLiteral("EXPENSESANAL")), 0);
    EXPECT_TRUE(dm->doc().Modified());

    dm->doc().deleteCharge(0);
    dm->doPost(true);
    EXPECT_EQ(count(QStringLiteral("INVOICES")), 1);
    EXPECT_EQ(count(QStringLiteral("INVLINES")), 1);
}

// A second save writes what changed: an edited and a deleted line, a changed
// field; what another workstation wrote to the header meanwhile stays. A
// header deleted meanwhile fails the save.
TEST_P(Saving, SavingAgainWritesWhatChanged)
{
    startInvoice();
    addLine(QStringLiteral("000004"), 1);
    addLine(QStringLiteral("000003"), 1);
    save();
    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_invoiceMark = '400000000000001' WHERE InvID = 1"));

    dm->doc().editLine(0);
    dm->doc().setLineQty(3);
    dm->doc().postLine();
    dm->doc().deleteLine(1);
    dm->doc().headerForEdit().Remarks = QStringLiteral("Αλλαγή");
    dm->doPost(true);
    EXPECT_EQ(count(QStringLiteral("INVLINES")), 1);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Qty FROM INVLINES WHERE InvLineID = 1")).toDouble(), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT Remarks FROM INVOICES WHERE InvID = 1")).toString(), QStringLiteral("Αλλαγή"));
    EXPECT_EQ(value(QStringLiteral("SELECT MyData_invoiceMark FROM INVOICES WHERE InvID = 1")).toString(),
              QStringLiteral("400000000000001"));

    // Deleted meanwhile: said so, without the programmer's words for a refused record.
    db().exec(QStringLiteral("DELETE FROM INVOICES WHERE InvID = 1"));
    dm->doc().headerForEdit().Remarks = QStringLiteral("Ξανά");
    EXPECT_EQ(errorOf([&] { dm->doPost(true); }), TDeletedElsewhere::Text);
}

// A saved document opens as it was saved.
TEST_P(Saving, ASavedDocumentOpensAsSaved)
{
    const int packing = addCharge(QStringLiteral("Έξοδα συσκευασίας"), 3, std::nullopt, 3, 2.50, 1, 4, true);
    startInvoice(kWholesaleCustomer);
    addLine(QStringLiteral("000004"), 2);
    dm->doc().appendLine();
    dm->doc().setLineMtrlCode(QStringLiteral("000003"));
    dm->doc().setLineDiscount(10);
    dm->doc().postLine();
    dm->doc().appendCharge(packing);
    dm->doc().addCorrelated(77);
    save();
    const TInvDocument saved{dm->doc().header(), dm->doc().lines(), dm->doc().charges(), dm->doc().correlated()};

    dm = module();
    dm->pEditInvo(1, tInvCmd::cmeditInvo);
    EXPECT_FALSE(dm->doc().readOnly());
    EXPECT_EQ(dm->doc().header().CustName, QStringLiteral("Πελάτης Χονδρικής"));
    EXPECT_EQ(dm->doc().header().VatNum, QStringLiteral("1"));
    EXPECT_EQ(dm->doc().header().InvDate, saved.header.InvDate);
    EXPECT_EQ(dm->doc().header().DestLoc, saved.header.DestLoc);
    ASSERT_EQ(dm->doc().lines().size(), 2);
    EXPECT_EQ(dm->doc().lines()[1].MtrlCode, QStringLiteral("000003"));
    EXPECT_EQ(dm->doc().lines()[1].Shortcut, QStringLiteral("ΤΕΜ"));
    EXPECT_EQ(dm->doc().lines()[1].LnDiscAmount, 10);
    EXPECT_DOUBLE_EQ(dm->doc().lines()[1].Amount, 9.00);
    ASSERT_EQ(dm->doc().charges().size(), 1);
    EXPECT_EQ(dm->doc().charges()[0].ExpName, QStringLiteral("Έξοδα συσκευασίας"));
    EXPECT_EQ(dm->doc().expAnalLineNum(), 1);
    ASSERT_EQ(dm->doc().correlated().size(), 1);
    EXPECT_EQ(dm->doc().correlated()[0].MARK, 77);
    // 20.00 + 9.00 net, VAT 4.80 + 1.17 + 0.60, packing 2.50
    EXPECT_EQ(dm->doc().pInvTotAmnt(), QStringLiteral("38,07"));
    EXPECT_FALSE(dm->doc().Modified());
    EXPECT_EQ(errorOf([&] { dm->pEditInvo(999, tInvCmd::cmeditInvo); }), QStringLiteral("Το παραστατικό δεν βρέθηκε."));
}

// Deleting takes the document with its lines, charge rows and marks.
TEST_P(Saving, DeletingTakesTheWholeDocument)
{
    startInvoice();
    addLine(QStringLiteral("000004"), 1);
    dm->doc().addCorrelated(5);
    save();
    dm->pDeleteInvo();
    EXPECT_EQ(count(QStringLiteral("INVOICES")), 0);
    EXPECT_EQ(count(QStringLiteral("INVLINES")), 0);
    EXPECT_EQ(count(QStringLiteral("InvCorrelatedInvoices")), 0);
}

// A card prepayment is correlated once; its mark goes again only while the
// document has been neither numbered nor transmitted.
TEST_P(Saving, PrepaymentMarks)
{
    startInvoice();
    addLine(QStringLiteral("000004"), 1);
    save();
    EXPECT_TRUE(dm->AddPOSCorrelatedToDB(1, 500));
    EXPECT_FALSE(dm->AddPOSCorrelatedToDB(1, 500));
    EXPECT_TRUE(dm->AddPOSCorrelatedToDB(1, 501));
    EXPECT_EQ(count(QStringLiteral("InvCorrelatedInvoices")), 2);
    dm->DeleteNotPostedPOSCorrelated(1, 500);
    EXPECT_EQ(count(QStringLiteral("InvCorrelatedInvoices")), 1);

    // A mark added meanwhile survives the next save of the document.
    dm->doc().headerForEdit().Remarks = QStringLiteral("x");
    dm->doPost(true);
    EXPECT_EQ(count(QStringLiteral("InvCorrelatedInvoices"), QStringLiteral("MARK = 501")), 1);

    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_invoiceUid = 'UID' WHERE InvID = 1"));
    dm->DeleteNotPostedPOSCorrelated(1, 0);
    EXPECT_EQ(count(QStringLiteral("InvCorrelatedInvoices")), 1);
    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_invoiceUid = NULL WHERE InvID = 1"));
    dm->DeleteNotPostedPOSCorrelated(1, 0);
    EXPECT_EQ(count(QStringLiteral("InvCorrelatedInvoices")), 0);
}

QV_INSTANTIATE_ENGINES(Saving);
