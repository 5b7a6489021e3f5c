#include "mydata/InvoiceBuilder.h"
#include "mydata/InvoicesDocBuilder.h"
#include "mydata/MyDataInsert.h"
#include "mydata/MyDataListingRow.h"
#include "shell/core/Rounding.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"
#include "tests/documents/DocumentDbFixture.h"
#include "tests/documents/RandomDocuments.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <random>

using namespace qv;
using qv::test::Draw;
using qv::test::RandomDocument;
using qv::test::RandomLine;

namespace {

qint64 cents(double v) { return qint64(std::llround(RoundValue(v, -2) * 100)); }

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
        test::EnterRandomDocument(doc, d);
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
