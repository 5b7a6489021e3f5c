/*
 * Maps and lists the VAT exemption reasons and supplies what is needed to edit one. The reason and
 * its texts are read only; the user links it to a UBL code picked from the lookup that UblCodes
 * builds.
 */
#include "masterdata/VatExemptions.h"

namespace qv {

const ColumnMap<TVatExemption>& VatExemptionColumns()
{
    using V = TVatExemption;
    // VatExemptionUblId is the only plain column here, so a field that should become editable has
    // to move from readOnly to column.
    static const ColumnMap<V> map = ColumnMap<V>(QStringLiteral("AADE_VatExemptionCategory"))
                                        .key("MyData_vatExemptionCategory", &V::MyData_vatExemptionCategory)
                                        .readOnly("MyData_vatExemptionCategoryName", &V::MyData_vatExemptionCategoryName)
                                        .readOnly("MyData_vatExemptionCategoryNum", &V::MyData_vatExemptionCategoryNum)
                                        .readOnly("MyData_vatExemptionCategoryNameEng", &V::MyData_vatExemptionCategoryNameEng)
                                        .column("VatExemptionUblId", &V::VatExemptionUblId);
    return map;
}

ListSpec VatExemptionsListSpec()
{
    return ListSpec::codeAndDescription(QStringLiteral("AADE_VatExemptionCategory"),
                                        QStringLiteral("MyData_vatExemptionCategory"),
                                        QStringLiteral("MyData_vatExemptionCategoryName"));
}

QList<LookupItem> TNewVatExemptionDM::UblCodes()
{
    // The dialect writes the joining expression, since engines differ in how they concatenate. The
    // outer items are column names and the middle one is an SQL literal, so it needs its own
    // single quotes; without them it would be read as SQL.
    const QString text = database().dialect().concat(
        {QStringLiteral("VatExemptionUbl"), QStringLiteral("' - '"), QStringLiteral("VatExemptionUblName")});
    // The expression replaces %1, giving value and text columns. Sorting is by the id, not by the
    // code shown.
    return ReadLookup(database(), QStringLiteral("SELECT VatExemptionUblId, %1 AS DropDownField FROM VatExemptionsUbl "
                                                 "ORDER BY VatExemptionUblId")
                                      .arg(text));
}

QString TNewVatExemptionDM::notFoundText(const ListKey& key) const
{
    return QStringLiteral("Η κατηγορία Εξαίρεσης Φ.Π.Α. %1 δεν βρέθηκε.").arg(key.value(0).toInt());
}

QString TNewVatExemptionDM::noSelectionText() const
{
    return QStringLiteral("Δεν έχετε επιλέξει κάποια κατηγορία\r\nΕξαίρεσης Φ.Π.Α. για μεταβολή.");
}

} // namespace qv
