#pragma once

#include "documents/ui/TInvEditorWindow.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTimeEdit;
class QToolButton;

namespace qv {

class Database;
class ProviderHandOff;
class TDmMain;
class TInvLinesModel;
class TGridFooter;
class TePelatesTab;
class TRegisterClients;

// "Νέο παραστατικό": the modal window in which a sales document is entered,
// looked at, saved, issued, transmitted, printed and deleted. It holds the
// document (TDmNewInv), its print module and the flow; the controls only
// show the document and hand every change to its rules.
class TfrNewInv : public TInvEditorWindow {
    Q_OBJECT
public:
    TfrNewInv(TNewInvContext context, TNewInvRequest request, QWidget* parent = nullptr);

    TDmNewInv& Data() { return m_data; }

    // The commands of this window (the others are every editor's).
    void aDelete();
    void aGetCustVat();
    void aGetCustName();
    void aGetCustCode();
    void aInvTax();
    void aReverseAddresses();
    // "Αναζήτηση Προκαταβολών POS" and the prepayments' "Διαγραφή επιλεγμένης γραμμής".
    void aSearchPOSPayments();
    void aDelPOSCorrelLine();

    // Controls the tests drive.
    QLineEdit* vatEdit() const { return m_vat; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* custCodeEdit() const { return m_custCode; }
    QLineEdit* numberEdit() const { return m_number; }
    QLineEdit* discPercEdit() const { return m_discPerc; }
    QLineEdit* discountEdit() const { return m_discount; }
    QLineEdit* netBox() const { return m_net; }
    QLineEdit* vatBox() const { return m_vatAmount; }
    QTabWidget* tabs() const { return m_tabs; }
    // The accommodation panel (shown on a workstation of an accommodation business).
    QWidget* hotelPanel() const { return m_hotel; }
    TDateEdit* stayStartEdit() const { return m_stayStart; }
    TDateEdit* stayEndEdit() const { return m_stayEnd; }
    QComboBox* carrierBox() const { return m_carrier; }
    // "Διακίνηση Αγαθών": shown for a series that moves goods.
    QLabel* goodsMark() const { return m_goods; }
    QPushButton* searchPrepaymentsButton() const { return m_searchPrepayments; }
    QTableWidget* prepaymentsGrid() const { return m_prepayments; }
    TGridFooter* prepaymentsFooter() const { return m_prepaymentsFooter; }
    QAction* delPrepaymentAction() const { return m_delPrepayment; }
    QTableWidget* correlatedGrid() const { return m_correlated; }

    // What is kept per workstation: the window's place and the small grids' layouts.
    static inline const QString PlacementName = QStringLiteral("TfrNewInv");
    static inline const QString PrepaymentsLayout = QStringLiteral("TfrNewInv.dbgPOSCorrelated");
    static inline const QString CorrelatedLayout = QStringLiteral("TfrNewInv.dbgInvCorrelated");
    QTableWidget* vatAnalysis() const { return m_vatAnal; }
    QLineEdit* markBox() const;
    editorui::TMyDataTab* myDataTab() const { return m_myData; }
    QPushButton* chargesButton() const { return m_expButton; }
    // The "e-Pelates" tab; none without the register's clients.
    TePelatesTab* registerTab() const { return m_register; }
    bool registerTabShown() const;

    static inline const QString NewCaption = QStringLiteral("Νέο παραστατικό");
    static inline const QString NoCustCode = QStringLiteral("Παρακαλώ συμπληρώστε κωδικό πελάτη.");
    static inline const QString NoCustName = QStringLiteral("Παρακαλώ συμπληρώστε επωνυμία.");
    static inline const QString NoCustVat = QStringLiteral("Παρακαλώ συμπληρώστε το ΑΦΜ.");
    static inline const QString NoCustWithCode = QStringLiteral("Δεν βρέθηκε πελάτης με κωδικό ");
    static inline const QString ChargesCleared =
        QStringLiteral("Προσοχή διαγράφηκαν τα μεταφορικά!!!\r\n\r\nΠρέπει να καταχωρηθούν εκ νέου.");
    static inline const QString DateAhead = QStringLiteral("ΠΡΟΣΟΧΗ!!! Η ημερομηνία είναι\r\nμεγαλύτερη της σημερινής.");
    static inline const QString DispatchBefore =
        QStringLiteral("ΠΡΟΣΟΧΗ!!! Η ημερομηνία έναρξης αποστολής\r\nείναι μικρότερη της σημερινής.");
    static inline const QString NoStartAddress = QStringLiteral("Δεν υπάρχει η διεύθυνση φόρτωσης!");
    static inline const QString NoDeliveryAddress = QStringLiteral("Δεν υπάρχει η διεύθυνση παράδοσης!");
    static inline const QString NotSent = editorui::TMyDataTab::NotSent;
    static inline const QString StayQuantity = QStringLiteral("θέλετε να αλλάξετε την ποσότητα στις γραμμές;");

protected:
    TDmNewInv& document() override { return m_data; }
    void load() override; // every control from the document
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    // TNewInvFlowView
    void showVatAnalysis() override;
    void setCaption(const QString& caption) override;
    void reloadCorrelated() override;
    void startNextDocument() override;
    void documentReopened() override;

    enum class CustomerField { Vat, Name, Code };

    void open(const TNewInvRequest& request);
    void setUpAfterOpening(tInvCmd cmd, int invId);
    QWidget* buildHeader();
    QWidget* buildGeneralTab();
    QWidget* buildTotals();
    TDateEdit* stayDate(QFormLayout* form, const QString& caption, QDateTime TInvHeader::*member);
    void stayEndLeft();
    void fillCarriers();
    QWidget* buildTransportTab();
    QWidget* buildB2gTab();
    QWidget* buildMyDataTab();
    QWidget* buildPrepaymentsTab();
    QWidget* buildCorrelatedTab();
    // The "e-Pelates" tab for a document that can be correlated with the register.
    void showRegisterTab();
    // TNewInvFlowView: the register tab follows the document read again.
    void documentRefreshed() override;

    void loadTotals() override; // the totals boxes (message 1133)
    void loadMyData();
    void updateState();     // enabled commands and read-only rules
    void seriesChanged();
    void lookUpCustomer(CustomerField field);

    TDmNewInv m_data;

    QLabel* m_numberLabel = nullptr;
    QLineEdit* m_number = nullptr;
    QComboBox* m_branch = nullptr;
    QLabel* m_goods = nullptr;

    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_vat = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_custCode = nullptr;
    QComboBox* m_custBranch = nullptr;
    QPushButton* m_more = nullptr;
    QWidget* m_general = nullptr;
    QWidget* m_hotel = nullptr;
    QWidget* m_reverse = nullptr;
    QComboBox* m_reversePurpose = nullptr;
    QComboBox* m_purpose = nullptr;
    QComboBox* m_carrier = nullptr;
    TDateEdit* m_stayStart = nullptr;
    TDateEdit* m_stayEnd = nullptr;
    bool m_stayChanged = false; // a day of the stay changed since the end was last left

    QLineEdit* m_net = nullptr;
    QLineEdit* m_qty = nullptr;
    QLineEdit* m_discPerc = nullptr;
    QLineEdit* m_discount = nullptr;
    QLineEdit* m_taxes = nullptr;
    QLineEdit* m_vatAmount = nullptr;

    editorui::TMyDataTab* m_myData = nullptr;
    QTableWidget* m_prepayments = nullptr;
    TGridFooter* m_prepaymentsFooter = nullptr;
    QAction* m_delPrepayment = nullptr;
    QPushButton* m_searchPrepayments = nullptr;
    QTableWidget* m_correlated = nullptr;
    TePelatesTab* m_register = nullptr;
    bool m_registerOffered = false; // opened with the register tab, for a company with register access
};

} // namespace qv
