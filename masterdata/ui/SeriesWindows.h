#pragma once

#include "masterdata/Series.h"
#include "masterdata/ui/TMasterEditWindow.h"
#include "masterdata/ui/TMasterListWindow.h"
#include "shell/ui/TAdminPassDlg.h"
#include "shell/ui/TfrBaseSearchForm.h"

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qv {

// "Σειρές Παραστατικών": the series, with their activation one by one or all together.
class TfrSeriesList : public TMasterListWindow {
    Q_OBJECT
public:
    // The advanced tab of the series window asks the administrator code through ask.
    TfrSeriesList(Database& db, AdminCodeAsker ask, QWidget* parent = nullptr);

    QAction* activateAction() const { return m_activate; }
    QAction* deactivateAction() const { return m_deactivate; }
    QAction* activateAllAction() const { return m_activateAll; }
    QAction* deactivateAllAction() const { return m_deactivateAll; }

    // The selected rows, or every series below the cancellation series.
    void setSelectedActive(bool active);
    void setAllActive(bool active);

    static inline const QString AskSelected = QStringLiteral("Θέλετε οι επλιγεμένες σειρές να γινούν ");
    static inline const QString AskAll = QStringLiteral("ΠΡΟΣΟΧΗ!! Όλες σειρές να γινούν ");
    static inline const QString Active = QStringLiteral("ενεργές;");
    static inline const QString Inactive = QStringLiteral("ανενεργές;");

protected:
    QDialog* createEditor(OpenMode mode, const ListKey& key) override;

private:
    Database& m_db;
    AdminCodeAsker m_ask;
    QAction* m_activate = nullptr;
    QAction* m_deactivate = nullptr;
    QAction* m_activateAll = nullptr;
    QAction* m_deactivateAll = nullptr;
};

// A series: new, changed or copied, on seven tabs; the last one,
// "Advanced", shows its fields only after the administrator code, asked on
// every visit.
class TfrNewSeries : public TMasterEditWindow {
    Q_OBJECT
public:
    TfrNewSeries(Database& db, OpenMode mode, const ListKey& key, AdminCodeAsker ask, QWidget* parent = nullptr);
    TNewSeriesDM& Data() { return m_data; }

    // The "Μετασχηματισμός" tab: the target chosen is added; a row of the grid deleted.
    void btnAddTrfClick();
    void deleteTargetRow();
    // Whether the advanced fields are shown now.
    bool advancedShown() const;

    static inline const int AdvancedTab = 6;

protected:
    void fieldEdited(const QString& field) override;

private:
    void tabChanged(int index);
    void loadTargets();
    // A print form is chosen only while its switch is on; off empties it.
    void followPrintSwitches(bool emptyForms);

    TNewSeriesDM m_data;
    AdminCodeAsker m_ask;
    QComboBox* m_candidates = nullptr;
    QTableWidget* m_targets = nullptr;
    QAction* m_removeTarget = nullptr;
    QWidget* m_advanced = nullptr;
    int m_shownTab = 0;
    bool m_switching = false;
};

// "Αρχικοποίηση Σειρών": the approval mark of the series before the first document.
class TfrSetSeriesSr : public TfrBaseSearchForm {
    Q_OBJECT
public:
    explicit TfrSetSeriesSr(QWidget* parent = nullptr);
    // The typed mark (xSeriesSr), when not empty.
    std::optional<QString> xSeriesSr() const;

    static inline const QString Explanation = QStringLiteral(
        "Η σειρά θεώρησης προστίθεται στη σύντμηση και στην περιγραφή κάθε σειράς παραστατικών.\r\n"
        "Η ενημέρωση γίνεται μόνο όταν δεν υπάρχουν καταχωρημένα παραστατικά.");

private:
    QLineEdit* m_mark;
};

// The main window's series mark prompt over TfrSetSeriesSr.
std::optional<QString> AskSeriesMark(QWidget* parent);

} // namespace qv
