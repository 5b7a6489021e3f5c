#pragma once

// Construction of the myDATA InvoicesDoc request of one staged document.
//
// The builder turns a document's staging rows (MyData_DocHeader and its lines,
// classifications and charge lines) together with the company, branch and
// customer rows into one <invoice> of a request. One builder serves every
// document of a run (StagingInvoiceBuilder() makes it at the run's first
// one), each document in a fresh request: what it reads once (the company,
// the classifications' code tables) stands as it was at the run's start. The
// rows of a batch of documents are read ahead with a few queries for all of
// them and each document is then built from memory; a document not read
// ahead is read alone:
//
//     TInvoicesDocBuilder builder(db);                   // reads the company once
//     builder.ReadAhead(listedRows);                     // a few queries for all
//     for (const TMyDataListingRow& row : listedRows) {
//         TXMLDocument document;                         // nothing carried over
//         TXMLInvoicesDoc request = GetInvoicesDoc(document);
//         TInvoiceBuildResult built = builder.BuildForSend(request, row);
//         if (!built.canSend()) { store built.error() on the document; continue; }
//         post FormatXMLData(request.xml()), archive under built.invCode, ...
//     }
//
// Build raises qv::Error for what ends a send run (a header without document
// code) and qv::DbError for database failures; the staging rows are never
// changed. Values the schema would refuse are not raised: BuildForSend names
// them, and the send run skips that document alone.

#include "mydata/InvoicesDocv1012.h"
#include "mydata/MyDataListingRow.h"
#include "mydata/StagedDocumentBatch.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <span>

namespace qv {
class Database;
}

namespace qv::mydata {

// One document built for sending.
struct TInvoiceBuildResult {
    TXMLAadeBookInvoiceType invoice; // the request's one invoice
    QString invCode;                 // MyData_DHinvCode, for the archive file names
    QStringList problems;            // why the schema would refuse it, one Greek sentence each

    bool canSend() const { return problems.isEmpty(); }
    // The sentences one a line ("" when the document can be sent).
    QString error() const { return problems.join(QStringLiteral("\r\n")); }
};

class TInvoicesDocBuilder {
public:
    // Reads the company row with its country once; the builder is then used
    // for every document of one run.
    explicit TInvoicesDocBuilder(Database& db);

    // Reads the staged rows of these documents, a few queries for all, for the
    // builds that follow. Each document's rows serve one build: a document
    // built again, or never read ahead, is read alone (a batch of one).
    void ReadAhead(std::span<const TMyDataListingRow> rows);

    // Removes any earlier invoice from the request, appends the document's
    // invoice and fills it. Raises as said above.
    TXMLAadeBookInvoiceType Build(TXMLInvoicesDoc& request, const TMyDataListingRow& row);

    // Build, then the pre-send check of the invoice: a document with problems
    // must not be posted; its invoice stays in the request for the archive.
    TInvoiceBuildResult BuildForSend(TXMLInvoicesDoc& request, const TMyDataListingRow& row);

    // Raised for a header without document code.
    static inline const QString MissingInvCode = QStringLiteral(
        "Λάθος κατά τη δημιουργία αρχείων xml.\r\nΠαρακαλώ δείτε τον κωδικό myData στη σειρά\r\nκαι στο παραστατικό!");

    // The company as the invoices name their issuer (empty texts when there is none).
    struct Issuer {
        QVariant COMPANY;
        QString AFM, CountryInterCode, NAME, ADDRESS, STREETNUMBER, ZIP, CITY;
    };

private:
    TInvoiceBuildResult construct(TXMLInvoicesDoc& request, const TMyDataListingRow& row);

    Database& m_db;
    Issuer m_company;
    TClassificationCodes m_codes; // for the builder's life: one run
    TStagedDocumentBatch m_batch;
};

} // namespace qv::mydata
