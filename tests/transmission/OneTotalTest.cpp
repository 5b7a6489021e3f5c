#include "mydata/InvoiceBuilder.h"
#include "mydata/InvoicesDocBuilder.h"
#include "mydata/MyDataInsert.h"
#include "mydata/MyDataListingRow.h"
#include "shell/core/Rounding.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"
#include "tests/documents/DocumentDbFixture.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <random>

using namespace qv;

namespace {

qint64 cents(double v) { return qint64(std::llround(RoundValue(v, -2) * 100)); }

// A document drawn at random: what a user may type into the editor.
struct RandomLine {
    QString code; // 000001..000004: VAT categories 0..3
    double qty;
    double price;
    std::optional<double> discount;
};

struct RandomDocument {
    bool retail = false; // the retail series prices with VAT
    int lowVat = 0;
    std::vector<RandomLine> lines;
    std::optional<double> discPerc;
    std::optional<double> expences;
    int expVatCat = 0;

    QString text() const
    {
        QStringList out{QStringLiteral("%1 LowVat %2").arg(retail ? QStringLiteral("retail") : QStringLiteral("invoice"))
                            .arg(lowVat)};
        for (const RandomLine& l : lines)
            out << QStringLiteral("%1 × %2 @ %3 -%4%").arg(l.code).arg(l.qty).arg(l.price).arg(l.discount.value_or(0));
        if (discPerc)
            out << QStringLiteral("discount %1%").arg(*discPerc);
        if (expences)
            out << QStringLiteral("charge %1 at VAT category %2").arg(*expences).arg(expVatCat);
        return out.join(QStringLiteral("; "));
    }
};

class Draw {
public:
    explicit Draw(unsigned seed) : m_rng(seed) {}

    RandomDocument document()
    {
        RandomDocument d;
        d.retail = chance(0.3);
        d.lowVat = chance(0.15) ? 1 : chance(0.05) ? 2 : 0;
        const int lines = between(1, 9);
        for (int i = 0; i < lines; ++i) {
            RandomLine l;
            l.code = QStringLiteral("00000%1").arg(between(1, 4));
            // Quantities with decimals, prices with up to three, discounts with two.
            l.qty = double(between(1, 400)) / (chance(0.5) ? 1 : chance(0.5) ? 4 : 100);
            l.price = double(between(1, 99999)) / (chance(0.3) ? 1000 : 100);
            if (chance(0.3))
                l.discount = double(between(1, 5000)) / 100;
            d.lines.push_back(l);
        }
        if (chance(0.35))
            d.discPerc = double(between(1, 2500)) / 100;
        if (chance(0.2)) {
            d.expences = double(between(1, 20000)) / 100;
            d.expVatCat = between(2, 3);
        }
        return d;
    }

private:
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_rng); }
    std::mt19937 m_rng;
};

} // namespace

// One total everywhere: documents entered through the model as a user would,
// saved, issued, staged and built as the myDATA request. For each, the total
// the model shows, the stored document's, the ledger's debit and the
// request's totalGrossValue are one number, and the request's summary is the
// sum of its lines.
class OneTotalTest : public test::DocumentDbTest {
protected:
    void check(unsigned seed, int documents)
    {
        Draw draw(seed);
        InvoiceBuilder build = StagingInvoiceBuilder();
        int failures = 0;
        for (int i = 0; i < documents && failures < 5; ++i) {
            const RandomDocument d = draw.document();
            if (!checkOne(d, build)) {
                ++failures;
                ADD_FAILURE() << "document " << i << " of seed " << seed << ": " << d.text().toStdString();
            }
        }
    }

    bool checkOne(const RandomDocument& d, InvoiceBuilder& build)
    {
        startNew(d.retail ? kRetail : kInvoice, d.retail ? kRetailCustomer : kWholesaleCustomer,
                 d.retail ? QStringLiteral("000000000") : QStringLiteral("1"));
        TDocumentCalculator& doc = dm->doc();
        doc.setLowVat(d.lowVat);
        for (const RandomLine& l : d.lines) {
            doc.appendLine();
            doc.setLineMtrlCode(l.code);
            doc.setLineQty(l.qty);
            doc.setLinePrice(l.price);
            if (l.discount)
                doc.setLineDiscount(l.discount);
            doc.postLine();
        }
        if (d.discPerc)
            doc.setDiscPerc(d.discPerc);
        if (d.expences) {
            doc.headerForEdit().ExpDesc = QStringLiteral("Μεταφορικά");
            doc.setExpVatCat(d.expVatCat);
            doc.setExpences(d.expences);
        }
        doc.getInvTotals();
        const qint64 model = cents(doc.totals().total);

        const qint64 lastTaking = value(QStringLiteral("SELECT COALESCE(MAX(TakingsId), 0) FROM TAKINGS")).toLongLong();
        save();
        if (!dm->printInvoice())
            return false;
        const int invId = doc.header().InvID;
        const qint64 stored = cents(value(QStringLiteral("SELECT TotAmount FROM V_INVOICES WHERE InvID = ?"), {invId}).toDouble());
        const qint64 ledger = cents(
            value(QStringLiteral("SELECT SUM(TkngsDebit) FROM TAKINGS WHERE TakingsId > ? AND TkngsDebit <> 0"), {lastTaking})
                .toDouble());

        InsertInvToMyData(db(), invId, false);
        const std::optional<TMyDataListingRow> row = ReadMyDataListingRow(db(), invId);
        if (!row)
            return false;
        mydata::TXMLDocument requestDoc;
        mydata::TXMLInvoicesDoc request = mydata::GetInvoicesDoc(requestDoc);
        build(db(), *row, request);
        const mydata::TXMLAadeBookInvoiceType invoice = request.item(0);
        const mydata::TXMLInvoiceSummaryType summary = invoice.invoiceSummary();
        qint64 linesNet = 0, linesVat = 0;
        for (int i = 0; i < invoice.invoiceDetails().count(); ++i) {
            linesNet += cents(invoice.invoiceDetails().item(i).netValue());
            linesVat += cents(invoice.invoiceDetails().item(i).vatAmount());
        }

        bool ok = true;
        auto same = [&](const char* what, qint64 a, qint64 b) {
            if (a != b) {
                ok = false;
                ADD_FAILURE() << what << ": " << a << " ≠ " << b << " (cents)";
            }
        };
        same("stored total and the model's", stored, model);
        same("ledger debit and the stored total", ledger, stored);
        same("totalGrossValue and the stored total", cents(summary.totalGrossValue()), stored);
        same("summary VAT and its lines'", cents(summary.totalVatAmount()), linesVat);
        same("summary net and its lines'", cents(summary.totalNetValue()), linesNet);
        return ok;
    }
};

// Four shards of random documents on each engine, each from its own seed, so
// that they run side by side.
TEST_P(OneTotalTest, RandomDocumentsHaveOneTotalEverywhere_1) { check(1, 300); }
TEST_P(OneTotalTest, RandomDocumentsHaveOneTotalEverywhere_2) { check(2, 300); }
TEST_P(OneTotalTest, RandomDocumentsHaveOneTotalEverywhere_3) { check(3, 300); }
TEST_P(OneTotalTest, RandomDocumentsHaveOneTotalEverywhere_4) { check(4, 300); }

QV_INSTANTIATE_ENGINES(OneTotalTest);
