#pragma once

#include "documents/list/DeliveryNotes.h"
#include "documents/ui/TfrInvoices.h"
#include "masterdata/ui/TMasterListWindow.h"
#include "shell/ui/TfrBaseSearchForm.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv {

class TDateEdit;
class TGridFooter;

// "Αναζήτηση παραστατικού" of the delivery notes: the customer (found by
// name or VAT number through the customer search), a branch, the dates and
// the notes' kind.
class TfrSearchDaToInv : public TfrBaseSearchForm {
    Q_OBJECT
public:
    TfrSearchDaToInv(Database& db, QWidget* parent = nullptr);

    // The search button beside the customer's text.
    void btnSearchCustClick();
    void accept() override; // "Αναζήτηση": refuses without customer or dates
    TDaSearch chosen() const { return m_result; }

    QLineEdit* customer() const { return m_customer; }
    TDateEdit* dateFrom() const { return m_from; }
    TDateEdit* dateTo() const { return m_to; }
    QRadioButton* retail() const { return m_retail; }
    QComboBox* branches() const { return m_branches; }

private:
    Database& m_db;
    QLineEdit* m_customer = nullptr;
    TDateEdit* m_from = nullptr;
    TDateEdit* m_to = nullptr;
    QRadioButton* m_wholesale = nullptr;
    QRadioButton* m_retail = nullptr;
    QComboBox* m_branches = nullptr;
    int m_custId = 0;
    TDaSearch m_result;
};

// "Μετασχηματισμός παραστατικών": the series, date and prices of the invoice
// that the chosen notes become; "Εκτέλεση" opens the editor on it.
class TfrPrepareTrfDaToInvo : public TfrBaseSearchForm {
    Q_OBJECT
public:
    using Run = std::function<void(int trfSeries)>;
    // Raises when the series has no transformation target.
    TfrPrepareTrfDaToInvo(Database& db, int seriesId, const QString& seriesCode, Run run, QWidget* parent = nullptr);
    QComboBox* targets() const { return m_targets; }
    QCheckBox* keepPrices() const { return m_keepPrices; }
    QPushButton* executeButton() const { return m_execute; }
    void btnExecuteClick();

private:
    Run m_run;
    QComboBox* m_targets = nullptr;
    TDateEdit* m_date = nullptr;
    QCheckBox* m_keepPrices = nullptr;
    QPushButton* m_execute = nullptr;
};

// "Μετασχηματισμός Δελτίων Αποστολής  σε Τιμολόγια": a customer's delivery
// notes not yet invoiced; the chosen ones become one invoice in the editor.
class TfrDaToInvoice : public TMasterListWindow {
    Q_OBJECT
public:
    explicit TfrDaToInvoice(TInvoicesContext context, QWidget* parent = nullptr);
    ~TfrDaToInvoice() override;

    void refresh() override;
    void searchRecords() override;
    // Shows the notes of a search; tells when there are none.
    void SetSearchInvoice(const TDaSearch& search);
    void aTransformDaTo();
    void selectAll();
    void unselectAll();

    using SearchRunner = std::function<bool(TfrSearchDaToInv&)>;
    static void setSearchRunner(SearchRunner runner);
    TGridFooter* footer() const { return m_footer; }

protected:
    QDialog* createEditor(OpenMode mode, const ListKey& key) override;

private:
    void showFooter();

    TInvoicesContext m_context;
    SqlFilter m_filter;
    TGridFooter* m_footer = nullptr;
};

// "Ενημέρωση Στοιχείων Διακίνησης": the marking of the goods-movement series;
// it says what it did.
class TfrSetSeriesDeliveryNote : public TfrBaseSearchForm {
    Q_OBJECT
public:
    TfrSetSeriesDeliveryNote(Database& db, TDmMain& dm, QWidget* parent = nullptr);
    QPushButton* updateButton() const { return m_update; }
    void btnUpdateClick();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showButton();

    TSetSeriesDeliveryNote m_series;
    QPushButton* m_update = nullptr;
};

} // namespace qv
