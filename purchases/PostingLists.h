#pragma once

#include "masterdata/MasterList.h"
#include "masterdata/CustomerLedger.h"
#include "purchases/Ledger.h"

namespace qv::purchases {

// The lists of hand-entered movements (TCreditListDM): customer collections
// or supplier payments from the ledger view, one screen of rows at a time,
// newest first.
ListSpec PostingListSpec(AccountKind kind);
// The column of the amount of a kind: TkngsCredit or TkngsDebit.
QString AmountField(AccountKind kind);

// The rows of a list: the kind's own movements with an amount and a reason,
// of the period (to null: the "from" day alone; from null: any date) and,
// when chosen, of one counterparty. Values bound.
SqlFilter PostingListFilter(AccountKind kind, const LedgerRange& period, int custId = -1);
// The lists' default: this week, Monday to Sunday.
LedgerRange CurrentWeek();

// The sum of the amount column over the rows of a filter.
double PostingsTotal(Database& db, AccountKind kind, const SqlFilter& filter);

// Deletes a hand-entered movement. A document's, purchase's or card
// payment's row is refused, each with its own text.
// In the same transaction the receipt number is given back when the row held
// the last one given (the counter is lowered only while it still holds that
// number, in one statement), so no two rows ever get the same number.
// Answers whether a row was deleted (another user may have removed it).
bool DeletePosting(Database& db, int takingsId);

inline const QString FromDocumentNoDelete =
    QStringLiteral("Η εγγραφή προέρχεται από απόδειξη/τιμολόγιο\r\n\r\nκαι δεν μπορεί να διαγραφεί.");
inline const QString FromCardPaymentNoDelete =
    QStringLiteral("Η εγγραφή προέρχεται από είσπραξη μέσω POS\r\n\r\nκαι δεν μπορεί να διαγραφεί από εδώ.\r\n"
                   "Αναιρείται με «Απόδειξη Επιστροφής POS»\r\nαπό τις «Εισπράξεις μέσω POS».");

} // namespace qv::purchases
