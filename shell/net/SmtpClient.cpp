#include "shell/net/SmtpClient.h"

#include "shell/core/Clock.h"
#include "shell/net/CurlCall.h"
#include "shell/net/ServerFailureText.h"
#include "shell/net/TrustStore.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QUrl>
#include <curl/curl.h>
#include <memory>

namespace qv {

// ---- addresses and header texts -----------------------------------------------

bool IsValidMailAddress(const QString& address)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at <= 0 || at == address.size() - 1 || address.indexOf(QLatin1Char('@'), at + 1) >= 0)
        return false;
    for (const QChar c : address) {
        const char16_t u = c.unicode();
        if (u < 0x21 || u == 0x7f || c.isSpace())
            return false;
        if (QStringLiteral("<>()[],;:\"\\").contains(c))
            return false;
    }
    return true;
}

QStringList SplitMailAddresses(const QString& list)
{
    QStringList out;
    for (const QString& part : list.split(QLatin1Char(';'))) {
        const QString a = part.trimmed();
        if (!a.isEmpty())
            out << a;
    }
    return out;
}

namespace {

bool isPlainAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

} // namespace

QByteArray EncodedHeaderText(const QString& text)
{
    if (isPlainAscii(text))
        return text.toLatin1();
    // Encoded words of at most 75 characters: at most 45 bytes of UTF-8 each,
    // never splitting a character. Every word but the last ends on a multiple
    // of 3 bytes where it can, so its base64 needs no padding, which some
    // readers take for the end of the text.
    QList<QByteArray> chars;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString one(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            one += text[++i];
        chars << one.toUtf8();
    }
    QByteArrayList words;
    qsizetype start = 0;
    while (start < chars.size()) {
        qsizetype end = start, bytes = 0, even = -1;
        while (end < chars.size() && bytes + chars[end].size() <= 45) {
            bytes += chars[end].size();
            ++end;
            if (bytes % 3 == 0)
                even = end;
        }
        if (end < chars.size() && even > start)
            end = even;
        QByteArray chunk;
        for (qsizetype k = start; k < end; ++k)
            chunk += chars[k];
        words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
        start = end;
    }
    return words.join(' ');
}

QString ServerReplyLines(const QStringList& replies)
{
    QString lines;
    QStringList shown;
    for (const QString& reply : replies)
        if (!shown.contains(reply)) {
            shown << reply;
            lines += QStringLiteral("\r\n") + ServerReplyLabel + reply;
        }
    return lines;
}

// ---- the exchange -----------------------------------------------------------------

namespace {

QString peerName(const SmtpServer& s) { return QStringLiteral("%1:%2").arg(s.host).arg(s.port); }

[[noreturn]] void refuse(SmtpError::Kind kind, const QString& text) { throw SmtpError(kind, text); }

void checkAddress(const QString& address)
{
    if (!IsValidMailAddress(address)) {
        QString shown = address;
        for (QChar& c : shown)
            if (c.unicode() < 0x20)
                c = QLatin1Char(' ');
        refuse(SmtpError::Kind::InvalidMessage, QStringLiteral("Μη έγκυρη διεύθυνση email: %1").arg(shown.left(200)));
    }
}

void checkMessage(const MailMessage& m)
{
    checkAddress(m.fromAddress);
    if (m.to.isEmpty() && m.cc.isEmpty() && m.bcc.isEmpty())
        refuse(SmtpError::Kind::InvalidMessage, QStringLiteral("Δεν υπάρχει παραλήπτης για το email."));
    for (const QStringList* list : {&m.to, &m.cc, &m.bcc})
        for (const QString& a : *list)
            checkAddress(a);
    if (!m.readReceiptTo.isEmpty())
        checkAddress(m.readReceiptTo);
    if (hasLineBreak(m.subject))
        refuse(SmtpError::Kind::InvalidMessage, QStringLiteral("Το θέμα του email δεν μπορεί να περιέχει αλλαγή γραμμής."));
    if (hasLineBreak(m.fromName))
        refuse(SmtpError::Kind::InvalidMessage,
               QStringLiteral("Το όνομα αποστολέα δεν μπορεί να περιέχει αλλαγή γραμμής."));
    for (const MailAttachment& a : m.attachments)
        if (hasLineBreak(a.fileName) || a.contentType.contains('\r') || a.contentType.contains('\n'))
            refuse(SmtpError::Kind::InvalidMessage, QStringLiteral("Μη έγκυρο όνομα συνημμένου αρχείου."));
}

QByteArray mailbox(const QString& name, const QString& address)
{
    const QByteArray addr = '<' + address.toUtf8() + '>';
    if (name.trimmed().isEmpty())
        return addr;
    if (!isPlainAscii(name))
        return EncodedHeaderText(name) + ' ' + addr;
    QByteArray quoted = name.toLatin1();
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + "\" " + addr;
}

QByteArray addressList(const QStringList& addresses)
{
    QByteArrayList parts;
    for (const QString& a : addresses)
        parts << '<' + a.toUtf8() + '>';
    return parts.join(", ");
}

QByteArray dateHeader()
{
    const QDateTime now = Clock::current().now();
    const int offset = now.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    return QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() + zone.toLatin1();
}

QByteArray messageId(const QString& from)
{
    const QString domain = from.mid(from.lastIndexOf(QLatin1Char('@')) + 1);
    const quint64 a = QRandomGenerator::system()->generate64();
    return '<' + QByteArray::number(a, 16) + '.' + QByteArray::number(Clock::current().now().toMSecsSinceEpoch())
           + '@' + domain.toUtf8() + '>';
}

// RFC 2231 for a name that is not plain ASCII, so every mail program shows it.
QByteArray dispositionHeader(const QString& fileName)
{
    if (isPlainAscii(fileName)) {
        QByteArray quoted = fileName.toLatin1();
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        return "Content-Disposition: attachment; filename=\"" + quoted + '"';
    }
    return "Content-Disposition: attachment; filename*=UTF-8''"
           + QUrl::toPercentEncoding(fileName, QByteArray(), QByteArray("'()*"));
}

struct Slist {
    curl_slist* list = nullptr;
    ~Slist() { curl_slist_free_all(list); }
    void add(const QByteArray& line) { list = curl_slist_append(list, line.constData()); }
};

// Follows the conversation through libcurl's debug channel: which recipient
// each reply answers, what refused the sender or the message, and what the
// server said to the message. Commands are only looked at, never kept, as the
// login travels among them.
struct Conversation {
    enum class Phase { Login, Envelope, DataSent, Body, Quit };
    Phase phase = Phase::Login;
    bool awaitsSender = false;    // MAIL FROM sent, its reply not yet read
    QString pendingRecipient;     // RCPT TO sent, its reply not yet read
    QStringList refused;
    QStringList refusals;         // the reply that refused each of refused
    QString senderRefusal;        // the reply that refused MAIL FROM
    QString messageRefusal;       // the reply that refused DATA or the message
    QStringList reply;
    QString lastServerLine;       // of the login, where nothing else tells why

    void sent(const QByteArray& command)
    {
        const QByteArray upper = command.left(10).toUpper();
        if (upper.startsWith("MAIL FROM:")) {
            phase = Phase::Envelope;
            awaitsSender = true;
        } else if (upper.startsWith("RCPT TO:")) {
            QByteArray a = command.mid(8).trimmed();
            if (a.startsWith('<') && a.endsWith('>'))
                a = a.mid(1, a.size() - 2);
            pendingRecipient = QString::fromUtf8(a);
        } else if (upper.startsWith("DATA")) {
            phase = Phase::DataSent;
        } else if (upper.startsWith("QUIT")) {
            phase = Phase::Quit;
        }
    }

    void received(const QByteArray& lines)
    {
        for (const QByteArray& raw : lines.split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.size() < 3)
                continue;
            // The answer to QUIT ("221 Bye") follows every failure after the
            // login: it tells nothing of it.
            if (phase == Phase::Quit)
                continue;
            const QString text = QString::fromUtf8(line);
            lastServerLine = text;
            const bool final = line.size() == 3 || line[3] == ' ';
            const bool refusal = final && (line[0] == '4' || line[0] == '5');
            if (awaitsSender && final) {
                if (refusal)
                    senderRefusal = text;
                awaitsSender = false;
            } else if (!pendingRecipient.isEmpty() && final) {
                if (line[0] != '2') {
                    refused << pendingRecipient;
                    refusals << text;
                }
                pendingRecipient.clear();
            } else if (phase == Phase::DataSent && final) {
                if (line.startsWith("354"))
                    phase = Phase::Body;
                else if (refusal)
                    messageRefusal = text;
            } else if (phase == Phase::Body) {
                reply << text;
                if (refusal)
                    messageRefusal = text;
            }
        }
    }
};

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* c = static_cast<Conversation*>(user);
    if (type == CURLINFO_HEADER_OUT)
        c->sent(QByteArray(data, qsizetype(size)));
    else if (type == CURLINFO_HEADER_IN)
        c->received(QByteArray(data, qsizetype(size)));
    return 0;
}

struct Handle {
    CURL* h = curl_easy_init();
    curl_mime* mime = nullptr;
    ~Handle()
    {
        curl_mime_free(mime);
        if (h)
            curl_easy_cleanup(h);
    }
};

void addTextPart(curl_mime* mime, const QByteArray& body, const char* type)
{
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_data(part, body.constData(), size_t(body.size()));
    curl_mime_type(part, type);
    curl_mime_encoder(part, "quoted-printable");
}

QString failureText(SmtpError::Kind kind, const QString& peer)
{
    if (kind == SmtpError::Kind::InvalidServer)
        return QStringLiteral("Η διεύθυνση του διακομιστή email δεν είναι έγκυρη.");
    if (kind == SmtpError::Kind::Login)
        return QStringLiteral("Ο διακομιστής email %1 δεν δέχτηκε το όνομα χρήστη ή τον κωδικό.").arg(peer);
    return detail::ServerFailureText(kind, peer, QStringLiteral(" email"));
}

// A refusal the server gave (a 4xx or 5xx reply) under its Greek label, on a
// line of its own; nothing for a greeting or an acceptance.
QString refusalLine(const QString& serverLine)
{
    if (serverLine.isEmpty() || (serverLine[0] != QLatin1Char('4') && serverLine[0] != QLatin1Char('5')))
        return {};
    return ServerReplyLines({serverLine});
}

SmtpError::Kind kindOf(CURLcode code)
{
    using K = SmtpError::Kind;
    if (detail::IsTlsFailure(code) || code == CURLE_USE_SSL_FAILED)
        return K::Tls;
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return K::InvalidServer;
    case CURLE_COULDNT_RESOLVE_HOST:
        return K::Resolve;
    case CURLE_COULDNT_CONNECT:
        return K::Connect;
    case CURLE_LOGIN_DENIED:
        return K::Login;
    case CURLE_OPERATION_TIMEDOUT:
        return K::Timeout;
    default:
        return K::Other;
    }
}

// Why the server did not take the message, once it had let us in: who or
// what it refused, with its own reply; else libcurl's failure in Greek.
QString messageFailure(const Conversation& talk, const MailMessage& m, CURLcode code, const QString& peer)
{
    if (!talk.senderRefusal.isEmpty())
        return SenderRefused.arg(peer, m.fromAddress) + ServerReplyLines({talk.senderRefusal});
    if (!talk.messageRefusal.isEmpty())
        return MessageRefused.arg(peer) + ServerReplyLines({talk.messageRefusal});
    if (!talk.refused.isEmpty()) // none was taken, or the message would have gone
        return (talk.refused.size() == 1 ? RecipientRefused : RecipientsRefused)
                   .arg(peer, talk.refused.join(QStringLiteral(", ")))
               + ServerReplyLines(talk.refusals);
    return failureText(kindOf(code), peer);
}

QByteArray serverUrl(const SmtpServer& s)
{
    const QString host = s.host.trimmed();
    if (host.isEmpty() || hasLineBreak(host) || host.contains(QLatin1Char('/')) || host.contains(QLatin1Char('@'))
        || host.contains(QLatin1Char(' ')) || s.port <= 0 || s.port > 65535)
        refuse(SmtpError::Kind::InvalidServer, failureText(SmtpError::Kind::InvalidServer, {}));
    QUrl url;
    url.setScheme(s.security == SmtpSecurity::ImplicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(host);
    url.setPort(s.port);
    if (!url.isValid())
        refuse(SmtpError::Kind::InvalidServer, failureText(SmtpError::Kind::InvalidServer, {}));
    return url.toEncoded();
}

} // namespace

SmtpClient::SmtpClient() : m_network(HttpSettings::current()) {}

SmtpClient::SmtpClient(HttpSettings network) : m_network(std::move(network)) {}

SmtpResult SmtpClient::send(const SmtpServer& server, const MailMessage& m) const
{
    checkMessage(m);
    const QByteArray url = serverUrl(server);
    detail::EnsureCurl();

    Handle c;
    if (!c.h)
        refuse(SmtpError::Kind::Other, failureText(SmtpError::Kind::Other, peerName(server)));
    CURL* h = c.h;

    // Headers of the message; the blind copies appear in none.
    Slist headers;
    headers.add("Date: " + dateHeader());
    headers.add("From: " + mailbox(m.fromName, m.fromAddress));
    if (!m.to.isEmpty())
        headers.add("To: " + addressList(m.to));
    if (!m.cc.isEmpty())
        headers.add("Cc: " + addressList(m.cc));
    headers.add("Subject: " + EncodedHeaderText(m.subject));
    headers.add("Message-ID: " + messageId(m.fromAddress));
    if (!m.readReceiptTo.isEmpty())
        headers.add("Disposition-Notification-To: <" + m.readReceiptTo.toUtf8() + '>');

    Slist recipients;
    for (const QStringList* list : {&m.to, &m.cc, &m.bcc})
        for (const QString& a : *list)
            recipients.add('<' + a.toUtf8() + '>');

    // multipart/mixed: the two bodies as alternatives, then the attachments.
    c.mime = curl_mime_init(h);
    curl_mime* alternatives = curl_mime_init(h);
    addTextPart(alternatives, m.textBody.toUtf8(), "text/plain; charset=UTF-8");
    if (!m.htmlBody.isEmpty())
        addTextPart(alternatives, m.htmlBody.toUtf8(), "text/html; charset=UTF-8");
    curl_mimepart* bodies = curl_mime_addpart(c.mime);
    curl_mime_subparts(bodies, alternatives); // now owned by c.mime
    curl_mime_type(bodies, "multipart/alternative");
    for (const MailAttachment& a : m.attachments) {
        curl_mimepart* part = curl_mime_addpart(c.mime);
        curl_mime_data(part, a.data.constData(), size_t(a.data.size()));
        curl_mime_type(part, a.contentType.constData());
        curl_mime_encoder(part, "base64");
        Slist disposition;
        disposition.add(dispositionHeader(a.fileName));
        curl_mime_headers(part, disposition.list, 1);
        disposition.list = nullptr; // the part owns it now
    }

    const QByteArray from = '<' + m.fromAddress.toUtf8() + '>';
    Conversation talk;

    detail::CurlCall call(h, url, "smtp,smtps");
    call.setTimeouts(m_network.connectTimeoutMs, m_network.totalTimeoutMs);
    curl_easy_setopt(h, CURLOPT_USE_SSL,
                     long(server.security == SmtpSecurity::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    call.setVerifiedTls(m_network.extraCaFile);
    if (!server.user.isEmpty())
        call.setLogin(server.user, server.password);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.list);
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(h, CURLOPT_MIMEPOST, c.mime);
    // The debug channel tells which recipient was refused and what the
    // server answered to the message; nothing of it is written anywhere.
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &talk);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);

    const CURLcode code = call.perform();

    SmtpResult result;
    result.refused = talk.refused;
    result.refusals = talk.refusals;
    result.serverReply = talk.reply;
    if (code == CURLE_OK) {
        result.sent = true;
        return result;
    }
    // The user reads the Greek line and, where the server refused something,
    // its own reply (often the only reason there is); libcurl's words are the
    // detail, for the log.
    const QString detail = call.failureDetail(code);
    // Before the envelope began the server had not let us in: that is the
    // caller's to show. After it, the message itself failed.
    if (talk.phase == Conversation::Phase::Login) {
        const SmtpError::Kind kind = kindOf(code);
        throw SmtpError(kind, failureText(kind, peerName(server)) + refusalLine(talk.lastServerLine), detail);
    }
    result.error = messageFailure(talk, m, code, peerName(server));
    result.detail = detail;
    return result;
}

} // namespace qv
