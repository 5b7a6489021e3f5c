#pragma once

#include "masterdata/CustomerLedger.h"
#include "masterdata/Lookups.h"
#include "masterdata/MasterList.h"

namespace qv {

class Database;

// The fields of the card-payments list a window reads by name.
namespace PosPaymentsField {
inline const QString Id = QStringLiteral("POSPmntID");
inline const QString CustName = QStringLiteral("CustName");
inline const QString Amount = QStringLiteral("POSPmntAmount");
inline const QString Unsent = QStringLiteral("Unsent");
} // namespace PosPaymentsField

// "Εισπράξεις μέσω POS": the receipts with their customer (and address),
// series and MARK, newest first and then by receipt; a receipt paid at the
// terminal but not transmitted is flagged (Unsent); the amounts are summed.
// Read a screen at a time.
ListSpec PosPaymentsListSpec();

// What the search dialog chose: the period (to null: the from day alone;
// from null: any date), a customer (-1: any), a series (none: any).
struct TPosPaymentSearch {
    LedgerRange period;
    int custId = -1;
    std::optional<int> seriesId;
};
// The search's conditions, values bound.
SqlFilter PosPaymentSearchFilter(const TPosPaymentSearch& search);
// The receipts of the current week, Monday to Sunday.
SqlFilter PosPaymentsOfWeek(const QDate& today);

// The active receipt series for the search's "Τύπος:", as "id - name".
QList<LookupItem> ActivePosSeries(Database& db);

// The receipts of a day paid at the terminal whose registration with the
// provider brought nothing back (no uid, MARK, authentication code or QR).
int PosUnsentCount(Database& db, const QDate& day);

// What the deletion rule reads of a receipt.
struct TPosPaymentMarks {
    qint64 mark = 0; // 0: none
    QString uid;
    QString externalSystemId;
    QString tempUid;
};
// The refusal of deleting a receipt in this state; empty when it may go.
QString PosPaymentDeleteRefusal(const TPosPaymentMarks& marks);
bool CanDeletePOSPayment(const TPosPaymentMarks& marks);

// Deletes a receipt with the documents it was correlated with, in one
// transaction, after the deletion rule on the receipt as stored now (raises
// its refusal). False when the receipt is gone already.
bool DeletePOSPaymentWithValidation(Database& db, int posPmntId);

namespace PosPaymentTexts {
inline const QString Transmitted =
    QStringLiteral("Η εγγραφή έχει διαβιβαστεί στον πάροχο σας\r\n\r\nκαι δεν μπορεί να διαγραφεί.");
inline const QString PaidNotTransmitted = QStringLiteral(
    "Έχει γίνει πληρωμή μέσω του POS\r\nαλλά δεν έχει διαβιβαστεί στον πάροχο σας\r\nκαι δεν μπορεί να διαγραφεί.");
} // namespace PosPaymentTexts

} // namespace qv
