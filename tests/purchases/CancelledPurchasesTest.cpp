#include "tests/purchases/PurchaseWindowsFixture.h"

#include "masterdata/ui/GridFooter.h"
#include "shell/app/AccountBalance.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/purchases/BridgeTestKit.h"
#include "tests/purchases/RefusedReversal.h"
#include "tests/support/FakeGsis.h"
#include "tests/support/FakeMyDataDownload.h"
#include "tests/support/ProgramVersions.h"
#include "tests/support/Screenshot.h"

#include <QTableWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace qv::purchases {
namespace {

using test::PurchaseWindows;

// A document myDATA reports cancelled is not booked; one booked before its
// cancellation arrives is reversed by the run that brings the cancellation.
// Both are listed as cancelled, in no sum.
TEST_P(PurchaseWindows, ACancelledPurchaseIsNotBookedAndOneCancelledLaterIsReversed)
{
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    giveLogins();
    const qint64 cancelledAtOnce = FirstMark + 1;
    const qint64 cancelledLater = FirstMark + 2;
    mydata.setDocuments(FirstMark, 3);
    mydata.setIssuerOf([](qint64) { return qv::test::FakeMyDataDownload::Issuer{QStringLiteral("800000001"), {}}; });
    mydata.setCancelledByOf([&](qint64 mark) { return mark == cancelledAtOnce ? FirstMark + 1001 : 0; });
    const auto ledger = [&] {
        return AllRows(db().exec(QStringLiteral("SELECT * FROM TAKINGS WHERE CustID = ? ORDER BY TakingsId"), {customer}));
    };

    downloadAndBridge(smRequestDocs);
    EXPECT_EQ(ledger().size(), 2u) << "the cancelled document has no ledger row";
    EXPECT_DOUBLE_EQ(AccountBalance(db(), customer, int(AccountKind::Supplier)), -248);

    // The next download brings a new document and the cancellation of one booked.
    mydata.setDocuments(FirstMark, 4);
    mydata.setCancellations({{cancelledLater, FirstMark + 1002}});
    downloadAndBridge(smRequestDocs);
    const auto rows = ledger();
    ASSERT_EQ(rows.size(), 4u);
    const auto reversed = std::find_if(rows.begin(), rows.end(), [](const DbRow& r) { return r.number("TkngsCredit") < 0; });
    ASSERT_NE(reversed, rows.end());
    const DbRow& reversal = *reversed;
    EXPECT_DOUBLE_EQ(reversal.number("TkngsCredit"), -124);
    EXPECT_EQ(reversal.text("Remarks"), QStringLiteral("Ακύρωση αγοράς A %1").arg(cancelledLater % 100000));
    EXPECT_EQ(reversal.dateTime("TakingsDate").date(), QDate(2024, 3, 20)) << "the cancellation's day";
    EXPECT_EQ(reversal.integer("TypeKind"), int(AccountKind::Supplier));
    EXPECT_DOUBLE_EQ(AccountBalance(db(), customer, int(AccountKind::Supplier)), -248) << "the first and the new one";
    EXPECT_TRUE(bridgeLog.contains(QStringLiteral("Mark %1 cancelled by %2 - Purchase InvID=%3 reversed")
                                       .arg(cancelledLater)
                                       .arg(FirstMark + 1002)
                                       .arg(db().scalar(QStringLiteral("SELECT InvID FROM Purchases WHERE Mark = ?"),
                                                        {QString::number(cancelledLater)})
                                                .toInt())))
        << bridgeLog.join(QLatin1Char('\n')).toStdString();

    // A further run reverses nothing twice.
    downloadAndBridge(smRequestDocs);
    EXPECT_EQ(ledger().size(), 4u);

    // The forecast counts the booked purchases alone.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT PNetAmoutn FROM V_Sales_Purchases WHERE aYear = 2024 AND aMonth = 3")).toDouble(),
                     200);

    TFrmMRequest list(db());
    list.resize(1100, 500);
    list.show();
    ASSERT_EQ(list.list().rowCount(), 4);
    const int cancelledColumn = columnOf(list, QStringLiteral("Cancelled"));
    ASSERT_GE(cancelledColumn, 0);
    EXPECT_EQ(list.model().headerData(cancelledColumn, Qt::Horizontal).toString(), QStringLiteral("Ακυρωμένο"));
    for (qint64 mark = FirstMark; mark < FirstMark + 4; ++mark) {
        SCOPED_TRACE(mark);
        const bool cancelled = mark == cancelledAtOnce || mark == cancelledLater;
        const int row = rowOfMark(list, mark);
        ASSERT_GE(row, 0);
        const QModelIndex cell = list.model().index(row, cancelledColumn);
        EXPECT_EQ(cell.data().toString(), cancelled ? QStringLiteral("Ναι") : QStringLiteral("Όχι"));
        EXPECT_EQ(cell.data(Qt::ForegroundRole).isValid(), cancelled) << "a cancelled one is drawn grey";
    }
    EXPECT_EQ(list.footer()->text(columnOf(list, QStringLiteral("totalGrossValue"))), money(248));
    EXPECT_EQ(list.footer()->text(columnOf(list, QStringLiteral("totalNetValue"))), money(200));
    qv::test::SaveScreenshot(&list, QStringLiteral("received-documents-cancelled"));

    // Its detail says so too.
    list.selectRow(rowOfMark(list, cancelledLater));
    list.editCurrent();
    auto* detail = windows->lastEditor<TFrmMdataDetail>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->headerField(QStringLiteral("Ακυρωμένο"))->text(), QStringLiteral("Ναι"));
}

// A document the download leaves out (its issuer not yet named) keeps what
// myDATA said of its cancellation, whether the cancellation came with the
// document or in a later reply while the document waited: once its supplier
// is made it is kept as cancelled, without a movement, although no later
// reply repeats the cancellation (myDATA answers only what is newer than the
// greatest MARK kept).
TEST_P(PurchaseWindows, ADocumentLeftOutKeepsItsCancellationUntilItIsBooked)
{
    using Party = qv::test::FakeMyDataDownload::Issuer;
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    giveLogins();
    struct Case {
        const char* what;
        QString issuer;
        bool withTheDocument; // else in the reply after it
    };
    const QList<Case> cases = {{"with the document", QStringLiteral("094019245"), true},
                               {"while the document waits", QStringLiteral("800123456"), false}};
    TFrmMRequest list(db());
    list.resize(1100, 500);
    list.show();
    qint64 mark = FirstMark;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 cancellation = mark + 5000;
        // An entry without a name: the customer module refuses it and the
        // document waits.
        qv::test::GsisEntry issuer;
        issuer.afm = c.issuer;
        issuer.activities = {{QStringLiteral("1"), QStringLiteral("ΕΜΠΟΡΙΟ"), QStringLiteral("1"), QStringLiteral("ΚΥΡΙΑ")}};
        gsis.registry({issuer});
        mydata.setDocuments(mark, 1);
        mydata.setIssuerOf([&](qint64) { return Party{c.issuer, {}}; });
        if (c.withTheDocument) {
            mydata.setCancelledByOf([&](qint64) { return cancellation; });
            mydata.setCancellations({{mark, cancellation}});
        }
        list.downloadAction()->trigger();
        const auto purchase = [&] {
            return FirstRow(db().exec(QStringLiteral("SELECT * FROM Purchases WHERE Mark = ?"), {QString::number(mark)}));
        };
        EXPECT_FALSE(purchase().found()) << "left out";
        // Later replies hold only what is newer than the document.
        mydata.setCancelledByOf({});
        mydata.setCancellations({});
        if (!c.withTheDocument) {
            mydata.setCancellations({{mark, cancellation}});
            list.downloadAction()->trigger();
            EXPECT_FALSE(purchase().found()) << "still left out";
            mydata.setCancellations({});
        }

        issuer.onomasia = QStringLiteral("ΠΡΟΜΗΘΕΥΤΗΣ %1").arg(c.issuer);
        gsis.registry({issuer});
        prompt.clear();
        list.downloadAction()->trigger();
        const DbRow booked = purchase();
        ASSERT_TRUE(booked.found()) << prompt.texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(booked.longInteger("CancelledByMark"), cancellation);
        const int supplier = custByVat(c.issuer);
        ASSERT_GT(supplier, 0);
        EXPECT_EQ(booked.integer("CustID"), supplier);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM TAKINGS WHERE CustID = ?"), {supplier}).toInt(), 0)
            << "no movement";
        const int row = rowOfMark(list, mark);
        ASSERT_GE(row, 0);
        EXPECT_EQ(list.model().index(row, columnOf(list, QStringLiteral("Cancelled"))).data().toString(), QStringLiteral("Ναι"));
        ++mark;
    }
}

// A document the bridge leaves out (the registry does not answer for its new
// supplier) is kept as cancelled when it is booked, if the received
// documents' window heard of its cancellation meanwhile, before the next
// background download brings it; that download then changes nothing.
TEST_P(PurchaseWindows, ADocumentTheBridgeLeftOutIsKeptCancelledWhenTheWindowHeardOfItsCancellation)
{
    using Party = qv::test::FakeMyDataDownload::Issuer;
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    gsis.soapFault(QStringLiteral("Service down"));
    giveLogins();
    const QString vat = QStringLiteral("800123456");
    const qint64 cancellation = FirstMark + 5000;
    mydata.setDocuments(FirstMark, 1);
    mydata.setIssuerOf([&](qint64) { return Party{vat, {}}; });
    const auto purchase = [&] {
        return FirstRow(db().exec(QStringLiteral("SELECT * FROM Purchases WHERE Mark = ?"), {QString::number(FirstMark)}));
    };
    const auto movements = [&] {
        return db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM TAKINGS")).toInt();
    };

    downloadAndBridge(smRequestDocs);
    EXPECT_FALSE(purchase().found()) << "waits for the registry";

    // The window's download hears of the cancellation; the registry still
    // down, the document waits there too.
    mydata.setCancellations({{FirstMark, cancellation}});
    TFrmMRequest list(db());
    list.show();
    list.downloadAction()->trigger();
    EXPECT_FALSE(purchase().found());
    mydata.setCancellations({});

    // The registry answers again (it does not know the number); the bridge
    // runs before the next download and makes the supplier as for any other
    // document.
    gsis.registry({});
    bridge(smRequestDocs);
    const DbRow kept = purchase();
    ASSERT_TRUE(kept.found()) << bridgeLog.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(kept.longInteger("CancelledByMark"), cancellation);
    EXPECT_EQ(movements(), 0) << "never booked";
    ASSERT_GT(custByVat(vat), 0);
    EXPECT_EQ(kept.integer("CustID"), custByVat(vat)) << "a purchase always has its supplier";

    // The next download brings the cancellation again: nothing to reverse.
    mydata.setCancellations({{FirstMark, cancellation}});
    downloadAndBridge(smRequestDocs);
    EXPECT_EQ(movements(), 0);
    EXPECT_EQ(purchase().longInteger("CancelledByMark"), cancellation);
}

// A cancelled document of an issuer the books do not know waits for its
// supplier as any other document does (the registry out of reach: counted
// among the documents waiting for it, with its Greek notice), and is kept as
// cancelled, without a movement, once its supplier exists: made by the bridge
// when the registry answers (here it does not know the number, so the
// supplier goes under its VAT number), or made by the user meanwhile. It is
// never a purchase without a supplier.
TEST_P(PurchaseWindows, ACancelledDocumentWaitsForItsSupplierAndIsKeptCancelledWithIt)
{
    using Party = qv::test::FakeMyDataDownload::Issuer;
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    giveLogins();
    struct Case {
        const char* what;
        TSyncMode mode;
        QString issuer;
        bool madeByTheUser; // else by the bridge once the registry answers
        QString supplierName;
    };
    const QList<Case> cases = {
        {"a received document, the supplier made by the bridge", smRequestDocs, QStringLiteral("800123456"), false,
         QStringLiteral("800123456")},
        {"an expense document, the supplier made by the user", smExpenseDocs, QStringLiteral("800654321"), true,
         QStringLiteral("ΕΨΙΛΟΝ ΤΡΟΦΙΜΑ Ο.Ε.")},
    };
    qint64 mark = FirstMark;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 cancellation = mark + 5000;
        mydata.setDocuments(mark, 1);
        if (c.mode == smExpenseDocs) { // the company's own expense document, its supplier the counterpart
            mydata.setTypeOf([](qint64) { return QStringLiteral("14.30"); });
            mydata.setIssuerOf([](qint64) { return Party{QStringLiteral("123456783"), {}}; });
            mydata.setCounterpartOf([&](qint64) { return Party{c.issuer, {}}; });
        } else {
            mydata.setIssuerOf([&](qint64) { return Party{c.issuer, {}}; });
        }
        mydata.setCancelledByOf([&](qint64) { return cancellation; });
        const auto purchase = [&] {
            return FirstRow(db().exec(QStringLiteral("SELECT * FROM Purchases WHERE Mark = ?"), {QString::number(mark)}));
        };
        const auto processed = [&] {
            return db().scalar(QStringLiteral("SELECT BridgeProcessed FROM mdx_Invoice WHERE Mark = ?"), {mark}).toInt();
        };

        // The registry out of reach: the document waits, and the notice says why.
        gsis.soapFault(QStringLiteral("Service down"));
        download(c.mode);
        const TBridgeTally waiting = bridge(c.mode);
        EXPECT_FALSE(purchase().found()) << "no purchase without its supplier";
        EXPECT_EQ(processed(), 0) << "it waits";
        EXPECT_EQ(waiting.waitingForRegistry, 1);
        EXPECT_TRUE(TBackgroundJobs::TroubleNotice(waiting).contains(QStringLiteral("Παραστατικά αγορών σε αναμονή")));
        EXPECT_EQ(custByVat(c.issuer), 0);

        if (c.madeByTheUser) {
            qv::test::SaveCustomer(db(), -1, [&](TCustomer& r) {
                qv::test::FillDomesticCustomer(r);
                r.CustName = c.supplierName;
                r.VatNum = c.issuer;
                r.Address = QStringLiteral("ΣΟΛΩΝΟΣ 4");
                r.City = QStringLiteral("ΑΘΗΝΑ");
                r.Zip = QStringLiteral("10672");
            });
        } else {
            gsis.registry({});
        }
        bridge(c.mode);
        const int supplier = custByVat(c.issuer);
        ASSERT_GT(supplier, 0);
        const DbRow kept = purchase();
        ASSERT_TRUE(kept.found()) << bridgeLog.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(kept.integer("CustID"), supplier);
        EXPECT_EQ(kept.longInteger("CancelledByMark"), cancellation);
        EXPECT_EQ(processed(), 1);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM TAKINGS WHERE CustID = ?"), {supplier}).toInt(), 0)
            << "no movement";

        TFrmMRequest list(db());
        list.show();
        const int row = rowOfMark(list, mark);
        ASSERT_GE(row, 0);
        EXPECT_EQ(list.list().value(row, QStringLiteral("CustName")).toString(), c.supplierName);
        EXPECT_EQ(list.model().index(row, columnOf(list, QStringLiteral("Cancelled"))).data().toString(), QStringLiteral("Ναι"));
        ++mark;
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM Purchases WHERE COALESCE(CustID, 0) <= 0")).toInt(), 0);
}

// A purchase reversed because its cancellation came later is dated by the
// cancellation's day where myDATA gives it, also when the document came again
// with its cancelledByMark beside the listed cancellation; a cancellation
// known from its document alone is dated by the day the run learns of it.
TEST_P(PurchaseWindows, AReversalIsDatedByItsCancellationElseByTheDayItIsLearned)
{
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    giveLogins();
    mydata.setDocuments(FirstMark, 2);
    mydata.setIssuerOf([](qint64) { return qv::test::FakeMyDataDownload::Issuer{QStringLiteral("800000001"), {}}; });
    downloadAndBridge(smRequestDocs);
    ASSERT_DOUBLE_EQ(AccountBalance(db(), customer, int(AccountKind::Supplier)), -248);

    // Both documents come again with their cancelledByMark (the download asked
    // from the start); myDATA lists the first one's cancellation with its day.
    {
        TDatabaseManager manager(testDb().settings());
        manager.Connect();
        TInvoiceDAO(manager).ResetSyncState(0);
    }
    mydata.setCancelledByOf([](qint64 mark) { return mark + 5000; });
    mydata.setCancellations({{FirstMark, FirstMark + 5000}});
    downloadAndBridge(smRequestDocs);

    struct Case {
        qint64 mark;
        QDate day;
    };
    for (const Case& c : {Case{FirstMark, QDate(2024, 3, 20)}, Case{FirstMark + 1, clock.now().date()}}) {
        SCOPED_TRACE(c.mark);
        const std::vector<DbRow> reversals =
            AllRows(db().exec(QStringLiteral("SELECT * FROM TAKINGS WHERE Remarks = ?"),
                              {QStringLiteral("Ακύρωση αγοράς A %1").arg(c.mark % 100000)}));
        ASSERT_EQ(reversals.size(), 1u);
        EXPECT_EQ(reversals.front().dateTime("TakingsDate"), QDateTime(c.day, QTime(0, 0)));
        EXPECT_DOUBLE_EQ(reversals.front().number("TkngsCredit"), -124);
    }
    EXPECT_DOUBLE_EQ(AccountBalance(db(), customer, int(AccountKind::Supplier)), 0);
}

// A cancellation myDATA names without its day (a document that comes again
// with its cancelledByMark, no cancellation listed) is kept under the day the
// program learned of it, which dates the reversal of a purchase booked
// before; the detail's "Ημ. Ακύρωσης" shows no day until myDATA gives its own,
// which then stands there while the reversal keeps its day. A row kept before
// the program told the days apart reads its day as myDATA's, as it was shown.
TEST_P(PurchaseWindows, ACancellationsDayIsShownOnlyAsMyDataGaveIt)
{
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    giveLogins();
    const qint64 cancellation = FirstMark + 5000;
    mydata.setDocuments(FirstMark, 1);
    mydata.setIssuerOf([](qint64) { return qv::test::FakeMyDataDownload::Issuer{QStringLiteral("800000001"), {}}; });
    downloadAndBridge(smRequestDocs);
    ASSERT_DOUBLE_EQ(AccountBalance(db(), customer, int(AccountKind::Supplier)), -124);
    const QDate learned = clock.now().date();
    const auto reversals = [&] {
        return AllRows(db().exec(QStringLiteral("SELECT * FROM TAKINGS WHERE Remarks = ?"),
                                 {QStringLiteral("Ακύρωση αγοράς A %1").arg(FirstMark % 100000)}));
    };
    int tab = -1;
    for (int i = 0; i < int(DetailTabs().size()); ++i)
        if (DetailTabs()[i].caption == QStringLiteral("Ακύρωση"))
            tab = i;
    ASSERT_GE(tab, 0);
    // The detail's cancellation tab of the purchase: its titles and first row.
    TFrmMRequest list(db());
    list.show();
    const auto cancellationTab = [&] {
        list.selectRow(rowOfMark(list, FirstMark));
        list.editCurrent();
        auto* detail = windows->lastEditor<TFrmMdataDetail>();
        QStringList texts;
        if (!detail)
            return texts;
        const QTableWidget* grid = detail->detailGrid(tab);
        for (int c = 0; c < grid->columnCount(); ++c)
            texts << grid->horizontalHeaderItem(c)->text() + QStringLiteral(": ")
                         + (grid->rowCount() > 0 && grid->item(0, c) ? grid->item(0, c)->text() : QStringLiteral("-"));
        detail->close();
        return texts;
    };

    // The window's first download brings the booked document again, naming
    // its cancellation alone.
    mydata.setCancelledByOf([&](qint64) { return cancellation; });
    list.downloadAction()->trigger();
    std::vector<DbRow> reversed = reversals();
    ASSERT_EQ(reversed.size(), 1u);
    EXPECT_EQ(reversed.front().dateTime("TakingsDate"), QDateTime(learned, QTime(0, 0))) << "the day it was learned";
    QStringList shown = cancellationTab();
    ASSERT_EQ(shown.size(), 3) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(shown[0], QStringLiteral("MARK Ακύρωσης: %1").arg(cancellation));
    EXPECT_EQ(shown[1], QStringLiteral("Ημ. Ακύρωσης: ")) << "no day myDATA did not give";

    // A week later a reply lists the cancellation with myDATA's day.
    clock.sleepMs(7 * 24 * 3600 * 1000);
    mydata.setCancelledByOf({});
    mydata.setDocuments(FirstMark, 2);
    mydata.setCancellations({{FirstMark, cancellation}});
    list.downloadAction()->trigger();
    shown = cancellationTab();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Ημ. Ακύρωσης: 2024-03-20"))) << shown[1].toStdString();
    reversed = reversals();
    ASSERT_EQ(reversed.size(), 1u) << "reversed once";
    EXPECT_EQ(reversed.front().dateTime("TakingsDate"), QDateTime(learned, QTime(0, 0)));
    EXPECT_DOUBLE_EQ(AccountBalance(db(), customer, int(AccountKind::Supplier)), -124) << "the second document alone";

    // A database from before: the upgrade tells the days apart, and the row
    // kept before reads its day as myDATA's.
    db().execRaw(QStringLiteral("ALTER TABLE mdx_CancelledInvoice DROP COLUMN DateSupplied"));
    ASSERT_TRUE(qv::test::UpgradeFromBefore(db(), 69));
    EXPECT_TRUE(db().columnExists(QStringLiteral("mdx_CancelledInvoice"), QStringLiteral("DateSupplied")));
    shown = cancellationTab();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Ημ. Ακύρωσης: 2024-03-20"))) << shown[1].toStdString();
}

// A reversal the database refuses is told as a reversal that failed, not as a
// document that was not booked, once per run whichever of its calls met it,
// and is done by the next run: by the bridge, which tells it in its notice,
// and by the received documents' window, which books the rest of its reply and
// names the purchase, although the next reply no longer lists the
// cancellation.
TEST_P(PurchaseWindows, AReversalThatFailsIsToldAsAFailedReversalAndDoneByTheNextRun)
{
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    giveLogins();
    mydata.setIssuerOf([](qint64) { return qv::test::FakeMyDataDownload::Issuer{QStringLiteral("800000001"), {}}; });
    const auto cancelled = [&](qint64 mark) {
        return !db().scalar(QStringLiteral("SELECT CancelledByMark FROM Purchases WHERE Mark = ?"), {QString::number(mark)})
                    .isNull();
    };

    // The bridge.
    mydata.setDocuments(FirstMark, 1);
    downloadAndBridge(smRequestDocs);
    QStringList toasts;
    const TBackgroundJobsEnv env = test::BridgeJobsEnv(db(), testDb().settings(), toasts);
    TBackgroundJobs jobs(env);
    jobs.StartBridge();
    ASSERT_TRUE(jobs.bridgeStarted());
    mydata.setCancellations({{FirstMark, FirstMark + 5000}});
    download(smRequestDocs);
    {
        test::RefusedReversal refused(db());
        jobs.HandleBridgeTimer();
        jobs.waitForBridgeRun();
    }
    EXPECT_EQ(toasts, QStringList{QStringLiteral("%1|%2|2").arg(TBackgroundJobs::BridgeTitle,
                                                                 TBackgroundJobs::TroubleNotice({.reversalsFailed = 1}))});
    EXPECT_FALSE(TBackgroundJobs::TroubleNotice({.reversalsFailed = 1}).contains(QStringLiteral("δεν καταχωρήθηκαν")));
    EXPECT_FALSE(cancelled(FirstMark));
    toasts.clear();
    jobs.HandleBridgeTimer();
    jobs.waitForBridgeRun();
    jobs.Stop();
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(cancelled(FirstMark));
    EXPECT_DOUBLE_EQ(AccountBalance(db(), customer, int(AccountKind::Supplier)), 0);
    mydata.setCancellations({});

    // The window: it books a document, then a reply brings a new one and the
    // first one's cancellation.
    TFrmMRequest list(db());
    list.show();
    mydata.setDocuments(FirstMark, 2);
    list.downloadAction()->trigger();
    mydata.setDocuments(FirstMark, 3);
    mydata.setCancellations({{FirstMark + 1, FirstMark + 5001}});
    prompt.clear();
    {
        test::RefusedReversal refused(db());
        list.downloadAction()->trigger();
    }
    EXPECT_EQ(prompt.texts(), (QStringList{TFrmMRequest::Downloaded.arg(1),
                                           TFrmMRequest::ReversalsFailedText.arg(QString::number(FirstMark + 1))}));
    EXPECT_FALSE(cancelled(FirstMark + 1));
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 1 FROM Purchases WHERE Mark = ?"), {QString::number(FirstMark + 2)}).isValid())
        << "the rest of the reply is booked";

    mydata.setCancellations({});
    prompt.clear();
    list.downloadAction()->trigger();
    EXPECT_EQ(prompt.texts(),
              QStringList{TFrmMRequest::NoDocuments + QStringLiteral("\r\n") + TFrmMRequest::ReversedText.arg(1)});
    EXPECT_TRUE(cancelled(FirstMark + 1));
    EXPECT_DOUBLE_EQ(AccountBalance(db(), customer, int(AccountKind::Supplier)), -124) << "the third one alone";
}

} // namespace
} // namespace qv::purchases
