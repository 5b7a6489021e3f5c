#pragma once

#include "masterdata/CustBranches.h"
#include "masterdata/CustomerEdit.h"
#include "masterdata/ui/TMasterEditWindow.h"
#include "masterdata/ui/TMasterListWindow.h"
#include "shell/ui/TfrBaseSearchForm.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace qv {

class TCustLedgerPanel;
class TMasterDetailGrid;

// "Συναλλασσόμενοι": the customers or the suppliers with the balance of that
// kind, the search that narrows them (kept when the kind changes, dropped by
// a refresh), and the delete of a counterparty that no document names.
class TfrCustomers : public TMasterListWindow {
    Q_OBJECT
public:
    TfrCustomers(Database& db, TCustomerSettings settings, QWidget* parent = nullptr);

    void setKind(CounterpartyKind kind); // FilterByType
    CounterpartyKind kind() const { return m_kind; }
    void refresh() override;             // aRefreshCust
    void searchRecords() override;       // aSearchCust
    void deleteCurrent() override;       // aDeleteCust
    // The search in force (empty after a refresh).
    const SqlFilter& search() const { return m_search; }
    QRadioButton* kindButton(CounterpartyKind kind) const;

protected:
    QDialog* createEditor(OpenMode mode, const ListKey& key) override;

private:
    Database& m_db;
    TCustomerSettings m_settings;
    TCustomerService m_service;
    CounterpartyKind m_kind = CounterpartyKind::Customer;
    SqlFilter m_search;
    QButtonGroup* m_kinds = nullptr;
};

// "Αναζήτηση Πελάτη": the fields of a customer search.
class TfrSearchCust : public TfrBaseSearchForm {
    Q_OBJECT
public:
    explicit TfrSearchCust(Database& db, QWidget* parent = nullptr);

    TCustomerSearch search() const;
    SqlFilter searchFilter() const override;

private:
    Database& m_db;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_vatNum = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_city = nullptr;
    QCheckBox* m_hasBalance = nullptr;
};

// A counterparty (TfrCustNew): its invoicing, contact and other details on
// tabs, the registry lookup, its branches and its ledgers as a customer and
// as a supplier.
class TfrCustNew : public TMasterEditWindow {
    Q_OBJECT
public:
    // custId below 0: a new counterparty (with vatNum when given); execGsis
    // runs the registry lookup as soon as the window shows; handOff receives
    // the saved customer when a document editor asked for one.
    TfrCustNew(Database& db, TCustomerSettings settings, int custId, bool execGsis = false, const QString& vatNum = {},
               TLastAddedCustomer* handOff = nullptr, QWidget* parent = nullptr);
    ~TfrCustNew() override;

    TCustNewDM& Data() { return m_data; }
    QTabWidget* tabs() const { return m_tabs; }
    TMasterDetailGrid* branches() const { return m_branches; }
    TCustLedgerPanel* ledger(CounterpartyKind kind) const;

    void aGetAfmGsis();           // "Ενημέρωση μέσω internet (Γ.Γ.Π.Σ.)"
    void newBranch();             // "Νέο Υποκατάστημα"
    void editBranch();            // "Επεξεργασία Υποκ."
    void openLink(const QString& field); // "Email", "Email1", "Webpage"

    static inline const QString SaveFirst = QStringLiteral("Πρέπει να καταχωρηθεί ο πελάτης\r\nγια να ανοίξετε νέο υποκατάστημα!");
    static inline const QString NoBranch = QStringLiteral("Δεν έχετε επιλεξει υποκατάστημα!");
    // The tax authority's public register of contracting authorities.
    static inline const QString ContractingAuthoritiesUrl = QStringLiteral("https://www.aade.gr/");

protected:
    void fieldEdited(const QString& field) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildInvoicingTab(QWidget* page);
    void buildContactTab(QWidget* page);
    void buildOtherTab(QWidget* page);
    void vatNumLeft();
    QLabel* link(const QString& caption, const QString& field);

    Database& m_db;
    TCustNewDM m_data;
    bool m_gsisExec;
    bool m_gsisRan = false;
    QTabWidget* m_tabs = nullptr;
    TMasterDetailGrid* m_branches = nullptr;
    TCustLedgerPanel* m_customerLedger = nullptr;
    TCustLedgerPanel* m_supplierLedger = nullptr;
    QString m_checkedVatNum;
};

// A branch of a counterparty (TfrCustNewBranch); never deleted, switched off.
class TfrCustNewBranch : public TMasterEditWindowOf<TCustNewBranchDM> {
    Q_OBJECT
public:
    TfrCustNewBranch(Database& db, int custId, int custBranchId, const QString& custName, QWidget* parent = nullptr);
};

} // namespace qv
