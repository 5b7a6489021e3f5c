#pragma once

#include "masterdata/Lookups.h"
#include "masterdata/MasterEdit.h"

namespace qv {

// A row of SHIPKINDS.
struct TShipKind {
    int ShipKindId = 0;
    QString ShipKindName;
    std::optional<int> MyData_movePerpose;
};

const ColumnMap<TShipKind>& ShipKindColumns();
ListSpec ShipKindsListSpec();

// The movement purpose being edited (TNewShipKindDM); none is deleted.
class TNewShipKindDM : public TMasterEditDM<TShipKind> {
public:
    using TMasterEditDM::TMasterEditDM;

    int messageId() const override { return Msg::WM_REFRESH_SHIPKINDS; }
    bool canDelete() const override { return false; }
    // The active myDATA move purposes.
    QList<LookupItem> MovePurposes();

protected:
    const ColumnMap<TShipKind>& map() const override { return ShipKindColumns(); }
    void initNew(TShipKind& r) override;
    void copy(const TShipKind& source, TShipKind& target) override;
    void validate(TShipKind& r, bool inserting) override;
    QString notFoundText(const ListKey& key) const override;
    QString copyWithoutSelectionText() const override;
};

} // namespace qv
