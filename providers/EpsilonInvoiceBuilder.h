#pragma once

#include "providers/EpsilonEntities.h"
#include "providers/ProviderLookups.h"

#include <QByteArray>

namespace qv {

class Database;
struct TProviderDocumentRow;

// Builds what provider 2 receives for one staged sales document: the envelope
// ("externalSystemId", the provider's document template as "identifier",
// "transmissionType" 5 for a public-sector document, else 0) with the
// document under "source". The document is read from the staging header,
// its tax lines, the document's lines (V_INVOICELINES_PAROXOS), the company,
// issuing branch, customer and customer branch, the correlated documents
// and, for a document paid by a card payment the provider signed, the
// payment's terminal data. A goods-movement document of a delivery-note type
// gets the delivery-note shape (no amounts, fixed classification); every
// other document the general one.
//
// Raises qv::Error for what stops a document (a public-sector line without
// PEPPOL unit or CPV code, a correlated MARK that is not a number) and
// qv::DbError for database failures; it changes nothing.
class TEpsilonInvoiceBuilder : public TProviderLookups {
public:
    explicit TEpsilonInvoiceBuilder(Database& db) : TProviderLookups(db) {}

    epsilon::TRootDTO Build(const TProviderDocumentRow& document);
    Json Envelope(const TProviderDocumentRow& document);
    // The envelope's text as posted and archived: CR LF lines, two spaces a level.
    QByteArray BuildInvoiceJson(const TProviderDocumentRow& document);
};

} // namespace qv
