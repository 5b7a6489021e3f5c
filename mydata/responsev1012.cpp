/*
 * Binds a myDATA reply to typed nodes and reads from its error messages what the service had
 * already recorded. LoadResponseDoc parses the text into the caller's document and hands it to
 * GetResponseDoc, which checks the root. AlreadyReceived and AlreadyCancelled then go through a
 * response's errors and share the strict matching of NamedMark, OnlyValue and OnlyMark. A message
 * that is ambiguous gives no result, and the search goes on with the next error.
 */
#include "mydata/responsev1012.h"

#include "shell/core/Errors.h"

#include <QRegularExpression>

#include <cstring>

namespace qv::mydata {

// Defines Layout() for one class from the names of its child elements, in the order given. The
// array is static so that the names outlive the call.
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

// The code is compared as text once outer blanks are gone: " 228 " passes, "0228" does not.
bool IsAlreadyReceivedCode(const QString& code)
{
    const QString c = code.trimmed();
    return c == QLatin1String("228") || c == QLatin1String("233");
}

namespace {

// Every value of a named number in a message, or nothing when they differ.
std::optional<QString> OnlyValue(const QRegularExpression& form, const QString& message)
{
    // Three outcomes must stay apart: nullopt when the form matches nowhere, an empty string when
    // two matches differ, and otherwise the one value, however often it is repeated.
    std::optional<QString> value;
    for (QRegularExpressionMatchIterator it = form.globalMatch(message); it.hasNext();) {
        // Upper case makes two spellings of the same hexadecimal UID count as one value.
        const QString found = it.next().captured(1).toUpper();
        if (value && *value != found)
            return QString(); // two different values prove nothing
        value = found;
    }
    return value;
}

// A MARK as the service writes it: the word on its own, then at most a colon
// or an equals sign, then the value, which no letter, digit or sign touches.
const QRegularExpression& NamedMark()
{
    // The lookbehind keeps out a longer word such as "cancellationMark", and the lookahead refuses
    // a number cut short: "MARK 12.5" and a run of 20 digits match nothing, while "MARK 123."
    // gives 123. "cancellation MARK 456", written with a space, does match, which AlreadyCancelled
    // has to allow for.
    static const QRegularExpression form(
        QStringLiteral("(?<![\\p{L}\\p{N}_])(?:mark|μαρκ|μ\\.αρ\\.κ\\.?)(?![\\p{L}\\p{N}_])\\s*[:=]?\\s*"
                       "(\\d{1,19})(?![\\p{L}\\p{N}_]|[.,]\\d)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return form;
}

// The one positive MARK a form names in a message, or nothing.
std::optional<qint64> OnlyMark(const QRegularExpression& form, const QString& message)
{
    const std::optional<QString> text = OnlyValue(form, message);
    bool ok = false;
    // The empty string of a conflict fails the conversion, and so does a 19-digit number above the
    // qint64 range, such as 9999999999999999999; both end as nothing.
    const qint64 mark = text ? text->toLongLong(&ok) : 0;
    return ok && mark > 0 ? std::optional<qint64>(mark) : std::nullopt;
}

} // namespace

std::optional<TAlreadyReceived> AlreadyReceived(const TXMLResponseType& response)
{
    const QRegularExpression& namedMark = NamedMark();
    // The optional "invoice" lets "invoiceUid" through, where the lookbehind would otherwise stop
    // at the letter before "Uid".
    static const QRegularExpression namedUid(
        QStringLiteral("(?<![\\p{L}\\p{N}_])(?:invoice\\s*)?uid(?![\\p{L}\\p{N}_])\\s*[:=]?\\s*"
                       "([0-9A-Fa-f]{40})(?![\\p{L}\\p{N}_])"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression code(
        QStringLiteral("(?:authentication\\s*code|κωδικ\\S*\\s+αυθεντικοποίησης)\\W{0,10}([0-9A-Za-z]+)"),
        QRegularExpression::CaseInsensitiveOption);

    const TXMLResponseType_errors errors = response.errors();
    for (int i = 0; i < errors.count(); ++i) {
        const TXMLErrorType error = errors.item(i);
        if (!IsAlreadyReceivedCode(error.code()))
            continue;
        const QString message = error.message();
        const std::optional<qint64> mark = OnlyMark(namedMark, message);
        const std::optional<QString> uid = OnlyValue(namedUid, message);
        // A missing UID is accepted, since the MARK alone is enough, but an empty one means that
        // two different UIDs were named, and the error is passed over.
        if (!mark || (uid && uid->isEmpty()))
            continue;
        return TAlreadyReceived{*mark, uid.value_or(QString()), code.match(message).captured(1)};
    }
    return std::nullopt;
}

// Error codes play no part here: the message alone decides, by naming both MARKs.
std::optional<qint64> AlreadyCancelled(const TXMLResponseType& response, const QString& cancelledMark)
{
    static const QRegularExpression namedCancellation(
        QStringLiteral("(?<![\\p{L}\\p{N}_])(?:cancellation\\s*mark|μαρκ\\s+ακύρωσης)(?![\\p{L}\\p{N}_])\\s*[:=]?\\s*"
                       "(\\d{1,19})(?![\\p{L}\\p{N}_]|[.,]\\d)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    bool ok = false;
    // Without a positive number to compare with, no message can confirm the cancellation.
    const qint64 cancelled = cancelledMark.trimmed().toLongLong(&ok);
    if (!ok || cancelled <= 0)
        return std::nullopt;
    const TXMLResponseType_errors errors = response.errors();
    for (int i = 0; i < errors.count(); ++i) {
        QString message = errors.item(i).message();
        // This has to be read before the replacement below erases it. In "MARK 123, cancellation
        // MARK 456" NamedMark would find both 123 and 456 and so yield nothing; with the second
        // phrase removed, 123 is left alone.
        const std::optional<qint64> cancellation = OnlyMark(namedCancellation, message);
        // What is left once the cancellation's MARK is taken out names the MARK cancelled.
        message.replace(namedCancellation, QStringLiteral(" "));
        // An empty optional never equals cancelledMark's number, so a message that names no single
        // cancelled MARK fails here too. One number given for both roles is also refused.
        if (cancellation && OnlyMark(NamedMark(), message) == cancelled && *cancellation != cancelled)
            return cancellation;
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
    // The result is a handle into the document's tree, so the document must outlive it.
    return TXMLResponseDoc(root);
}

TXMLResponseDoc LoadResponseDoc(TXMLDocument& document, const QByteArray& replyText)
{
    document.loadXml(replyText, QStringLiteral("Η απάντηση του myDATA"));
    return GetResponseDoc(document);
}

} // namespace qv::mydata
