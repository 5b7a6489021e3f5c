#pragma once

#include "masterdata/FeeSetup.h"
#include "shell/ui/TfrBaseSearchForm.h"

#include <functional>
#include <optional>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {

// The frame of the three fee windows: the fixed text at the top, the
// numbered buttons that each make one row (shown only while it is missing)
// and "Κλείσιμο". A refusal of a step is shown and its button stays.
class TfrFeeSetupBase : public TfrBaseSearchForm {
    Q_OBJECT
public:
    TfrFeeSetupBase(Database& db, const QString& caption, const QStringList& text, QWidget* parent);

protected:
    // A numbered button ("1.", "2.") with its caption, in order.
    QPushButton* addStep(const char* name, const QString& number, const QString& caption, std::function<void()> run);
    // Shows each button as its row says (run when shown and activated).
    virtual void showMissingRows() = 0;
    // A step's button goes once its row exists.
    static void done(QPushButton* button);
    QVBoxLayout* stepsLayout() const { return m_steps; }
    bool event(QEvent* event) override;

    TFeeSetup m_fees;

private:
    QVBoxLayout* m_steps;
};

// "Εισαγωγή Περιβαλλοντικού Τέλους".
class TfrSetBagTax : public TfrFeeSetupBase {
    Q_OBJECT
public:
    explicit TfrSetBagTax(Database& db, QWidget* parent = nullptr);
    void btnImportExpnClick();
    void btnImportMtrlClick();

protected:
    void showMissingRows() override;

private:
    QPushButton* m_charge;
    QPushButton* m_item;
};

// "Εισαγωγή Φόρου Διαμονής".
class TfrSetAcmdnTax : public TfrFeeSetupBase {
    Q_OBJECT
public:
    explicit TfrSetAcmdnTax(Database& db, QWidget* parent = nullptr);
    void btnImportExpnClick();
    void btnImportMtrlClick();
    // The chosen category (FExpCatId); nothing until one is chosen.
    std::optional<int> category() const;

protected:
    void showMissingRows() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QComboBox* m_category;
    QPushButton* m_charge;
    QPushButton* m_item;
    bool m_added = false; // vExpnAdded or vMtrlAdded
};

// "Εισαγωγή Ειδών Πιστωτικού ΦΠΑ".
class TfrSetCreditVatItems : public TfrFeeSetupBase {
    Q_OBJECT
public:
    explicit TfrSetCreditVatItems(Database& db, QWidget* parent = nullptr);
    void btnImportMtrlClick();
    bool MtrlExists() { return m_fees.CreditVatItemsExist(); }

protected:
    void showMissingRows() override;

private:
    QPushButton* m_items;
};

} // namespace qv
