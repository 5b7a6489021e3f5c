#pragma once

// Data binding of the myDATA reply ResponseDoc, schema version 1.0.12. The
// reply has no namespace; children are found by local name, and elements that
// this schema version does not know are passed over.

#include "mydata/XmlAccessors.h"

#include <optional>

namespace qv::mydata {

class TXMLErrorType : public TXMLNode {
    QV_XML_NODE_CONSTRUCTORS(TXMLErrorType, TXMLNode)
    QV_XML_TEXT(message, Message)
    QV_XML_TEXT(code, Code)
};

class TXMLResponseType_errors : public TXMLNodeCollection<TXMLErrorType> {
    using Base = TXMLNodeCollection<TXMLErrorType>;
    QV_XML_NODE_CONSTRUCTORS(TXMLResponseType_errors, Base)
};

class TXMLProviderInfoType : public TXMLTextCollection {
    QV_XML_NODE_CONSTRUCTORS(TXMLProviderInfoType, TXMLTextCollection)
};

class TXMLReceptionProvidersType : public TXMLNodeCollection<TXMLProviderInfoType> {
    using Base = TXMLNodeCollection<TXMLProviderInfoType>;
    QV_XML_NODE_CONSTRUCTORS(TXMLReceptionProvidersType, Base)
};

class TXMLReceptionEmailsType : public TXMLTextCollection {
    QV_XML_NODE_CONSTRUCTORS(TXMLReceptionEmailsType, TXMLTextCollection)
};

class TXMLResponseType : public TXMLNode {
    QV_XML_NODE_CONSTRUCTORS(TXMLResponseType, TXMLNode)
    QV_XML_INT(index, Index)
    QV_XML_TEXT(invoiceUid, InvoiceUid)
    QV_XML_LONG(invoiceMark, InvoiceMark)
    QV_XML_TEXT(qrUrl, QrUrl)
    QV_XML_LONG(classificationMark, ClassificationMark)
    QV_XML_LONG(cancellationMark, CancellationMark)
    QV_XML_LONG(paymentMethodMark, PaymentMethodMark)
    QV_XML_TEXT(authenticationCode, AuthenticationCode)
    QV_XML_CHILD(TXMLReceptionProvidersType, receptionProviders)
    QV_XML_CHILD(TXMLReceptionEmailsType, receptionEmails)
    QV_XML_CHILD(TXMLResponseType_errors, errors)
    QV_XML_TEXT(statusCode, StatusCode)

    // statusCode "Success", in any letter case.
    bool isSuccess() const;
};

class TXMLResponseDoc : public TXMLNodeCollection<TXMLResponseType> {
    using Base = TXMLNodeCollection<TXMLResponseType>;
    QV_XML_NODE_CONSTRUCTORS(TXMLResponseDoc, Base)
};

// Binds the root of a reply document: an empty document gets an empty
// ResponseDoc; a root of another name raises qv::Error.
TXMLResponseDoc GetResponseDoc(TXMLDocument& document);

// Loads the text of a reply into the document and binds its root. A text that
// is not XML, or XML that is not a ResponseDoc, raises qv::Error saying so.
TXMLResponseDoc LoadResponseDoc(TXMLDocument& document, const QByteArray& replyText);

// A refusal that says the invoice was received already (error 228 or 233):
// myDATA names in the error's message the MARK ("MARK 400001000000123", also
// "MARK: ..." or "ΜΑΡΚ ..."), the invoice's UID and the authentication code it
// gave the first time. Only that form is read: a positive whole number right
// after the word MARK, the UID's 40 hexadecimal digits right after the word
// UID. Nothing when the response says no such thing, names no MARK above 0,
// or names two different MARKs or UIDs. The caller trusts it only for the UID
// it posted.
struct TAlreadyReceived {
    qint64 mark = 0;
    QString uid;                // upper case; empty when the message names none
    QString authenticationCode; // empty when the message names none
};
std::optional<TAlreadyReceived> AlreadyReceived(const TXMLResponseType& response);
// The codes of that refusal.
bool IsAlreadyReceivedCode(const QString& code);

// A refusal of a cancellation that says the document was cancelled already:
// an error whose message names, in the service's form, the MARK cancelled
// ("MARK 400001000000123") and the cancellation's MARK ("cancellation MARK
// 400001000000456", also "cancellationMark: ..." or "ΜΑΡΚ ακύρωσης ...").
// The cancellation's MARK, when the MARK named is cancelledMark and each of
// the two is named with one value above 0; nothing otherwise.
std::optional<qint64> AlreadyCancelled(const TXMLResponseType& response, const QString& cancelledMark);

using IXMLResponseDoc = TXMLResponseDoc;
using IXMLResponseType = TXMLResponseType;
using IXMLResponseType_errors = TXMLResponseType_errors;
using IXMLErrorType = TXMLErrorType;
using IXMLReceptionProvidersType = TXMLReceptionProvidersType;
using IXMLProviderInfoType = TXMLProviderInfoType;
using IXMLReceptionEmailsType = TXMLReceptionEmailsType;

} // namespace qv::mydata
