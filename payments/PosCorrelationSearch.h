#pragma once

#include "masterdata/CustomerLedger.h"
#include "masterdata/MasterList.h"

#include <QDateTime>

namespace qv {

// What both correlation pickers search with: the customer, the e-invoicing
// provider's start (nothing of an earlier day is offered) and the period of
// the date choice.
struct TPosCorrelationQuery {
    int custId = 0;
    QDateTime providerStart;
    LedgerRange period;
};

// The picker's rows as a list: the key, its MARK and value.
struct TPosCorrelationColumns {
    QString id;
    QString mark = QStringLiteral("MyData_invoiceMark");
    QString amount;
};

// The search of one picker (TSearchPOSCorrelatedDM, TSearchInvPOSCorrelatedDM):
// its list, its conditions for a query, and what "Επιλογή" makes of the
// chosen rows. The extra condition of the receipt's kind (or of the company's
// provider) stays from the previous search when the new one names no known kind.
class TPosCorrelationSearch {
public:
    virtual ~TPosCorrelationSearch() = default;
    virtual ListSpec spec() const = 0;
    virtual TPosCorrelationColumns columns() const = 0;
    // The conditions of a search (values bound), its kind's condition noted.
    SqlFilter filter(const TPosCorrelationQuery& query);
    // The sum the picker shows of the selected rows' values.
    virtual double selectionSum(const QList<double>& amounts) const = 0;

    static inline const QString NothingFound = QStringLiteral("Δεν βρέθηκαν εγγραφές που να πληρούν τα κριτήρια!");

protected:
    virtual SqlFilter base(const TPosCorrelationQuery& query) const = 0;
    // The condition of the current kind; empty keeps the previous one.
    virtual QString kindCondition() const = 0;

private:
    QString m_kind;
};

// The customer's transmitted documents on credit that a collection (type 25,
// behaviours 120 and 130) or a refund (type 26, behaviours 140 and 150) settles.
class TSearchPOSCorrelatedDM : public TPosCorrelationSearch {
public:
    int InvoiceType = 0; // MyData_invoiceTypeID of the receipt's series
    ListSpec spec() const override;
    TPosCorrelationColumns columns() const override;
    // Each partial sum rounded to the cent.
    double selectionSum(const QList<double>& amounts) const override;
    // The MARKs chosen for a receipt of payAmount: refuses no choice, and a
    // sum of the chosen below the amount.
    static QList<qint64> Choose(const QList<qint64>& marks, double selectionSum, double payAmount);

    static inline const QString NothingChosen = QStringLiteral("Δεν έχετε επιλέξει συσχετιζόμενα παραστατικά.");
    static inline const QString SumBelowAmount = QStringLiteral(
        "Το ποσό της είσπραξης πρέπει να είναι\r\nμικρότερο ή ίσο με το άθροισμα των επιλεγμένων παραστατικών!");

protected:
    SqlFilter base(const TPosCorrelationQuery& query) const override;
    QString kindCondition() const override;
};

// The customer's prepayments paid at a terminal and transmitted through the
// company's provider, which a sales document uses up.
class TSearchInvPOSCorrelatedDM : public TPosCorrelationSearch {
public:
    int ParoxosId = 0; // the company's e-invoicing provider
    ListSpec spec() const override;
    TPosCorrelationColumns columns() const override;
    double selectionSum(const QList<double>& amounts) const override;

    static inline const QString NothingChosen = QStringLiteral("Δεν έχετε επιλέξει συσχετιζόμενες προκαταβολές.");

protected:
    SqlFilter base(const TPosCorrelationQuery& query) const override;
    QString kindCondition() const override;
};

} // namespace qv
