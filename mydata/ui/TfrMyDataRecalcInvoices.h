#pragma once

#include "masterdata/ui/TMasterListWindow.h"
#include "mydata/MyDataRecalc.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace qv {

class TCheckComboBox;
class TDmMain;
class TPeriodPicker;

// "Επανυπολογισμός myDATA": issued documents due for myDATA without a MARK,
// searched by period, series and state; the staging of the selected ones is
// rebuilt under the wait panel, and the window says what it did.
class TfrMyDataRecalcInvoices : public TMasterListWindow {
    Q_OBJECT
public:
    TfrMyDataRecalcInvoices(Database& db, TDmMain& dm, QWidget* parent = nullptr);

    // "Αναζήτηση": raises NothingFound for an empty result.
    void aSearchInvoices();
    // "Επανυπολογισμός"
    void aRecalcInvoices();

    TPeriodPicker* period() const { return m_period; }
    TCheckComboBox* series() const { return m_series; }
    QComboBox* state() const { return m_state; }
    QLabel* summary() const { return m_summary; }

protected:
    QDialog* createEditor(OpenMode, const ListKey&) override { return nullptr; }

private:
    Database& m_db;
    TDmMain& m_dm;
    TMyDataRec m_rec;
    TPeriodPicker* m_period = nullptr;
    TCheckComboBox* m_series = nullptr;
    QComboBox* m_state = nullptr;
    QLabel* m_summary = nullptr;
};

} // namespace qv
