#pragma once

#include "masterdata/Charges.h"
#include "masterdata/ui/TMasterEditWindow.h"
#include "masterdata/ui/TMasterListWindow.h"

class QLabel;

namespace qv {

// "Επιβαρύνσεις": the list of charges.
TMasterListWindow* CreateExpenseList(Database& db);

// A charge: new, changed or copied. The categories follow the myDATA type;
// a charge on documents keeps its type and kind.
class TfrNewExpn : public TMasterEditWindowOf<TNewExpnDM> {
    Q_OBJECT
public:
    TfrNewExpn(Database& db, OpenMode mode, const ListKey& key, QWidget* parent = nullptr);

protected:
    void fieldEdited(const QString& field) override;

private:
    void lockWhatDocumentsUse();

    QLabel* m_sign = nullptr;
};

} // namespace qv
