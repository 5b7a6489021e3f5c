/*
 * Ties payment methods to the PAYMENT table and holds the rules for editing them. The key is typed
 * by the user, so validate checks its range, its uniqueness on insert and, on an edit, whether the
 * old code may still change. The usage query behind that last check also guards deletion, each
 * caller passing its own pair of messages. A code that passes as changed is written by
 * beforeUpdate.
 */
#include "masterdata/Payments.h"

namespace qv {

const ColumnMap<TPayment>& PaymentColumns()
{
    using P = TPayment;
    static const ColumnMap<P> map = ColumnMap<P>(QStringLiteral("PAYMENT"))
                                        .key("PaymentID", &P::PaymentID)
                                        .column("Name", &P::Name)
                                        .column("MyData_paymentMethodType", &P::MyData_paymentMethodType)
                                        .column("isAutoPayment", &P::isAutoPayment)
                                        .column("CashierPaymentType", &P::CashierPaymentType);
    return map;
}

ListSpec PaymentListSpec()
{
    using K = ListColumn::Kind;
    ListSpec spec = ListSpec::codeAndDescription(QStringLiteral("PAYMENT"), QStringLiteral("PaymentID"), QStringLiteral("Name"));
    // The MyData code is part of the list's rows but hidden from view.
    spec.columns << ListColumn(QStringLiteral("MyData_paymentMethodType"), QStringLiteral("Κωδικός MyData"), K::Integer).hidden()
                 << ListColumn(QStringLiteral("isAutoPayment"), QStringLiteral("Αυτόματη Εξόφληση"), K::YesNo);
    return spec;
}

QList<LookupItem> TNewPaymentDM::PaymentMethodTypes()
{
    return ReadLookup(database(), QStringLiteral("SELECT MyData_paymentMethodType, MyData_paymentMethodName "
                                                 "FROM AADE_PaymentMethodTypes ORDER BY MyData_paymentMethodType"));
}

QList<LookupItem> TNewPaymentDM::CashierPaymentTypes()
{
    return ReadLookup(database(), QStringLiteral("SELECT CashierPaymentType, CashierPaymentName "
                                                 "FROM CashierPaymentTypes ORDER BY CashierPaymentType"));
}

void TNewPaymentDM::copy(const TPayment& source, TPayment& target)
{
    target.Name = source.Name;
    target.MyData_paymentMethodType = source.MyData_paymentMethodType;
    target.isAutoPayment = source.isAutoPayment;
    target.CashierPaymentType = source.CashierPaymentType;
}

// The missing key has to be refused first, because the later checks dereference PaymentID.
// CashierPaymentType is not checked and may stay empty.
void TNewPaymentDM::validate(TPayment& r, bool inserting)
{
    // A code below 0 could never be opened again: such a key means a new method.
    if (!r.PaymentID || *r.PaymentID < 0)
        refuse("PaymentID", QStringLiteral("Παρακαλώ καταχωρήστε τον κωδικό του τρόπου πληρωμής."));
    if (r.Name.isEmpty())
        refuse("Name", QStringLiteral("Παρακαλώ καταχωρήστε την περιγραφή του τρόπου πληρωμής."));
    if (!r.MyData_paymentMethodType)
        refuse("MyData_paymentMethodType", QStringLiteral("Παρακαλώ επιλέξτε τον κωδικό τρόπου πληρωμής MyData."));
    if (inserting && exists(QStringLiteral("SELECT PaymentID FROM PAYMENT WHERE PaymentID = ?"), {*r.PaymentID}))
        refuse("PaymentID", QStringLiteral("Ο κωδικός του τρόπου πληρωμής είναι ήδη καταχωρημένος."));
    // Customers and documents name the method by its code (the document views
    // join on it): a used code stays, or they would lose their method.
    if (!inserting && r.PaymentID != stored().PaymentID) {
        // The search uses the stored code, since that is the one existing rows hold: when 5 is
        // retyped as 7, customers and invoices are searched for 5.
        const QString used = usage(stored().PaymentID.value_or(0), CodeKeptForCustomer, CodeKeptForDocument);
        if (!used.isEmpty())
            refuse("PaymentID", used);
    }
}

// Customers are asked before invoices, so a code found in both gives the customer text. An empty
// result means the code is free to change or delete.
QString TNewPaymentDM::usage(int code, const QString& byCustomer, const QString& byDocument) const
{
    if (exists(QStringLiteral("SELECT CustID FROM CUSTOMERS WHERE PaymentID = ?"), {code}))
        return byCustomer;
    if (exists(QStringLiteral("SELECT InvID FROM INVOICES WHERE PaymentID = ?"), {code}))
        return byDocument;
    return {};
}

void TNewPaymentDM::checkDelete(const TPayment& r)
{
    const QString used = usage(r.PaymentID.value_or(0), UsedByCustomer, UsedByDocument);
    if (!used.isEmpty())
        throw Error(used);
}

// Moves the row to its new key in a statement of its own, finding it by the old one: 5 retyped as
// 7 sets PaymentID to 7 where it is 5. An unchanged code costs no statement. It relies on validate
// having refused codes that are in use, because customers and invoices are not renumbered here.
void TNewPaymentDM::beforeUpdate(const TPayment& now, const TPayment& before)
{
    if (now.PaymentID != before.PaymentID)
        database().exec(QStringLiteral("UPDATE PAYMENT SET PaymentID = ? WHERE PaymentID = ?"),
                        {now.PaymentID.value_or(0), before.PaymentID.value_or(0)});
}

QString TNewPaymentDM::notFoundText(const ListKey& key) const
{
    return QStringLiteral("Ο τρόπος πληρωμής %1 δεν βρέθηκε.").arg(key.value(0).toInt());
}

QString TNewPaymentDM::copyWithoutSelectionText() const
{
    return QStringLiteral("Πρέπει να επιλέξετε κάποιο τρόπο πληρωμής\r\nγια να κάνετε αντιγραφή.");
}

} // namespace qv
