#pragma once

#include "mail/ui/ReceiptPdfOrEmail.h"
#include "masterdata/ui/TMasterListWindow.h"
#include "purchases/PostingLists.h"
#include "purchases/Postings.h"
#include "shell/ui/TfrBaseSearchForm.h"

#include <QDialog>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;

namespace qv {
class TDateEdit;
class TGridFooter;
class TLedgerPeriodRow;
}

namespace qv::purchases {

class TReceiptPrint;

// Picks a counterparty among those whose name (or VAT number) holds the typed
// text; closes itself with Cancel when none does.
class TfrPickCounterparty : public TfrBaseSearchForm {
    Q_OBJECT
public:
    TfrPickCounterparty(Database& db, const QString& text, bool byVat, QWidget* parent = nullptr);
    int rowCount() const;
    void pick(int row);       // selects and accepts
    int pickedId() const { return m_picked; }
    QString pickedName() const { return m_pickedName; }
    QString pickedVat() const { return m_pickedVat; }
    // Shows the picker modally; QDialog::Rejected when nothing matched.
    int run();

private:
    QTableWidget* m_grid;
    int m_picked = -1;
    QString m_pickedName;
    QString m_pickedVat;
};

// "Αναζήτηση Πελάτη": a name or VAT search whose chosen counterparty is xSCreditCustID.
class TfrCreditCustSearch : public TfrBaseSearchForm {
    Q_OBJECT
public:
    explicit TfrCreditCustSearch(Database& db, QWidget* parent = nullptr);
    int xSCreditCustID = -1;
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* vatEdit() const { return m_vat; }
    void searchByName();
    void searchByVat();

    static inline const QString NoName = QStringLiteral("Παρακαλώ συμπληρώστε την επωνυμία πελάτη.");
    static inline const QString NoVat = QStringLiteral("Παρακαλώ συμπληρώστε το Α.Φ.Μ. πελάτη.");
    static inline const QString NotFound = QStringLiteral("Ο πελάτης δεν βρέθηκε.");

protected:
    // The credit list's search fills only the searched edit and says when nothing was found.
    virtual void picked(TfrPickCounterparty& picker, bool byVat);
    virtual void notPicked(int result, bool byVat);
    void search(bool byVat);

    Database& m_db;
    QLineEdit* m_name;
    QLineEdit* m_vat;
};

// "Nέα Είσπραξη" / "Nέα Πλήρωμη": one collection or supplier payment, its
// balances, and its receipt on paper, as PDF or by e-mail.
class TfrNewCredit : public QDialog {
    Q_OBJECT
public:
    TfrNewCredit(Database& db, AccountKind kind, int takingsId, TReceiptSettings settings, QWidget* parent = nullptr);
    ~TfrNewCredit() override;

    TNewCreditDM& data() { return m_dm; }
    TDateEdit* dateEdit() const { return m_date; }
    QComboBox* customerBox() const { return m_customer; }
    QComboBox* typeBox() const { return m_type; }
    QLineEdit* amountEdit() const { return m_amount; }
    QLineEdit* reasonEdit() const { return m_reason; }
    QPlainTextEdit* notesEdit() const { return m_notes; }
    QLabel* prevBalanceLabel() const { return m_prev; }
    QLabel* newBalanceLabel() const { return m_new; }
    QToolButton* searchButton() const { return m_search; }
    // What the window says of a row it shows read-only (hidden otherwise).
    QLabel* readOnlyNotice() const { return m_notice; }
    QAction* postAction() const { return m_post; }
    QAction* printAction() const { return m_print; }
    QAction* pdfAction() const { return m_pdf; }
    QAction* emailAction() const { return m_email; }
    QString emailPdfFileName() const { return m_pdfOrEmail.emailPdfFileName(); }

    // The actions.
    bool aPostRecord();
    void aCancel();
    void aPrintTaking();
    void aPrintTakingToPdf();
    void aPrintTakingToEmail();
    void aSearchCustm();

    // A save dialog for the PDF (tests answer it): proposed name, answers the path or empty.
    using PdfChooser = std::function<QString(QWidget*, const QString& proposed)>;
    static void setPdfChooser(PdfChooser chooser);
    // The e-mail dialog shown modally (tests drive it).
    using MailRunner = std::function<void(QDialog&)>;
    static void setMailRunner(MailRunner runner);

    static inline const QString OnlyNumbers = QStringLiteral("Μονο αριθμητικοί χαρακτήρες παρακαλώ!");
    static inline const QString MinusOnlyFirst = QStringLiteral("Ο χαρακτήρας %1\r\nεπιτρέπεται μόνο στην αρχή του αριθμού.");
    // A document's or a card payment's row: shown, neither saved nor printed here.
    static inline const QString DocumentsRow =
        QStringLiteral("Η εγγραφή προέρχεται από απόδειξη/τιμολόγιο: δεν αλλάζει ούτε εκτυπώνεται από εδώ.");
    static inline const QString CardPaymentsRow =
        QStringLiteral("Η εγγραφή προέρχεται από είσπραξη μέσω POS: δεν αλλάζει ούτε εκτυπώνεται από εδώ. "
                       "Η απόδειξή της εκτυπώνεται, και αναιρείται με «Απόδειξη Επιστροφής POS», "
                       "από τις «Εισπράξεις μέσω POS».");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override { aCancel(); }

private:
    void showBalances();
    void fillFromRow();
    // A row of another writer: every box and action but "Άκυρο" stays still.
    void showReadOnly();
    void readIntoRow();
    bool modified();
    // A new entry's balances after a change of what was typed.
    void followEntry();
    TReceiptPdfSteps pdfSteps();

    Database& m_db;
    TNewCreditDM m_dm;
    std::unique_ptr<TReceiptPrint> m_printer;
    bool m_closing = false;
    TReceiptPdfOrEmail m_pdfOrEmail;
    TDateEdit* m_date;
    QComboBox* m_customer;
    QToolButton* m_search;
    QLabel* m_typeLabel;
    QComboBox* m_type;
    QLineEdit* m_amount;
    QLineEdit* m_reason;
    QPlainTextEdit* m_notes;
    QLabel* m_prev;
    QLabel* m_new;
    QLabel* m_notice;
    QAction* m_post;
    QAction* m_cancel;
    QAction* m_print;
    QAction* m_pdf;
    QAction* m_email;
};

// "Αναζήτηση Είσπραξης": a period and, optionally, a counterparty.
class TfrCreditSearch : public TfrCreditCustSearch {
    Q_OBJECT
public:
    explicit TfrCreditSearch(Database& db, QWidget* parent = nullptr);
    TLedgerPeriodRow* periodRow() const { return m_period; }
    QComboBox* periodBox() const;
    TDateEdit* fromEdit() const;
    TDateEdit* toEdit() const;
    // The period chosen (to invalid: the from day alone).
    LedgerRange period() const;
    int chosenCustomer() const { return xSCreditCustID; }

protected:
    void picked(TfrPickCounterparty& picker, bool byVat) override;
    void notPicked(int result, bool byVat) override;

private:
    TLedgerPeriodRow* m_period;
};

// "Εισπράξεις Πελατών" and "Πληρωμές Προμηθευτών": the current week's
// entries of a kind, newest first, their sum, search, delete and the editor.
class TfrCreditList : public TMasterListWindow {
    Q_OBJECT
public:
    TfrCreditList(Database& db, AccountKind kind, TReceiptSettings settings, QWidget* parent = nullptr);
    AccountKind kind() const { return m_kind; }
    // The sum of the amount column, under it.
    TGridFooter* footer() const { return m_footer; }
    int amountColumn();
    // Back to the current week (F5).
    void refresh() override;
    void searchRecords() override;
    void deleteCurrent() override;
    // The search dialog shown modally (tests fill it): answers whether it was accepted.
    using SearchRunner = std::function<bool(TfrCreditSearch&)>;
    static void setSearchRunner(SearchRunner runner);

protected:
    QDialog* createEditor(OpenMode mode, const ListKey& key) override;
    void onDataChanged(int messageId) override;

private:
    void load(const SqlFilter& filter);
    void showTotal();

    Database& m_db;
    AccountKind m_kind;
    TReceiptSettings m_settings;
    SqlFilter m_current;
    TGridFooter* m_footer = nullptr;
};

} // namespace qv::purchases
