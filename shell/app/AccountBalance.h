#pragma once

namespace qv {

class Database;

// A counterparty's balance in one kind of account (TAKINGS.TypeKind: 0
// customer, 1 supplier): the debits less the credits of its movements in the
// ledger view, to the cent; 0 without movements. A customer's balance is what
// it owes; a supplier's is the payments less the purchases.
double AccountBalance(Database& db, int custId, int typeKind);

} // namespace qv
