#pragma once

#include "documents/editor/TNewInvFlow.h"
#include "masterdata/MasterList.h"
#include "payments/POSPaymentRun.h"
#include "payments/PosCorrelationSearch.h"
#include "shell/ui/TfrBaseSearchForm.h"

#include <QDateTime>
#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;

namespace qv {

class Database;
class MasterListModel;
class TLedgerPeriodRow;

// The frame of both correlation pickers: the period, "Αναζήτηση", the grid of
// the customer's rows (several may be selected), the amount to cover and the
// sum of the selected rows. Nothing is searched before "Αναζήτηση"; "Επιλογή"
// hands the chosen rows' MARKs to the member, which says whether to close.
class TfrPosCorrelationPicker : public TfrBaseSearchForm {
    Q_OBJECT
public:
    ~TfrPosCorrelationPicker() override;

    // Set by the caller before the dialog is shown.
    void setCustID(int custId) { m_query.custId = custId; }
    void setProviderStartDate(const QDateTime& start) { m_query.providerStart = start; }
    void setPOSPaymentDate(const QDateTime& date) { m_paymentDate = date; } // kept, not searched by
    void setPayAmount(double amount);
    double PayAmount() const { return m_payAmount; }

    TLedgerPeriodRow* periodRow() const { return m_period; }
    QPushButton* searchButton() const { return m_searchButton; }
    QTableView* grid() const { return m_grid; }
    QLineEdit* amountBox() const { return m_amountBox; }
    QLineEdit* sumBox() const { return m_sumBox; }
    MasterList& list() { return *m_list; }

    // "Αναζήτηση": the customer's rows of the period; none is refused.
    void search();
    // "Επιλογή".
    void accept() override;

protected:
    TfrPosCorrelationPicker(Database& db, std::unique_ptr<TPosCorrelationSearch> search, const QString& caption,
                            const QString& sumCaption, QWidget* parent);
    TPosCorrelationSearch& searchModule() { return *m_search; }
    // The chosen MARKs with the sum shown; true when the dialog may close.
    virtual bool choose(const QList<qint64>& marks, double selectionSum) = 0;

private:
    double selectionSum();
    void showSum();

    std::unique_ptr<TPosCorrelationSearch> m_search;
    std::unique_ptr<MasterList> m_list;
    TPosCorrelationQuery m_query;
    QDateTime m_paymentDate;
    double m_payAmount = 0;
    TLedgerPeriodRow* m_period = nullptr;
    QPushButton* m_searchButton = nullptr;
    QTableView* m_grid = nullptr;
    MasterListModel* m_model = nullptr;
    QLineEdit* m_amountBox = nullptr;
    QLineEdit* m_sumBox = nullptr;
};

// "Επιλογή συσχετιζόμενων παραστατικών": the transmitted credit documents a
// collection or refund receipt settles; their sum must cover the receipt.
class TfrSearchPOSCorrelated : public TfrPosCorrelationPicker {
    Q_OBJECT
public:
    TfrSearchPOSCorrelated(Database& db, QWidget* parent = nullptr);
    // MyData_invoiceTypeID of the receipt's series: 25 collection, 26 refund.
    void setInvoiceType(int type);
    void setParoxosId(int) {} // asked of both pickers; this one does not use it
    // The MARKs chosen, in grid order (valid after OK).
    const QList<qint64>& InvIdsList() const { return m_chosen; }

protected:
    bool choose(const QList<qint64>& marks, double selectionSum) override;

private:
    QList<qint64> m_chosen;
};

// "Επιλογή συσχετιζόμενων προκαταβολών": the signed prepayment receipts of the
// customer that a sales document uses up.
class TfrSearchInvPOSCorrelated : public TfrPosCorrelationPicker {
    Q_OBJECT
public:
    TfrSearchInvPOSCorrelated(Database& db, QWidget* parent = nullptr);
    // The company's e-invoicing provider: only receipts it registered are offered.
    void setParoxosId(int paroxosId);
    // The MARKs chosen, in grid order (valid after OK).
    const QList<qint64>& PmntIdsList() const { return m_chosen; }

protected:
    bool choose(const QList<qint64>& marks, double selectionSum) override;

private:
    QList<qint64> m_chosen;
};

// The card payment window's pick of the documents a receipt settles, through
// TfrSearchPOSCorrelated shown modally over parent.
CorrelatedPicker CorrelatedDocumentsPicker(Database& db, QWidget* parent);
// The document editor's search of the customer's card prepayments, through
// TfrSearchInvPOSCorrelated shown modally over parent.
PrepaymentPicker InvPrepaymentsPicker(Database& db, QWidget* parent);

} // namespace qv
