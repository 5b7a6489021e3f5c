#pragma once

// Private to the staging's sources: how a document's charge rows enter its
// summary, and the whole cents that make rounded values add up to a total.

#include "mydata/StagingSource.h"
#include "shell/app/ChargeShapes.h"

#include <QHash>
#include <vector>

namespace qv::staging {

// Whole cents to add to each value so that they add up to the target: one
// cent at a time, largest value first and round again, so that a value moves
// by one cent at most while there are fewer cents to place than values.
std::vector<qint64> centsToTotal(const std::vector<double>& values, double target);

// How the charge rows of a document enter its summary, by the table of
// charge shapes: the totals they feed, each row's tax amount (a fee's with
// the VAT it carries), and that VAT per VAT category, which leaves the VAT
// total. The VAT of each VAT category's charge rows is reckoned once on their
// sum, as the document's views reckon it: of it, the rows whose VAT stands on
// the lines keep the VAT of their own sum, and the fees carry the rest, one
// cent at a time from the largest, so that nothing is lost or counted twice.
struct ChargeSummary {
    TSummaryTotals totals;            // the charge totals only
    std::vector<double> taxAmounts;   // of each row
    std::vector<bool> withVat;        // the row's tax amount carries its VAT
    QHash<int, double> feesVat;       // by VAT category
    double feesVatTotal = 0;
};

// categories: those with a VAT category.
ChargeSummary summariseCharges(const std::vector<StagingCharge>& charges, const std::vector<StagingCategory>& categories);

} // namespace qv::staging
