#pragma once

#include "documents/editor/InvoiceSearches.h"
#include "masterdata/CustomerEdit.h"
#include "shell/ui/TfrBaseSearchForm.h"

#include <QDialog>
#include <optional>
#include <utility>

class QLabel;
class QTableView;

namespace qv {

class Database;
class MasterListModel;
class TDmMain;

// The editors' counterparty: searched for, and added when it is not found.
// Refusals are raised as qv::Error.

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

// A counterparty the search did not find: the add-customer dialog with its
// text (and the VAT number typed, when one was); the VAT number and id of the
// customer it saved, if it saved one.
std::optional<std::pair<QString, int>> AddMissingCustomer(QWidget* parent, Database& db, TDmMain& dm,
                                                          const QString& afm = {});

} // namespace qv
