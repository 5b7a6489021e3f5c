#pragma once

#include "masterdata/Lookups.h"
#include "masterdata/MasterEdit.h"

namespace qv {

// A VAT exemption reason (AADE_VatExemptionCategory); only its UBL code changes.
struct TVatExemption {
    int MyData_vatExemptionCategory = 0;
    QString MyData_vatExemptionCategoryName;
    QString MyData_vatExemptionCategoryNum;
    QString MyData_vatExemptionCategoryNameEng;
    std::optional<int> VatExemptionUblId;
};

const ColumnMap<TVatExemption>& VatExemptionColumns();
ListSpec VatExemptionsListSpec();

// The reason being edited (TNewVatExemptionDM): stored without checks and
// without telling other windows; its window stays open.
class TNewVatExemptionDM : public TMasterEditDM<TVatExemption> {
public:
    using TMasterEditDM::TMasterEditDM;

    int messageId() const override { return 0; }
    bool canCreate() const override { return false; }
    bool canDelete() const override { return false; }
    // The UBL codes as "code - description".
    QList<LookupItem> UblCodes();

protected:
    const ColumnMap<TVatExemption>& map() const override { return VatExemptionColumns(); }
    void initNew(TVatExemption&) override {}
    void validate(TVatExemption&, bool) override {}
    QString notFoundText(const ListKey& key) const override;
    QString noSelectionText() const override;
};

} // namespace qv
