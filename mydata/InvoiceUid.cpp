/*
 * Computes an invoice's UID from its six identifying texts, either given one by one or read from
 * the invoice element.
 */
#include "mydata/InvoiceUid.h"

#include <QCryptographicHash>
#include <QStringEncoder>

namespace qv::mydata {

QString InvoiceUid(const QString& vatNumber, const QString& issueDate, const QString& branch, const QString& invoiceType,
                   const QString& series, const QString& aa)
{
    // Empty parts keep their hyphen: type 1.1, no series and number 7 end in "1.1--7".
    const QString text = QStringList{vatNumber, issueDate, branch, invoiceType, series, aa}.join(QLatin1Char('-'));
    QStringEncoder greek("ISO-8859-7");
    const QByteArray bytes = greek.encode(text);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
}

// Reads the invoice back, so call it once issuer and header are filled.
QString InvoiceUid(const TXMLAadeBookInvoiceType& invoice)
{
    const TXMLPartyType issuer = invoice.issuer();
    const TXMLInvoiceHeaderType header = invoice.invoiceHeader();
    return InvoiceUid(issuer.vatNumber(), header.issueDate(), QString::number(issuer.branch()), header.invoiceType(),
                      header.series(), header.aa());
}

} // namespace qv::mydata
