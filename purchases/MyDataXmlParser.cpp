/*
 * Turns the text of a myDATA reply into records. Each call loads the text into a local TXmlReply,
 * whose loading puts element names into the form the lookups need, and then reads from its root;
 * the nodes are only handles into that document, so it must live until the reading is done. Errors
 * in the reply are raised for a requested page, returned as data by ParseResponseDoc, and only
 * logged for line items.
 */
#include "purchases/MyDataXmlParser.h"

#include "mydata/XmlNode.h"
#include "purchases/DownloadLogger.h"
#include "purchases/MyDataXmlReplyParts.h"

#include <cstring>

namespace qv::purchases {

namespace {

QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

} // namespace

TRequestedDoc TMyDataXMLParser::ParseRequestedDoc(const QString& xml) const { return ParseRequestedDoc(xml.toUtf8()); }

TRequestedDoc TMyDataXMLParser::ParseRequestedDoc(const QByteArray& utf8) const
{
    TRequestedDoc page;
    Logger().Info(QStringLiteral("Parsing RequestedDoc, XML size: %1 bytes").arg(utf8.size()));
    const TXmlReply reply(utf8);
    const pugi::xml_node root = reply.root();
    if (!root) {
        Logger().Warning(QStringLiteral("Empty XML document"));
        return page;
    }
    // Tested before the page is read, because any other root name is accepted as a page.
    if (std::strcmp(mydata::LocalName(root.name()), "ResponseDoc") == 0) {
        // No page: an error, or nothing to give.
        QStringList errors;
        // Collects the errors of all responses before raising, so one message names them all, in
        // the form "code: message; code: message".
        for (const TAPIResponse& r : xmlreply::readResponseDoc(root).Responses)
            for (const TAPIError& e : r.Errors)
                errors << QStringLiteral("%1: %2").arg(e.Code, e.Message);
        if (!errors.isEmpty())
            throw EMyDataReplyError(QStringLiteral("myDATA answered with errors: %1").arg(errors.join(QStringLiteral("; "))));
        Logger().Info(QStringLiteral("ResponseDoc without errors in place of a page: nothing to download"));
        return page;
    }

    page = xmlreply::readRequestedPage(root);

    Logger().Info(QStringLiteral("Parsed: %1 invoices, %2 cancelled, %3 income cls, %4 expense cls, %5 payments. HasMore=%6")
                      .arg(page.Invoices.size())
                      .arg(page.CancelledInvoices.size())
                      .arg(page.IncomeClassifications.size())
                      .arg(page.ExpenseClassifications.size())
                      .arg(page.PaymentMethods.size())
                      .arg(boolText(page.ContinuationToken.HasMore())));
    return page;
}

TResponseDoc TMyDataXMLParser::ParseResponseDoc(const QString& xml) const
{
    const TXmlReply reply(xml.toUtf8());
    // A document without a root gives an empty result here, with no warning.
    return reply.root() ? xmlreply::readResponseDoc(reply.root()) : TResponseDoc{};
}

std::map<int, TLineItemDescs> TMyDataXMLParser::ParseInvoicesDocLineItems(const QString& xml) const
{
    // Declared outside the try block so that lines read before a failure are still returned.
    std::map<int, TLineItemDescs> items;
    if (xml.isEmpty())
        return items;
    try {
        const TXmlReply reply(xml.toUtf8());
        // Only the first invoice is read. If the root or the invoice is missing, the null node has
        // no children and the map stays empty.
        const pugi::xml_node invoice = TXMLHelper::FindNode(reply.root(), "invoice", XmlNs::Invoice);
        TXMLHelper::ForEachChild(invoice, "invoiceDetails", XmlNs::Invoice, [&](pugi::xml_node d) {
            const int line = TXMLHelper::GetNodeInt(d, "lineNumber", 0, XmlNs::Invoice);
            // A missing, unreadable or non-positive line number is skipped, as it could not be
            // matched to a line. If a number occurs twice, the later entry replaces the earlier
            // one.
            if (line > 0)
                items[line] = {TXMLHelper::GetNodeText(d, "itemCode", XmlNs::Invoice),
                               TXMLHelper::GetNodeText(d, "itemDescr", XmlNs::Invoice)};
        });
    } catch (const std::exception& e) {
        // Malformed XML ends here too: the caller gets an empty map and the log a warning.
        Logger().Warning(QStringLiteral("ParseInvoicesDocLineItems failed: %1").arg(errorText(e)));
    }
    return items;
}

} // namespace qv::purchases
