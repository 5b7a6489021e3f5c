#pragma once

// The check of a built invoice before it is posted: every value that the
// myDATA schema would refuse (a category 0 from an empty column, a street too
// long, a missing dispatch date of a delivery note, a negative amount, ...),
// and what myDATA's own rules refuse where the schema lets it through (a line
// of VAT category 7 without its exemption's category), becomes one Greek
// sentence naming the document and the field. The caller refuses to send a
// document with any such sentence and stores them as its errors; the other
// documents of the run go on.

#include "mydata/InvoicesDocv1012.h"

#include <QList>
#include <QStringList>

namespace qv::mydata {

// How the sentences name a document: by its series and number as built, or,
// for one checked before its number is drawn (the number it was built with
// is not its own), by its series and "(υπό έκδοση)".
enum class TCheckedNumber { AsBuilt, NotYetDrawn };

// The reasons the check gives beyond the schema's, after the field it names.
namespace CheckReasons {
// A line of VAT category 7 (0 %) without vatExemptionCategory: the schema
// lets the element out, myDATA refuses the document. The staging gives the
// line the document's category, which the document takes from its series
// and its customer.
inline const QString ZeroVatWithoutExemption = QStringLiteral(
    "γραμμή με ΦΠΑ 0 % (κατηγορία ΦΠΑ 7) χρειάζεται κατηγορία εξαίρεσης από το ΦΠΑ, στο παραστατικό, "
    "στον πελάτη ή στη σειρά");
} // namespace CheckReasons

// The reasons why myDATA would refuse this invoice (its schema, and its
// rules beyond it above); empty when none.
QStringList CheckInvoiceBeforeSend(const TXMLAadeBookInvoiceType& invoice,
                                   TCheckedNumber number = TCheckedNumber::AsBuilt);

// The same for every invoice of a request, in document order.
QList<QStringList> CheckInvoicesDocBeforeSend(const TXMLInvoicesDoc& invoicesDoc,
                                              TCheckedNumber number = TCheckedNumber::AsBuilt);

// Raises qv::Error with the reasons, one a line, when the invoice cannot be sent.
void EnsureInvoiceCanBeSent(const TXMLAadeBookInvoiceType& invoice);

} // namespace qv::mydata
