/*
 * Maps and lists the rate periods in VAT and supplies the lookup and messages for editing one. A
 * period is named by VatID together with VatPercent, so the list hands over both and the edit
 * class uses the second to narrow its statements to one period.
 */
#include "masterdata/VatCategories.h"

#include "shell/core/GreekFigures.h"

namespace qv {

const ColumnMap<TVatCateg>& VatCategColumns()
{
    using V = TVatCateg;
    // VatID alone is the mapped key, although several periods can share it; rowCondition in the
    // class adds VatPercent to tell them apart. The two account fields are the only ones mapped as
    // plain columns, the rest being read only.
    static const ColumnMap<V> map = ColumnMap<V>(QStringLiteral("VAT"))
                                        .key("VatID", &V::VatID)
                                        .readOnly("VatPercent", &V::VatPercent)
                                        .readOnly("VatLowPercent", &V::VatLowPercent)
                                        .readOnly("EndDate", &V::EndDate)
                                        .column("ACNESEX", &V::ACNESEX)
                                        .column("ACNESEXLOW", &V::ACNESEXLOW)
                                        .readOnly("MyData_VatId", &V::MyData_VatId)
                                        .readOnly("MyData_LowPerc_VatId", &V::MyData_LowPerc_VatId)
                                        .readOnly("VatName", &V::VatName);
    return map;
}

ListSpec VatCategsListSpec()
{
    using K = ListColumn::Kind;
    ListSpec spec;
    spec.from = QStringLiteral("VAT");
    spec.columns = {
        ListColumn(QStringLiteral("VatID"), QStringLiteral("Κωδικός"), K::Integer),
        ListColumn(QStringLiteral("VatName"), QStringLiteral("Περιγραφή")),
        ListColumn(QStringLiteral("VatPercent"), QStringLiteral("Ποσοστό"), K::Number),
        ListColumn(QStringLiteral("VatLowPercent"), QStringLiteral("Μειωμένο Ποσοστό"), K::Number),
        ListColumn(QStringLiteral("EndDate"), QStringLiteral("Ημ. Λήξης"), K::Date),
        ListColumn(QStringLiteral("ACNESEX"), QStringLiteral("Λογαριασμός")),
        ListColumn(QStringLiteral("ACNESEXLOW"), QStringLiteral("Λογαρ.Μειωμένου")),
        ListColumn(QStringLiteral("MyData_VatId"), QStringLiteral("Κωδ. MyData"), K::Integer).hidden(),
        ListColumn(QStringLiteral("MyData_LowPerc_VatId"), QStringLiteral("Κωδ. MyData Μειωμένου"), K::Integer).hidden(),
    };
    // The order is fixed: notFoundText reads VatID at position 0 and VatPercent at 1, and
    // rowConditionValues also takes the percentage from position 1. Swapping them would look up
    // the wrong period.
    spec.keyFields = {QStringLiteral("VatID"), QStringLiteral("VatPercent")};
    return spec;
}

QList<LookupItem> TNewVatCategDM::VatCategories()
{
    // Read without a filter, in the order of the codes.
    return ReadLookup(database(), QStringLiteral("SELECT MyData_VatCategID, MyData_VatCategName FROM AADE_VatCategories "
                                                 "ORDER BY MyData_VatCategID"));
}

QString TNewVatCategDM::notFoundText(const ListKey& key) const
{
    // The first arg fills %1 and the second %2; the percent sign after %2 is plain text and stays
    // in the message. Both parts are shown because VatID alone does not say which period was
    // sought.
    return QStringLiteral("Η κατηγορία Φ.Π.Α. %1 (%2%) δεν βρέθηκε.")
        .arg(key.value(0).toInt())
        .arg(GreekFigure(key.value(1).toDouble()));
}

QString TNewVatCategDM::noSelectionText() const
{
    return QStringLiteral("Δεν έχετε επιλέξει κάποια κατηγορία\r\nΦ.Π.Α. για μεταβολή.");
}

} // namespace qv
