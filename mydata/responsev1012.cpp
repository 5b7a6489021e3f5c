#include "mydata/responsev1012.h"

#include "shell/core/Errors.h"

#include <QRegularExpression>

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

bool IsAlreadyReceivedCode(const QString& code)
{
    const QString c = code.trimmed();
    return c == QLatin1String("228") || c == QLatin1String("233");
}

std::optional<TAlreadyReceived> AlreadyReceived(const TXMLResponseType& response)
{
    // The MARK follows its name; failing that it is the one long number of the
    // text that is not part of a longer word (the UID is hexadecimal).
    static const QRegularExpression namedMark(
        QStringLiteral("(?:mark|μαρκ|μ\\.α\\.ρ\\.κ)\\D{0,40}?(?<![0-9A-Za-z])(\\d{1,19})(?![0-9A-Za-z])"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bareMark(QStringLiteral("(?<![0-9A-Za-z])(\\d{9,19})(?![0-9A-Za-z])"));
    static const QRegularExpression code(
        QStringLiteral("(?:authentication\\s*code|κωδικ\\S*\\s+αυθεντικοποίησης)\\W{0,10}([0-9A-Za-z]+)"),
        QRegularExpression::CaseInsensitiveOption);

    const TXMLResponseType_errors errors = response.errors();
    for (int i = 0; i < errors.count(); ++i) {
        const TXMLErrorType error = errors.item(i);
        if (!IsAlreadyReceivedCode(error.code()))
            continue;
        const QString message = error.message();
        QRegularExpressionMatch m = namedMark.match(message);
        if (!m.hasMatch())
            m = bareMark.match(message);
        bool ok = false;
        const qint64 mark = m.hasMatch() ? m.captured(1).toLongLong(&ok) : 0;
        if (!ok || mark <= 0)
            continue;
        return TAlreadyReceived{mark, code.match(message).captured(1)};
    }
    return std::nullopt;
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
