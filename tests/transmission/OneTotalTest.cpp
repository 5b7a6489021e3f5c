#include "mydata/InvoicesDocBuilder.h"
#include "mydata/MyDataInsert.h"
#include "mydata/MyDataListingRow.h"
#include "shell/core/Rounding.h"
#include "shell/db/StoredValues.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/documents/DocumentDbFixture.h"
#include "tests/documents/RandomDocuments.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/EveryRow.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace qv;
using qv::test::Draw;
using qv::test::RandomDocument;
using qv::test::RandomLine;

namespace {

qint64 cents(double v) { return qint64(std::llround(RoundValue(v, -2) * 100)); }
QString money(qint64 c) { return QString::number(double(c) / 100, 'f', 2); }

// A charge of the test's company: its myDATA type, kind and what the request must make of it.
struct PoolCharge {
    int expId = 0;
    int method = 0; // 0 typed on the document, 1 a fixed amount, 2 a percentage
    QString text;
};

// What a document came to, from the model to the myDATA request, in cents.
struct Outcome {
    qint64 model = 0, modelVat = 0;                   // what the editor shows
    qint64 stored = 0, storedNet = 0, storedVat = 0;  // V_INVOICES
    qint64 header = 0, headerNet = 0, headerVat = 0;  // INVOICES.DocTotAmount, DocNetAmount, DocVatAmount
    qint64 ledger = 0;                                // the debit of its ledger rows
    qint64 keptApart = 0;                             // the charge rows kept out of the amount due, as signed
    qint64 net = 0, vat = 0, withheld = 0, fees = 0, stampDuty = 0, otherTaxes = 0, deductions = 0, gross = 0;
    qint64 linesNet = 0, linesVat = 0;
    std::vector<qint64> lineVats;
    qint64 taxes[6] = {0, 0, 0, 0, 0, 0}; // taxesTotals' taxAmount by taxType
    qint64 payment = 0;
    // The withholdings brought by lines: what their rows come to in the model,
    // and what each line's own percentage, to the cent, adds up to.
    qint64 byLinesRows = 0, byLinesExpected = 0;
    QStringList problems; // the pre-send check's
    bool built = false;
    bool refused = false; // the document takes more than it is worth: not saved
};

} // namespace

// One total everywhere: documents entered through the model as a user would,
// with lines of every VAT category and both discounts, withholdings brought
// by lines and charge rows of every myDATA type and kind the charges window
// allows, saved, issued, staged (one by one and in batches, by turns) and
// built as the myDATA request, on both engines. For each:
//  - the total the model shows, the stored document's (the views' and the
//    header's) and its ledger debit are one number;
//  - the customer owes the request's gross value less what the charge rows
//    kept out of the amount due add to it: ledger = totalGrossValue - the sum
//    of those rows as the document signs them (a withholding kept apart is
//    negative, so it is owed); the request's payment states that amount;
//  - the request's summary is the sum of its lines (net and VAT), each
//    charge total the sum of its taxesTotals, and totalGrossValue, as myDATA
//    defines it, totalNetValue + totalVatAmount - totalWithheldAmount +
//    totalFeesAmount + totalStampDutyAmount + totalOtherTaxesAmount -
//    totalDeductionsAmount;
//  - the pre-send check finds nothing, so every document can be sent.
// The invoices go to businesses with valid VAT numbers, as myDATA takes them
// only so; the retail receipts to customers of every kind: without a VAT
// number (the seeded retail customer, one entered without), with one that
// fails its check digit, and a business.
class OneTotalTest : public test::DocumentDbTest {
protected:
    void SetUp() override
    {
        DocumentDbTest::SetUp();
        if (IsSkipped())
            return;
        // The customers, entered in their window.
        const auto customer = [&](const QString& name, const QString& vatNum, int category) {
            return test::SaveCustomer(db(), -1, [&](TCustomer& c) {
                test::FillDomesticCustomer(c);
                c.CustName = name;
                c.VatNum = vatNum;
                c.CustAcnID = category;
                c.Address = QStringLiteral("Εγνατίας 10");
                c.City = QStringLiteral("Θεσσαλονίκη");
                c.Zip = QStringLiteral("54625");
            });
        };
        for (const QString& vatNum : {QStringLiteral("090000045"), QStringLiteral("094019245"),
                                      QStringLiteral("800120012"), QStringLiteral("997340017")})
            businesses.push_back(customer(QStringLiteral("Επιχείρηση ") + vatNum, vatNum, 1101));
        // A customer entered without a VAT number: its window stores "000000000".
        const int withoutVat = customer(QStringLiteral("Πελάτης χωρίς ΑΦΜ"), QString(), 1901);
        const int wrongDigit = customer(QStringLiteral("Πελάτης με λάθος ΑΦΜ"), QStringLiteral("094019246"), 1901);
        shoppers = {kRetailCustomer, withoutVat, wrongDigit, businesses.front()};
        // The withholding of 20 % on services of more than 300.00 is seeded
        // (charge 1, entered as -20); another of 8 % entered as +8, one kept
        // out of the amount due, and the materials that bring them.
        other8 = addCharge(QStringLiteral("Παρακράτηση 8%"), 1, 7, 0, 8, 2, 6, true);
        other8Apart = addCharge(QStringLiteral("Παρακράτηση 8% εκτός"), 1, 7, 0, 8, 2, 6, false);
        addMaterial(QStringLiteral("Π20Ε"), 1, 3, 400.00, 0, 1);
        addMaterial(QStringLiteral("Π20Υ"), 2, 3, 400.00, 0, 1);
        addMaterial(QStringLiteral("Π8Ε"), 1, 2, 55.55, 0, other8);
        addMaterial(QStringLiteral("Π8Υ"), 2, 3, 55.55, 0, other8Apart);

        // A charge of every myDATA type and kind the charges window allows,
        // each way of working out its amount, in and out of the amount due;
        // the taxes and fees also with VAT at 13 % and 24 %.
        struct Shape {
            int type, kind, category;
            bool withVat;
        } shapes[] = {{1, 1, 3, false},  {1, 6, 43, false}, {2, 4, 44, true}, {2, 5, 23, true},
                      {3, 2, 48, true},  {3, 4, 49, true},  {4, 3, 50, false}, {5, 0, 0, false}};
        std::mt19937 rng(4711);
        for (const Shape& s : shapes)
            for (int method = 0; method <= 2; ++method)
                for (bool reduces : {true, false})
                    for (int vatCat : s.withVat ? std::vector<int>{0, 2, 3} : std::vector<int>{0}) {
                        // Fixed amounts with up to three decimals, percentages of either sign.
                        const double value = method == 1 ? double(1 + rng() % 20000) / (rng() % 2 ? 100 : 1000)
                                             : method == 2 ? double(1 + rng() % 2500) / 100 * (rng() % 2 ? 1 : -1)
                                                           : 0;
                        const QString text = QStringLiteral("charge %1/%2 method %3 %4 VAT category %5 value %6")
                                                 .arg(s.type).arg(s.kind).arg(method)
                                                 .arg(reduces ? QStringLiteral("due") : QStringLiteral("apart"))
                                                 .arg(vatCat).arg(value);
                        const int expId = addCharge(text, s.type, s.category ? std::optional<int>(s.category) : std::nullopt,
                                                    vatCat, value, method, s.kind, reduces);
                        pool.push_back({expId, method, text});
                    }
    }

    // ---- one document -----------------------------------------------------------

    // The document being entered: a new one of the series for the customer.
    // It names its VAT exemption, as a document with a line at 0 % must
    // (myDATA refuses one without); the lines of other categories go without.
    void start(int series, int custId)
    {
        startNew(series, custId, vatOf(custId));
        dm->doc().headerForEdit().MyData_vatExemptionCategory = kExemption;
        // Retail: its series' type, or its customer's category (the 20 % withholding's rule).
        m_retail = series == kRetail
                   || value(QStringLiteral("SELECT CustAcnID FROM CUSTOMERS WHERE CustID = ?"), {custId}).toInt() == 1901;
    }
    void line(const QString& code, double qty, double price, std::optional<double> discount = std::nullopt)
    {
        TDocumentCalculator& doc = dm->doc();
        doc.appendLine();
        doc.setLineMtrlCode(code);
        doc.setLineQty(qty);
        doc.setLinePrice(price);
        if (discount)
            doc.setLineDiscount(discount);
        doc.postLine();
    }

    // Issues, stages and builds the document entered; what it came to.
    Outcome finish()
    {
        Outcome o;
        TDocumentCalculator& doc = dm->doc();
        doc.getInvTotals();
        o.model = cents(doc.totals().total);
        o.modelVat = cents(doc.totals().vat);
        withholdingsByLines(o);

        const qint64 lastTaking = value(QStringLiteral("SELECT COALESCE(MAX(TakingsId), 0) FROM TAKINGS")).toLongLong();
        if (test::errorOf([&] { save(); }) == TDocumentCalculator::ChargesBeyondValue) {
            o.refused = true;
            return o;
        }
        if (!dm->printInvoice()) {
            o.problems << QStringLiteral("not issued");
            return o;
        }
        const int invId = doc.header().InvID;
        const DbRow v = FirstRow(db().exec(QStringLiteral("SELECT v.TotAmount, v.NetAmount, v.VatAmount, i.DocTotAmount, "
                                                          "i.DocNetAmount, i.DocVatAmount FROM V_INVOICES v "
                                                          "JOIN INVOICES i ON i.InvID = v.InvID WHERE v.InvID = ?"),
                                           {invId}));
        o.stored = cents(v.number("TotAmount"));
        o.storedNet = cents(v.number("NetAmount"));
        o.storedVat = cents(v.number("VatAmount"));
        o.header = cents(v.number("DocTotAmount"));
        o.headerNet = cents(v.number("DocNetAmount"));
        o.headerVat = cents(v.number("DocVatAmount"));
        o.ledger = cents(value(QStringLiteral("SELECT SUM(TkngsDebit) FROM TAKINGS WHERE TakingsId > ? AND TkngsDebit <> 0"),
                               {lastTaking})
                             .toDouble());
        o.keptApart = cents(value(QStringLiteral("SELECT COALESCE(SUM(ExpVal), 0) FROM EXPENSESANAL "
                                                 "WHERE InvId = ? AND ExpReducesAmount = 0"),
                                  {invId})
                                .toDouble());

        // Staged one by one and in a batch by turns: both read and write the same rows.
        if ((m_batchStaging = !m_batchStaging))
            InsertInvsToMyData(db(), {invId}, false);
        else
            InsertInvToMyData(db(), invId, false);
        const std::optional<TMyDataListingRow> row = ReadMyDataListingRow(db(), invId);
        if (!row) {
            o.problems << QStringLiteral("not staged");
            return o;
        }
        mydata::TXMLDocument requestDoc;
        mydata::TXMLInvoicesDoc request = mydata::GetInvoicesDoc(requestDoc);
        const mydata::TInvoiceBuildResult built = mydata::TInvoicesDocBuilder(db()).BuildForSend(request, *row);
        o.built = true;
        o.problems = built.problems;
        const mydata::TXMLAadeBookInvoiceType invoice = built.invoice;
        const mydata::TXMLInvoiceSummaryType s = invoice.invoiceSummary();
        o.net = cents(s.totalNetValue());
        o.vat = cents(s.totalVatAmount());
        o.withheld = cents(s.totalWithheldAmount());
        o.fees = cents(s.totalFeesAmount());
        o.stampDuty = cents(s.totalStampDutyAmount());
        o.otherTaxes = cents(s.totalOtherTaxesAmount());
        o.deductions = cents(s.totalDeductionsAmount());
        o.gross = cents(s.totalGrossValue());
        for (int i = 0; i < invoice.invoiceDetails().count(); ++i) {
            const mydata::TXMLInvoiceRowType l = invoice.invoiceDetails().item(i);
            o.linesNet += cents(l.netValue());
            o.linesVat += cents(l.vatAmount());
            o.lineVats.push_back(cents(l.vatAmount()));
        }
        for (const mydata::TXMLTaxTotalsType& t : invoice.taxesTotals().items())
            if (t.taxType() >= 1 && t.taxType() <= 5)
                o.taxes[t.taxType()] += cents(t.taxAmount().toDouble());
        if (invoice.paymentMethods().count() > 0)
            o.payment = cents(invoice.paymentMethods().item(0).amount());
        return o;
    }

    // Each line that brings a withholding adds its own percentage of its
    // amount (the 20 % one only on a line of more than 300.00 of a document
    // that is not retail); the rows of those charges add up to that.
    void withholdingsByLines(Outcome& o)
    {
        const TDocumentCalculator& doc = dm->doc();
        const bool retail = m_retail;
        for (const TInvLine& l : doc.lines()) {
            if (!l.ExpID)
                continue;
            if (*l.ExpID == kWithholding20 && l.Amount > 300 && !retail)
                o.byLinesExpected += cents(l.Amount * 20 / 100);
            else if (*l.ExpID == other8 || *l.ExpID == other8Apart)
                o.byLinesExpected += cents(l.Amount * 8 / 100);
        }
        for (const TInvCharge& c : doc.charges())
            if (c.ExpID == kWithholding20 || c.ExpID == other8 || c.ExpID == other8Apart)
                o.byLinesRows += cents(std::fabs(c.ExpVal));
    }

    // What breaks the rules above, one sentence each.
    static QStringList broken(const Outcome& o)
    {
        QStringList out = o.problems;
        auto same = [&](const char* what, qint64 a, qint64 b) {
            if (a != b)
                out << QStringLiteral("%1: %2 ≠ %3").arg(QString::fromUtf8(what), money(a), money(b));
        };
        same("the model's total and the stored total", o.model, o.stored);
        same("the model's VAT and the stored VAT", o.modelVat, o.storedVat);
        same("the header's total and the views'", o.header, o.stored);
        same("the header's net and the views'", o.headerNet, o.storedNet);
        same("the header's VAT and the views'", o.headerVat, o.storedVat);
        same("the ledger and the stored total", o.ledger, o.stored);
        same("the withholdings brought by lines and their lines' percentages", o.byLinesRows, o.byLinesExpected);
        if (!o.built)
            return out;
        same("the ledger and totalGrossValue less the charges kept apart", o.ledger, o.gross - o.keptApart);
        same("the payment and the ledger", o.payment, o.ledger);
        same("totalGrossValue and the sum of the summary's parts", o.gross,
             o.net + o.vat - o.withheld + o.fees + o.stampDuty + o.otherTaxes - o.deductions);
        same("the summary's VAT and its lines'", o.vat, o.linesVat);
        same("the summary's net and its lines'", o.net, o.linesNet);
        same("totalWithheldAmount and its taxes", o.withheld, o.taxes[1]);
        same("totalFeesAmount and its taxes", o.fees, o.taxes[2]);
        same("totalOtherTaxesAmount and its taxes", o.otherTaxes, o.taxes[3]);
        same("totalStampDutyAmount and its taxes", o.stampDuty, o.taxes[4]);
        same("totalDeductionsAmount and its taxes", o.deductions, o.taxes[5]);
        return out;
    }

    // ---- random documents -------------------------------------------------------

    void check(unsigned seed, int documents)
    {
        Draw draw(seed);
        std::mt19937 rng(seed * 7919);
        auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
        auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
        int failures = 0, refused = 0;
        for (int i = 0; i < documents && failures < 5; ++i) {
            const RandomDocument d = draw.document();
            QStringList text{d.text()};
            // A services invoice a third of the invoices: the withholding of 20 % applies to its services.
            const bool services = !d.retail && chance(0.33);
            const std::vector<int>& customers = d.retail ? shoppers : businesses;
            const int custId = customers[size_t(between(0, int(customers.size()) - 1))];
            start(d.retail ? kRetail : services ? kServicesInvoice : kInvoice, custId);
            text << QStringLiteral("customer %1 (ΑΦΜ «%2»)").arg(custId).arg(vatOf(custId));
            TDocumentCalculator& doc = dm->doc();
            doc.setLowVat(d.lowVat);
            for (const RandomLine& l : d.lines)
                line(services ? QStringLiteral("000005") : l.code, l.qty, l.price, l.discount);
            // Lines that bring a withholding: worked out from each line that carries it.
            for (int w = chance(0.3) ? between(1, 4) : 0; w > 0; --w) {
                const QString code = QStringLiteral("Π%1%2").arg(chance(0.5) ? QStringLiteral("20") : QStringLiteral("8"))
                                         .arg(services ? QStringLiteral("Υ") : QStringLiteral("Ε"));
                const double price = double(between(1, 200000)) / 100;
                line(code, between(1, 3), price);
                text << QStringLiteral("%1 × %2").arg(code).arg(price);
            }
            test::EnterRandomDiscountAndExpenses(doc, d);
            // Charge rows; now and then the same charge two or three times.
            for (int c = chance(0.6) ? between(1, 4) : 0; c > 0; --c) {
                const PoolCharge& charge = pool[size_t(between(0, int(pool.size()) - 1))];
                const double typed = double(between(1, 20000)) / 100;
                for (int times = chance(0.2) ? between(2, 3) : 1; times > 0; --times)
                    doc.appendCharge(charge.expId, charge.method == 0 ? typed : 0);
                text << charge.text + (charge.method == 0 ? QStringLiteral(" typed %1").arg(typed) : QString());
            }
            const Outcome o = finish();
            if (o.refused) {
                ++refused;
                continue;
            }
            const QStringList wrong = broken(o);
            if (!wrong.isEmpty()) {
                ++failures;
                ADD_FAILURE() << "document " << i << " of seed " << seed << ": " << text.join(QStringLiteral("; ")).toStdString()
                              << "\n  " << wrong.join(QStringLiteral("\n  ")).toStdString();
            }
        }
        // Withholdings larger than their document are refused, now and then only.
        EXPECT_LT(refused, documents / 10);
    }

    QString vatOf(int custId)
    {
        return value(QStringLiteral("SELECT VatNum FROM CUSTOMERS WHERE CustID = ?"), {custId}).toString();
    }

    static constexpr int kWithholding20 = 1; // seeded
    static constexpr int kExemption = 1;     // seeded: articles 2 and 3 of the VAT code
    int other8 = 0, other8Apart = 0;
    std::vector<PoolCharge> pool;
    std::vector<int> businesses; // valid VAT numbers: the invoices' customers
    std::vector<int> shoppers;   // the retail receipts': without, or with a wrong, VAT number, and a business
    bool m_batchStaging = false;
    bool m_retail = false;
};

// Four shards of random documents on each engine, each from its own seed, so
// that they run side by side.
TEST_P(OneTotalTest, RandomDocumentsHaveOneTotalEverywhere_1) { check(1, 250); }
TEST_P(OneTotalTest, RandomDocumentsHaveOneTotalEverywhere_2) { check(2, 250); }
TEST_P(OneTotalTest, RandomDocumentsHaveOneTotalEverywhere_3) { check(3, 250); }
TEST_P(OneTotalTest, RandomDocumentsHaveOneTotalEverywhere_4) { check(4, 250); }

// The program's commands run again over such documents (as the upgrade mends a
// schema that lacks what one of them makes) change no row: the totals stored
// as the save stores them are what upgrades 48 and 62 would store, to the
// last digit, where those store anything at all.
TEST_P(OneTotalTest, TheProgramsCommandsRunAgainOverRandomDocumentsChangeNoRow)
{
    check(5, 150);
    ASSERT_GE(value(QStringLiteral("SELECT COUNT(*) FROM INVOICES WHERE DocTotAmount IS NOT NULL")).toInt(), 130);
    const test::EveryRowOfTheCompany before = test::EveryRow(db());
    EXPECT_TRUE(TSchemaUpgrade(db()).runAgain(ShippedDbUpdates(engine())));
    EXPECT_EQ(test::RowsChanged(before, test::EveryRow(db())).join(QLatin1Char('\n')).toStdString(), "");
}

// The documents that were once wrong, each with the figures it must come to
// besides the rules every document keeps.
TEST_P(OneTotalTest, TheDocumentsOnceWrongComeRight)
{
    const auto charge = [&](const QString& name, int type, std::optional<int> category, int vatCat, double value,
                            int method, int kind, bool reduces) {
        const int id = addCharge(name, type, category, vatCat, value, method, kind, reduces);
        lookups->Refresh();
        return id;
    };
    struct Case {
        const char* what;
        std::function<void()> enter;
        // Expected figures, in cents, when given.
        std::optional<qint64> withheld, fees, otherTaxes, vat, gross, ledger;
        std::vector<qint64> lineVats;
        bool refused = false;
    };
    const Case cases[] = {
        {"a withholding of 20 % on lines of 500.00 and 1000.00 withholds from each",
         [&] {
             start(kServicesInvoice, businesses.front());
             line(QStringLiteral("Π20Υ"), 1, 500);
             line(QStringLiteral("Π20Υ"), 1, 1000);
         },
         30000, 0, 0, 36000, 156000, 156000, {}},
        {"the same lines the other way round",
         [&] {
             start(kServicesInvoice, businesses.front());
             line(QStringLiteral("Π20Υ"), 1, 1000);
             line(QStringLiteral("Π20Υ"), 1, 500);
         },
         30000, 0, 0, 36000, 156000, 156000, {}},
        {"many such lines never withhold more than their net",
         [&] {
             start(kServicesInvoice, businesses.front());
             for (double price : {301.0, 900.0, 450.5, 2000.0, 333.33, 640.0})
                 line(QStringLiteral("Π20Υ"), 1, price);
             line(QStringLiteral("000005"), 1, 250); // no withholding at 300.00 or less
         },
         92497, 0, 0, std::nullopt, std::nullopt, std::nullopt, {}},
        {"a 0 % line of a retail receipt with both discounts has no VAT",
         [&] {
             start(kRetail, kRetailCustomer);
             line(QStringLiteral("000004"), 88, 89.684);
             line(QStringLiteral("000001"), 3.82, 19.258);
             line(QStringLiteral("000001"), 2.49, 814.99, 45.23);
             dm->doc().setDiscPerc(19.04);
         },
         0, 0, 0, 123668, std::nullopt, std::nullopt, {123668, 0, 0}},
        {"another withholding is taken from the gross value",
         [&] {
             const int other = charge(QStringLiteral("Λοιπή παρακράτηση"), 1, 43, 0, 0, 0, 6, true);
             start(kInvoice, businesses.front());
             line(QStringLiteral("000004"), 10, 10);
             dm->doc().appendCharge(other, 30);
         },
         3000, 0, 0, 2400, 9400, 9400, {2400}},
        {"another withholding kept out of the amount due is still owed",
         [&] {
             const int other = charge(QStringLiteral("Λοιπή παρακράτηση εκτός"), 1, 43, 0, 0, 0, 6, false);
             start(kInvoice, businesses.front());
             line(QStringLiteral("000004"), 10, 10);
             dm->doc().appendCharge(other, -30);
         },
         3000, 0, 0, 2400, 9400, 12400, {2400}},
        {"a packing charge reported as another tax carries its VAT on a line",
         [&] {
             const int packing = charge(QStringLiteral("Έξοδα συσκευασίας"), 3, 49, 3, 2.50, 1, 4, true);
             start(kInvoice, businesses.front());
             line(QStringLiteral("000004"), 10, 10);
             dm->doc().appendCharge(packing);
         },
         0, 0, 250, 2460, 12710, 12710, {2460}},
        {"... also when no line has its VAT category",
         [&] {
             const int packing = charge(QStringLiteral("Έξοδα συσκευασίας"), 3, 49, 3, 2.50, 1, 4, true);
             start(kInvoice, businesses.front());
             line(QStringLiteral("000003"), 10, 10);
             dm->doc().appendCharge(packing);
         },
         0, 0, 250, 1360, 11610, 11610, {1300, 60}},
        {"two bag fees with VAT",
         [&] {
             const int bag = charge(QStringLiteral("Τέλος σακούλας"), 2, 23, 3, 0.07, 1, 5, true);
             start(kInvoice, businesses.front());
             line(QStringLiteral("000004"), 1, 1);
             dm->doc().appendCharge(bag);
             dm->doc().appendCharge(bag);
         },
         0, 17, 0, 24, 141, 141, {24}},
        {"three bag fees with VAT",
         [&] {
             const int bag = charge(QStringLiteral("Τέλος σακούλας"), 2, 23, 3, 0.07, 1, 5, true);
             start(kInvoice, businesses.front());
             line(QStringLiteral("000004"), 1, 1);
             for (int i = 0; i < 3; ++i)
                 dm->doc().appendCharge(bag);
         },
         0, 26, 0, 24, 150, 150, {24}},
        {"three fees too small to carry VAT each carry it together",
         [&] {
             const int fee = charge(QStringLiteral("Τέλος"), 2, 44, 3, 0.02, 1, 5, true);
             start(kInvoice, businesses.front());
             line(QStringLiteral("000004"), 1, 1);
             for (int i = 0; i < 3; ++i)
                 dm->doc().appendCharge(fee);
         },
         0, 7, 0, 24, 131, 131, {24}},
        {"a withholding larger than its document is refused, not issued to be refused for ever",
         [&] {
             const int other = charge(QStringLiteral("Λοιπή παρακράτηση"), 1, 43, 0, 0, 0, 6, false);
             start(kInvoice, businesses.front());
             line(QStringLiteral("000004"), 1, 1);
             dm->doc().appendCharge(other, 5);
         },
         {}, {}, {}, {}, {}, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.enter();
        const Outcome o = finish();
        EXPECT_EQ(o.refused, c.refused);
        if (o.refused)
            continue;
        EXPECT_EQ(broken(o).join(QLatin1Char('\n')).toStdString(), "");
        const auto expect = [&](const char* what, std::optional<qint64> expected, qint64 actual) {
            if (expected) {
                EXPECT_EQ(money(actual).toStdString(), money(*expected).toStdString()) << what;
            }
        };
        expect("totalWithheldAmount", c.withheld, o.withheld);
        expect("totalFeesAmount", c.fees, o.fees);
        expect("totalOtherTaxesAmount", c.otherTaxes, o.otherTaxes);
        expect("totalVatAmount", c.vat, o.vat);
        expect("totalGrossValue", c.gross, o.gross);
        expect("the ledger", c.ledger, o.ledger);
        if (!c.lineVats.empty()) {
            EXPECT_EQ(o.lineVats, c.lineVats);
        }
    }
}

QV_INSTANTIATE_ENGINES(OneTotalTest);
