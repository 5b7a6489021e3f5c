#pragma once

#include "masterdata/ui/TMasterEditWindow.h"
#include "settings/Branches.h"

namespace qv {

// A branch of the company, new or changed (modal). After a save the branches
// shown elsewhere are told (WM_REFRESH_BRANCHES) and the window closes.
class TfrNewBranch : public TMasterEditWindowOf<TNewBranchDM> {
    Q_OBJECT
public:
    // aBRANCHID below 0: a new branch of the company.
    TfrNewBranch(Database& db, int aCOMPANY, const QString& aCompanyName, int aBRANCHID, QWidget* parent = nullptr);
};

} // namespace qv
