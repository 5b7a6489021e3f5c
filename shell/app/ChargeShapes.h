#pragma once

// How a charge a document carries (EXPENSES: its myDATA tax type
// MyData_ExpType and its kind ExpType) enters the document and its myDATA
// request: the total of the invoice summary it feeds, whether that total adds
// to totalGrossValue or is taken from it (and so the sign its amount has on a
// document), and where its VAT stands. The document model signs charge rows
// by it, the charges window offers only its pairs, the staging adds up the
// summary by it, the InvoicesDoc builder writes the summary and the pre-send
// check checks the request against it: one table, so they cannot drift apart.
//
//   type  kind                                  total                  gross  VAT
//   1     1 professional withholding            totalWithheldAmount    -      on the lines
//   1     6 other withholding                   totalWithheldAmount    -      on the lines
//   2     4 fee                                 totalFeesAmount        +      in the fee's amount
//   2     5 plastic-bag fee                     totalFeesAmount        +      in the fee's amount
//   3     2 tax                                 totalOtherTaxesAmount  +      on the lines
//   3     4 fee reported as another tax         totalOtherTaxesAmount  +      on the lines
//   4     3 stamp duty                          totalStampDutyAmount   +      on the lines
//   5     0 deduction                           totalDeductionsAmount  -      on the lines
//
// "On the lines": the VAT stays in totalVatAmount and the request's lines of
// the charge's VAT category carry it. "In the fee's amount": the fee is stated
// with its VAT (taxAmount and totalFeesAmount) and that VAT leaves
// totalVatAmount. totalGrossValue is, as myDATA defines it, totalNetValue +
// totalVatAmount - totalWithheldAmount + totalFeesAmount +
// totalStampDutyAmount + totalOtherTaxesAmount - totalDeductionsAmount.

#include <QString>

#include <array>
#include <optional>

namespace qv {

// The summary totals a charge feeds; the value is the myDATA tax type (taxType).
enum class ChargeTotal { Withheld = 1, Fees = 2, OtherTaxes = 3, StampDuty = 4, Deductions = 5 };

// Where a charge's VAT stands in the request.
enum class ChargeVat { OnLines, InTaxAmount };

struct ChargeShape {
    int myDataType; // MyData_ExpType, the request's taxType
    int kind;       // ExpType
    ChargeTotal total;
    int grossSign;  // +1 adds to totalGrossValue (and to the document), -1 is taken from it
    ChargeVat vat;
    int maxCategory; // the schema's highest taxCategory of the type; 0 when it has no list
};

inline constexpr std::array<ChargeShape, 8> ChargeShapes{{
    {1, 1, ChargeTotal::Withheld, -1, ChargeVat::OnLines, 18},
    {1, 6, ChargeTotal::Withheld, -1, ChargeVat::OnLines, 18},
    {2, 4, ChargeTotal::Fees, +1, ChargeVat::InTaxAmount, 22},
    {2, 5, ChargeTotal::Fees, +1, ChargeVat::InTaxAmount, 22},
    {3, 2, ChargeTotal::OtherTaxes, +1, ChargeVat::OnLines, 30},
    {3, 4, ChargeTotal::OtherTaxes, +1, ChargeVat::OnLines, 30},
    {4, 3, ChargeTotal::StampDuty, +1, ChargeVat::OnLines, 4},
    {5, 0, ChargeTotal::Deductions, -1, ChargeVat::OnLines, 0},
}};

// The shape of exactly this pair; none for a pair the charges window refuses.
const ChargeShape* FindChargeShape(std::optional<int> myDataType, std::optional<int> kind);

// The shape a charge row is reckoned with. A pair outside the table (a charge
// saved before the window refused such pairs) counts as the first pair of its
// myDATA type, its VAT on the lines; a charge without a myDATA type (the
// credit-VAT charge) has none and enters no summary total.
std::optional<ChargeShape> ChargeShapeOf(std::optional<int> myDataType, std::optional<int> kind);

// The shape of a myDATA tax type (its first pair); none for a type outside 1..5.
const ChargeShape* ChargeShapeOfType(int myDataType);

// The amount of a charge row as the document carries it: the charge's value
// with the sign of its shape (whatever sign it was typed with); unchanged
// for a charge without a shape.
double SignedChargeAmount(const std::optional<ChargeShape>& shape, double value);

// An SQL expression of the sign with which a charge of the myDATA type in
// the column enters totalGrossValue (+1 or -1; NULL for no type).
QString ChargeGrossSignSql(const QString& myDataTypeColumn);

// The element of the invoice summary that holds a total, and the element of
// an invoice line that holds the line's amount of that total.
const char* SummaryElementOf(ChargeTotal total);
const char* LineElementOf(ChargeTotal total);

// The totals of an invoice summary.
struct TSummaryTotals {
    double net = 0;
    double vat = 0;
    std::array<double, 5> charges{}; // by ChargeTotal

    double& operator[](ChargeTotal t) { return charges[size_t(int(t) - 1)]; }
    double operator[](ChargeTotal t) const { return charges[size_t(int(t) - 1)]; }
    // totalGrossValue as myDATA defines it, to the cent.
    double gross() const;
};

} // namespace qv
