#pragma once

#include "mydata/StagedDocumentRows.h"
#include "providers/ProviderJson.h"
#include "providers/ProviderLookups.h"

#include <QString>
#include <optional>
#include <vector>

namespace qv {

class Database;
struct TProviderDocumentRow;

// A text that is not empty, or nothing.
inline OptText TextOrNothing(const QString& text) { return text.isEmpty() ? OptText() : OptText(text); }
// A street number, or "-".
inline QString NumberOrDash(const QString& number) { return number.isEmpty() ? QStringLiteral("-") : number; }
// A street of the customer's or its branch's address, as the providers take it.
inline QString ProviderStreet(const QString& street) { return street.left(150); }

// When the providers take a document for a public-sector (B2G) one: provider 2
// when all four of its codes (AAITCode, ADAMCode, ADACode, BudgetType) are
// given, provider 1 when any of them is.
enum class PublicSectorWhen { AllCodes, AnyCode };

// What both providers' builders read of one staged document before each shapes
// it its own way: the company, the staging rows, the document's lines, the
// terminal data of a card payment the provider signed, and the facts their
// rules ask (type, public sector, delivery note, credit of an acquisition).
// Everything is read when it is made, afresh for each document.
class TStagedProviderDocument {
public:
    TStagedProviderDocument(Database& db, TProviderLookups& lookups, const TProviderDocumentRow& document,
                            PublicSectorWhen publicSectorWhen);

protected:
    // One line the document sends, numbered from 1: a freight charge or an item.
    struct TSentLine {
        const DbRow& row;
        int number;
        bool freight;
    };
    // The lines in the providers' order without the tax rows (they travel with
    // the taxes) and, but on 8.2, the items of no value that stand for a fee.
    std::vector<TSentLine> sentLines() const;

    // A line's income classification: the category's key and code and the
    // type's code (empty when there is none), looked up for the document type
    // given (the credited one for a credit of an acquisition title); a special
    // category of the document replaces the category's code.
    struct TClassified {
        int categoryKey = -1;
        QString categoryCode;
        QString typeCode;
    };
    TClassified classify(int lookupType, const DbRow& line) const;

    const DbRow& header() const { return m_rows.header; }
    const DbRow& customer() const { return m_rows.customer; }
    TDocumentSite issuingSite() const { return m_rows.issuingSite(m_company); }
    TDocumentSite customerSite() const { return m_rows.customerSite(); }
    TPlaceInfo startPlace() const;
    TPlaceInfo deliveryPlace() const;
    QString loadingStreet(const TPlaceInfo& start) const;
    QString deliveryStreet(const TPlaceInfo& delivery) const;
    // The customer's branch code the document names, else the customer's myDATA branch.
    int counterpartBranch() const { return TProviderLookups::CounterpartBranch(m_rows); }

    // A public-sector text: the document's, else the customer's, else nothing.
    OptText publicSectorText(const char* column) const;
    // The party a public-sector document is delivered to: the document's, else the customer's.
    OptText publicSectorPartyName() const;
    // The UBL document type: "381" for a credit (5.1, 5.2, 11.4), else "380".
    QString ublInvoiceTypeCode() const;
    // A credit (5.1, 5.2) of the special type 1 carries no values.
    bool zeroValuedCredit() const;
    // The purpose (1 to 5) of a reverse 9.3 delivery note, or nothing.
    std::optional<int> reverseDeliveryNotePurpose() const;
    // The document's total less the card prepayments correlated with it, never below 0.
    double amountDue() const;

    Database& m_db;
    TProviderLookups& m_lookups;
    const TProviderDocumentRow& m_doc;
    const DbRow& m_row;

    DbRow m_company;
    TStagedDocumentRows m_rows;
    std::vector<DbRow> m_lines;
    TCardTerminalData m_terminal; // read for a document paid by a card payment the provider signed
    int m_typeKey = 0;
    QString m_typeCode;
    bool m_isB2G = false;
    bool m_deliveryNote = false;
    bool m_deliveryNoteShape = false;
    bool m_creditOfAcquisition = false;
    int m_creditedTypeId = 0;
};

} // namespace qv
