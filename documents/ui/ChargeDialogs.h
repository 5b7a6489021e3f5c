#pragma once

#include "shell/ui/TfrBaseSearchForm.h"

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qv {

class Database;
class TDocumentCalculator;

// The dialogs of a document's charges: its free-text charge, its withholding
// and its coded charges. Refusals are raised as qv::Error.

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

// "Έξοδα": the document's own charge in its dialog (closed on an issued document).
void EditDocumentCharge(QWidget* parent, Database& db, TDocumentCalculator& doc, bool editable);

} // namespace qv
