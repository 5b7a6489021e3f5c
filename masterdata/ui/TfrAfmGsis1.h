#pragma once

#include "masterdata/AfmGsis.h"
#include "shell/ui/TfrBaseSearchForm.h"

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qv {

// "Μητρώο μη φυσικών προσώπων": the VAT-number lookup in the tax authority's
// registry. It only shows what the registry says; the window that opened it
// copies what it needs when it ends with OK (after the user agreed). The call
// runs away from the window's thread behind the wait panel, within the
// client's time limits.
class TfrAfmGsis1 : public TfrBaseSearchForm {
    Q_OBJECT
public:
    explicit TfrAfmGsis1(Database& db, QWidget* parent = nullptr);

    // The VAT number to look up (xCustAfm).
    void setCustAfm(const QString& afm);
    // The lookup (aGetGsisAfm): its messages are shown here; the dialog stays open.
    void lookup();
    // "Ενημέρωση": ends with OK only after a successful lookup the user agrees to copy.
    void update();

    // The entry found by the last lookup; nothing without one.
    const std::optional<TGsisCompanyInfo>& found() const { return m_found; }
    QString afm() const;

    static inline const QString WaitText = QStringLiteral("Έλεγχος ΑΦΜ στο μητρώο");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearResult();
    void showEntry(const TGsisCompanyInfo& info);

    TAfmGsis1DM m_data;
    TGsisRegistryClient m_client;
    std::optional<TGsisCompanyInfo> m_found;
    QLineEdit* m_afm = nullptr;
    QPushButton* m_check = nullptr;
    QCheckBox* m_active = nullptr;
    QCheckBox* m_natural = nullptr;
    QList<QLineEdit*> m_results;
    QTableWidget* m_acts = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace qv
