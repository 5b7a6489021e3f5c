#pragma once

#include "masterdata/BranchChecks.h"
#include "masterdata/Lookups.h"
#include "masterdata/MasterEdit.h"

namespace qv {

// A branch (installation) of the company, a row of BRANCH.
struct TBranch {
    int BRANCHID = 0; // 0 until drawn from the sequence "BranchId" on the first save
    int COMPANY = 0;
    QString TITLE;
    std::optional<int> MYDATA_BRANCHCODE;
    QString ADDRESS;
    QString STREETNUMBER;
    QString ZIP;
    QString CITY;
    QString PHONE1;
    std::optional<int> CountryID;
    bool ISWHOUSE = false;
    bool ISACTIVE = true;
    QString ADDRESSENG;
    QString STREETNUMBERENG;
    QString ZIPENG;
    QString CITYENG;
};

const ColumnMap<TBranch>& BranchColumns();

// The branches of a company as its window lists them (id, title, address).
ListSpec BranchesListSpec();

// The branch being edited (TNewBranchDM). A new branch belongs to the given
// company, is active and no storage place; its id is drawn on the first save
// and kept from then on, even when that save is refused. Branches are never
// deleted here.
class TNewBranchDM : public TMasterEditDM<TBranch>, public TBranchChecks {
public:
    using TMasterEditDM::TMasterEditDM;

    // Opens the branch (aBRANCHID below 0: a new one for the company).
    void NewBranch(int aCOMPANY, int aBRANCHID);

    int messageId() const override { return Msg::WM_REFRESH_BRANCHES; }
    bool canDelete() const override { return false; }

    static inline const QString NoneSelected = QStringLiteral("Δεν έχετε επιλεξει υποκατάστημα!");

protected:
    const ColumnMap<TBranch>& map() const override { return BranchColumns(); }
    void initNew(TBranch& r) override;
    void validate(TBranch& r, bool inserting) override;
    QString notFoundText(const ListKey& key) const override;

private:
    int m_company = 0;
};

} // namespace qv
