#pragma once

#include "shell/db/StoredValues.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace qv {

class Database;
struct TStagedDocumentRows;

// What a card payment the provider signed gives the document it pays.
struct TCardTerminalData {
    QString Signature;
    QString NspCode;
    QString TransactionId;
    QString TerminalId; // POSTerminalId
    double TipAmount = 0;
};

// What both providers' builders look up for a staged document: the income
// classification codes of a line, the card prepayments correlated with the
// document and the terminal data of the card payment the provider signed.
class TProviderLookups {
public:
    explicit TProviderLookups(Database& db) : m_db(db) {}

    // The lookups of the classifications: -1 or an empty code when there is none.
    int GetCharsCategory(int invoiceTypeId, int mtrlAcnId);
    QString GetCharsCategoryCode(int categoryId);
    int GetCharsType(int categoryId, int invoiceTypeId, int custAcnId, int mtrlSpecialType, int mtrlAcnId);
    QString GetCharsTypeCode(int typeId);
    // The card prepayments already correlated with the document, for its customer.
    double GetPOSCorrelatedAmount(int invId, const QVariant& custId);
    // The terminal data of the card payment the provider signed for the
    // document (empty texts and 0 when there is none).
    TCardTerminalData CardTerminalData(const QString& externalSystemId, const QString& posTempUid);

    // The document's lines as the providers take them (V_INVOICELINES_PAROXOS):
    // items first, then charges, then taxes.
    std::vector<DbRow> DocumentLines(int invId);
    // The staged myDATA type of another document (a credited one); 0 when not staged.
    int StagedInvoiceTypeOf(const QVariant& invId);

    // The counterpart's branch: the code of the customer's branch the document
    // names, else the customer's myDATA branch; raises for a code that is not a number.
    static int CounterpartBranch(const TStagedDocumentRows& rows);
    // A correlated MARK stored as text; raises for one that is not a number.
    static qint64 CorrelatedMark(const QString& text);
    // The PEPPOL unit and the CPV code of a line of a public-sector document;
    // raise when the line has none.
    static QString PeppolUnit(const DbRow& line);
    static QString CpvCode(const DbRow& line);

    static inline const QString NoPeppolCode =
        QStringLiteral("Δεν έχετε συμπληρώσει τον κωδικό PEPPOL\r\nστη μονάδα μέτρησης ");
    static inline const QString NoCpvCode = QStringLiteral("Δεν έχετε καταχωρήσει το κωδικό CPV\r\nστο είδος ");
    static inline const QString BadCorrelatedMark =
        QStringLiteral("Ο ΜΑΡΚ του συσχετιζόμενου παραστατικού «%1» δεν είναι αριθμός.");
    static inline const QString BadCustomerBranchCode =
        QStringLiteral("Ο κωδικός «%1» του υποκαταστήματος του πελάτη δεν είναι αριθμός.");

protected:
    Database& m_db;
};

// The UBL (PEPPOL) VAT category of an exempt line: "G" for an export to a
// customer outside the EU (exemption 8, customer category 1104), "K" for an
// intra-community supply (exemption 14, category 1103), else "E".
QString UblExemptCode(std::optional<int> exemption, int custAcnId);

// The UBL VAT category of an item line, each rule replacing what an earlier
// one gave: "S" for a taxed line of a document of normal or reduced VAT, the
// exempt code for an exempt line (category 7) with an exemption, "Z" for a
// line without VAT (category 8) and no exemption; "" otherwise.
QString UblItemVatCategory(int lowVat, int vatCategory, std::optional<int> exemption, int custAcnId);

} // namespace qv
