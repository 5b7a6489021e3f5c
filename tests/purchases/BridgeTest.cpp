/*
 * Tests that turn downloaded myDATA documents into purchases, suppliers and ledger rows, run
 * against a real test database and a fake tax registry. A test stores documents in mdx_Invoice,
 * runs the bridge service over them, then reads back Purchases, TAKINGS, CUSTOMERS and the
 * BridgeProcessed mark. Supplier names come through the fake registry, whose recorded lookups show
 * when the service asked it and when it did not. The log lines and the service's tally are checked
 * as well, since they tell apart documents that failed, were passed over or wait. The last two
 * tests reach the same service through the background jobs' factory and timer handler.
 */
#include "purchases/Bridge.h"

#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/db/StoredValues.h"
#include "shell/security/SecretBox.h"
#include "tests/purchases/BridgeTestKit.h"
#include "tests/support/FakeGsis.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qv::purchases {
namespace {

using test::DownloadedDoc;

// The starting point of the tests: a company with registry credentials, one supplier already on
// file (800000001) and one number that only the registry knows (800123456). A test chooses the
// path through supplier creation by the VAT number it gives its document.
class Bridge : public qv::test::CompanyTest {
protected:
    // A skip raised in the base SetUp ends only that function, so it has to be checked here before
    // the database is used.
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        // The password is stored sealed, not as plain text. The user name matters too: a blank one
        // turns the lookups off, as a later test shows.
        db().exec(QStringLiteral("UPDATE COMPANY SET AFM = '094019245', CHKAFMUSRNAME = 'reguser', CHKAFMPASSWD = ?"),
                  {SealForStorage(QStringLiteral("regpass"))});
        addSupplier(QStringLiteral("800000001"), QStringLiteral("ΓΝΩΣΤΟΣ ΠΡΟΜΗΘΕΥΤΗΣ"));
        qv::test::GsisEntry alpha;
        alpha.afm = QStringLiteral("800123456");
        alpha.onomasia = QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ Α.Ε.");
        alpha.postalAddress = QStringLiteral("ΕΡΜΟΥ");
        alpha.postalAddressNo = QStringLiteral("12");
        alpha.postalZipCode = QStringLiteral("10563");
        alpha.postalAreaDescription = QStringLiteral("ΑΘΗΝΑ");
        alpha.doy = QStringLiteral("1104");
        alpha.activities = {{QStringLiteral("46900000"), QStringLiteral("ΧΟΝΔΡΙΚΟ ΕΜΠΟΡΙΟ"), QStringLiteral("1"),
                             QStringLiteral("ΚΥΡΙΑ")}};
        gsis.registry({alpha});
    }
    // Returns the new row's CustID, which RETURNING hands back from the insert itself, so no
    // second query is needed.
    int addSupplier(const QString& vat, const QString& name)
    {
        return db().scalar(QStringLiteral("INSERT INTO CUSTOMERS (CustName, VatNum, LowVat) VALUES (?, ?, 0) RETURNING CustID"),
                           {name, vat})
            .toInt();
    }
    void store(const DownloadedDoc& d) { test::StoreDownloaded(db(), d); }
    // Each call builds a fresh service over the same database, so what carries over from one call
    // to the next is what the tables hold. A test that reads Tally() must keep the returned
    // pointer. The log callback captures the fixture, so the service must not outlive the test.
    std::unique_ptr<TMyDataBridgeService> bridge(int batchSize = 100)
    {
        auto b = std::make_unique<TMyDataBridgeService>(db());
        b->BatchSize = batchSize;
        b->OnLog = [this](const QString& line) { logLines << line; };
        return b;
    }
    // Mark is bound as text here, while processed() binds it as a number for mdx_Invoice.
    DbRow purchase(qint64 mark)
    {
        return FirstRow(db().exec(QStringLiteral("SELECT * FROM Purchases WHERE Mark = ?"), {QString::number(mark)}));
    }
    // Gives the movement with the lowest TakingsId when the supplier has several, so it suits
    // suppliers with a single document.
    DbRow movementOf(int custId)
    {
        return FirstRow(db().exec(QStringLiteral("SELECT * FROM TAKINGS WHERE CustID = ? ORDER BY TakingsId"), {custId}));
    }
    // A table name cannot be a bound parameter, so it is joined into the SQL. Pass fixed names
    // only.
    int count(const QString& table)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM ") + table).toInt();
    }
    // Anything other than 1 reads as not processed, so a false result does not prove that the
    // document exists.
    bool processed(qint64 mark)
    {
        return db().scalar(QStringLiteral("SELECT BridgeProcessed FROM mdx_Invoice WHERE Mark = ?"), {mark}).toInt() == 1;
    }
    // The tests read 0 as "no such supplier", for instance after a rollback.
    int custByVat(const QString& vat)
    {
        return db().scalar(QStringLiteral("SELECT CustID FROM CUSTOMERS WHERE VatNum = ?"), {vat}).toInt();
    }
    // Matches a whole line exactly. Where the tail of a line varies, as with a database error, the
    // tests filter logLines by its fixed beginning instead.
    bool logged(const QString& line) const { return logLines.contains(line); }
    // The bridge's daily log of today.
    QString logFile() const
    {
        // A file that cannot be opened reads as an empty text, so a count over it gives 0 and the
        // expectation fails there.
        QFile f(DailyLogPath(LogCategory::MyDataBridge, QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    qv::test::TestHome home;
    qv::test::FakeGsis gsis;
    QStringList logLines;
};

TEST_P(Bridge, ReceivedDocumentsBecomePurchasesSuppliersAndLedgerRows)
{
    DownloadedDoc known{.mark = 1001, .vat = QStringLiteral("800000001"), .aa = QStringLiteral("17"), .net = 100,
                        .vatAmount = 24, .gross = 124};
    // The withheld 3 is recorded in its own column and is not taken off the total: the gross value
    // and the ledger credit below both stay 124, not 121.
    known.withheld = 3;
    store(known);
    store({.mark = 1002, .vat = QStringLiteral("800123456"), .series = QStringLiteral("B"), .aa = QStringLiteral("A12"),
           .net = 50, .vatAmount = 12, .gross = 62});
    store({.mark = 1003, .vat = QStringLiteral("800000001"), .type = QStringLiteral("5.1"), .aa = QStringLiteral("9"),
           .net = 100, .vatAmount = 24, .gross = 124});
    // The first line (lowest number) gives the purchase's VAT exemption.
    db().exec(QStringLiteral("INSERT INTO mdx_InvoiceDetail (InvoiceMark, LineNumber, NetValue, VatCategory, VatAmount, "
                             "VatExemptionCategory) VALUES (1001, 2, 1, 7, 0, 7), (1001, 1, 1, 7, 0, 3)"));

    // All three count: a purchase from a known supplier, one from a new supplier and a credit
    // note.
    EXPECT_EQ(bridge()->ProcessPendingInvoices(), 3);

    const int knownId = custByVat(QStringLiteral("800000001"));
    const DbRow a = purchase(1001);
    ASSERT_TRUE(a.found());
    EXPECT_EQ(a.text("uid"), "UID1001");
    EXPECT_EQ(a.integer("CustID"), knownId);
    EXPECT_EQ(a.integer("PaymentID"), 2000);
    EXPECT_EQ(a.integer("MyData_invoiceTypeID"), 1);
    EXPECT_EQ(a.integer("MyData_vatExemptionCategory"), 3);
    EXPECT_DOUBLE_EQ(a.number("totalNetValue"), 100);
    EXPECT_DOUBLE_EQ(a.number("totalVatAmount"), 24);
    EXPECT_DOUBLE_EQ(a.number("totalWithheldAmount"), 3);
    EXPECT_DOUBLE_EQ(a.number("totalGrossValue"), 124);
    EXPECT_EQ(a.dateTime("InvDate").date(), QDate(2025, 3, 5));

    // The document was stored with positive amounts (100, 24, 124). The bridge turns the sign
    // because of type 5.1.
    const DbRow credit = purchase(1003);
    EXPECT_DOUBLE_EQ(credit.number("totalNetValue"), -100) << "a credit note's totals are negative";
    EXPECT_DOUBLE_EQ(credit.number("totalGrossValue"), -124);

    // Ordering by number, highest first, puts the purchase (17) before the credit note (9)
    // whatever order they were written in.
    const auto movements = AllRows(db().exec(
        QStringLiteral("SELECT * FROM TAKINGS WHERE CustID = ? ORDER BY TakingsNum DESC"), {knownId}));
    ASSERT_EQ(movements.size(), 2u);
    EXPECT_EQ(movements[0].integer("TakingsNum"), 17);
    EXPECT_DOUBLE_EQ(movements[0].number("TkngsCredit"), 124);
    EXPECT_DOUBLE_EQ(movements[0].number("TkngsDebit"), 0);
    EXPECT_EQ(movements[0].text("Remarks"), QStringLiteral("Αγορά A 17"));
    EXPECT_EQ(movements[0].integer("IsInvoice"), 1);
    EXPECT_EQ(movements[0].integer("TypeKind"), 1);
    EXPECT_EQ(movements[0].dateTime("TakingsDate").date(), QDate(2025, 3, 5));
    // A return is a negative credit, not a debit, so the supplier's two movements add up to 0 in
    // the credit column.
    EXPECT_DOUBLE_EQ(movements[1].number("TkngsCredit"), -124);
    EXPECT_EQ(movements[1].text("Remarks"), QStringLiteral("Επιστροφή A 9"));

    // The unknown supplier came from the registry.
    const DbRow created = FirstRow(db().exec(QStringLiteral("SELECT * FROM CUSTOMERS WHERE VatNum = '800123456'")));
    ASSERT_TRUE(created.found());
    EXPECT_EQ(created.text("CustName"), QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ Α.Ε."));
    // Street and number are separate registry fields, joined with a space: "ΕΡΜΟΥ" and "12".
    EXPECT_EQ(created.text("Address"), QStringLiteral("ΕΡΜΟΥ 12"));
    EXPECT_EQ(created.text("City"), QStringLiteral("ΑΘΗΝΑ"));
    EXPECT_EQ(created.text("Zip"), "10563");
    EXPECT_EQ(created.text("JobType"), QStringLiteral("ΧΟΝΔΡΙΚΟ ΕΜΠΟΡΙΟ"));
    // The registry gives the office as the text "1104"; the column holds it as a number.
    EXPECT_EQ(created.integer("DOYDATA"), 1104);
    EXPECT_EQ(created.integer("PaymentID"), 1000);
    EXPECT_EQ(created.integer("CountryID"), 1000);
    EXPECT_EQ(created.integer("CustAcnID"), 1101);
    EXPECT_EQ(created.integer("LowVat"), 0);
    const DbRow b = movementOf(created.integer("CustID"));
    EXPECT_EQ(b.integer("TakingsNum"), 0) << "a number that is not an integer";
    EXPECT_EQ(b.text("Remarks"), QStringLiteral("Αγορά B A12"));
    // Only 800123456 was looked up. The supplier on file is used as it stands, without asking the
    // registry.
    EXPECT_EQ(gsis.lookups().size(), 1);

    for (qint64 mark : {1001, 1002, 1003})
        EXPECT_TRUE(processed(mark));
    EXPECT_TRUE(logged(QStringLiteral("Created supplier CustID=%1 for VAT 800123456 (ΑΛΦΑ ΕΜΠΟΡΙΚΗ Α.Ε.) via GSIS")
                           .arg(created.integer("CustID"))));
    EXPECT_TRUE(logged(QStringLiteral("Bridge completed: 3 processed, 0 skipped (no supplier)")));

    // Nothing is left: a second call finds nothing.
    logLines.clear();
    // This is a new service object, so the documents are passed over because of their stored marks
    // and not because of anything remembered in memory. The log was cleared first because the
    // whole list is compared next.
    EXPECT_EQ(bridge()->ProcessPendingInvoices(), 0);
    EXPECT_EQ(logLines, QStringList{QStringLiteral("No pending invoices to process")});
}

// Supplier, purchase and ledger row stand or fall together for each document. If they were
// committed separately, the retry would find the purchase already there and mark the document as
// done without its ledger row.
TEST_P(Bridge, AFailureAfterThePurchaseLeavesNeitherRowNorSupplier)
{
    // Without an issue date the purchase can be written but its ledger row
    // (whose date is required) cannot.
    store({.mark = 2001, .vat = QStringLiteral("800123456"), .issued = QDate()});
    EXPECT_EQ(bridge()->ProcessPendingInvoices(), 0);
    EXPECT_EQ(count(QStringLiteral("Purchases")), 0);
    EXPECT_EQ(count(QStringLiteral("TAKINGS")), 0);
    EXPECT_EQ(custByVat(QStringLiteral("800123456")), 0) << "the new supplier went with the document";
    EXPECT_FALSE(processed(2001));
    // Only the beginning is matched, as the rest of the line carries the error's own text.
    ASSERT_FALSE(logLines.filter(QStringLiteral("ERROR processing Mark 2001: ")).isEmpty());

    // Mended, the document goes through on the next call.
    db().exec(QStringLiteral("UPDATE mdx_Invoice SET IssueDate = ? WHERE Mark = 2001"), {QDate(2025, 3, 6)});
    // The failure left the document unmarked, so this call picks it up again and creates the
    // supplier anew.
    EXPECT_EQ(bridge()->ProcessPendingInvoices(), 1);
    EXPECT_EQ(count(QStringLiteral("Purchases")), 1);
    EXPECT_EQ(count(QStringLiteral("TAKINGS")), 1);
}

TEST_P(Bridge, DocumentsItCannotProcessDoNotHoldUpNewerOnes)
{
    // Older than the good ones and more than a batch: documents whose ledger
    // row cannot be written (no issue date), of numbers the registry does not know.
    store({.mark = 3001, .vat = QStringLiteral("800999991"), .issued = QDate()});
    store({.mark = 3002, .vat = QStringLiteral("800999992"), .issued = QDate()});
    store({.mark = 3003, .vat = QStringLiteral("800999991"), .issued = QDate()});
    store({.mark = 3004, .vat = QString()}); // no VAT number: stays pending
    store({.mark = 3005, .vat = QStringLiteral("800000001")});
    store({.mark = 3006, .vat = QStringLiteral("800000001")});
    store({.mark = 3007, .vat = QStringLiteral("800000001")});

    auto run = bridge(2);
    // With a batch of 2 the run passes 3001 to 3004, takes 3005 and 3006 and stops before 3007.
    // Were the stuck documents counted, or only the two oldest fetched, each call would meet the
    // same ones and the good ones would never arrive.
    EXPECT_EQ(run->ProcessPendingInvoices(), 2) << "a batch counts what it took, not what it passed";
    EXPECT_TRUE(processed(3005));
    EXPECT_TRUE(processed(3006));
    EXPECT_FALSE(processed(3007)) << "the batch is full";
    for (qint64 stuck : {3001, 3002, 3003, 3004})
        EXPECT_FALSE(processed(stuck));
    // Three documents carry two unknown numbers: 3003 reuses the answer already given for 3001,
    // and 3004 has no number to ask about.
    EXPECT_EQ(gsis.lookups().size(), 2) << "one lookup per unknown number in a call";
    EXPECT_TRUE(logged(QStringLiteral("Supplier 800999991 already failed GSIS this batch (%1) - Mark 3003 goes without its name")
                           .arg(qv::test::FakeGsis::NotFoundText)));
    EXPECT_TRUE(logged(QStringLiteral("Mark 3004 has no IssuerVatNumber, skipping")));
    // The errors are 3001, 3002 and 3003. Document 3004 is passed over with its own log line and
    // counts neither as an error nor as skipped in the closing line.
    EXPECT_EQ(logLines.filter(QStringLiteral("ERROR processing Mark ")).size(), 3);
    EXPECT_TRUE(logged(QStringLiteral("Bridge completed: 2 processed, 0 skipped (no supplier)")));
    EXPECT_EQ(run->Tally().failed, 3);
    EXPECT_EQ(custByVat(QStringLiteral("800999991")), 0) << "the provisional supplier went with its document";
}

// myDATA leaves out the name of a Greek issuer. A new supplier is named by the
// registry; one the registry cannot name takes the issuer's name from the
// document, else its VAT number until the user gives the real one. The
// document arrives either way.
TEST_P(Bridge, ANewSupplierIsNamedByTheRegistryElseByTheDocumentElseByItsVatNumber)
{
    qv::test::GsisEntry beta;
    beta.afm = QStringLiteral("800123457");
    beta.onomasia = QStringLiteral("ΒΗΤΑ ΤΕΧΝΙΚΗ Ε.Π.Ε.");
    // The registry knows this number but has no name for it. The outcome must be the same as for
    // an unknown number: the VAT number stands in as the name.
    qv::test::GsisEntry nameless;
    nameless.afm = QStringLiteral("800777777");
    qv::test::GsisEntry alpha;
    alpha.afm = QStringLiteral("800123456");
    alpha.onomasia = QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ Α.Ε.");
    // Replaces the whole registry that SetUp loaded, which is why alpha is listed again.
    gsis.registry({alpha, beta, nameless});
    struct Case {
        DownloadedDoc doc;
        QString name; // the new supplier's
        bool provisional;
    };
    // The 91xx documents belong to the first call below and the 92xx ones, stored with source 2,
    // to the expense call. Both calls must follow the same order of names: registry, then
    // document, then VAT number.
    const QList<Case> cases = {
        {{.mark = 9101, .vat = QStringLiteral("800123456")}, QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ Α.Ε."), false},
        {{.mark = 9102, .vat = QStringLiteral("800999991"), .name = QStringLiteral("ΓΑΜΜΑ Ο.Ε.")}, QStringLiteral("ΓΑΜΜΑ Ο.Ε."), false},
        {{.mark = 9103, .vat = QStringLiteral("800999992")}, QStringLiteral("800999992"), true},
        {{.mark = 9104, .vat = QStringLiteral("800777777")}, QStringLiteral("800777777"), true},
        {{.mark = 9201, .vat = QStringLiteral("800123457"), .type = QStringLiteral("16.1"), .source = 2},
         QStringLiteral("ΒΗΤΑ ΤΕΧΝΙΚΗ Ε.Π.Ε."), false},
        {{.mark = 9202, .vat = QStringLiteral("800999993"), .type = QStringLiteral("15.1"), .source = 2},
         QStringLiteral("800999993"), true},
        {{.mark = 9203, .vat = QStringLiteral("ATU99999999"), .type = QStringLiteral("14.1"), .source = 2,
          .country = QStringLiteral("AT")},
         QStringLiteral("ATU99999999"), true},
    };
    for (const Case& c : cases)
        store(c.doc);

    auto run = bridge();
    EXPECT_EQ(run->ProcessPendingInvoices(), 4);
    EXPECT_EQ(run->ProcessExpenseInvoices(), 3);

    for (const Case& c : cases) {
        // Names the document's mark in a failure, since the same checks run for every case.
        SCOPED_TRACE(c.doc.mark);
        EXPECT_TRUE(processed(c.doc.mark));
        const DbRow p = purchase(c.doc.mark);
        ASSERT_TRUE(p.found());
        const DbRow supplier = FirstRow(db().exec(QStringLiteral("SELECT * FROM CUSTOMERS WHERE CustID = ?"), {p.integer("CustID")}));
        EXPECT_EQ(supplier.text("VatNum"), c.doc.vat);
        EXPECT_EQ(supplier.text("CustName"), c.name);
        ASSERT_TRUE(movementOf(supplier.integer("CustID")).found());
    }
    // The tally adds up over both calls on one service: 9103 and 9104 from the first, 9202 and
    // 9203 from the second. A name taken from the document, as for 9102, is not provisional.
    EXPECT_EQ(run->Tally().provisionalNames, 4);
    EXPECT_EQ(run->Tally().failed, 0);
    EXPECT_TRUE(logLines.filter(QStringLiteral("ERROR")).isEmpty()) << logLines.join(QLatin1Char('\n')).toStdString();
    // The end of the line tells where the name came from: "via GSIS", "from the issuer data" or
    // "with a provisional name".
    EXPECT_TRUE(logged(QStringLiteral("Created supplier CustID=%1 for VAT 800999992 (800999992) with a provisional name")
                           .arg(custByVat(QStringLiteral("800999992")))));
    EXPECT_TRUE(logged(QStringLiteral("Created supplier CustID=%1 for VAT 800999991 (ΓΑΜΜΑ Ο.Ε.) from the issuer data")
                           .arg(custByVat(QStringLiteral("800999991")))));
}

TEST_P(Bridge, WithoutRegistryCredentialsNoLookupIsMadeAndTheSuppliersGoUnderTheirVatNumber)
{
    // Spaces alone count as no user name.
    db().execRaw(QStringLiteral("UPDATE COMPANY SET CHKAFMUSRNAME = '   '"));
    store({.mark = 4001, .vat = QStringLiteral("800123456")});
    store({.mark = 4002, .vat = QStringLiteral("800123457")});
    auto run = bridge();
    EXPECT_EQ(run->ProcessPendingInvoices(), 2);
    EXPECT_TRUE(gsis.lookups().isEmpty());
    // Logged once for the call, although two documents needed a lookup.
    EXPECT_EQ(logLines.filter(QStringLiteral("GSIS not configured - skipping all supplier lookups this batch")).size(), 1);
    for (const QString& vat : {QStringLiteral("800123456"), QStringLiteral("800123457")})
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT CustName FROM CUSTOMERS WHERE VatNum = ?"), {vat}).toString(), vat);
    // Missing credentials are a lasting state, so the documents go in under provisional names. An
    // unreachable registry, in the next test, makes them wait instead.
    EXPECT_EQ(run->Tally().provisionalNames, 2);
    EXPECT_EQ(logLines.last(), QStringLiteral("Bridge completed: 2 processed, 0 skipped (no supplier)"));
}

// A registry that cannot be reached names nobody: the documents of new
// suppliers wait for the next call rather than store them under a
// provisional name for a passing outage.
TEST_P(Bridge, AServiceFailureStopsTheLookupsOfTheCall)
{
    gsis.soapFault(QStringLiteral("Service down"));
    store({.mark = 5001, .vat = QStringLiteral("800123456")});
    store({.mark = 5002, .vat = QStringLiteral("800123457")});
    store({.mark = 5003, .vat = QStringLiteral("800000001")});
    auto run = bridge();
    // Only 5003 goes through: its supplier is on file, so the outage does not touch it.
    EXPECT_EQ(run->ProcessPendingInvoices(), 1);
    // The failed lookup for 5001 closes the registry for the rest of the call, so 5002 is never
    // asked about.
    EXPECT_EQ(gsis.lookups().size(), 1);
    EXPECT_TRUE(logged(QStringLiteral("GSIS connection failed - skipping all remaining supplier lookups this batch")));
    EXPECT_TRUE(processed(5003));
    EXPECT_FALSE(processed(5001));
    EXPECT_FALSE(processed(5002));
    EXPECT_EQ(custByVat(QStringLiteral("800123456")), 0);
    // Both documents count as waiting, including 5002, for which no lookup was made.
    EXPECT_EQ(run->Tally().waitingForRegistry, 2);
}

TEST_P(Bridge, ADocumentAlreadyInPurchasesIsOnlyMarked)
{
    store({.mark = 6001, .vat = QStringLiteral("800000001")});
    db().exec(QStringLiteral("INSERT INTO Purchases (Mark, CustID) VALUES ('6001', 1)"));
    // The document is marked but not counted, because this call wrote no purchase for it.
    EXPECT_EQ(bridge()->ProcessPendingInvoices(), 0);
    EXPECT_TRUE(processed(6001));
    EXPECT_EQ(count(QStringLiteral("TAKINGS")), 0);
    EXPECT_TRUE(logged(QStringLiteral("Mark 6001 already in Purchases, marking as processed")));
    EXPECT_EQ(logLines.last(), QStringLiteral("Mark 6001 already in Purchases, marking as processed"))
        << "neither processed nor skipped: no closing line";
}

TEST_P(Bridge, ExpenseDocumentsFindTheirSuppliersByType)
{
    struct Case {
        DownloadedDoc doc;
        double credit;     // the movement's credit; NaN: no purchase
        QString vat;       // the supplier's VAT number
        int country;
        int accounts;
    };
    // NaN marks a case without a purchase, as 0 could be a real amount. It never equals itself, so
    // the loop has to test it with std::isnan.
    const double none = std::numeric_limits<double>::quiet_NaN();
    // The two 13.x documents share one generic supplier, whatever VAT number they carry. Types
    // 13.31 and 14.31 are returns, so gross 10 and 30 become -10 and -30. A supplier from DE gets
    // country 1005 and accounts 1103 in place of 1000 and 1101. An issuer with a name but no VAT
    // number (7005) still becomes a supplier; one with neither (7006) does not.
    const QList<Case> cases = {
        {{.mark = 7001, .type = QStringLiteral("13.31"), .gross = 10, .source = 2}, -10, QStringLiteral("13XXXXXX"), 1000, 1101},
        {{.mark = 7002, .type = QStringLiteral("13.1"), .gross = 20, .source = 2}, 20, QStringLiteral("13XXXXXX"), 1000, 1101},
        {{.mark = 7003, .type = QStringLiteral("17.2"), .source = 2}, none, {}, 0, 0},
        {{.mark = 7004, .vat = QStringLiteral("DE123456789"), .name = QStringLiteral("Muster GmbH"),
          .type = QStringLiteral("14.31"), .gross = 30, .source = 2, .country = QStringLiteral("DE"),
          .street = QStringLiteral("  Hauptstr. 1 "), .city = QStringLiteral("Berlin"), .zip = QStringLiteral("10115")},
         -30, QStringLiteral("DE123456789"), 1005, 1103},
        {{.mark = 7005, .vat = QString(), .name = QStringLiteral("ΠΕΡΙΠΤΕΡΟ"), .type = QStringLiteral("16.1"), .gross = 5,
          .source = 2},
         5, QString(), 1000, 1101},
        {{.mark = 7006, .vat = QString(), .name = QString(), .type = QStringLiteral("14.1"), .source = 2}, none, {}, 0, 0},
    };
    for (const Case& c : cases)
        store(c.doc);

    // The four are 7001, 7002, 7004 and 7005.
    EXPECT_EQ(bridge()->ProcessExpenseInvoices(), 4);

    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM CUSTOMERS WHERE VatNum = '13XXXXXX'")).toInt(), 1)
        << "one generic retail supplier";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc.mark);
        const DbRow p = purchase(c.doc.mark);
        if (std::isnan(c.credit)) {
            EXPECT_FALSE(p.found());
            continue;
        }
        ASSERT_TRUE(p.found());
        const DbRow supplier = FirstRow(db().exec(QStringLiteral("SELECT * FROM CUSTOMERS WHERE CustID = ?"), {p.integer("CustID")}));
        // Qt treats a null and an empty QString as equal, so for 7005 either one passes.
        EXPECT_EQ(supplier.text("VatNum"), c.vat);
        EXPECT_EQ(supplier.integer("CountryID"), c.country);
        EXPECT_EQ(supplier.integer("CustAcnID"), c.accounts);
        // The supplier alone does not single out a movement: 7001 and 7002 share one, with credits
        // of -10 and 20. The amount tells them apart, so cases with the same supplier need
        // different gross values.
        const DbRow movement = FirstRow(db().exec(QStringLiteral("SELECT TkngsCredit FROM TAKINGS t JOIN Purchases p ON "
                                                                 "p.CustID = t.CustID AND p.Mark = ? AND t.TkngsCredit = p.totalGrossValue"),
                                                  {QString::number(c.doc.mark)}));
        ASSERT_TRUE(movement.found());
        EXPECT_DOUBLE_EQ(movement.number("TkngsCredit"), c.credit);
    }
    const DbRow foreign = FirstRow(db().exec(QStringLiteral("SELECT * FROM CUSTOMERS WHERE VatNum = 'DE123456789'")));
    // The spaces around the street in the document are trimmed.
    EXPECT_EQ(foreign.text("Address"), QStringLiteral("Hauptstr. 1"));
    EXPECT_TRUE(processed(7003)) << "payroll is marked without a purchase";
    // Unlike payroll, a document without issuer data stays pending.
    EXPECT_FALSE(processed(7006));
    EXPECT_TRUE(logged(QStringLiteral("Skipped 17.2 Mark 7003 (payroll/depreciation — no supplier)")));
    EXPECT_TRUE(logged(QStringLiteral("Mark 7006 (14.x) has no issuer data, skipping")));
    // Two documents gave no purchase, yet the closing line counts only one as skipped.
    EXPECT_TRUE(logged(QStringLiteral("Expense bridge: processed 4 invoices, 1 skipped")));
}

TEST_P(Bridge, TheBackgroundJobsRunTheBridgeInBatchesOfAThousand)
{
    std::unique_ptr<TBridgeRun> run = MyDataBridgeFactory()(db(), [](const QString&) {});
    // The factory returns the general run type, so the cast is needed to read BatchSize. The
    // pointer only borrows the object; run still owns it.
    auto* service = dynamic_cast<TMyDataBridgeService*>(run.get());
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->BatchSize, 1000);
    store({.mark = 8001, .vat = QStringLiteral("800000001")});
    EXPECT_EQ(run->ProcessPendingInvoices(), 1);
}

// The background jobs run the bridge as the main window does: what a run
// could not finish is one notice in Greek with its count, whatever the
// database or the registry said (that goes to the log).
TEST_P(Bridge, WhatARunCouldNotFinishIsOneNoticeInGreekWithItsCount)
{
    // Each entry is a title, a text and a number joined by "|". The list is declared before the
    // jobs that fill it, so it outlives them.
    QStringList toasts;
    const TBackgroundJobsEnv env = test::BridgeJobsEnv(db(), testDb().settings(), toasts);
    gsis.soapFault(QStringLiteral("Service down"));
    store({.mark = 9301, .vat = QStringLiteral("800123456")});                       // waits for the registry
    store({.mark = 9302, .vat = QStringLiteral("800000001"), .issued = QDate()});    // cannot be written
    store({.mark = 9303, .vat = QStringLiteral("800000001"), .issued = QDate()});    // cannot be written
    store({.mark = 9304, .vat = QStringLiteral("800000001")});
    TBackgroundJobs jobs(env);
    jobs.StartBridge();
    ASSERT_TRUE(jobs.bridgeStarted());
    // The test calls the timer handler itself instead of waiting for the timer. The wait that
    // follows is needed before the notices are read, as the run may not be over when the handler
    // returns.
    jobs.HandleBridgeTimer();
    jobs.waitForBridgeRun();
    // One document arrives (9304). The two failures and the one waiting document share a single
    // second notice, one line for each kind.
    EXPECT_EQ(toasts,
              (QStringList{QStringLiteral("Τελικός συγχρονισμός αγορών!|Επεξεργάστηκαν 1 τιμολόγια|1"),
                           QStringLiteral("Συγχρονισμός αγορών|Παραστατικά αγορών που δεν καταχωρήθηκαν λόγω σφάλματος: 2. "
                                          "Θα ξαναδοκιμαστούν στον επόμενο συγχρονισμό· οι λεπτομέρειες είναι στο αρχείο "
                                          "καταγραφής.\nΠαραστατικά αγορών σε αναμονή, επειδή το Μητρώο ΑΦΜ δεν απάντησε για "
                                          "τον νέο προμηθευτή τους: 1. Θα ξαναδοκιμαστούν στον επόμενο συγχρονισμό.|2")}));

    // The registry back, a supplier it cannot name: the document arrives and
    // the user is told to complete the name.
    toasts.clear();
    // Loading an empty registry also ends the fault set above, so the lookup for 800123456 now
    // gets an answer: not found.
    gsis.registry({});
    jobs.HandleBridgeTimer();
    jobs.waitForBridgeRun();
    jobs.Stop();
    EXPECT_TRUE(processed(9301));
    // The counts are those of this run alone: 9302 and 9303 fail again and give 2, not 4. The one
    // processed is 9301, now under a provisional name, and nothing waits any more.
    EXPECT_EQ(toasts, (QStringList{QStringLiteral("Τελικός συγχρονισμός αγορών!|Επεξεργάστηκαν 1 τιμολόγια|1"),
                                   QStringLiteral("Συγχρονισμός αγορών|%1|2").arg(TBackgroundJobs::TroubleNotice({.failed = 2})),
                                   QStringLiteral("Συγχρονισμός αγορών|Νέοι προμηθευτές με τον ΑΦΜ τους ως προσωρινή "
                                                  "επωνυμία, γιατί ούτε το myDATA ούτε το Μητρώο ΑΦΜ έδωσαν την επωνυμία "
                                                  "τους: 1. Συμπληρώστε την επωνυμία στην καρτέλα τους.|0")}));
    const QString log = logFile();
    // One error line from each of the two runs. It is read from the daily log file because this
    // service was not made by bridge(), so its lines do not reach logLines.
    EXPECT_EQ(log.count(QStringLiteral("ERROR processing Mark 9302: ")), 2) << log.toStdString();
}

// A TEST_P body runs only once its suite is instantiated, so without this line none of the tests
// above would run.
QV_INSTANTIATE_ENGINES(Bridge);

} // namespace
} // namespace qv::purchases
