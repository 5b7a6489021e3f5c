#pragma once

#include "mail/ui/ReceiptPdfOrEmail.h"
#include "payments/POSPaymentRun.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace qv {

class Database;
class TDateEdit;
class TDmMain;
class TPOSReceiptPrint;

// What the card payment window works with. The pickers a build may lack: no
// correlation picker leaves "Επιλογή Παραστατικών" disabled; no terminal
// chooser or file chooser means the program's own dialogs.
struct TPOSPaymentWindowContext {
    Database& db;
    TDmMain& dm;
    CorrelatedPicker pickCorrelated;
    TerminalChooser chooseTerminal;
    std::function<QString(QWidget*, const QString& proposed)> choosePdfFile;
};

// "Είσπραξη - Επιστροφή μέσω POS": one card or IRIS collection, refund or
// prepayment of a customer. "Καταχώρηση" saves it, has it signed and paid at
// the chosen terminal and registers its receipt at the provider
// (TPOSPaymentRun); the receipt is then printed, written as PDF or e-mailed.
// The constructor refuses (qv::Error) a company without an active provider.
class TfrNewPOSPayment : public QDialog {
    Q_OBJECT
public:
    TfrNewPOSPayment(TPOSPaymentWindowContext context, int aPOSPmntID, QWidget* parent = nullptr);
    ~TfrNewPOSPayment() override;

    TPOSPaymentRun& run() { return m_run; }

    void aPostRecord();
    void aCancel();
    void btnPOSTerminalClick();
    void btnReSendClick();
    void aShowCorrelatedForm();
    void aSearchCustm();
    void aPrintPOSPayment();
    void aPOSPaymentToPdf();
    void aPOSPaymentToEmail();

    QAction* postAction() const { return m_post; }
    QComboBox* seriesBox() const { return m_series; }
    QComboBox* transactionTypeBox() const { return m_transType; }
    QComboBox* paymentTypeBox() const { return m_payType; }
    QComboBox* customerBox() const { return m_customer; }
    QLineEdit* numberEdit() const { return m_number; }
    QLineEdit* amountEdit() const { return m_amount; }
    QLineEdit* remarksEdit() const { return m_remarks; }
    QLabel* prevBalanceLabel() const { return m_prev; }
    QLabel* newBalanceLabel() const { return m_newBalance; }
    QPushButton* terminalButton() const { return m_chooseTerminal; }
    QPushButton* pickButton() const { return m_pick; }
    QPushButton* resendButton() const { return m_resend; }
    QTableWidget* correlatedGrid() const { return m_grid; }
    QLabel* correlatedSum() const { return m_sum; }
    // The PDF written for the last e-mail.
    QString emailPdfFileName() const { return m_pdfOrEmail.emailPdfFileName(); }

    static inline const QString NewCaption = QStringLiteral("Nέα Είσπραξη - Επιστροφή μέσω POS");
    static inline const QString Caption = QStringLiteral("Είσπραξη - Επιστροφή μέσω POS");
    static inline const QString OnlyNumbers = QStringLiteral("Μονο αριθμητικοί χαρακτήρες παρακαλώ!");
    static inline const QString NumberedReceiptPick =
        QStringLiteral("Η απόδειξη διαβιβάστηκε στον πάροχο με τα παραστατικά που εξοφλεί.");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QWidget* buildGeneral();
    QWidget* buildCorrelated();
    // Shows the record, the balances, the correlated documents and what may be done now.
    void load();
    void showBalance();
    void showState();
    void loadCorrelated();
    bool amountKeyAllowed(const QString& text);
    TReceiptPdfSteps pdfSteps();

    TPOSPaymentWindowContext m_context;
    TPOSPaymentRun m_run;
    std::unique_ptr<TPOSReceiptPrint> m_printer;
    bool m_loading = false;
    bool m_closed = false;
    TReceiptPdfOrEmail m_pdfOrEmail;

    QAction* m_post = nullptr;
    QAction* m_cancel = nullptr;
    QAction* m_print = nullptr;
    QAction* m_pdf = nullptr;
    QAction* m_email = nullptr;
    QTabWidget* m_tabs = nullptr;
    QComboBox* m_series = nullptr;
    QComboBox* m_transType = nullptr;
    QComboBox* m_payType = nullptr;
    QLineEdit* m_number = nullptr;
    TDateEdit* m_date = nullptr;
    QComboBox* m_customer = nullptr;
    QToolButton* m_search = nullptr;
    QLabel* m_prev = nullptr;
    QLabel* m_newBalance = nullptr;
    QLineEdit* m_remarks = nullptr;
    QLineEdit* m_amount = nullptr;
    QPushButton* m_chooseTerminal = nullptr;
    QPlainTextEdit* m_comments = nullptr;
    QPushButton* m_pick = nullptr;
    QPushButton* m_resend = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_sum = nullptr;
};

// Shows the window modally for a payment (-1 a new one) and frees it; a
// refusal to open is shown in the error box.
void OpenPOSPayment(QWidget* parent, TPOSPaymentWindowContext context, int aPOSPmntID);

} // namespace qv
