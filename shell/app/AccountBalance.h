#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>

namespace qv {

class Database;
class Dialect;

// A counterparty's balance in one kind of account (TAKINGS.TypeKind: 0
// customer, 1 supplier): the debits less the credits of its movements in the
// ledger view, to the cent; 0 without movements. A customer's balance is what
// it owes; a supplier's is the payments less the purchases.
double AccountBalance(Database& db, int custId, int typeKind);

// A place in the ledger, which runs by day and then by entry (TakingsId): the
// movements of one day stand in the order they were entered, whatever time of
// the day each carries (a hand entry is dated at the start of its day, an
// issued document at the time of its issue, a card payment at the time its
// window opened). The place of the entry takingsId dated date; a takingsId
// above every entry's stands after every movement of its day.
struct LedgerPlace {
    QDateTime date;
    int takingsId = 0;

    // The condition on TAKINGS (or V_CUST_TAKINGS) columns of the movements
    // that come before the place, with its values.
    static QString beforeCondition();
    QVariantList beforeValues() const;
    // The ledger's order, for an ORDER BY or a window's OVER (ORDER BY ...).
    static QString order(const Dialect& dialect);
};

// The balance of the movements before a place: what an entry printed again
// any day later shows as the balance before it.
double AccountBalanceBefore(Database& db, int custId, int typeKind, const LedgerPlace& place);

} // namespace qv
