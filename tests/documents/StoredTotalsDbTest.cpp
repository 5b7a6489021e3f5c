/*
 * Saves documents of many shapes and compares the three totals on each INVOICES row with those
 * V_INVOICES computes for it. The test enters fixed cases, then random ones, and saveAs() notes a
 * description of each under its id. Only then does differences() read the whole table at once and
 * name the documents that disagree. Last, the stored totals are cleared and the schema upgrade has
 * to bring them back, checked by the same comparison.
 */
#include "shell/core/Rounding.h"
#include "shell/db/StoredValues.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/documents/DocumentDbFixture.h"
#include "tests/documents/RandomDocuments.h"
#include "tests/support/ProgramVersions.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>

using namespace qv;
using namespace qv::test;

namespace {

// Whole cents make the comparison exact: 19.99 times 100 may land just beside 1999 as a double,
// and llround brings it back. A NULL reads as 0 here, so an unfilled total looks the same as a
// total of zero.
qint64 cents(const QVariant& v) { return qint64(std::llround(RoundValue(v.toDouble(), -2) * 100)); }

} // namespace

// The totals a document keeps on its header (what lists read instead of adding
// up lines) are those its views compute from its rows, for every kind of
// document: written at each save, and filled by the upgrade for documents
// saved before it.
class StoredTotals : public DocumentDbTest {
protected:
    void SetUp() override
    {
        DocumentDbTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it is checked again before
        // the database is used.
        if (IsSkipped())
            return;
        packing = addCharge(QStringLiteral("Έξοδα συσκευασίας"), 3, std::nullopt, 3, 2.50, 1, 4, true);
        withholding = addCharge(QStringLiteral("Παρακράτηση 20%"), 1, std::nullopt, 0, 20, 2, 1, false);
        climate = addCharge(QStringLiteral("Τέλος διαμονής"), 2, 44, 2, 0, 0, 4, true);
    }

    // The stored and the computed totals of every document that differ, as text.
    QStringList differences()
    {
        QStringList out;
        for (const DbRow& r : AllRows(db().exec(QStringLiteral(
                 "SELECT i.InvID, i.DocNetAmount, i.DocVatAmount, i.DocTotAmount, v.NetAmount, v.VatAmount, v.TotAmount "
                 "FROM INVOICES i JOIN V_INVOICES v ON v.InvID = i.InvID ORDER BY i.InvID")))) {
            const qint64 stored[] = {cents(r.value("DocNetAmount")), cents(r.value("DocVatAmount")),
                                     cents(r.value("DocTotAmount"))};
            const qint64 computed[] = {cents(r.value("NetAmount")), cents(r.value("VatAmount")),
                                       cents(r.value("TotAmount"))};
            // One differing amount is enough to list the document, with all six figures in cents.
            if (stored[0] != computed[0] || stored[1] != computed[1] || stored[2] != computed[2])
                out << QStringLiteral("%1 (%2): stored %3/%4/%5, views %6/%7/%8")
                           .arg(r.integer("InvID"))
                           .arg(descriptions.value(r.integer("InvID")))
                           .arg(stored[0]).arg(stored[1]).arg(stored[2])
                           .arg(computed[0]).arg(computed[1]).arg(computed[2]);
        }
        return out;
    }

    // The id is read after save(), when the header carries the one under which differences() looks
    // the description up.
    void saveAs(const QString& description)
    {
        save();
        descriptions.insert(dm->doc().header().InvID, description);
    }

    int packing = 0, withholding = 0, climate = 0;
    QHash<int, QString> descriptions;
};

TEST_P(StoredTotals, EqualTheViewsForEveryKindOfDocument)
{
    // Fixed cases, each with what makes it unusual.
    struct Case {
        const char* what;
        int series;
        // The cases use 0 for normal VAT, 1 for reduced and 2 for exempt.
        int lowVat;
        // When this or expences is empty its setter is not called, and the document keeps what
        // startNew() gave it.
        std::optional<double> discPerc;
        std::optional<double> expences;
        // Used only together with expences; the cases pair 3 with 24% and 2 with 13%.
        std::optional<int> expVatCat;
        // Positions in chargeIds, not charge ids, because the ids are known only after SetUp().
        std::vector<int> charges;
    } cases[] = {
        {"plain invoice", kInvoice, 0, {}, {}, {}, {}},
        {"document discount", kInvoice, 0, 7.5, {}, {}, {}},
        {"reduced VAT", kInvoice, 1, {}, {}, {}, {}},
        {"VAT exempt", kInvoice, 2, 3, {}, {}, {}},
        {"document charge at 24%", kInvoice, 0, {}, 12.35, 3, {}},
        {"document charge at 13% with discount", kInvoice, 0, 10, 7.77, 2, {}},
        {"charge row with VAT", kInvoice, 0, {}, {}, {}, {0}},
        {"withholding", kInvoice, 0, {}, {}, {}, {1}},
        {"every charge", kInvoice, 1, 5, 3.10, 3, {0, 1, 2}},
        {"retail, VAT in the prices", kRetail, 0, 4, {}, {}, {}},
        {"retail with charges", kRetail, 0, {}, 2.20, 3, {0, 2}},
        {"credit note", kCreditNote, 0, 2.5, 1.5, 2, {0}},
    };
    // The order is what the cases' numbers rely on: 0 is packing, 1 withholding, 2 climate.
    const int chargeIds[] = {packing, withholding, climate};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool retail = c.series == kRetail;
        startNew(c.series, retail ? kRetailCustomer : kWholesaleCustomer,
                 retail ? QStringLiteral("000000000") : QStringLiteral("1"));
        TDocumentCalculator& doc = dm->doc();
        doc.setLowVat(c.lowVat);
        // Quantities and prices that bring out rounding: 1.25 × 7.333 = 9.16625 does not end on a
        // cent, and 2 × 0.015 = 0.03 would become 0.04 if the price were first rounded to 0.02.
        addLine(QStringLiteral("000004"), 3, 19.99);
        addLine(QStringLiteral("000003"), 1.25, 7.333);
        addLine(QStringLiteral("000002"), 2, 0.015);
        if (c.discPerc)
            doc.setDiscPerc(c.discPerc);
        if (c.expences) {
            doc.headerForEdit().ExpDesc = QStringLiteral("Μεταφορικά");
            doc.setExpVatCat(c.expVatCat);
            doc.setExpences(c.expences);
        }
        for (int charge : c.charges)
            doc.appendCharge(chargeIds[charge], 4.56);
        saveAs(QString::fromUtf8(c.what));
    }

    // Random documents, some with charge rows; a change after the first save
    // is stored by the second.
    Draw draw(1309);
    // A generator apart from Draw's, so choosing charge rows takes no numbers from the sequence
    // the documents are drawn from.
    std::mt19937 rng(1309);
    for (int i = 0; i < 120; ++i) {
        const RandomDocument d = draw.document();
        startNew(d.retail ? kRetail : kInvoice, d.retail ? kRetailCustomer : kWholesaleCustomer,
                 d.retail ? QStringLiteral("000000000") : QStringLiteral("1"));
        EnterRandomDocument(dm->doc(), d);
        // About one document in four gets a charge row, of 0.00 to 19.99.
        if (rng() % 4 == 0)
            dm->doc().appendCharge(chargeIds[rng() % 3], double(rng() % 2000) / 100);
        saveAs(d.text());
        // Twelve of the 120 documents are changed and posted again; totals left over from the
        // first save would lack the added 3.33 line.
        if (i % 10 == 0) {
            addLine(QStringLiteral("000001"), 1, 3.33);
            dm->doPost(true);
        }
    }
    // Joined into one text, so that a failure prints every differing document and not just a
    // count.
    EXPECT_EQ(differences().join(QLatin1Char('\n')).toStdString(), "");

    // Documents saved before the totals were kept get them from the upgrade.
    // The database is put back to just before the command that adds them,
    // whatever number that command carries.
    const QList<TDbUpdateCommand> shipped = ShippedDbUpdates(db().engine());
    const auto adding = std::find_if(shipped.begin(), shipped.end(), [](const TDbUpdateCommand& c) {
        return c.SQLCmd.contains(QStringLiteral("ADD COLUMN DocTotAmount"));
    });
    // The iterator is dereferenced below, which needs a command to have been found.
    ASSERT_NE(adding, shipped.end());
    // Without this the totals written by the saves could satisfy the checks even if the upgrade
    // filled nothing.
    db().exec(QStringLiteral("UPDATE INVOICES SET DocNetAmount = NULL, DocVatAmount = NULL, DocTotAmount = NULL"));
    test::UpgradeFromBefore(db(), adding->DBVersion);
    // Needed beside differences(), which would take a NULL for a correct total on a document that
    // comes to zero.
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("DocTotAmount IS NULL")), 0);
    EXPECT_EQ(differences().join(QLatin1Char('\n')).toStdString(), "");
}

QV_INSTANTIATE_ENGINES(StoredTotals);
