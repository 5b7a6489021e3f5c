#pragma once

#include "documents/editor/ReceiptsList.h"
#include "documents/ui/TfrNewInv.h"
#include "masterdata/ui/TMasterListWindow.h"

class QLabel;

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
    void deleteCurrent() override;
    // "Ακύρωση παραστατικού" of the selected receipt.
    void cancelCurrent();
    // "Επανυπολογισμός myDATA" of the selected receipt.
    void recalculateCurrent();
    // The two counters of the year (when the window is shown).
    void showCounters();

    QAction* cancelAction() const { return m_cancel; }
    QAction* recalculateAction() const { return m_recalculate; }
    QLabel* notSentLabel() const { return m_notSent; }
    QLabel* notPrintedLabel() const { return m_notPrinted; }

    // Opens the receipt editor modally (tests replace it).
    using EditorRunner = std::function<void(TNewInvContext&, const TNewInvRequest&, QWidget*)>;
    static void setEditorRunner(EditorRunner runner);

    static inline const QString ClassName = QStringLiteral("TfrInvoicesDctr");
    static inline const QString NotSentText = QStringLiteral("0 παραστατικά που δεν στάλθηκαν στο MyData");
    static inline const QString NotPrintedText = QStringLiteral("0 παραστατικά που δεν έχουν εκτυπωθεί");

protected:
    QDialog* createEditor(OpenMode mode, const ListKey& key) override;
    void showEvent(QShowEvent* event) override;

private:
    void openEditor(const TNewInvRequest& request);

    TNewInvContext m_context;
    TInvoicesDctrDM m_module;
    QAction* m_cancel = nullptr;
    QAction* m_recalculate = nullptr;
    QLabel* m_notSent = nullptr;
    QLabel* m_notPrinted = nullptr;
};

} // namespace qv
