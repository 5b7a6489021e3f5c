#pragma once

// Construction of the myDATA InvoicesDoc request of one staged document.
//
// The builder turns a document's staging rows (MyData_DocHeader and its lines,
// classifications and charge lines) together with the company, branch and
// customer rows into one <invoice> of a request. One builder serves every
// document of a submission module (StagingInvoiceBuilder() makes it at the
// first one), each document in a fresh request:
//
//     TInvoicesDocBuilder builder(db);                   // reads the company once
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

#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <optional>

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
    // for every document of a run.
    explicit TInvoicesDocBuilder(Database& db);

    // Removes any earlier invoice from the request, appends the document's
    // invoice and fills it. Raises as said above.
    TXMLAadeBookInvoiceType Build(TXMLInvoicesDoc& request, const TMyDataListingRow& row);

    // Build, then the pre-send check of the invoice: a document with problems
    // must not be posted; its invoice stays in the request for the archive.
    TInvoiceBuildResult BuildForSend(TXMLInvoicesDoc& request, const TMyDataListingRow& row);

    // Raised for a header without document code.
    static inline const QString MissingInvCode = QStringLiteral(
        "Λάθος κατά τη δημιουργία αρχείων xml.\r\nΠαρακαλώ δείτε τον κωδικό myData στη σειρά\r\nκαι στο παραστατικό!");

private:
    TInvoiceBuildResult construct(TXMLInvoicesDoc& request, const TMyDataListingRow& row);

    Database& m_db;
    QSqlRecord m_company; // empty when the company has no country
};

} // namespace qv::mydata
