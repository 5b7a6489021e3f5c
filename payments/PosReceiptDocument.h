#pragma once

#include "payments/PosPaymentRecords.h"
#include "providers/ProviderJson.h"
#include "shell/db/StoredValues.h"

#include <QList>
#include <optional>

namespace qv {

class Database;
class TNewPOSPaymentDM;

// What a card-payment receipt sent to the e-invoicing provider is made of:
// the receipt with its series, the company, the customer, the terminal data of
// its signed payment, the MARKs of the documents it settles and, for provider
// 2, the provider's template identifier.
struct TReceiptSources {
    TPOSPaymentView view;
    DbRow company;  // the active COMPANY row with its tax office's DOYNAME
    DbRow customer; // the receipt's CUSTOMERS row with DOYNAME and CountryInterCode
    TXtraPOSFields pos;
    QList<qint64> correlatedMarks;
    QString tmplIdentifier;

    // A collection or refund (myDATA types 25 and 26) that is no prepayment
    // and settles documents carries their MARKs.
    bool carriesMarks() const;
};

// Reads the sources of a receipt; raises NoPosData when the receipt has no
// signed terminal payment (or does not exist).
TReceiptSources ReadReceiptSources(Database& db, TNewPOSPaymentDM& dm, int posPmntId);

// The receipt as provider 1 takes it on /sendSimInvoice: {"invoice": [ ... ]}.
Json BuildSimPmntJSON(const TReceiptSources& s);
// The envelope provider 2 takes on /api/sendSync.
Json BuildParochosSimPmntJSON(const TReceiptSources& s);
// The short forms kept in the exchange log in place of the whole body.
Json ShortSimPmntRequest(const Json& document);
Json ShortParochosRequest(const Json& envelope);

namespace ReceiptText {
inline const QString NoPosData = QStringLiteral("Δεν βρέθηκε εγγραφή αποστολής στο POS");
inline const QString CardPaymentName = QStringLiteral("Πιστωτική - Χρεωστική Κάρτα");
} // namespace ReceiptText

} // namespace qv
