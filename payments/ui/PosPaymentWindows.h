#pragma once

#include "masterdata/ui/TMasterListWindow.h"
#include "payments/PosPaymentsList.h"
#include "purchases/ui/PostingWindows.h"

#include <functional>

class QComboBox;

namespace qv {

class TGridFooter;

// Opens the card-payment window for a receipt (-1: a new one) modally.
using PosPaymentWindowOpener = std::function<void(QWidget* parent, int posPmntId)>;

// "Αναζήτηση Είσπραξης" of the card payments: the period, a customer found by
// name or VAT number, and a receipt series ("Τύπος:").
class TfrPOSPaymentSearch : public purchases::TfrCreditSearch {
    Q_OBJECT
public:
    explicit TfrPOSPaymentSearch(Database& db, QWidget* parent = nullptr);
    QComboBox* seriesBox() const { return m_series; }
    // What the dialog chose (xSPOSPaymentQueryStr).
    TPosPaymentSearch search() const;

private:
    QComboBox* m_series;
};

// "Εισπράξεις μέσω POS": the card-payment receipts of the current week at
// first, newest first, those paid but not transmitted on red, their sum
// under "Αξία"; search, refresh back to every receipt, delete under the
// deletion rule, the export, and the card-payment window for a new or the
// current receipt (when the build has one).
class TfrPOSPayments : public TMasterListWindow {
    Q_OBJECT
public:
    TfrPOSPayments(Database& db, PosPaymentWindowOpener opener = {}, QWidget* parent = nullptr);
    TGridFooter* footer() const { return m_footer; }

    // F5 and the data-changed message: every receipt, back on the customer of
    // the row that was current.
    void refresh() override;
    void searchRecords() override;
    void deleteCurrent() override;

    // The search dialog shown modally (tests fill it): answers whether it was accepted.
    using SearchRunner = std::function<bool(TfrPOSPaymentSearch&)>;
    static void setSearchRunner(SearchRunner runner);

protected:
    QDialog* createEditor(OpenMode mode, const ListKey& key) override;

private:
    void load(const SqlFilter& filter);

    Database& m_db;
    PosPaymentWindowOpener m_opener;
    SqlFilter m_current;
    TGridFooter* m_footer = nullptr;
};

} // namespace qv
