/*
 * Works out what each charge states as its amount, and turns the charges into staged lines. The
 * summary goes through the VAT categories, finds the VAT that belongs to fees and spreads it over
 * them to the cent; it then totals the amounts by kind. The charge lines read those results by
 * position, so the charges must keep the same order between the two steps.
 */
#include "mydata/StagingCharges.h"

#include "mydata/Staging.h"
#include "shell/core/Rounding.h"

#include <algorithm>
#include <cmath>

namespace qv::staging {

namespace {

// Rounds to the nearest whole number instead of truncating, because 0.29 * 100 is slightly below
// 29 in floating point and would be cut to 28.
qint64 wholeCents(double v) { return qint64(std::llround(RoundAmount(v) * 100)); }

} // namespace

std::vector<qint64> centsToTotal(const std::vector<double>& values, double target)
{
    // Returns cents to add to each value, in the callers' order. For 1.00, 2.00 and 0.50 with a
    // target of 3.52, two cents are missing: the largest value gets one, the next largest the
    // other, giving 1, 1, 0.
    std::vector<qint64> moves(values.size(), 0);
    qint64 missing = wholeCents(target);
    for (double v : values)
        missing -= wholeCents(v);
    // The empty case must leave here, since the loop below divides by the number of values.
    if (values.empty() || missing == 0)
        return moves;
    std::vector<size_t> order(values.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Equal sizes keep their original order, so the same input gives the same split.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return qAbs(values[a]) > qAbs(values[b]); });
    const qint64 step = missing > 0 ? 1 : -1;
    // Wraps round when there are more cents than values, and takes cents away when the values
    // exceed the target.
    for (size_t k = 0; missing != 0; ++k, missing -= step)
        moves[order[k % order.size()]] += step;
    return moves;
}

ChargeSummary summariseCharges(const std::vector<StagingCharge>& charges, const std::vector<StagingCategory>& categories)
{
    ChargeSummary out;
    out.taxAmounts.assign(charges.size(), 0);
    out.withVat.assign(charges.size(), false);
    std::vector<std::optional<ChargeShape>> shapes;
    for (const StagingCharge& c : charges)
        shapes.push_back(ChargeShapeOf(c.MyData_ExpType, c.ExpType));

    for (const StagingCategory& category : categories) {
        // Relies on the caller passing only categories with a VAT category set.
        const int vatCat = *category.VatCat;
        const double rate = category.VatPerc;
        std::vector<size_t> fees;
        std::vector<double> feeVats;
        double standing = 0;
        for (size_t i = 0; i < charges.size(); ++i) {
            if (charges[i].ExpVatCat != vatCat)
                continue;
            if (shapes[i] && shapes[i]->vat == ChargeVat::InTaxAmount) {
                fees.push_back(i);
                feeVats.push_back(RoundAmount(charges[i].ExpVal * rate / 100));
            } else {
                standing += charges[i].ExpVal;
            }
        }
        if (fees.empty())
            continue;
        // The fees get what is left of the category's charge VAT after the other charges' share.
        // Two fees of 1.02 at 24% come to 0.24 each, but Taxes of 2.04 gives 0.49, so the first
        // takes the extra cent: amounts 1.27 and 1.26.
        const double chargesVat = RoundAmount(category.Taxes * rate / 100);
        const double feesVat = RoundAmount(chargesVat - RoundAmount(standing * rate / 100));
        const std::vector<qint64> moves = centsToTotal(feeVats, feesVat);
        for (size_t k = 0; k < fees.size(); ++k) {
            const double vat = RoundAmount(feeVats[k] + double(moves[k]) / 100);
            out.taxAmounts[fees[k]] = qAbs(RoundAmount(charges[fees[k]].ExpVal + vat));
            out.withVat[fees[k]] = true;
        }
        out.feesVat.insert(vatCat, feesVat);
        out.feesVatTotal = RoundAmount(out.feesVatTotal + feesVat);
    }
    for (size_t i = 0; i < charges.size(); ++i) {
        if (!out.withVat[i])
            out.taxAmounts[i] = RoundAmount(qAbs(charges[i].ExpVal));
        // A charge with no known shape keeps its own amount but enters no total.
        if (shapes[i])
            out.totals[shapes[i]->total] = RoundAmount(out.totals[shapes[i]->total] + out.taxAmounts[i]);
    }
    return out;
}

// The charge lines: every charge row but the VAT-credit charge.
void Staging::chargeLines(bool accommodationTax)
{
    const double net = m_doc.number("NetAmount");
    int n = 0;
    for (size_t i = 0; i < m_charges.size(); ++i) {
        const StagingCharge& c = m_charges[i];
        const int kind = c.ExpType.value_or(0);
        if (!accommodationTax && !c.MyData_ExpType && !c.MyData_ExpCatId && kind == 9999)
            continue; // the VAT-credit charge is not a myDATA tax
        // Counted after the skip, so the line numbers run from 1 without gaps.
        ++n;
        const int myDataType = c.MyData_ExpType.value_or(0);
        const int category = c.MyData_ExpCatId.value_or(0);
        // Only a type 5 charge with neither kind nor category falls back on its own ExpID;
        // elsewhere a missing category is staged as 0.
        const QVariant categoryId = (kind == 0 && !c.MyData_ExpCatId && myDataType == 5)
                                        ? StoredAs<std::optional<int>>::to(c.ExpID)
                                        : QVariant(category);
        if (accommodationTax) {
            // The accommodation-type taxes are stated with their VAT, as are fees.
            const double v = qAbs(c.ExpVal);
            const double vv = qAbs(c.ExpVatVal);
            const bool withVat =
                kind == 4 || kind == 5 || (kind == 2 && (between(category, 6, 10) || between(category, 20, 30)));
            // A charge of 10.00 with 1.30 VAT states 11.30 as both base and tax when it carries
            // its VAT; otherwise the base is the document's net and the tax 10.00.
            m_staged.charges.push_back(TStagedCharge{0, n, n, myDataType, categoryId, RoundAmount(withVat ? v + vv : net),
                                                     RoundAmount(withVat ? v + vv : v)});
            continue;
        }
        // A fee is stated with the VAT it carries; the others on the document's net.
        const double amount = m_chargeSummary.taxAmounts[i];
        m_staged.charges.push_back(
            TStagedCharge{0, n, n, myDataType, categoryId, m_chargeSummary.withVat[i] ? amount : RoundAmount(net), amount});
    }
}

} // namespace qv::staging
