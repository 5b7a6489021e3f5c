#pragma once

#include "masterdata/Lookups.h"
#include "masterdata/MasterEdit.h"

namespace qv {

// A rate period of a VAT category: one row of VAT, named by VatID and VatPercent.
struct TVatCateg {
    int VatID = 0;
    double VatPercent = 0;
    double VatLowPercent = 0;
    QDateTime EndDate;
    QString ACNESEX;
    QString ACNESEXLOW;
    std::optional<int> MyData_VatId;
    std::optional<int> MyData_LowPerc_VatId;
    QString VatName;
};

const ColumnMap<TVatCateg>& VatCategColumns();
ListSpec VatCategsListSpec();

// The VAT category being edited (TNewVatCategDM): only the accounts of a
// current rate change; a past period is read only; none is added or deleted.
class TNewVatCategDM : public TMasterEditDM<TVatCateg> {
public:
    using TMasterEditDM::TMasterEditDM;

    int messageId() const override { return Msg::WM_REFRESH_VATCATEGS; }
    bool canCreate() const override { return false; }
    bool canDelete() const override { return false; }
    QList<LookupItem> VatCategories();

protected:
    const ColumnMap<TVatCateg>& map() const override { return VatCategColumns(); }
    void initNew(TVatCateg&) override {}
    void validate(TVatCateg&, bool) override {}
    bool opensReadOnly(const TVatCateg& r) const override { return r.EndDate.isValid(); }
    QString rowCondition() const override { return QStringLiteral("VatPercent = ?"); }
    QVariantList rowConditionValues(const TVatCateg& r) const override { return {r.VatPercent}; }
    QVariantList rowConditionValues(const ListKey& key) const override { return {key.value(1).toDouble()}; }
    QString notFoundText(const ListKey& key) const override;
    QString noSelectionText() const override;
};

} // namespace qv
