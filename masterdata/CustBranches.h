#pragma once

#include "masterdata/BranchChecks.h"
#include "masterdata/Lookups.h"
#include "masterdata/MasterEdit.h"

namespace qv {

// A row of CUSTBRANCH: a branch of a counterparty.
struct TCustBranch {
    int CUSTBRANCHID = -1;
    int CUSTID = 0;
    QString CODE;
    QString TITLE;
    QString NAME;
    std::optional<int> MYDATA_BRANCHCODE;
    QString ADDRESS;
    QString STREETNUMBER;
    QString ZIP;
    QString CITY;
    QString PHONE1;
    std::optional<int> CountryID;
    bool ISACTIVE = true;
    QString EMAIL;
};

const ColumnMap<TCustBranch>& CustBranchColumns();

// The branches of a counterparty, as its edit window lists them (filtered by CUSTID).
ListSpec CustBranchesListSpec();
SqlFilter CustBranchesOf(int custId);

// The branch being edited (TCustNewBranchDM). Branches are switched off,
// never deleted.
class TCustNewBranchDM : public TMasterEditDM<TCustBranch>, public TBranchChecks {
public:
    TCustNewBranchDM(Database& db, int custId) : TMasterEditDM(db), m_custId(custId) {}

    // CustNewBranch(aCUSTID, aCUSTBRANCHID): a branch id below 0 is a new branch.
    void CustNewBranch(int custBranchId) { open(OpenMode::Edit, ListKey{custBranchId < 0 ? -1 : custBranchId}); }
    bool CheckBranchInvoices(int custBranchId) const;
    QList<LookupItem> Countries();

    int messageId() const override { return Msg::WM_REFRESH_CUSTBRANCHES; }
    bool canDelete() const override { return false; }

    static inline const QString NoCode = QStringLiteral("Παρακαλώ καταχωρήστε ένα κωδικό για το υποκατάστημα.");
    static inline const QString NotFound = QStringLiteral("Το υποκατάστημα με id %1 δεν βρέθηκε.");

protected:
    const ColumnMap<TCustBranch>& map() const override { return CustBranchColumns(); }
    void initNew(TCustBranch& r) override;
    void validate(TCustBranch& r, bool inserting) override;
    bool identityKey() const override { return true; }
    QString notFoundText(const ListKey& key) const override { return NotFound.arg(key.value(0).toInt()); }
    QString rowCondition() const override { return QStringLiteral("CUSTID = ?"); }
    QVariantList rowConditionValues(const TCustBranch& r) const override { return {r.CUSTID}; }
    QVariantList rowConditionValues(const ListKey&) const override { return {m_custId}; }

private:
    int m_custId;
};

} // namespace qv
