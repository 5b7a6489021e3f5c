#pragma once

#include "masterdata/Carriers.h"
#include "masterdata/ui/TMasterEditWindow.h"
#include "masterdata/ui/TMasterListWindow.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace qv {

// "Μεταφορείς": a carrier with its address and contacts; the e-mail and web
// links open in the desktop's programs.
class TfrNewCarrier : public TMasterEditWindowOf<TNewCarrierDM> {
    Q_OBJECT
public:
    TfrNewCarrier(Database& db, OpenMode mode, const ListKey& key, QWidget* parent = nullptr);
    QTabWidget* tabs() const { return m_tabs; }

    void aSendEmail1Execute();
    void aSendEmail2Execute();
    void aViewWebpageExecute();
    // "Ενημέρωση μέσω internet (Γ.Γ.Π.Σ.)": the registry lookup dialog.
    void aGetAfmGsis();

private:
    QTabWidget* m_tabs = nullptr;
};

TMasterListWindow* CreateCarrierList(Database& db);

} // namespace qv
