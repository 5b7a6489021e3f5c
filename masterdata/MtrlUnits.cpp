/*
 * Ties the units of measurement to the MTRUNITS table. The column map links each table column to a
 * field of TMtrlUnit, the list spec describes what the list of units shows, and the TNewMtrlUnitDM
 * overrides give the edit window its rules for new records, copies, saving and deleting. Materials
 * refer to a unit by its MtrunitID, so a unit that one of them uses cannot be deleted.
 */
#include "masterdata/MtrlUnits.h"

namespace qv {

const ColumnMap<TMtrlUnit>& MtrlUnitColumns()
{
    using U = TMtrlUnit;
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    static const ColumnMap<U> map = ColumnMap<U>(QStringLiteral("MTRUNITS"))
                                        .key("MtrunitID", &U::MtrunitID)
                                        .column("Shortcut", &U::Shortcut)
                                        .column("Name", &U::Name)
                                        .column("InterCode", &U::InterCode)
                                        .column("MyData_measurementUnit", &U::MyData_measurementUnit)
                                        .column("MeasurementUnitUbl", &U::MeasurementUnitUbl);
    return map;
}

ListSpec MtrlUnitsListSpec()
{
    using K = ListColumn::Kind;
    ListSpec spec;
    spec.from = QStringLiteral("MTRUNITS");
    spec.columns = {
        {QStringLiteral("MtrunitID"), QStringLiteral("Κωδικός"), K::Integer},
        {QStringLiteral("Shortcut"), QStringLiteral("Σύντμηση")},
        {QStringLiteral("Name"), QStringLiteral("Περιγραφή")},
        {QStringLiteral("InterCode"), QStringLiteral("Διεθνής Κωδικός")},
        {QStringLiteral("MeasurementUnitUbl"), QStringLiteral("Κωδικός PEPPOL")},
    };
    spec.keyFields = {QStringLiteral("MtrunitID")};
    return spec;
}

QList<LookupItem> TNewMtrlUnitDM::MeasurementUnits()
{
    return ReadLookup(database(), QStringLiteral("SELECT MyData_measurementUnit, MyData_measurementUnitName "
                                                 "FROM AADE_MeasurmentUnit ORDER BY MyData_measurementUnit"));
}

void TNewMtrlUnitDM::initNew(TMtrlUnit& r)
{
    // MAX yields null on an empty table and toInt turns that into 0, so the first unit gets 1;
    // with 7 as the largest key the next is 8.
    r.MtrunitID = database().scalar(QStringLiteral("SELECT MAX(MtrunitID) AS MaxUnitID FROM MTRUNITS")).toInt() + 1;
}

void TNewMtrlUnitDM::copy(const TMtrlUnit& source, TMtrlUnit& target)
{
    target.Shortcut = source.Shortcut;
    target.Name = source.Name;
    // An empty code is skipped, so the target keeps the value it already has.
    if (!source.InterCode.isEmpty())
        target.InterCode = source.InterCode;
    target.MyData_measurementUnit = source.MyData_measurementUnit;
}

void TNewMtrlUnitDM::validate(TMtrlUnit& r, bool inserting)
{
    if (r.Shortcut.isEmpty())
        refuse("Shortcut", QStringLiteral("Παρακαλώ καταχωρήστε την σύντμηση της μονάδας μέτρησης."));
    if (r.Name.isEmpty())
        refuse("Name", QStringLiteral("Παρακαλώ καταχωρήστε την περιγραφή της μονάδας μέτρησης."));
    // Asked on insert only: on an edit the unit's own row would match its unchanged shortcut.
    if (inserting && exists(QStringLiteral("SELECT Shortcut FROM MTRUNITS WHERE Shortcut = ?"), {r.Shortcut}))
        refuse("Shortcut", QStringLiteral("Η σύντμηση της μονάδας μέτρησης είναι ήδη καταχωρημένη."));
}

void TNewMtrlUnitDM::checkDelete(const TMtrlUnit& r)
{
    // MTRLS holds both goods and services, so this one query covers both.
    if (exists(QStringLiteral("SELECT MtrlID FROM MTRLS WHERE MtrunitID = ?"), {r.MtrunitID}))
        throw Error(QStringLiteral("Η μονάδα %1 δεν μπορεί να διαγραφεί.\r\nΥπάρχουν καταχωρημένες εγγραφές σε είδη ή υπηρεσίες.")
                        .arg(r.Name));
}

QString TNewMtrlUnitDM::notFoundText(const ListKey& key) const
{
    return QStringLiteral("Η μονάδα μέτρησης %1 δεν βρέθηκε.").arg(key.value(0).toInt());
}

} // namespace qv
