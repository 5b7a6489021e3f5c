/*
 * Looks charges up in the ChargeShapes table and derives from it an amount's sign, that sign as
 * SQL, and a summary's gross total. Lookups scan in table order, so a tax type's first row speaks
 * for the whole type. The loops over types 1 to 5 dereference the result unchecked, so the table
 * must keep a row for each.
 */
#include "shell/app/ChargeShapes.h"

#include "shell/core/Rounding.h"

#include <cmath>

namespace qv {

const ChargeShape* FindChargeShape(std::optional<int> myDataType, std::optional<int> kind)
{
    if (!myDataType || !kind)
        return nullptr;
    for (const ChargeShape& s : ChargeShapes)
        if (s.myDataType == *myDataType && s.kind == *kind)
            return &s;
    return nullptr;
}

const ChargeShape* ChargeShapeOfType(int myDataType)
{
    for (const ChargeShape& s : ChargeShapes)
        if (s.myDataType == myDataType)
            return &s;
    return nullptr;
}

std::optional<ChargeShape> ChargeShapeOf(std::optional<int> myDataType, std::optional<int> kind)
{
    if (const ChargeShape* exact = FindChargeShape(myDataType, kind))
        return *exact;
    if (!myDataType)
        return std::nullopt;
    const ChargeShape* ofType = ChargeShapeOfType(*myDataType);
    if (!ofType)
        return std::nullopt;
    ChargeShape shape = *ofType;
    // Only a pair outside the table gets here: type 2 with kind 1 takes its total and sign from
    // row (2, 4), keeps kind 1, and has its VAT on the lines although that row says InTaxAmount.
    shape.kind = kind.value_or(0);
    shape.vat = ChargeVat::OnLines;
    return shape;
}

double SignedChargeAmount(const std::optional<ChargeShape>& shape, double value)
{
    // Zero returns early because -1 times 0.0 would give negative zero.
    if (!shape || value == 0)
        return value;
    return shape->grossSign * std::fabs(value);
}

QString ChargeGrossSignSql(const QString& myDataTypeColumn)
{
    QString sql = QStringLiteral("CASE ") + myDataTypeColumn;
    for (int type = 1; type <= 5; ++type)
        sql += QStringLiteral(" WHEN %1 THEN %2").arg(type).arg(ChargeShapeOfType(type)->grossSign);
    return sql + QStringLiteral(" END");
}

const char* SummaryElementOf(ChargeTotal total)
{
    switch (total) {
    case ChargeTotal::Withheld: return "totalWithheldAmount";
    case ChargeTotal::Fees: return "totalFeesAmount";
    case ChargeTotal::OtherTaxes: return "totalOtherTaxesAmount";
    case ChargeTotal::StampDuty: return "totalStampDutyAmount";
    case ChargeTotal::Deductions: return "totalDeductionsAmount";
    }
    return "";
}

const char* LineElementOf(ChargeTotal total)
{
    switch (total) {
    case ChargeTotal::Withheld: return "withheldAmount";
    case ChargeTotal::Fees: return "feesAmount";
    case ChargeTotal::OtherTaxes: return "otherTaxesAmount";
    case ChargeTotal::StampDuty: return "stampDutyAmount";
    case ChargeTotal::Deductions: return "deductionsAmount";
    }
    return "";
}

double TSummaryTotals::gross() const
{
    double g = net + vat;
    for (int type = 1; type <= 5; ++type) {
        const ChargeShape* s = ChargeShapeOfType(type);
        // Net 100, VAT 24, withheld 20 and fees 5 give 100 + 24 - 20 + 5 = 109.
        g += s->grossSign * (*this)[s->total];
    }
    return RoundValue(g, -2);
}

} // namespace qv
