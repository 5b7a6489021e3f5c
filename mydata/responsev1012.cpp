#include "mydata/responsev1012.h"

#include "shell/core/Errors.h"

#include <cstring>

namespace qv::mydata {

#define QV_LAYOUT(Class, ...)                                                                          \
    NodeLayout Class::Layout()                                                                         \
    {                                                                                                  \
        static constexpr const char* order[] = {__VA_ARGS__};                                          \
        return NodeLayout{order, nullptr};                                                             \
    }

QV_LAYOUT(TXMLResponseDoc, "response")
QV_LAYOUT(TXMLResponseType, "index", "invoiceUid", "invoiceMark", "qrUrl", "classificationMark",
          "cancellationMark", "paymentMethodMark", "authenticationCode", "receptionProviders", "receptionEmails",
          "errors", "statusCode")
QV_LAYOUT(TXMLReceptionProvidersType, "ProviderInfo")
QV_LAYOUT(TXMLProviderInfoType, "VATNumber")
QV_LAYOUT(TXMLReceptionEmailsType, "email")
QV_LAYOUT(TXMLResponseType_errors, "error")
QV_LAYOUT(TXMLErrorType, "message", "code")

#undef QV_LAYOUT

bool TXMLResponseType::isSuccess() const
{
    return statusCode().trimmed().compare(QLatin1String("Success"), Qt::CaseInsensitive) == 0;
}

TXMLResponseDoc GetResponseDoc(TXMLDocument& document)
{
    pugi::xml_node root = document.root();
    if (root.empty())
        root = document.tree().append_child("ResponseDoc");
    else if (std::strcmp(LocalName(root.name()), "ResponseDoc") != 0)
        throw Error(QStringLiteral("Η απάντηση του myDATA δεν είναι ResponseDoc (ρίζα «%1»).")
                        .arg(QString::fromUtf8(root.name())));
    return TXMLResponseDoc(root);
}

TXMLResponseDoc LoadResponseDoc(TXMLDocument& document, const QByteArray& replyText)
{
    document.loadXml(replyText, QStringLiteral("Η απάντηση του myDATA"));
    return GetResponseDoc(document);
}

} // namespace qv::mydata
