#pragma once

#include "masterdata/CustomerLedger.h"
#include "masterdata/Customers.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace qv {

class TCustNewDM;
class TDateEdit;

// One ledger tab of the counterparty window ("Καρτέλα πελάτη" or "Καρτέλα
// προμηθευτή"): the period chooser with its dates, the button that loads the
// period, the movements with their running balance and the sums below them.
// Choosing a period does not load it; the button does.
class TCustLedgerPanel : public QWidget {
    Q_OBJECT
public:
    TCustLedgerPanel(TCustNewDM& data, CounterpartyKind kind, QWidget* parent = nullptr);

    // Sets the dates of a period, shown, read-only or editable as it says.
    void choose(LedgerPeriod period);
    // Loads the chosen period.
    void load();
    // The tab was shown: back to today, loaded at once.
    void showToday();

    const TCustLedger& ledger() const { return m_ledger; }
    QComboBox* chooser() const { return m_chooser; }
    TDateEdit* fromEdit() const { return m_from; }
    TDateEdit* toEdit() const { return m_to; }
    QPushButton* loadButton() const { return m_load; }
    QTableWidget* grid() const { return m_grid; }
    // The sums under the debit, credit and balance columns ("%12.2f").
    QStringList footer() const;

private:
    TCustNewDM& m_data;
    CounterpartyKind m_kind;
    TCustLedger m_ledger;
    QComboBox* m_chooser = nullptr;
    QLabel* m_fromLabel = nullptr;
    QLabel* m_toLabel = nullptr;
    TDateEdit* m_from = nullptr;
    TDateEdit* m_to = nullptr;
    QPushButton* m_load = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_sumDebit = nullptr;
    QLabel* m_sumCredit = nullptr;
    QLabel* m_sumBalance = nullptr;
};

} // namespace qv
