#pragma once

#include "providers/OrvelikEntities.h"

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
class TOrvelikInvoiceBuilder {
public:
    explicit TOrvelikInvoiceBuilder(Database& db) : m_db(db) {}

    // The document as listed (TProviderDocumentRow, read afresh by the caller).
    orvelik::TRootDT Build(const TProviderDocumentRow& document);
    // Its text as posted and archived.
    QByteArray BuildInvoiceJson(const TProviderDocumentRow& document);

    // The lookups of the classifications: -1 or an empty code when there is none.
    int GetCharsCategory(int invoiceTypeId, int mtrlAcnId);
    QString GetCharsCategoryCode(int categoryId);
    int GetCharsType(int categoryId, int invoiceTypeId, int custAcnId, int mtrlSpecialType, int mtrlAcnId);
    QString GetCharsTypeCode(int typeId);
    // The card prepayments already correlated with the document, for its customer.
    double GetPOSCorrelatedAmount(int invId, const QVariant& custId);

    static inline const QString NoPeppolCode =
        QStringLiteral("Δεν έχετε συμπληρώσει τον κωδικό PEPPOL\r\nστη μονάδα μέτρησης ");
    static inline const QString NoCpvCode = QStringLiteral("Δεν έχετε καταχωρήσει το κωδικό CPV\r\nστο είδος ");
    static inline const QString BadCorrelatedMark =
        QStringLiteral("Ο ΜΑΡΚ του συσχετιζόμενου παραστατικού «%1» δεν είναι αριθμός.");
    static inline const QString BadCustomerBranchCode =
        QStringLiteral("Ο κωδικός «%1» του υποκαταστήματος του πελάτη δεν είναι αριθμός.");

private:
    Database& m_db;
};

} // namespace qv
