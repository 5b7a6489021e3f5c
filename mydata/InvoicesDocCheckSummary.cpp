/*
 * Checks the summary of an invoice in two passes over the same XML tree. checkSummary looks at the
 * form: the summary must be there, and its totals and classifications go through the shared field
 * checks. checkSums adds up the lines and the taxes again and reports each stated total that
 * differs. Sums are kept and compared in whole cents, so binary fractions can't cause a false
 * difference.
 */
#include "mydata/InvoicesDocCheckRules.h"

#include "mydata/InvoicesDocCheckForms.h"
#include "shell/app/ChargeShapes.h"

#include <array>
#include <cmath>

namespace qv::mydata::check {

namespace {

// An amount's value in cents; none when it is missing or no amount
// (the field checks name those).
std::optional<qint64> cents(InvoiceCheck& c, const TXMLNode& node, const char* name)
{
    // A missing element and an unreadable one both end as nullopt; the callers then count it as 0
    // in a sum and skip it as a stated total.
    const pugi::xml_node e = c.childOf(node, name);
    if (e.empty())
        return std::nullopt;
    if (const auto t = plainText(e))
        if (const std::optional<qint64> quick = quickCents(*t))
            return quick;
    bool ok = false;
    const double value = c.readText(node, name).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // Rounding is needed, not truncation: 0.29 * 100 is 28.999999999999996 as a double, which
    // would be cut to 28 cents but rounds to 29.
    return qint64(std::llround(value * 100));
}

QString money(qint64 cents)
{
    return QString::number(double(cents) / 100, 'f', 2);
}

void differs(InvoiceCheck& c, const char* name, qint64 stated, qint64 sum, const QString& ofWhat)
{
    c.report(QStringLiteral("Το πεδίο %1 της σύνοψης του παραστατικού %2 είναι %3 ενώ %4 δίνουν %5.")
                 .arg(c.field(name), c.document(), money(stated), ofWhat, money(sum)));
}

} // namespace

void checkSummary(InvoiceCheck& c)
{
    const TXMLInvoiceSummaryType s = c.part<TXMLInvoiceSummaryType>(c.invoice(), "invoiceSummary");
    // The missing summary is reported here alone; checkSums returns silently for it, so that it
    // isn't reported twice.
    if (!s.exists()) {
        c.missing("invoiceSummary", {});
        return;
    }
    const Place place(QStringLiteral(" της σύνοψης"));
    for (const char* total : {"totalNetValue", "totalVatAmount", "totalWithheldAmount", "totalFeesAmount",
                              "totalStampDutyAmount", "totalOtherTaxesAmount", "totalDeductionsAmount",
                              "totalGrossValue"})
        c.amount(s, total, place, true);
    checkClassifications(c, s, place);
}

// The summary is the sum of the lines and the taxes, and its gross value
// the sum of its parts as myDATA defines it; each charge total is that of
// the taxes of its type (and of the lines' amounts of that type).
void checkSums(InvoiceCheck& c)
{
    const TXMLInvoiceSummaryType s = c.part<TXMLInvoiceSummaryType>(c.invoice(), "invoiceSummary");
    if (!s.exists())
        return;
    // A line without an amount adds 0. The charges are indexed by ChargeTotal minus 1, so the
    // values 1 to 5 fill slots 0 to 4.
    qint64 net = 0, vat = 0;
    std::array<qint64, 5> charges{};
    c.eachChild(c.invoice(), "invoiceDetails", [&](pugi::xml_node e, int) {
        const TXMLInvoiceRowType row(e);
        net += cents(c, row, "netValue").value_or(0);
        vat += cents(c, row, "vatAmount").value_or(0);
        for (int type = 1; type <= 5; ++type)
            charges[size_t(type - 1)] += cents(c, row, LineElementOf(ChargeTotal(type))).value_or(0);
    });
    const auto totals = c.part<TXMLAadeBookInvoiceType_taxesTotals>(c.invoice(), "taxesTotals");
    c.eachChild(totals, TXMLAadeBookInvoiceType_taxesTotals::Layout().order.front(), [&](pugi::xml_node e, int) {
        const TXMLTaxTotalsType t(e);
        const ChargeShape* shape = ChargeShapeOfType(c.readText(t, "taxType").trimmed().toInt());
        // A tax whose type has no charge shape is left out of the sums.
        if (shape)
            charges[size_t(int(shape->total) - 1)] += cents(c, t, "taxAmount").value_or(0);
    });
    // Reports only a total that is stated and readable, and compares to the exact cent, with no
    // tolerance.
    const auto compare = [&](const char* name, qint64 sum, const QString& ofWhat) {
        const std::optional<qint64> stated = cents(c, s, name);
        if (stated && *stated != sum)
            differs(c, name, *stated, sum, ofWhat);
    };
    compare("totalNetValue", net, QStringLiteral("οι γραμμές του"));
    compare("totalVatAmount", vat, QStringLiteral("οι γραμμές του"));
    TSummaryTotals parts;
    bool complete = true;
    for (int type = 1; type <= 5; ++type) {
        const ChargeTotal total = ChargeTotal(type);
        compare(SummaryElementOf(total), charges[size_t(type - 1)], QStringLiteral("οι φόροι του"));
        const std::optional<qint64> stated = cents(c, s, SummaryElementOf(total));
        complete = complete && stated;
        // The gross value is checked against the stated totals, not the recomputed ones, so one
        // wrong charge total isn't reported a second time through the gross value.
        parts[total] = double(stated.value_or(0)) / 100;
    }
    const std::optional<qint64> statedNet = cents(c, s, "totalNetValue"), statedVat = cents(c, s, "totalVatAmount");
    // With a part missing, the gross sum would count it as 0 and report a false difference.
    if (!complete || !statedNet || !statedVat)
        return;
    parts.net = double(*statedNet) / 100;
    parts.vat = double(*statedVat) / 100;
    compare("totalGrossValue", qint64(std::llround(parts.gross() * 100)), QStringLiteral("τα επιμέρους σύνολά της"));
}

} // namespace qv::mydata::check
