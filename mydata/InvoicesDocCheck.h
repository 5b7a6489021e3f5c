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
// A document of a type myDATA takes only from one business to another
// (CounterpartVatInvoiceTypes) for a Greek counterpart whose VAT number is
// empty, "000000000" or fails its check digit: the schema takes any text,
// myDATA refuses the document. %1 the document's type, %2 the customer.
inline const QString CounterpartWithoutVatNumber =
    QStringLiteral("το παραστατικό τύπου %1 εκδίδεται μόνο με έγκυρο ΑΦΜ του πελάτη «%2»: δώστε του "
                   "έγκυρο ΑΦΜ ή εκδώστε παραστατικό λιανικής");
// The same where the customer's name is not known. %1 the document's type.
inline const QString CounterpartWithoutVatNumberUnnamed =
    QStringLiteral("το παραστατικό τύπου %1 εκδίδεται μόνο με έγκυρο ΑΦΜ του λήπτη: δώστε στον πελάτη "
                   "έγκυρο ΑΦΜ ή εκδώστε παραστατικό λιανικής");
} // namespace CheckReasons

// The myDATA types that name a counterpart by its VAT number: the sales and
// services invoices (1.x, 2.x), the titles of acquisition (3.x), the credit
// invoices (5.x), the contracts' and rents' income (7.1, 8.1). The retail
// types (11.x), self-delivery and self-use (6.x), the accommodation tax
// (8.2) and the delivery note (9.3) take a counterpart without one.
inline const QStringList CounterpartVatInvoiceTypes = {
    QStringLiteral("1.1"), QStringLiteral("1.2"), QStringLiteral("1.3"), QStringLiteral("1.4"), QStringLiteral("1.5"),
    QStringLiteral("1.6"), QStringLiteral("2.1"), QStringLiteral("2.2"), QStringLiteral("2.3"), QStringLiteral("2.4"),
    QStringLiteral("3.1"), QStringLiteral("3.2"), QStringLiteral("5.1"), QStringLiteral("5.2"), QStringLiteral("7.1"),
    QStringLiteral("8.1")};

// The reasons why myDATA would refuse this invoice (its schema, and its
// rules beyond it above); empty when none. customerName: the customer as
// the reasons name it (a Greek counterpart goes without its name); empty,
// the counterpart's name when the invoice has one.
QStringList CheckInvoiceBeforeSend(const TXMLAadeBookInvoiceType& invoice,
                                   TCheckedNumber number = TCheckedNumber::AsBuilt,
                                   const QString& customerName = {});

// The same for every invoice of a request, in document order; customerName
// names the customer of each (a send run's request holds one document).
QList<QStringList> CheckInvoicesDocBeforeSend(const TXMLInvoicesDoc& invoicesDoc,
                                              TCheckedNumber number = TCheckedNumber::AsBuilt,
                                              const QString& customerName = {});

// Raises qv::Error with the reasons, one a line, when the invoice cannot be sent.
void EnsureInvoiceCanBeSent(const TXMLAadeBookInvoiceType& invoice);

} // namespace qv::mydata
