#pragma once

#include "mydata/InvoicesDocv1012.h"

#include <QString>

namespace qv::mydata {

// An invoice's myDATA UID, computed as myDATA computes it: the upper-case
// hexadecimal SHA-1 of the issuer's VAT number, the issue date, the branch,
// the invoice type, the series and the number joined by "-", in ISO-8859-7.
// Known before the invoice is posted, it names the invoice in a reply that
// says it was received already.
QString InvoiceUid(const QString& vatNumber, const QString& issueDate, const QString& branch, const QString& invoiceType,
                   const QString& series, const QString& aa);
// The same of an invoice as it is sent (its texts as written in the request).
QString InvoiceUid(const TXMLAadeBookInvoiceType& invoice);

} // namespace qv::mydata
