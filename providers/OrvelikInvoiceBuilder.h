#pragma once

#include "providers/OrvelikEntities.h"
#include "providers/ProviderLookups.h"

#include <QByteArray>
#include <QString>

namespace qv {

class Database;
struct TProviderDocumentRow;

// Builds the document provider 1 receives for one staged sales document: the
// staging header, tax lines and classifications, the document's lines
// (V_INVOICELINES_PAROXOS), its VAT analyses, the company, issuing branch,
// customer and customer branch, and, for a document paid by a card payment
// the provider signed, the payment's terminal data. A goods-movement document
// of a delivery-note type gets the reduced delivery-note shape (zero values,
// fixed classifications); every other document the general one.
//
// Everything is read afresh for each document, the company and the card
// prepayments correlated with it included. Build raises qv::Error for what
// stops a document (a public-sector line without PEPPOL unit or CPV code, a
// correlated MARK that is not a number) and qv::DbError for database
// failures; it changes nothing.
class TOrvelikInvoiceBuilder : public TProviderLookups {
public:
    explicit TOrvelikInvoiceBuilder(Database& db) : TProviderLookups(db) {}

    // The document as listed (TProviderDocumentRow, read afresh by the caller).
    orvelik::TRootDT Build(const TProviderDocumentRow& document);
    // Its text as posted and archived.
    QByteArray BuildInvoiceJson(const TProviderDocumentRow& document);
};

} // namespace qv
