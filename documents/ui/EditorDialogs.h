#pragma once

#include "documents/editor/InvoiceSearches.h"
#include "masterdata/CustomerEdit.h"
#include "shell/ui/TfrBaseSearchForm.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace qv {

class Database;
class MasterListModel;
class TDmMain;
class TDocumentCalculator;
class TInvLinesModel;

// "Αναζήτηση συναλλασσόμενου": counterparties by VAT number, name or code.
// Setting a text runs the search at once; a search that finds nothing ends
// with NotFound without showing a list.
class TfrSearchInvCust : public TfrBaseSearchForm {
    Q_OBJECT
public:
    enum Result { Chosen = 1, NotFound = 2, Aborted = 3 };

    explicit TfrSearchInvCust(Database& db, QWidget* parent = nullptr);
    ~TfrSearchInvCust() override;

    void setSrchCustVat(const QString& text);
    void setSrchCustName(const QString& text);
    void setSrchCustCode(const QString& text);
    // Shows the list (through RunModal) and answers Chosen, NotFound or Aborted.
    int run();

    int rowCount() const;
    // The chosen row.
    int xSrchCustId() const;
    QString xSrchCustVat() const;
    QString xSrchCreditCustName() const; // name (address)
    QTableView* grid() const { return m_grid; }

private:
    void search();
    QVariant chosen(const QString& field) const;

    Database& m_db;
    TInvCustSearch m_search;
    std::unique_ptr<MasterList> m_list;
    MasterListModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
};

// Opens the material window for a new material (copyOfMtrlId below 1) or a
// copy of one; the key (MtrlID) of the material it saved, none when it saved
// none. Empty in a build without the material window.
using MaterialWindowOpener = std::function<std::optional<int>(QWidget* parent, int copyOfMtrlId)>;
// The program's material window ("Είδη" edit window of the workstation's edition).
MaterialWindowOpener MaterialWindow(Database& db, int programType);

// "Αναζήτηση Είδους": materials by the words of their descriptions, with
// "Νέο Είδος" and "Αντιγραφή" through the material window.
class TfrSearchInvMtrl : public TfrBaseSearchForm {
    Q_OBJECT
public:
    TfrSearchInvMtrl(Database& db, MaterialWindowOpener openMaterial, QWidget* parent = nullptr);
    ~TfrSearchInvMtrl() override;

    void setSrchMtrlType(int kind) { m_kind = kind; }
    void setSrchInactiveMtrl(bool on) { m_inactive = on; }
    // Runs the search; nothing found asks whether to add the material, and No
    // closes the dialog as soon as it shows. Without the material window
    // nothing is asked: the dialog closes as soon as it shows (the caller
    // says what was not found).
    void setSrchMtrlName(const QString& text);
    // Shows the list (through RunModal); true when a row was chosen.
    bool run();
    // MtrlCode of the chosen row; empty when the list is empty.
    QString xSrchMtrlName() const;

    int rowCount() const;
    QTableView* grid() const { return m_grid; }
    // "Νέο Είδος" and "Αντιγραφή": the material window; a material it saved
    // is searched again and becomes the chosen row when the search lists it.
    void aNewMtrl();
    void aCopyMtrl();
    QPushButton* newButton() const { return m_newButton; }
    QPushButton* copyButton() const { return m_copyButton; }

    static inline const QString NotFoundAdd =
        QStringLiteral("Το είδος δεν υπάρχει.\r\n\r\nΘέλετε να το καταχωρήσετε?");

protected:
    void onDataChanged(int messageId) override;

private:
    void search();
    void added(std::optional<int> mtrlId);

    Database& m_db;
    MaterialWindowOpener m_openMaterial;
    QPushButton* m_newButton = nullptr;
    QPushButton* m_copyButton = nullptr;
    QString m_text;
    int m_kind = 3;
    bool m_inactive = false;
    bool m_closeThisForm = false;
    std::unique_ptr<MasterList> m_list;
    MasterListModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
};

// "Προσθήκη νέου πελάτη": a counterparty was not found; the customer window
// opens empty or with the registry lookup, and hands the saved customer back
// through the given record.
class TfrAddCust : public QDialog {
    Q_OBJECT
public:
    TfrAddCust(Database& db, TCustomerSettings settings, TLastAddedCustomer& handOff, QWidget* parent = nullptr);
    void setCustAfm(const QString& afm) { m_afm = afm; }
    void setMessage(const QString& text);

    void aAddGsisCust();
    void aAddCust();

    static inline const QString NotFoundText = QStringLiteral(
        "Ο πελάτης δεν υπάρχει.\r\nΜπορείτε να τον καταχωρήσετε χρησιμοποιώντας\r\nκάποια από τις παρακάτω επιλογές.");

private:
    void openCustomer(bool gsis);

    Database& m_db;
    TCustomerSettings m_settings;
    TLastAddedCustomer& m_handOff;
    QString m_afm;
    QLabel* m_message = nullptr;
};

// The single free-text charge of a document.
struct TExpRec {
    QString ExpName;
    double ExpValue = 0; // the net amount
    int ExpVatCat = -1;  // the VAT category's position
};

// "Έξοδα τιμολογίου": the charge with or without VAT and its VAT category.
class TfrExpences : public TfrBaseSearchForm {
    Q_OBJECT
public:
    enum Result { Removed = 13 };

    // rates: the VAT rate of each category position the document knows.
    TfrExpences(Database& db, QList<double> rates, QWidget* parent = nullptr);
    void setExpences(const TExpRec& charge);
    const TExpRec& expences() const { return m_charge; }
    double ExpVatPerc() const { return m_rate; }
    // The input and the buttons closed (an issued document's charge shown).
    void setReadOnly(bool on);

    void btnOkClick();

    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* withVatEdit() const { return m_withVat; }
    QLineEdit* withoutVatEdit() const { return m_withoutVat; }
    QComboBox* vatBox() const { return m_vat; }

    static inline const QString BothAmounts = QStringLiteral("Πρέπει να δώσετε μόνο τη μια αξία.");
    static inline const QString NoAmount = QStringLiteral("Πρέπει να δώσετε κάποια αξία για να συνεχίσετε.");
    static inline const QString NoVat = QStringLiteral("Παρακαλώ επιλέξτε ποσοστό ΦΠΑ.");
    static inline const QString Negative = QStringLiteral("Δεν μπορείτε να καταχωρήσετε αρνητική αξία.");
    static inline const QString NotANumber = QStringLiteral("Η τιμή '%1' δεν είναι αριθμός.");

private:
    QList<double> m_rates;
    TExpRec m_charge;
    double m_rate = 0;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_withVat = nullptr;
    QComboBox* m_vat = nullptr;
    QLineEdit* m_withoutVat = nullptr;
    QWidget* m_panel = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_remove = nullptr;
};

// "Κρατήσεις τιμολογίου": the description and percentage of the withholding
// of a receipt. "Διαγραφή" closes it with Removed.
class TfrTaxes : public TfrBaseSearchForm {
    Q_OBJECT
public:
    enum Result { Removed = 13 };

    explicit TfrTaxes(QWidget* parent = nullptr);
    QString xTaxDesc() const;
    void setXTaxDesc(const QString& text);
    // The percentage typed, in the workstation's number format; raises TfrExpences::NotANumber.
    double xTaxAmnt() const;
    // Shows the percentage in its shortest form.
    void setXTaxAmnt(double percent);

    QLineEdit* descriptionEdit() const { return m_desc; }
    QLineEdit* percentEdit() const { return m_percent; }

private:
    QLineEdit* m_desc = nullptr;
    QLineEdit* m_percent = nullptr;
};

// "Επιβαρύνσεις Παραστατικού": the document's coded charges, edited in place
// on the document in memory.
class TfrExpAnal : public QDialog {
    Q_OBJECT
public:
    TfrExpAnal(Database& db, TDocumentCalculator& doc, QWidget* parent = nullptr);
    void setReadOnly(bool on);
    QTableView* grid() const { return m_grid; }
    // Adds a row with the charge (the grid's new row).
    void addCharge(int expId, double value = 0);
    void deleteCurrent(); // "Διαγραφή Εγγραφής"

    static QString TypeText(int expType);
    // Under the grid: withholdings and deductions are taken from the document.
    static inline const QString SignNote = QStringLiteral(
        "Οι παρακρατήσεις και οι κρατήσεις αφαιρούνται από το σύνολο του παραστατικού: "
        "η αξία τους καταχωρείται και εμφανίζεται με αρνητικό πρόσημο.");

private:
    TDocumentCalculator& m_doc;
    QTableView* m_grid = nullptr;
    QPushButton* m_ok = nullptr;
    QComboBox* m_newCharge = nullptr;
    class Model;
    Model* m_model = nullptr;
};

// "Επεξεργασία περιγραφής": the long description of one line.
class TfrEditMtrlDesc : public QDialog {
    Q_OBJECT
public:
    explicit TfrEditMtrlDesc(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    QPlainTextEdit* memo() const { return m_memo; }
    void btnOkClick();

    static constexpr int MaxLength = 4000;
    static inline const QString TooLong = QStringLiteral(
        "Η περιγραφή πρέπει να είναι έως 4000 χαρακτήρες.\r\nΈχετε καταχωρήσει %1 χαρακτήρες.");

private:
    QPlainTextEdit* m_memo = nullptr;
};

// The editors' commands on their lines grid and charge, shared by the
// general and the doctors' editor. Refusals are raised as qv::Error.

// The material search for a line, by the text of its description; the chosen
// code fills the line.
void ChooseMaterialForLine(QWidget* parent, Database& db, const MaterialWindowOpener& openMaterial,
                           TInvLinesModel& model, TDocumentCalculator& doc, int row, const QString& text);
// A counterparty the search did not find: the add-customer dialog with its
// text (and the VAT number typed, when one was); the VAT number and id of the
// customer it saved, if it saved one.
std::optional<std::pair<QString, int>> AddMissingCustomer(QWidget* parent, Database& db, TDmMain& dm,
                                                          const QString& afm = {});
// Deletes the posted line of the row, or drops the line being entered.
void DeleteLineAt(TDocumentCalculator& doc, int row);
// "Επεξεργασία περιγραφής": the line's description in its dialog.
void EditLineDescription(QWidget* parent, TInvLinesModel& model, TDocumentCalculator& doc, int row);
// "Έξοδα": the document's own charge in its dialog (closed on an issued document).
void EditDocumentCharge(QWidget* parent, Database& db, TDocumentCalculator& doc, bool editable);
// The lines grid's keys: "*" in the description runs the search (and does
// nothing elsewhere), Delete empties an editable cell; true when handled.
bool HandleLinesKey(const QKeyEvent* key, QTableView& grid, TInvLinesModel& model, const std::function<void()>& search);

} // namespace qv
