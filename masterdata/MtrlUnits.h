#pragma once

#include "masterdata/Lookups.h"
#include "masterdata/MasterEdit.h"

namespace qv {

// A row of MTRUNITS.
struct TMtrlUnit {
    int MtrunitID = 0;
    QString Shortcut;
    QString Name;
    QString InterCode;
    std::optional<int> MyData_measurementUnit;
    QString MeasurementUnitUbl;
};

const ColumnMap<TMtrlUnit>& MtrlUnitColumns();

// The list of units (TMtrlUnitsDM).
ListSpec MtrlUnitsListSpec();

// The unit being edited (TNewMtrlUnitDM): the new key is the largest + 1, a
// copy keeps the shortcut, so it is refused until the user changes it.
class TNewMtrlUnitDM : public TMasterEditDM<TMtrlUnit> {
public:
    using TMasterEditDM::TMasterEditDM;

    int messageId() const override { return Msg::WM_REFRESH_UNITS; }
    QList<LookupItem> MeasurementUnits();

    static inline const QString CopyWithoutSelection =
        QStringLiteral("Πρέπει να επιλέξετε κάποια μονάδα μέτρησης\r\nγια να κάνετε αντιγραφή.");

protected:
    const ColumnMap<TMtrlUnit>& map() const override { return MtrlUnitColumns(); }
    void initNew(TMtrlUnit& r) override;
    void copy(const TMtrlUnit& source, TMtrlUnit& target) override;
    void validate(TMtrlUnit& r, bool inserting) override;
    void checkDelete(const TMtrlUnit& r) override;
    QString notFoundText(const ListKey& key) const override;
    QString copyWithoutSelectionText() const override { return CopyWithoutSelection; }
};

} // namespace qv
