#pragma once

#include "providers/ProviderJson.h"
#include "shell/net/Http.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace qv {

class HttpClient;

// Writes one file of an exchange with an e-invoicing provider into this
// month's InvoiceSubmissions folder: "<prefix><document code>_<hhmmss>.json"
// (the code made safe for a file name), UTF-8 with a byte-order mark. A name
// a file has already gets "_1", "_2" ..., so no exchange overwrites another's.
// A file without time (timed false) is "<prefix><document code>.json".
// Answers the name used.
QString WriteProviderArchive(const QString& prefix, const QString& invCode, const QByteArray& json, bool timed = true);

// How long a provider call may take: cSr.dat [Network] ProviderTimeout
// (seconds), five minutes when unset.
int ProviderReplyTimeoutMs();

// A reply about one document is small; anything near this is not the provider's.
constexpr qint64 MaxDocumentReplyBytes = 4 * 1024 * 1024;

// The names of the two reply files of one kind of exchange.
struct TProviderReplyFiles {
    QString reply; // "Paroxos_Response_": a reply of status 200 to 299
    QString error; // "Paroxos_Response_error_": a reply of another status, wrapped
};

// How a provider's HTTP status reads.
struct TProviderStatuses {
    QString status401;        // the refused login's text
    QList<int> serverStatuses; // the statuses that mean the provider's server failed

    static inline const QString Status400 = QStringLiteral("Υπάρχει πρόβλημα στη σύνδεση με τον πάροχο.\r\n");
    static inline const QString Status5xx =
        QStringLiteral("Υπάρχει πρόβλημα στη σύνδεση\r\nμε το σερβερ του παρόχου.\r\n");
    static QList<int> server5xx() { return {500, 501, 502, 503, 504, 505}; }
};

// A provider's reply as its caller reads it: the body of a status from 200 to
// 299, archived as the reply file; 400, 401 and the server's statuses raise
// their text followed by the reply's status text, after refused() ran (a send
// marks its document with it); any other status is wrapped as an object
// {"Error": <the body as it came>}, archived as the error file and answered.
QByteArray MapProviderReply(const HttpResponse& reply, const QString& invCode, const TProviderReplyFiles& files,
                            const TProviderStatuses& statuses, const std::function<void()>& refused = {});

// A provider that could not be reached at all (its name not resolved, no
// route to it, the connection refused): nothing was sent. Its text is what
// the program says then; the transport's reason goes to the daily log. Logged
// as the program's own refusal, not as a transport's.
class ProviderUnreachable : public HttpTransportError {
public:
    explicit ProviderUnreachable(Kind kind) : HttpTransportError(kind, NoInternet, false) {}
    QString className() const override { return Error::className(); }

    static inline const QString NoInternet = QStringLiteral("Δεν υπάρχει σύνδεση στο internet!");
};

// Sends one request to a provider. One that never reached the provider raises
// ProviderUnreachable (the reason written to the daily log); any other
// failure raises as it came, its requestMayHaveArrived() as the client says.
HttpResponse SendToProvider(HttpClient& client, const HttpRequest& request);

// Reading a provider's JSON reply. A member that is missing or of another
// kind than the caller needs raises an error that names it.
class ProviderReplyReader {
public:
    // Raises NotAnObject when the text is not a JSON object.
    static Json parseObject(const QByteArray& text);
    // The object "response" of a reply; raises NoResponse when there is none.
    static const Json& response(const Json& reply);

    static QString text(const Json& object, const char* member);
    static qint64 integer(const Json& object, const char* member);
    static const Json& array(const Json& object, const char* member);
    static const Json& object(const Json& object, const char* member);
    // A member's value as JSON text with every character outside printable
    // ASCII escaped, as the program stores what a provider answered.
    static QString storedText(const Json& value);
    // The whole reply as stored: written back without escapes.
    static QString wholeReply(const Json& reply);

    static inline const QString NotAnObject =
        QStringLiteral("Παρουσιάστηκε σφάλμα κατά την επεξεργασία\r\nτης απάντησης του παρόχου.");
    static inline const QString NoResponse = QStringLiteral("Δεν βρέθηκε το section response\r\nστην απάντηση του παρόχου.");
    static inline const QString BadMember =
        QStringLiteral("Το στοιχείο \"%1\" λείπει από την απάντηση του παρόχου ή δεν έχει τη σωστή μορφή.");
};

} // namespace qv
