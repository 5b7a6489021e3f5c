#pragma once

#include "documents/ui/TfrNewInv.h"
#include "masterdata/ui/TMasterListWindow.h"

namespace qv {

// "Αποδείξεις": the doctors' edition's list of receipts, over the master
// lists' window: the receipts from 20 days back to 10 days ahead, newest
// first; new, edit, copy and cancel open the receipt editor; the refresh (and
// every documents-changed message) reads the date window again and keeps the
// selected receipt.
class TfrInvoicesDctr : public TMasterListWindow {
    Q_OBJECT
public:
    explicit TfrInvoicesDctr(TNewInvContext context, QWidget* parent = nullptr);

    void refresh() override;
    // "Ακύρωση παραστατικού" of the selected receipt.
    void cancelCurrent();
    QAction* cancelAction() const { return m_cancel; }

    // Opens the receipt editor modally (tests replace it).
    using EditorRunner = std::function<void(TNewInvContext&, const TNewInvRequest&, QWidget*)>;
    static void setEditorRunner(EditorRunner runner);

    static inline const QString ClassName = QStringLiteral("TfrInvoicesDctr");

protected:
    QDialog* createEditor(OpenMode mode, const ListKey& key) override;

private:
    void openEditor(const TNewInvRequest& request);

    TNewInvContext m_context;
    QAction* m_cancel = nullptr;
};

} // namespace qv
