/*
 * Maps, lists and edits the rows of SHIPKINDS. A new row gets a proposed key from initNew, a copy
 * takes the description and, with exceptions, the move purpose of its source, and validate holds
 * both to the same rules. The purpose itself is chosen from the lookup that MovePurposes reads.
 */
#include "masterdata/ShipKinds.h"

namespace qv {

const ColumnMap<TShipKind>& ShipKindColumns()
{
    using S = TShipKind;
    static const ColumnMap<S> map = ColumnMap<S>(QStringLiteral("SHIPKINDS"))
                                        .key("ShipKindId", &S::ShipKindId)
                                        .column("ShipKindName", &S::ShipKindName)
                                        .column("MyData_movePerpose", &S::MyData_movePerpose);
    return map;
}

ListSpec ShipKindsListSpec()
{
    return ListSpec::codeAndDescription(QStringLiteral("SHIPKINDS"), QStringLiteral("ShipKindId"),
                                        QStringLiteral("ShipKindName"));
}

QList<LookupItem> TNewShipKindDM::MovePurposes()
{
    // Only active purposes are offered, so a row that stores a purpose since made inactive has no
    // entry here. The first column is the value, the second its text.
    return ReadLookup(database(), QStringLiteral("SELECT MyData_movePerpose, MyData_movePerposeName FROM AADE_MovePerpose "
                                                 "WHERE IsActive = 1 ORDER BY MyData_movePerpose"));
}

void TNewShipKindDM::initNew(TShipKind& r)
{
    // MAX over an empty table is NULL, which toInt turns into 0, so the first key is 1; with a
    // largest key of 7 the next is 8. Gaps are not refilled. The key is proposed, not reserved,
    // hence the check in validate.
    const int largest = database().scalar(QStringLiteral("SELECT MAX(ShipKindId) AS MaxShipKindId FROM SHIPKINDS")).toInt();
    r.ShipKindId = largest > 0 ? largest + 1 : 1;
}

void TNewShipKindDM::copy(const TShipKind& source, TShipKind& target)
{
    target.ShipKindName = source.ShipKindName;
    // Purposes that a copy must not take over unseen: the user chooses again.
    const int purpose = source.MyData_movePerpose.value_or(0);
    // 6 and 15 to 18 are left out; 14 and 19 are copied. A source without a purpose counts as 0
    // and passes, which copies the empty value.
    if (purpose != 6 && (purpose < 15 || purpose > 18))
        target.MyData_movePerpose = source.MyData_movePerpose;
}

void TNewShipKindDM::validate(TShipKind& r, bool inserting)
{
    if (r.ShipKindName.isEmpty())
        refuse("ShipKindName", QStringLiteral("Παρακαλώ καταχωρήστε την περιγραφή του σκοπού διακίνησης."));
    // Also catches a copy whose purpose was left out and not chosen again.
    if (!r.MyData_movePerpose)
        refuse("MyData_movePerpose", QStringLiteral("Παρακαλώ επιλέξτε τον κωδικό σκοπού διακίνησης MyData."));
    // Checked on insert only: a stored row would find its own key.
    if (inserting && exists(QStringLiteral("SELECT ShipKindId FROM SHIPKINDS WHERE ShipKindId = ?"), {r.ShipKindId}))
        refuse("ShipKindId", QStringLiteral("Ο κωδικός του σκοπού διακίνησης είναι ήδη καταχωρημένος."));
}

QString TNewShipKindDM::notFoundText(const ListKey& key) const
{
    return QStringLiteral("Ο σκοπός διακίνησης %1 δεν βρέθηκε.").arg(key.value(0).toInt());
}

QString TNewShipKindDM::copyWithoutSelectionText() const
{
    return QStringLiteral("Πρέπει να επιλέξετε κάποιο σκοπό διακίνησης\r\nγια να κάνετε αντιγραφή.");
}

} // namespace qv
