#include "mydata/MyDataInsert.h"
#include "shell/app/TDmMain.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "tests/mydata/StagingFixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace qv;
using test::StagingTest;
using test::none;

namespace {

const QString NotFoundText = QStringLiteral("Δεν βρέθηκε το τιμολόγιο προς ακύρωση\n\rστα παραστατικά του myDATA.");

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class StagingRoutinesTest : public StagingTest {
protected:
    // An invoice of one line, 10.00 at 24 %.
    void addInvoice(int invId, int seriesId = 7202, int custId = 1)
    {
        addDocument(invId, seriesId, invId, QDate(2024, 3, 10), custId, 2001);
        addLine(invId * 10, invId, 4, 1, 10.00, 10.00, 3);
    }
    int state(int invId)
    {
        return db().scalar(QStringLiteral("SELECT fnCheckmyDataInfo(?)"), {headerId(invId)}).toInt();
    }
    void setHeader(int invId, const QVariant& mark, const QVariant& cancelledMark, const QVariant& isCancel)
    {
        db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHMark = ?, MyData_DHCanceledMark = ?, "
                                 "MyData_DHIsCancel = ? WHERE MyData_DHInvID = ?"),
                  {mark, cancelledMark, isCancel, invId});
    }
    QString log() { return readFile(DailyLogPath(LogCategory::General, QDate(2024, 3, 10))); }
};

TEST_P(StagingRoutinesTest, AFailureHalfWayLeavesNothingStagedAndIsReported)
{
    addInvoice(101);
    // The classifications can no longer be written: the header and the lines
    // are written before them, and go with them.
    db().execRaw(QStringLiteral("ALTER TABLE MyData_DocClass ADD COLUMN Refused INTEGER CHECK (Refused IS NOT NULL)"));

    InsertInvToMyData(db(), 101, true);
    EXPECT_EQ(stagedRows(), 0);
    ASSERT_EQ(prompt->shown().size(), 1);
    EXPECT_EQ(prompt->shown()[0].kind, PromptKind::Error);
    const QString reported = prompt->shown()[0].text;
    EXPECT_TRUE(reported.startsWith(QStringLiteral("Δημιουργηθήκε το λάθος: (EDatabaseError) "))) << reported.toStdString();
    EXPECT_TRUE(reported.contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << reported.toStdString();

    // Without messages the same report goes to the daily log.
    InsertInvToMyData(db(), 101, false);
    EXPECT_EQ(stagedRows(), 0);
    EXPECT_EQ(prompt->shown().size(), 1);
    EXPECT_TRUE(log().contains(QStringLiteral("\tΔημιουργηθήκε το λάθος: (EDatabaseError) "))) << log().toStdString();

    // A statement the database refuses is reported with the database's text.
    db().execRaw(QStringLiteral("DROP VIEW V_EXPENSESANAL"));
    InsertInvToMyData(db(), 101, true);
    EXPECT_EQ(stagedRows(), 0);
    ASSERT_EQ(prompt->shown().size(), 2);
    EXPECT_TRUE(prompt->shown()[1].text.startsWith(QStringLiteral("Δημιουργηθήκε το λάθος: (EDatabaseError) ")));

    // A document that does not exist stages nothing either.
    InsertInvToMyData(db(), 999, true);
    EXPECT_EQ(prompt->shown().size(), 3);
    EXPECT_EQ(stagedRows(), 0);
}

TEST_P(StagingRoutinesTest, ASpecialCancellationMarksTheCancelledStaging)
{
    addInvoice(101); // accepted before it is cancelled
    addInvoice(102); // never accepted
    addInvoice(103); // never staged
    for (int invId : {101, 102})
        InsertInvToMyData(db(), invId, true);
    setHeader(101, QStringLiteral("400001"), none, 0);
    const int rows = stagedRows();

    struct Case {
        int cancelling, cancelled;
        int state; // of the cancelled document's staging afterwards, 0 when none
    } cases[] = {{201, 101, 3}, {202, 102, 4}, {203, 103, 0}};
    for (const Case& c : cases) {
        addDocument(c.cancelling, 9405, c.cancelling, QDate(2024, 3, 10), 1, 2001);
        set(c.cancelling, "InvIDS", c.cancelled);
        InsertInvToMyData(db(), c.cancelling, true);
        EXPECT_TRUE(header(c.cancelling).isEmpty()) << c.cancelling;
        if (c.state)
            EXPECT_EQ(state(c.cancelled), c.state) << c.cancelled;
        else
            EXPECT_TRUE(header(c.cancelled).isEmpty());
    }
    EXPECT_EQ(stagedRows(), rows);
    ASSERT_EQ(prompt->shown().size(), 1);
    EXPECT_EQ(prompt->shown()[0].text, NotFoundText);

    InsertInvToMyData(db(), 203, false);
    EXPECT_EQ(prompt->shown().size(), 1);
    EXPECT_TRUE(log().contains(QStringLiteral("\t") + NotFoundText + QStringLiteral("\r\n")));

    // A cancelling series of another kind of document is staged like any other.
    db().exec(QStringLiteral("UPDATE SERIES SET GsisSeriesID = 161 WHERE SeriesID = 9405"));
    addLine(2040, 203, 4, 1, 10.00, 10.00, 3);
    InsertInvToMyData(db(), 203, true);
    EXPECT_FALSE(header(203).isEmpty());
    EXPECT_EQ(count(QStringLiteral("MyData_DocLines"), QStringLiteral("MyData_DHID = ?"), {headerId(203)}), 1);
}

TEST_P(StagingRoutinesTest, ResetCancelMarkSendsTheCancellationAgain)
{
    struct Case {
        QVariant mark, cancelledMark, isCancel;
        int stateBefore, stateAfter;
        QVariant cancelledMarkAfter;
    } cases[] = {
        {"400001", "400002", 1, 4, 3, none},       // accepted cancellation: to be sent again
        {"400001", "400002", 0, 0, 0, "400002"},   // the cancellation was withdrawn: left alone
        {"400001", none, 1, 3, 3, none},
    };
    int invId = 100;
    for (const Case& c : cases) {
        ++invId;
        addInvoice(invId);
        InsertInvToMyData(db(), invId, true);
        setHeader(invId, c.mark, c.cancelledMark, c.isCancel);
        EXPECT_EQ(state(invId), c.stateBefore) << invId;
        ResetMyDataCancelMark(db(), invId);
        EXPECT_EQ(state(invId), c.stateAfter) << invId;
        test::ExpectValue(header(invId).value("mydata_dhcanceledmark"), c.cancelledMarkAfter, std::to_string(invId));
    }
    EXPECT_NO_THROW(ResetMyDataCancelMark(db(), 999));
}

TEST_P(StagingRoutinesTest, DeleteUnsentKeepsOnlyCancellationsOnTheirWay)
{
    struct Case {
        QVariant mark, cancelledMark, isCancel;
        bool deleted;
    } cases[] = {
        {none, none, 0, true},
        {"400001", none, 0, true}, // accepted: deleted all the same
        {"400001", none, 1, true},
        {"400001", "400002", 1, false},
        {none, none, 2, false},
        {none, none, none, false},
    };
    int invId = 100;
    for (const Case& c : cases) {
        ++invId;
        addInvoice(invId);
        addCharge(1, invId, 1, -2.00, {}, 1); // so that a charge line is staged too
        InsertInvToMyData(db(), invId, true);
        const int dhid = headerId(invId);
        setHeader(invId, c.mark, c.cancelledMark, c.isCancel);
        DeleteUnsentMyDataDoc(db(), invId);
        EXPECT_EQ(header(invId).isEmpty(), c.deleted) << invId;
        for (const char* table : {"MyData_DocLines", "MyData_DocClass", "MyData_DocExpLines"})
            EXPECT_EQ(count(QLatin1String(table), QStringLiteral("MyData_DHID = ?"), {dhid}), c.deleted ? 0 : 1)
                << invId << " " << table;
    }

    // The accommodation-tax receipt of a document loses the MARK it copied from it.
    addInvoice(50);
    InsertInvToMyData(db(), 50, true);
    setHeader(50, QStringLiteral("400005555"), none, 0);
    struct Receipt {
        int invId;
        int of;
        QVariant mark;
        int type;
        QVariant markAfter;
    } receipts[] = {
        {60, 50, "400005555", 19, none},
        {61, 50, "400009999", 19, "400009999"}, // copied another document's MARK
        {62, 50, "400005555", 20, "400005555"}, // not an accommodation-tax receipt
        {63, 51, "400005555", 19, "400005555"}, // of another document
    };
    for (const Receipt& r : receipts) {
        addDocument(r.invId, 7107, r.invId, QDate(2024, 3, 10), 3, 1000);
        set(r.invId, "AcmdnTaxPrevInvID", r.of);
        set(r.invId, "MyData_DHcorrelatedInvoices", r.mark);
        set(r.invId, "MyData_invoiceTypeID", r.type);
    }
    DeleteUnsentMyDataDoc(db(), 50);
    EXPECT_TRUE(header(50).isEmpty());
    for (const Receipt& r : receipts)
        test::ExpectValue(db().scalar(QStringLiteral("SELECT MyData_DHcorrelatedInvoices FROM INVOICES WHERE InvID = ?"), {r.invId}),
                          r.markAfter, std::to_string(r.invId));
}

// A document without a category takes its series', else its customer's, as
// the editor gives one; what the document holds (typed, or taken from its
// series) stays, also for a customer without one.
TEST_P(StagingRoutinesTest, VatExemptionFollowsTheCustomerAndKeepsTheDocumentsOwn)
{
    struct Case {
        QVariant document, customer, series, after;
    } cases[] = {
        {none, 14, none, 14}, // copied to a document without one
        {8, none, none, 8},   // the document's own stays for a customer without one
        {8, none, 8, 8},      // so does the one it took from its series
        {8, 14, none, 8},     // a different reason of the document's own stays
        {none, none, none, none},
        {14, 14, none, 14},
        {none, none, 4, 4},   // the series' for a customer without one
        {none, 14, 4, 4},     // the series' before the customer's, as the editor gives it
        {4, 14, 8, 4},
    };
    addInvoice(101);
    const int seriesId = db().scalar(QStringLiteral("SELECT SeriesID FROM INVOICES WHERE InvID = 101")).toInt();
    for (const Case& c : cases) {
        db().exec(QStringLiteral("UPDATE CUSTOMERS SET MyData_vatExemptionCategory = ? WHERE CustID = 1"), {c.customer});
        db().exec(QStringLiteral("UPDATE SERIES SET MyData_vatExemptionCategory = ? WHERE SeriesID = ?"),
                  {c.series, seriesId});
        set(101, "MyData_vatExemptionCategory", c.document);
        SyncInvVatExemption(db(), 101);
        test::ExpectValue(db().scalar(QStringLiteral("SELECT MyData_vatExemptionCategory FROM INVOICES WHERE InvID = 101")),
                          c.after,
                          c.document.toString().toStdString() + "/" + c.customer.toString().toStdString() + "/"
                              + c.series.toString().toStdString());
    }
}

TEST_P(StagingRoutinesTest, RecalculationRebuildsOnlyWhatMayBeRebuilt)
{
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
    addInvoice(101);                              // an ordinary invoice
    addInvoice(102);                              // accepted through a provider
    set(102, "MyData_IsErp", 0);
    set(102, "MyData_invoiceUid", QStringLiteral("UID-102"));
    set(102, "MyData_invoiceMark", QStringLiteral("400102"));
    set(102, "MyData_authenticationCode", QStringLiteral("AUTH-102"));
    addInvoice(103);                              // before the myDATA start date
    set(103, "InvDate", QDate(2023, 12, 31));
    addInvoice(104, 7201);                        // delivery note on the goods-movement start day
    set(104, "InvDate", QDate(2024, 2, 1));
    addInvoice(105, 7201);                        // delivery note before the goods-movement start date
    set(105, "InvDate", QDate(2024, 1, 15));
    addInvoice(106, 7201);                        // delivery note already sent
    set(106, "MyData_invoiceUid", QStringLiteral("UID-106"));
    set(106, "MyData_invoiceMark", QStringLiteral("400106"));
    db().exec(QStringLiteral("UPDATE SERIES SET MyData_sendDoc = 0 WHERE SeriesID = 7102"));
    addInvoice(107, 7102);                        // a series that is not transmitted, staged before
    InsertInvToMyData(db(), 107, true);
    addDocument(108, 9405, 108, QDate(2024, 3, 10), 1, 2001); // cancellation of 101, series not transmitted
    set(108, "InvIDS", 101);
    addInvoice(109);
    set(109, "InvNum", 0);                        // not printed

    struct Case {
        int invId;
        TMyDataRecalcResult result;
        bool staged;
    } cases[] = {
        {101, TMyDataRecalcResult::Restaged, true},
        {102, TMyDataRecalcResult::SentThroughProvider, false},
        {103, TMyDataRecalcResult::BeforeStartDate, false},
        {104, TMyDataRecalcResult::Restaged, true},
        {105, TMyDataRecalcResult::BeforeDeliveryStartDate, false},
        {106, TMyDataRecalcResult::SentDeliveryNote, false},
        {107, TMyDataRecalcResult::Unstaged, false},
        {108, TMyDataRecalcResult::Restaged, false},
        {999, TMyDataRecalcResult::NoDocument, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecalcMyDataInvoice(db(), dm.FreshMyDataRec(), c.invId), c.result) << c.invId;
        EXPECT_EQ(!header(c.invId).isEmpty(), c.staged) << c.invId;
    }
    EXPECT_EQ(header(101).value("mydata_dhiscancel").toInt(), 1); // marked by its cancellation
    // A delivery-note series without a goods-movement type keeps the line's VAT
    // category and the classified amount, with the quantity of a delivery note.
    const auto line = rowsOf(QStringLiteral("SELECT l.MyData_DLvatCategory, l.MyData_DLquantity, c.MyData_DCamount "
                                            "FROM MyData_DocLines l JOIN MyData_DocClass c ON c.MyData_DHID = l.MyData_DHID "
                                            "WHERE l.MyData_DHID = ?"),
                             {headerId(104)});
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].value("mydata_dlvatcategory").toInt(), 1);
    EXPECT_DOUBLE_EQ(line[0].value("mydata_dlquantity").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(line[0].value("mydata_dcamount").toDouble(), 10.0);
    EXPECT_TRUE(prompt->shown().isEmpty()) << prompt->texts().join(QLatin1Char('\n')).toStdString();

    try {
        RecalcMyDataInvoice(db(), dm.FreshMyDataRec(), 109);
        FAIL() << "a document without number was rebuilt";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Το τιμολόγιο δεν είναι εκτυπωμένο."));
    }
}

QV_INSTANTIATE_ENGINES(StagingRoutinesTest);
