#pragma once

#include "documents/TDbDocumentLookups.h"
#include "documents/TDmNewInv.h"
#include "documents/editor/TNewInvFlow.h"
#include "documents/print/TPrintInvDM.h"
#include "documents/ui/EditorDialogs.h"
#include "documents/ui/EditorWidgets.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QDateEdit;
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
class TePelatesTab;
class TRegisterClients;

// What an editor needs of the program: the company database, the shared data
// module, the providers' hand-off (none in a build without providers), the
// subsystems the flow may call on, the material window for the material
// search (none in a build without it) and the digital client register's
// clients of the run (none: the register tab stays closed).
struct TNewInvContext {
    Database& db;
    TDmMain& dm;
    ProviderHandOff* provider = nullptr;
    TNewInvFlowServices services;
    MaterialWindowOpener openMaterial;
    TRegisterClients* registerClients = nullptr;
};

// How an editor is opened: the command, the document (-1 for a new one), the
// target series of a transformation and the source of an accommodation-fee
// document (-1 when none).
struct TNewInvRequest {
    tInvCmd cmd = tInvCmd::cmnewInvo;
    int invId = -1;
    int trfSeries = -1;
    int fromInv = -1;
};

// "Νέο παραστατικό": the modal window in which a sales document is entered,
// looked at, saved, issued, transmitted, printed and deleted. It holds the
// document (TDmNewInv), its print module and the flow; the controls only
// show the document and hand every change to its rules.
class TfrNewInv : public QDialog, public TNewInvFlowView {
    Q_OBJECT
public:
    TfrNewInv(TNewInvContext context, TNewInvRequest request, QWidget* parent = nullptr);
    ~TfrNewInv() override;

    TDmNewInv& Data() { return m_data; }
    TNewInvFlow& flow() { return *m_flow; }

    // The commands.
    void aPostNewInv();
    void aCancel();
    void aDelete();
    void aPrintInvoice();
    void aPrintPreview();
    void aPrintToPdf();
    void aSendEmail();
    void aGetCustVat();
    void aGetCustName();
    void aGetCustCode();
    // The material search for the current line, with the text of its description.
    void aGetMtrl();
    void aDelInvLine();
    void aShowEditMtrlDesc();
    void aInvExpences();
    void aInvTax();
    void aReverseAddresses();

    // Controls the tests drive.
    QComboBox* seriesBox() const { return m_series; }
    QLineEdit* vatEdit() const { return m_vat; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* custCodeEdit() const { return m_custCode; }
    QLineEdit* numberEdit() const { return m_number; }
    QLineEdit* codeEdit() const { return m_code; }
    QComboBox* paymentBox() const { return m_payment; }
    QDateEdit* dateEdit() const { return m_date; }
    QTableView* linesGrid() const { return m_lines; }
    TInvLinesModel* linesModel() const { return m_linesModel; }
    QLineEdit* discPercEdit() const { return m_discPerc; }
    QLineEdit* discountEdit() const { return m_discount; }
    QLineEdit* totalBox() const { return m_total; }
    QLineEdit* netBox() const { return m_net; }
    QLineEdit* vatBox() const { return m_vatAmount; }
    QLabel* printedLabel() const { return m_printed; }
    QTabWidget* tabs() const { return m_tabs; }
    QTableWidget* vatAnalysis() const { return m_vatAnal; }
    QLineEdit* markBox() const;
    QAction* postAction() const { return m_post; }
    QAction* cancelAction() const { return m_cancel; }
    QAction* deleteAction() const { return m_delete; }
    QAction* printAction() const { return m_print; }
    QAction* pdfAction() const { return m_pdf; }
    QAction* previewAction() const { return m_preview; }
    QAction* emailAction() const { return m_email; }
    QPushButton* chargesButton() const { return m_expButton; }
    QPushButton* taxButton() const { return m_taxButton; }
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

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    // TNewInvFlowView
    void showDocumentCode(const QString& code) override;
    void showVatAnalysis() override;
    void setCaption(const QString& caption) override;
    void showPrinted(bool printed) override;
    void documentRefreshed() override;
    void reloadCorrelated() override;
    void startNextDocument() override;

    enum class CustomerField { Vat, Name, Code };

    void open(const TNewInvRequest& request);
    void setUpAfterOpening(tInvCmd cmd, int invId);
    void buildToolBar(QLayout* layout);
    QWidget* buildHeader();
    QWidget* buildGeneralTab();
    QWidget* buildTotals();
    QWidget* buildOtherTab();
    QWidget* buildTransportTab();
    QWidget* buildB2gTab();
    QWidget* buildMyDataTab();
    QWidget* buildPrepaymentsTab();
    QWidget* buildCorrelatedTab();
    // The "e-Pelates" tab for a document that can be correlated with the register.
    void showRegisterTab();

    // Runs a command or a field's change: a refusal shows in the error box;
    // the window shows the document again in every case.
    void run(const std::function<void()>& work);
    void load();            // every control from the document
    void loadTotals();      // the totals boxes (message 1133)
    void loadVatAnalysis();
    void loadMyData();
    void updateState();     // enabled commands and read-only rules
    void seriesChanged();
    void lookUpCustomer(CustomerField field);
    void headerText(QLineEdit* edit, QString TInvHeader::*member);
    QLineEdit* textField(QFormLayout* form, const QString& label, QString TInvHeader::*member, int maxLength = 0);
    void postCurrentLine();
    // Ends the typing in a cell of the lines grid, keeping what was typed.
    void commitLineEditor();

    TNewInvContext m_context;
    TDbDocumentLookups m_lookups;
    TDmNewInv m_data;
    TPrintInvDM m_printModule;
    std::unique_ptr<TNewInvFlow> m_flow;
    bool m_loading = false;
    bool m_closing = false;
    bool m_closed = false;
    QList<std::function<void()>> m_loaders;

    QAction* m_post = nullptr;
    QAction* m_cancel = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_print = nullptr;
    QAction* m_preview = nullptr;
    QAction* m_pdf = nullptr;
    QAction* m_email = nullptr;

    QComboBox* m_series = nullptr;
    QLabel* m_seriesLabel = nullptr;
    QLabel* m_codeLabel = nullptr;
    QLineEdit* m_code = nullptr;
    QLabel* m_numberLabel = nullptr;
    QLineEdit* m_number = nullptr;
    QDateEdit* m_date = nullptr;
    QComboBox* m_branch = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_exemption = nullptr;
    QLabel* m_printed = nullptr;
    QLabel* m_cancelled = nullptr;
    QLabel* m_goods = nullptr;

    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_vat = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_custCode = nullptr;
    QComboBox* m_payment = nullptr;
    QComboBox* m_lowVat = nullptr;
    QComboBox* m_custBranch = nullptr;
    QPushButton* m_more = nullptr;
    QWidget* m_general = nullptr;
    QWidget* m_hotel = nullptr;
    QWidget* m_reverse = nullptr;
    QComboBox* m_reversePurpose = nullptr;
    QComboBox* m_purpose = nullptr;
    QComboBox* m_carrier = nullptr;
    QTableView* m_lines = nullptr;
    TInvLinesModel* m_linesModel = nullptr;
    QAction* m_delLine = nullptr;
    QAction* m_editDesc = nullptr;

    QLineEdit* m_net = nullptr;
    QLineEdit* m_qty = nullptr;
    QLineEdit* m_discPerc = nullptr;
    QLineEdit* m_discount = nullptr;
    QLineEdit* m_expences = nullptr;
    QLineEdit* m_taxes = nullptr;
    QLineEdit* m_vatAmount = nullptr;
    QLineEdit* m_total = nullptr;
    QPushButton* m_expButton = nullptr;
    QPushButton* m_taxButton = nullptr;

    QTableWidget* m_vatAnal = nullptr;
    editorui::TMyDataTab* m_myData = nullptr;
    QTableWidget* m_prepayments = nullptr;
    QPushButton* m_searchPrepayments = nullptr;
    QTableWidget* m_correlated = nullptr;
    TePelatesTab* m_register = nullptr;
    bool m_registerOffered = false; // opened with the register tab, for a company with register access
    QList<QWidget*> m_headerControls; // closed on a read-only document
};

} // namespace qv
