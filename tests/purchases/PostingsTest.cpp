/*
 * Exercises the hand-entered collections and payments of the TAKINGS ledger, their lists and
 * printed receipts, and then the interactive download of received documents that books purchases
 * into the same ledger. The first fixture creates one customer and fixes the clock, and its tests
 * create entries through the posting code but insert document rows directly by SQL. The second
 * runs the download against fake myDATA and registry services, in the order fetch, parse, keep
 * lines, create suppliers, book purchases. Customer and supplier movements share one table and are
 * told apart by TypeKind, which is why many checks look at both kinds.
 */
#include "purchases/MyDataClient.h"
#include "purchases/PostingLists.h"
#include "purchases/Postings.h"
#include "purchases/ReceivedDocs.h"
#include "purchases/SyncEngine.h"
#include "purchases/print/ReceiptPrint.h"

#include "masterdata/MasterEdit.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/db/Numbering.h"
#include "shell/db/StoredValues.h"
#include "shell/security/SecretBox.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/masterdata/StreetsAsTyped.h"
#include "tests/printing/PrintTestKit.h"
#include "tests/purchases/DownloadTestSupport.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeGsis.h"
#include "tests/support/FakeMyDataDownload.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QFile>

namespace qv::purchases {
namespace {

class Postings : public qv::test::CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        // The id -1 asks for a new customer, and the id returned is what the rows and entries of
        // these tests hang on. The address is set because the list shows it in brackets after the
        // name.
        customer = qv::test::SaveCustomer(db(), -1, [](TCustomer& c) {
            c.CustName = QStringLiteral("ΠΕΛΑΤΗΣ Α");
            c.VatNum = QStringLiteral("800000001");
            c.Address = QStringLiteral("ΟΔΟΣ 1");
            c.LowVat = 0;
            c.CountryID = 1000;
            c.CustAcnID = 1101;
            c.MyData_branchCode = 0;
        });
    }
    // A document's ledger row of the customer (what a sales document writes).
    void documentRow(double debit)
    {
        // Written straight to the table, so it draws no receipt number from the counter. Its date,
        // 1 March, is before the clock's 5 March, so it stands ahead of the entries made by post()
        // even when it is inserted after them.
        db().exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, Remarks, "
                                 "IsInvoice, TypeKind) VALUES (?, ?, 1, ?, 0, 'Τιμολόγιο', 1, 0)"),
                  {customer, QDateTime(QDate(2025, 3, 1), QTime(0, 0)), debit});
    }
    // Goes the way of the entry window: open(-1) starts a new entry, the fields are filled, and
    // post() saves it and leaves the new TakingsId in the row. Without a type the entry keeps the
    // one it was opened with.
    int post(AccountKind kind, double amount, std::optional<int> type = std::nullopt, const QString& reason = {})
    {
        TNewCreditDM dm(db(), kind);
        dm.open(-1);
        dm.setCustomer(customer);
        if (type)
            dm.row().TKTypeID = *type;
        dm.row().Remarks = reason;
        dm.Amount = amount;
        dm.post();
        return dm.row().TakingsId;
    }
    DbRow row(int id) { return FirstRow(db().exec(QStringLiteral("SELECT * FROM TAKINGS WHERE TakingsId = ?"), {id})); }
    int counter()
    {
        // Reads the last number given out without drawing one, so a test can look at the counter
        // as often as it likes without moving it.
        return db().scalar(QStringLiteral("SELECT SEQVAL FROM SQNS WHERE SEQID = ?"), {TNewCreditDM::NumberCounter}).toInt();
    }

    qv::test::TestHome home;
    // A Wednesday. New entries take their date from this clock, and the current week comes out as
    // Monday 3 to Sunday 9 March.
    qv::test::FakeClock clock{QDateTime(QDate(2025, 3, 5), QTime(10, 0))};
    int customer = 0;
};

TEST_P(Postings, AmountsFollowTheKindAndTheType)
{
    // A return stays in the credit column with its sign turned, 50 becoming -50, and is not moved
    // to the debit side. A supplier payment goes to the debit column.
    struct Case {
        AccountKind kind;
        std::optional<int> type;
        double amount;
        double credit;
        double debit;
    } cases[] = {
        {AccountKind::Customer, 1010, 50, -50, 0}, // a return type turns a collection negative
        {AccountKind::Customer, 1000, 50, 50, 0},
        {AccountKind::Supplier, 2000, 80, 0, 80},
    };
    for (const Case& c : cases) {
        const DbRow r = row(post(c.kind, c.amount, c.type));
        EXPECT_DOUBLE_EQ(r.number("TkngsCredit"), c.credit);
        EXPECT_DOUBLE_EQ(r.number("TkngsDebit"), c.debit);
        EXPECT_EQ(r.integer("TypeKind"), int(c.kind));
        // A null here marks an entry made by hand; a row that came from a document has 1, and that
        // is what makes it read-only.
        EXPECT_TRUE(r.isNull("IsInvoice"));
        // The reason passed is a null string, which must not reach the table as NULL: the lists
        // leave out rows whose Remarks are NULL, so such an entry would vanish from them.
        EXPECT_FALSE(r.isNull("Remarks")) << "an empty reason is an empty text";
        EXPECT_EQ(r.dateTime("TakingsDate").date(), QDate(2025, 3, 5));
    }
}

TEST_P(Postings, BalancesBeforeAndAfterAnEntry)
{
    documentRow(300);
    TNewCreditDM dm(db(), AccountKind::Customer);
    dm.open(-1);
    dm.setCustomer(customer);
    // With no amount typed yet, the balance after the entry is simply the balance so far, 300 from
    // the document row. The collection of 100 then brings it to 200.
    EXPECT_DOUBLE_EQ(dm.newBalance, 300);
    dm.Amount = 100;
    dm.post();
    EXPECT_DOUBLE_EQ(dm.prevBalance, 300);
    EXPECT_DOUBLE_EQ(dm.newBalance, 200);

    TNewCreditDM payment(db(), AccountKind::Supplier);
    payment.open(-1);
    payment.setCustomer(customer);
    payment.Amount = 80;
    payment.post();
    // The same counterparty already owes 200 as a customer. If the two accounts were mixed the
    // payment would show 280 instead of 80.
    EXPECT_DOUBLE_EQ(payment.newBalance, 80) << "a supplier's balance is its own kind's";
    EXPECT_DOUBLE_EQ(payment.prevBalance, payment.newBalance - 80);

    // An existing entry opens with its balances.
    TNewCreditDM again(db(), AccountKind::Customer);
    // Opened again, the entry works out its balance from the movements before it, so neither its
    // own 100 nor the supplier payment made since changes the 300.
    again.open(dm.row().TakingsId);
    EXPECT_DOUBLE_EQ(again.prevBalance, 300);
    EXPECT_DOUBLE_EQ(*again.Amount, 100);
}

TEST_P(Postings, ChecksAndTheNumberOfEverySave)
{
    // The refusals are met one at a time: first an amount without a customer, then a customer
    // without an amount. The entry survives both and is posted further down, so a refused save
    // must leave it usable.
    TNewCreditDM dm(db(), AccountKind::Customer);
    dm.open(-1);
    dm.Amount = 10;
    EXPECT_EQ(qv::test::errorOf([&] { dm.post(); }), TNewCreditDM::NoCustomer);
    dm.setCustomer(customer);
    dm.Amount.reset();
    EXPECT_EQ(qv::test::errorOf([&] { dm.post(); }), TNewCreditDM::NoAmount);
    EXPECT_EQ(qv::test::errorOf([&] { dm.checkPrintable(); }), TNewCreditDM::NotSaved);

    dm.Amount = 10;
    dm.post();
    const int first = dm.row().TakingsNum;
    // The second post() goes through the same object, which now holds a saved row, so it must
    // update that row and not insert another with a new number.
    dm.row().Remarks = QStringLiteral("άλλη αιτιολογία");
    dm.post();
    EXPECT_EQ(dm.row().TakingsNum, first) << "saving again keeps the receipt's number";
    EXPECT_EQ(row(dm.row().TakingsId).integer("TakingsNum"), first);
    EXPECT_EQ(counter(), first) << "no number is drawn for it";
    EXPECT_EQ(row(dm.row().TakingsId).text("Remarks"), QStringLiteral("άλλη αιτιολογία"));
    EXPECT_EQ(dm.ProposedPdfName(), QStringLiteral("apodeixi_%1_05-03-2025").arg(first));

    documentRow(5);
    const int docRow = db().scalar(QStringLiteral("SELECT TakingsId FROM TAKINGS WHERE IsInvoice = 1")).toInt();
    const DbRow docBefore = row(docRow);
    TNewCreditDM doc(db(), AccountKind::Customer);
    doc.open(docRow);
    EXPECT_TRUE(doc.readOnly());
    EXPECT_EQ(qv::test::errorOf([&] { doc.checkPrintable(); }), TNewCreditDM::FromDocument);
    // The change is made only in memory. The comparison with docBefore shows that the refused save
    // wrote neither a new text nor a new receipt number to the document's row.
    doc.row().Remarks = QStringLiteral("άλλη");
    EXPECT_EQ(qv::test::errorOf([&] { doc.post(); }), TNewCreditDM::DocumentNotSaved);
    EXPECT_EQ(row(docRow).integer("TakingsNum"), docBefore.integer("TakingsNum"));
    EXPECT_EQ(row(docRow).text("Remarks"), docBefore.text("Remarks"));
    EXPECT_EQ(counter(), first);
}

TEST_P(Postings, DeleteGivesBackOnlyTheLastNumberAndNeverTwice)
{
    const int older = post(AccountKind::Customer, 10);
    const int last = post(AccountKind::Customer, 20);
    // Call this number n, so the older entry has n - 1. Deleting the older one leaves the counter
    // at n, deleting the last brings it to n - 1, and the next entry gets n again. Giving back n -
    // 1 instead would let a number still in use be drawn twice.
    const int lastNumber = row(last).integer("TakingsNum");
    ASSERT_EQ(counter(), lastNumber);

    EXPECT_TRUE(DeletePosting(db(), older));
    EXPECT_EQ(counter(), lastNumber) << "an older number is not given back";
    EXPECT_TRUE(DeletePosting(db(), last));
    EXPECT_EQ(counter(), lastNumber - 1) << "the last number is given back";
    EXPECT_EQ(row(post(AccountKind::Customer, 30)).integer("TakingsNum"), lastNumber);

    // Another workstation took a number after this row's: nothing is given back.
    const int mine = post(AccountKind::Customer, 40);
    const int mineNumber = row(mine).integer("TakingsNum");
    std::unique_ptr<Database> other = testDb().openAnother();
    // The second connection moves the counter to mineNumber + 1. Stepping it back when this row is
    // deleted would hand the other workstation's number out again.
    EXPECT_EQ(NextVal(*other, TNewCreditDM::NumberCounter), mineNumber + 1);
    other->closeThreadConnection();
    EXPECT_TRUE(DeletePosting(db(), mine));
    EXPECT_EQ(counter(), mineNumber + 1);

    documentRow(5);
    const int docRow = db().scalar(QStringLiteral("SELECT TakingsId FROM TAKINGS WHERE IsInvoice = 1")).toInt();
    EXPECT_EQ(qv::test::errorOf([&] { DeletePosting(db(), docRow); }), FromDocumentNoDelete);
    // A missing row is reported by the return value, while a document's row is refused with an
    // error; callers have to handle both.
    EXPECT_FALSE(DeletePosting(db(), 999999)) << "a row another user removed";
}

TEST_P(Postings, ListsShowTheirKindsRowsOfAPeriod)
{
    // The collections that count are 10 and 15, together 25. The payment of 80 belongs to the
    // other kind, the 300 is a debit, and the 7 inserted below has NULL Remarks; counting that
    // last one would give 32.
    post(AccountKind::Customer, 10);
    post(AccountKind::Customer, 15, std::nullopt, QStringLiteral("με αιτιολογία"));
    post(AccountKind::Supplier, 80);
    documentRow(300); // a debit: not a collection
    db().exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, TypeKind) "
                             "VALUES (?, ?, 9, 0, 7, 0)"),
              {customer, QDateTime(QDate(2025, 3, 5), QTime(0, 0))}); // no reason at all: not listed

    const LedgerRange week = CurrentWeek();
    EXPECT_EQ(week.from, QDate(2025, 3, 3));
    EXPECT_EQ(week.to, QDate(2025, 3, 9));
    EXPECT_DOUBLE_EQ(PostingsTotal(db(), AccountKind::Customer, PostingListFilter(AccountKind::Customer, week)), 25);
    EXPECT_DOUBLE_EQ(PostingsTotal(db(), AccountKind::Supplier, PostingListFilter(AccountKind::Supplier, week)), 80);
    // A range without an end day means the one day it starts on. Nothing is dated 6 March, so the
    // total is 0, and an open-ended reading would not be noticed here but a wrong start would.
    EXPECT_DOUBLE_EQ(PostingsTotal(db(), AccountKind::Customer,
                                   PostingListFilter(AccountKind::Customer, {QDate(2025, 3, 6), {}})),
                     0)
        << "one day";
    EXPECT_DOUBLE_EQ(PostingsTotal(db(), AccountKind::Customer,
                                   PostingListFilter(AccountKind::Customer, {QDate(2025, 3, 5), {}})),
                     25)
        << "today: from today 00:00 up to, not including, tomorrow 00:00";
    // An id that is not the customer's must narrow the total to nothing, which shows that the
    // third argument takes part in the filter.
    EXPECT_DOUBLE_EQ(PostingsTotal(db(), AccountKind::Customer, PostingListFilter(AccountKind::Customer, week, customer + 1)), 0);

    MasterList list(db(), PostingListSpec(AccountKind::Customer));
    list.setFilter(PostingListFilter(AccountKind::Customer, week));
    list.open();
    // The list and the totals use the same filter, so the two rows here are the 10 and the 15 that
    // made up the 25.
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.value(0, QStringLiteral("CustName")).toString(), QStringLiteral("ΠΕΛΑΤΗΣ Α (ΟΔΟΣ 1)"));
}

// The receipt of an entry as it is printed, and as its PDF reads back.
struct PrintedReceipt {
    PreparedReport report;
    QString pdf;
    // Takes the rectangle of the first item with this name from the prepared report and reads the
    // words the PDF has inside it on page 0. The result is empty when the report has no such item,
    // so a comparison with an expected text then fails instead of crashing.
    QString textOf(const QString& object) const
    {
        const auto items = report.itemsNamed(object);
        return items.empty() ? QString() : qv::test::PdfTextIn(qv::test::PdfWords(pdf), 0, items.front()->rect);
    }
};

// Opens the entry afresh from the table, so what prints is what was stored. The PDF and the
// prepared report come from the same entry, because textOf() uses the positions of the one to find
// words in the other.
PrintedReceipt PrintReceipt(Database& db, AccountKind kind, int takingsId, const QString& pdf)
{
    TNewCreditDM entry(db, kind);
    entry.open(takingsId);
    TReceiptPrint print(db, {QStringLiteral("CustmPayment"), QString()});
    print.WritePdf(entry, pdf);
    return {print.Prepare(entry), pdf};
}

// A receipt printed again, after later movements of the account, shows the
// balances of its own place in the ledger, as its first print did.
TEST_P(Postings, AReceiptPrintedAgainShowsTheBalancesOfItsOwnPlace)
{
    documentRow(300);
    const int first = post(AccountKind::Customer, 100);
    const int second = post(AccountKind::Customer, 50);
    const int payment = post(AccountKind::Supplier, 80);
    documentRow(20); // entered later, dated 1 March: it stands before both collections
    // The two documents add up to 320 before the first collection: 320 - 100 = 220, then 220 - 50
    // = 170. Had the later document been placed by its entry order, the first receipt would show
    // 300 and 200. The supplier's payment starts from 0 in its own account.
    const struct {
        AccountKind kind;
        int id;
        const char* prev;
        const char* next;
    } cases[] = {
        {AccountKind::Customer, first, "320,00", "220,00"},
        {AccountKind::Customer, second, "220,00", "170,00"},
        {AccountKind::Supplier, payment, "0,00", "80,00"},
    };
    for (const auto& c : cases) {
        const PrintedReceipt r = PrintReceipt(db(), c.kind, c.id, home.file(QStringLiteral("receipt.pdf")));
        EXPECT_EQ(r.textOf(QStringLiteral("PrevBalance")), QString::fromUtf8(c.prev)) << c.id;
        EXPECT_EQ(r.textOf(QStringLiteral("NewBalance")), QString::fromUtf8(c.next)) << c.id;
    }
}

// The counterparty's street prints with its number after it, kept apart in
// its card, on the receipt of a collection and of a payment; the company's
// street too. Each prints its number once, also when the street was typed
// with it.
TEST_P(Postings, TheCounterpartysStreetPrintsWithItsNumberOnTheReceipts)
{
    db().exec(QStringLiteral("UPDATE COMPANY SET ISACTIVE = 1"));
    for (const qv::test::StreetsAsTyped& streets : qv::test::kStreetsAsTyped) {
        SCOPED_TRACE(streets.customer);
        qv::test::TypeStreets(db(), customer, streets);
        for (const AccountKind kind : {AccountKind::Customer, AccountKind::Supplier}) {
            const PrintedReceipt r = PrintReceipt(db(), kind, post(kind, 25), home.file(QStringLiteral("receipt.pdf")));
            const std::vector<qv::test::PdfWord> words = qv::test::PdfWords(r.pdf);
            // Comparing with a list of exactly one text catches several mistakes at once: a street
            // that is missing, one printed in two places, and one whose number is absent or
            // doubled.
            EXPECT_EQ(qv::test::PdfTextsHolding(r.report, words, QStringLiteral("Λαγκαδά")),
                      QStringList{qv::test::kPrintedStreet})
                << int(kind);
            EXPECT_EQ(qv::test::PdfTextsHolding(r.report, words, QStringLiteral("Εγνατίας")),
                      QStringList{qv::test::kPrintedSeat})
                << int(kind);
        }
    }
}

// The counterparty's and the company's 150-character names and activities
// stay inside their boxes on the receipt of a collection and of a payment.
// With QV_SCREENSHOTS=docs the demo company's collection receipt becomes
// docs/printed-collection-receipt.png.
TEST_P(Postings, LongNamesStayInsideTheirBoxesOnTheReceipts)
{
    // Passing the existing id changes the fixture's customer in place, so the entries posted below
    // print with the long name and activity.
    qv::test::SaveCustomer(db(), customer, [](TCustomer& c) {
        c.CustName = qv::test::kLongCustomerName;
        c.JobType = qv::test::kLongCustomerActivity;
    });
    const std::vector<qv::test::TextInBox> party{{QStringLiteral("ReceiptParty"), qv::test::kLongCustomerName, {}},
                                                 {QStringLiteral("ReceiptPartyJob"), qv::test::kLongCustomerActivity, {}}};
    documentRow(223.08);
    // Printed before the company gets its long names, so the picture shows the demo company. For
    // the same reason only the counterparty's boxes are checked on this receipt.
    const PrintedReceipt demo =
        PrintReceipt(db(), AccountKind::Customer,
                     post(AccountKind::Customer, 100, std::nullopt, QStringLiteral("Έναντι τιμολογίου ΤΔΑ-1")),
                     home.file(QStringLiteral("demo.pdf")));
    const QStringList demoOutside = qv::test::TextsOutsideTheirBoxes(demo.report, demo.pdf, party);
    EXPECT_TRUE(demoOutside.isEmpty()) << demoOutside.join(QLatin1Char('\n')).toStdString();
    qv::test::SavePdfPicture(demo.pdf, QStringLiteral("printed-collection-receipt"), 80);

    db().exec(QStringLiteral("UPDATE COMPANY SET ISACTIVE = 1, NAME = ?, ACTIVITY = ?"),
              {qv::test::kLongCompanyName, qv::test::kLongCompanyActivity});
    std::vector<qv::test::TextInBox> all = party;
    all.push_back({QStringLiteral("CompanyName"), qv::test::kLongCompanyName, {}});
    all.push_back({QStringLiteral("CompanyActivity"), qv::test::kLongCompanyActivity, {}});
    for (const AccountKind kind : {AccountKind::Customer, AccountKind::Supplier}) {
        const PrintedReceipt r = PrintReceipt(db(), kind, post(kind, 25), home.file(QStringLiteral("receipt.pdf")));
        const QStringList outside = qv::test::TextsOutsideTheirBoxes(r.report, r.pdf, all);
        EXPECT_TRUE(outside.isEmpty()) << int(kind) << "\n" << outside.join(QLatin1Char('\n')).toStdString();
        // Boxes can themselves overlap, so texts that stay inside their own boxes could still run
        // over each other; this needs a check of its own.
        const QStringList overlapping = qv::test::OverlappingTexts(r.report);
        EXPECT_TRUE(overlapping.isEmpty()) << int(kind) << "\n" << overlapping.join(QLatin1Char('\n')).toStdString();
    }
}

// ---- the interactive download ----

class ReceivedDownload : public qv::test::CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        // Two sets of credentials are needed: the myDATA user and key, which must match those the
        // fake service was built with, and the registry's, used to look up issuers. Both secrets
        // are stored sealed.
        db().exec(QStringLiteral("UPDATE COMPANY SET MyData_AADE_UserId = 'user', MyData_SubscriptionKey = ?, "
                                 "MyData_IsProdUrl = 0, AFM = '123456783', CHKAFMUSRNAME = 'reg', CHKAFMPASSWD = ?"),
                  {SealForStorage(QStringLiteral("key")), SealForStorage(QStringLiteral("pass"))});
        mydata.serve();
        qv::test::GsisEntry issuer;
        // The number of the supplier that issues the served documents. The registry must know it,
        // or the documents are left out and no purchase is written.
        issuer.afm = QStringLiteral("094019245");
        issuer.onomasia = QStringLiteral("ΠΡΟΜΗΘΕΥΤΗΣ Α.Ε.");
        issuer.postalAreaDescription = QStringLiteral("ΠΑΤΡΑ");
        issuer.activities = {{QStringLiteral("1"), QStringLiteral("ΕΜΠΟΡΙΟ"), QStringLiteral("1"), QStringLiteral("ΚΥΡΙΑ")}};
        gsis.registry({issuer});
    }
    // The steps of the interactive download in the order they depend on each other: suppliers are
    // created before purchases are booked, because a purchase carries its supplier's CustID. A
    // failed ASSERT here ends only this helper, so the calling test goes on to its own checks.
    void run(TDMMydReq& dm)
    {
        dm.GetRequestDocs();
        ASSERT_EQ(dm.PMessInt, 0) << dm.PMessError.toStdString();
        dm.FillClientDataset();
        dm.InsToMdataReq();
        dm.CheckInsSupliers();
        dm.InstoPurch();
    }
    // The text is appended to the query as it stands, so callers may pass a WHERE clause along
    // with the table's name.
    int count(const QString& table) { return db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM ") + table).toInt(); }

    qv::test::TestHome home;
    qv::test::FakeMyDataDownload mydata{QStringLiteral("user"), QStringLiteral("key")};
    qv::test::FakeGsis gsis;
    static constexpr qint64 FirstMark = 400001000000001LL;
};

TEST_P(ReceivedDownload, ADocumentOfThreeLinesIsStoredWithItsSummary)
{
    // One document with three lines of 100 net and 24 VAT each, which makes 300, 72 and 372.
    // PMydataRec and MDataReqDocs count lines, so both are 3, while Purchases gets a single row.
    mydata.setDocuments(FirstMark, 1, 3);
    TDMMydReq dm(db());
    ASSERT_TRUE(dm.IsUserCredsEdit());
    run(dm);
    EXPECT_EQ(dm.PMydataRec, 3);
    EXPECT_EQ(count(QStringLiteral("MDataReqDocs")), 3);
    EXPECT_TRUE(mydata.pageRequestList().first().target.contains(QStringLiteral("mark=1"))) << "nothing kept: from 1";

    const DbRow p = FirstRow(db().exec(QStringLiteral("SELECT * FROM Purchases")));
    ASSERT_TRUE(p.found());
    EXPECT_DOUBLE_EQ(p.number("totalNetValue"), 300) << "the summary's net, not the first line's";
    EXPECT_DOUBLE_EQ(p.number("totalVatAmount"), 72);
    EXPECT_DOUBLE_EQ(p.number("totalGrossValue"), 372);
    const DbRow supplier = FirstRow(db().exec(QStringLiteral("SELECT * FROM CUSTOMERS WHERE VatNum = '094019245'")));
    ASSERT_TRUE(supplier.found()) << "the issuer came from the registry";
    EXPECT_EQ(supplier.text("CustName"), QStringLiteral("ΠΡΟΜΗΘΕΥΤΗΣ Α.Ε."));
    EXPECT_EQ(p.integer("CustID"), supplier.integer("CustID"));
    const DbRow movement = FirstRow(db().exec(QStringLiteral("SELECT * FROM TAKINGS WHERE CustID = ?"), {p.integer("CustID")}));
    // The purchase is booked at its gross value as a credit in the supplier's account, the
    // opposite side from the payments made to that supplier.
    EXPECT_DOUBLE_EQ(movement.number("TkngsCredit"), 372);
    EXPECT_EQ(movement.integer("TypeKind"), 1);

    // The next request asks after the greatest MARK kept; nothing is kept twice.
    mydata.setDocuments(FirstMark, 2, 1);
    TDMMydReq again(db());
    run(again);
    EXPECT_TRUE(mydata.pageRequestList().last().target.contains(QStringLiteral("mark=%1").arg(FirstMark)));
    EXPECT_EQ(count(QStringLiteral("Purchases")), 2);
    EXPECT_EQ(count(QStringLiteral("CUSTOMERS WHERE VatNum = '094019245'")), 1) << "a known issuer is not created again";
}

// What myDATA reports cancelled is not booked: a document that comes with its
// cancellation is kept as cancelled without a movement, and one booked by an
// earlier run is reversed when a later reply brings its cancellation; a
// cancellation met again reverses nothing twice.
TEST_P(ReceivedDownload, ACancelledDocumentIsNotBookedAndOneBookedBeforeIsReversed)
{
    const qint64 cancelledAtOnce = FirstMark + 1;
    mydata.setDocuments(FirstMark, 2);
    // A zero means that the document is not cancelled, so of the two documents served only the
    // second arrives with its cancellation.
    mydata.setCancelledByOf([&](qint64 mark) { return mark == cancelledAtOnce ? 900001LL : 0LL; });
    TDMMydReq first(db());
    run(first);
    // The cancelled document counts as written too: its purchase is kept with the cancelling mark,
    // and only the ledger movement is left out.
    EXPECT_EQ(first.PurchasesWritten, 2);
    EXPECT_EQ(first.PurchasesReversed, 0);
    const auto purchase = [&](qint64 mark) {
        return FirstRow(db().exec(QStringLiteral("SELECT * FROM Purchases WHERE Mark = ?"), {QString::number(mark)}));
    };
    // The mark serves only to find the supplier. Both documents have the same issuer, so this is
    // the balance of the whole account, credit less debit, and not the amount of one document.
    const auto movements = [&](qint64 mark) {
        return db().scalar(QStringLiteral("SELECT COALESCE(SUM(TkngsCredit), 0) - COALESCE(SUM(TkngsDebit), 0) AS N FROM TAKINGS "
                                          "WHERE TypeKind = 1 AND CustID = ?"),
                           {purchase(mark).integer("CustID")})
            .toDouble();
    };
    EXPECT_EQ(purchase(cancelledAtOnce).longInteger("CancelledByMark"), 900001);
    EXPECT_TRUE(purchase(FirstMark).isNull("CancelledByMark"));
    EXPECT_DOUBLE_EQ(movements(FirstMark), 124) << "only the document not cancelled is in the supplier's account";

    // The next reply brings the first document's cancellation.
    mydata.setDocuments(FirstMark + 2, 1);
    mydata.setCancelledByOf({});
    mydata.setCancellations({{FirstMark, 900002LL}});
    // The first pass reverses 124 and books the third document's 124, so the balance goes 124, 0,
    // 124. The second pass meets the same cancellation again and must add no row, which the count
    // of three movements confirms.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TDMMydReq later(db());
        // The loop's counter hides the fixture's method of the same name, so the method has to be
        // reached through this.
        this->run(later);
        EXPECT_EQ(later.PurchasesReversed, run == 0 ? 1 : 0);
        EXPECT_EQ(purchase(FirstMark).longInteger("CancelledByMark"), 900002);
        EXPECT_DOUBLE_EQ(movements(FirstMark), 124) << "the first reversed, the third booked";
        EXPECT_EQ(count(QStringLiteral("TAKINGS WHERE TypeKind = 1")), 3) << "two purchases and one reversal";
    }
}

// A cancellation the reply names only through its document (no listed
// cancellation gives its day) is kept with the day of the download, and the
// document is booked as cancelled; the day is myDATA's own once a download
// lists the cancellation.
TEST_P(ReceivedDownload, ACancellationNamedOnlyByItsDocumentTakesMyDatasDayWhenListed)
{
    // Fixes the day of the download, which is the day the cancellation is kept with as long as
    // myDATA has not given its own.
    qv::test::FakeClock clock{QDateTime(QDate(2025, 3, 5), QTime(10, 0))};
    const qint64 cancellation = FirstMark + 5000;
    mydata.setDocuments(FirstMark, 1);
    mydata.setCancelledByOf([&](qint64) { return cancellation; });
    TDMMydReq dm(db());
    run(dm);
    const auto kept = [&] {
        return AllRows(db().exec(QStringLiteral("SELECT * FROM mdx_CancelledInvoice WHERE InvoiceMark = ?"), {FirstMark}));
    };
    ASSERT_EQ(kept().size(), 1u);
    EXPECT_EQ(kept().front().longInteger("CancellationMark"), cancellation);
    EXPECT_EQ(kept().front().dateTime("CancellationDate").date(), QDate(2025, 3, 5));
    EXPECT_EQ(FirstRow(db().exec(QStringLiteral("SELECT CancelledByMark FROM Purchases"))).longInteger("CancelledByMark"),
              cancellation);
    EXPECT_EQ(count(QStringLiteral("TAKINGS")), 0);

    // The background download lists it with its day.
    QuietDownloadLogger();
    // The same cancellation mark is now listed by the service, so the row already kept has to be
    // recognised and given the listed day.
    mydata.setCancellations({{FirstMark, cancellation}});
    TConfig config;
    UseTestDownloadService(config, testDb().settings());
    TMyDataAPI api(config);
    TSyncEngine engine(config, api);
    // The test database already has its tables, so the engine can go straight to the download.
    engine.SkipSchemaSetup = true;
    ASSERT_TRUE(engine.Sync(smRequestDocs).Success);
    // Still one row: the second download corrects the date of the cancellation kept before and
    // does not add another beside it.
    ASSERT_EQ(kept().size(), 1u);
    EXPECT_EQ(kept().front().dateTime("CancellationDate").date(), QDate(2024, 3, 20));
}

TEST_P(ReceivedDownload, RefusalsLeaveTheTablesAsTheyWere)
{
    mydata.setDocuments(FirstMark, 1);
    // The key is sealed properly but is not the one the fake service expects, so the request does
    // go out and comes back with status 401.
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_SubscriptionKey = ?"), {SealForStorage(QStringLiteral("wrong"))});
    TDMMydReq dm(db());
    dm.GetRequestDocs();
    EXPECT_EQ(dm.PMessInt, 1);
    EXPECT_EQ(dm.PMessError, TDMMydReq::RequestFailed.arg(401));
    EXPECT_EQ(count(QStringLiteral("MDataReqDocs")), 0);

    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_SubscriptionKey = NULL"));
    TDMMydReq none(db());
    // Counted before the attempt, because the refused request above was already sent. With no key
    // stored the next one must stop before it reaches the service.
    const int before = mydata.pageRequests();
    none.GetRequestDocs();
    EXPECT_EQ(none.PMessInt, 1);
    EXPECT_EQ(none.PMessError, TDMMydReq::NoMyDataCredentials) << "no built-in credentials";
    EXPECT_EQ(mydata.pageRequests(), before);
}

// A request that gets no answer or one that cannot be read is told in Greek;
// the client's own (English) words go to the log, not to the user.
TEST_P(ReceivedDownload, AFailedRequestIsToldInGreekAndItsDetailsGoToTheLog)
{
    // The number of faults matches the attempts made: a dropped connection is tried three times,
    // so all three must fail for the error to show, while a reply that cannot be parsed is not
    // asked for again.
    struct Case {
        const char* what;
        qv::test::FakeMyDataDownload::Fault fault;
        int times; // every attempt of the request
        QString told;
        QString logged;
    };
    const QList<Case> cases = {
        {"no answer", qv::test::FakeMyDataDownload::Fault::HangUp, 3, TDMMydReq::NoReply, QStringLiteral("HTTP request failed after")},
        {"not XML", qv::test::FakeMyDataDownload::Fault::MalformedXml, 1, TDMMydReq::UnreadableReply, QStringLiteral("Failed to parse XML")},
    };
    qv::test::FakeClock clock{QDateTime(QDate(2025, 3, 5), QTime(10, 0))}; // the retries' pauses pass at once
    // The log's name depends on the day, so the path is worked out from the same fixed clock the
    // code under test uses.
    const QString logPath = DailyLogPath(LogCategory::MyDataSync, Clock::current().now().date());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one day and so one log file. Removing it keeps the words logged by one
        // case from satisfying the check of the next.
        QFile::remove(logPath);
        mydata.setDocuments(FirstMark, 1);
        mydata.fail(c.fault, c.times);
        TDMMydReq dm(db());
        dm.GetRequestDocs();
        // A missing answer is already reported by the request, but a reply that arrived may turn
        // out to be unreadable only when it is parsed. The second step is skipped after a failure
        // so that the first message stays.
        if (dm.PMessInt != 1)
            dm.FillClientDataset();
        EXPECT_EQ(dm.PMessInt, 1);
        EXPECT_EQ(dm.PMessError, c.told);
        EXPECT_EQ(count(QStringLiteral("MDataReqDocs")), 0);
        QFile log(logPath);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(c.logged));
    }
}

TEST_P(ReceivedDownload, AnIssuerTheRegistryDoesNotKnowIsLeftOut)
{
    // Replaces the registry set up by the fixture with one that knows nobody, so the issuer's
    // lookup finds no company.
    gsis.registry({});
    mydata.setDocuments(FirstMark, 1);
    TDMMydReq dm(db());
    run(dm);
    // The issuer is named by its VAT number and the document by its MARK, so the user can be told
    // both who is unknown and what was not booked. The run itself still ends without an error.
    EXPECT_EQ(dm.UnresolvedIssuers, QStringList{QStringLiteral("094019245")});
    EXPECT_EQ(dm.LeftOut, QStringList{QString::number(FirstMark)});
    EXPECT_EQ(count(QStringLiteral("Purchases")), 0) << "no purchase without its supplier";
    EXPECT_EQ(count(QStringLiteral("TAKINGS")), 0);
}

// Runs the tests of both fixtures once per database engine; a TEST_P without an instantiation has
// no parameter to run with.
QV_INSTANTIATE_ENGINES(Postings);
QV_INSTANTIATE_ENGINES(ReceivedDownload);

} // namespace
} // namespace qv::purchases
