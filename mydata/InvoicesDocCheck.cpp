#include "mydata/InvoicesDocCheck.h"

#include "mydata/InvoicesDocCheckRules.h"
#include "shell/core/Errors.h"

namespace qv::mydata {

namespace {

// The rules of every part, in the invoice's order, so its problems are named
// in that order.
QStringList checkInvoice(const TXMLAadeBookInvoiceType& invoice, int position, TCheckedNumber number,
                         const QString& customerName)
{
    check::InvoiceCheck c(invoice, position, number == TCheckedNumber::NotYetDrawn, customerName);
    c.integer(invoice, "transmissionFailure", {}, 1, 4);
    check::checkParties(c);
    check::checkHeader(c);
    check::checkPayments(c);
    check::checkLines(c);
    check::checkTaxes(c);
    check::checkSummary(c);
    check::checkTransportDetails(c);
    // The sums are checked once every field is sound: a value refused
    // above would only be named again as a sum that does not add up.
    if (c.problems().isEmpty())
        check::checkSums(c);
    return c.problems();
}

} // namespace

QStringList CheckInvoiceBeforeSend(const TXMLAadeBookInvoiceType& invoice, TCheckedNumber number,
                                   const QString& customerName)
{
    return checkInvoice(invoice, 0, number, customerName);
}

QList<QStringList> CheckInvoicesDocBeforeSend(const TXMLInvoicesDoc& invoicesDoc, TCheckedNumber number,
                                              const QString& customerName)
{
    QList<QStringList> out;
    for (int i = 0; i < invoicesDoc.count(); ++i)
        out << checkInvoice(invoicesDoc.item(i), i, number, customerName);
    return out;
}

void EnsureInvoiceCanBeSent(const TXMLAadeBookInvoiceType& invoice)
{
    const QStringList problems = CheckInvoiceBeforeSend(invoice);
    if (!problems.isEmpty())
        throw Error(problems.join(QStringLiteral("\r\n")));
}

} // namespace qv::mydata
