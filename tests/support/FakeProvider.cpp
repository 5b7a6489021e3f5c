/*
 * Plays two e-invoicing services for tests, answering from queues of outcomes that a test fills
 * beforehand and from the documents taken so far. A request passes the authentication check, is
 * recorded under its path and then reaches its route's handler, whose answer may be held by a gate
 * or padded with nested arrays on the way out. The queues, counters and stored documents are used
 * by both the test and the peer's background thread, so m_mutex guards them. That mutex is not
 * recursive, so the shared wrapper releases it before a handler runs. An empty queue means
 * success.
 */
#include "tests/support/FakeProvider.h"

#include <QMutexLocker>

#include <cmath>

namespace qv::test {

using Json = nlohmann::ordered_json;

// ---- the kit ---------------------------------------------------------------------------------

FakeProviderService::FakeProviderService(Authentication authentication, FakePeer::Options options)
    : m_peer(options), m_authentication(std::move(authentication))
{
}

FakeProviderService::~FakeProviderService() = default;

// Wraps the provider's handler in the steps common to its routes. A request that fails
// authentication is only counted: it is not recorded, takes no gate and uses up no scripted
// answer, because the handler never sees it.
void FakeProviderService::route(const QString& method, const QString& path, Handler handler)
{
    m_peer.on(method, path, [this, path, handler = std::move(handler)](const FakeRequest& request) {
        int nesting = 0;
        std::shared_ptr<FakeGate> gate;
        {
            // The lock ends with this block, before the handler is called: the handlers lock
            // m_mutex themselves and would deadlock if it were still held.
            QMutexLocker lock(&m_mutex);
            if (!m_authentication(request)) {
                ++m_refused;
                return FakeReply::text(401, "Unauthorized");
            }
            m_received[path].append(request);
            // A path without a setting gives 0, which leaves the answer as the handler made it.
            nesting = m_nesting.value(path);
            // The gate is taken before the handler runs, so gates go to requests in the order in
            // which they passed the check. Looking with value() first avoids adding an empty queue
            // for a path nobody holds.
            if (!m_gates.value(path).isEmpty())
                gate = m_gates[path].dequeue();
        }
        // The handler finishes its changes before the gate holds the answer, so a test can already
        // see a document as taken while its client still waits. With depth 2, an answer {"a":1}
        // then leaves as {"a":1,"nested":[[]]}; text and HTML bodies pass unchanged.
        FakeReply reply = handler(request);
        if (gate)
            reply.heldBy(std::move(gate));
        // Written as text: a JSON value this deep is more than a writer's stack holds.
        if (nesting > 0 && reply.body.startsWith('{') && reply.body.endsWith('}'))
            reply.body = reply.body.chopped(1) + ",\"nested\":" + QByteArray("[").repeated(nesting)
                         + QByteArray("]").repeated(nesting) + '}';
        return reply;
    });
}

// Each call holds one request: two calls for the same path hold its next two requests, each at its
// own gate, in the order of the calls.
void FakeProviderService::holdNextReply(const QString& path, std::shared_ptr<FakeGate> gate)
{
    QMutexLocker lock(&m_mutex);
    m_gates[path].enqueue(std::move(gate));
}

// Unlike a gate, the depth is not used up by a request; it stays until another call changes it.
void FakeProviderService::setNestingInAnswers(const QString& path, int depth)
{
    QMutexLocker lock(&m_mutex);
    m_nesting[path] = depth;
}

// Returns a copy, so the list does not grow while a test looks at it. A path that took no request
// gives an empty list.
QList<FakeRequest> FakeProviderService::received(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    return m_received.value(path);
}

// Counts failures of the authentication check only. A 401 that comes from a script, or from a
// login refused by the second provider's handler, is not included, since those requests had passed
// the check.
int FakeProviderService::refusedLogins() const
{
    QMutexLocker lock(&m_mutex);
    return m_refused;
}

// Compares the whole header byte for byte, with the login and password encoded as UTF-8. For
// "user" and "pass" the header must be "Basic dXNlcjpwYXNz"; a request without the header does not
// match.
bool HasBasicAuthentication(const FakeRequest& request, const QString& login, const QString& password)
{
    return request.header("Authorization") == "Basic " + (login + QLatin1Char(':') + password).toUtf8().toBase64();
}

// ---- provider 1 ------------------------------------------------------------------------------

namespace {

// Takes the first invoice of the body and ignores others. Parsing and at() raise an exception when
// the body is not JSON or the array is missing or empty.
Json invoiceOf(const FakeRequest& request)
{
    const Json body = Json::parse(request.body.toStdString());
    return body.at("invoice").at(0);
}

// Puts the number, padded to eight decimal digits, at the front of a fixed id: 1 gives
// {00000001-ABCD-4EF0-9A12-00000000ABCD}. The text between the braces is 36 characters long, which
// status() relies on when it strips them. Callers add 100, 500 or 900 to tell duplicates,
// cancellations and signatures from documents.
QString userRequestIdOf(int n) { return QStringLiteral("{%1-ABCD-4EF0-9A12-00000000ABCD}").arg(n, 8, 10, QLatin1Char('0')); }

// Wraps a response in the provider's envelope. The HTTP status is 200 even when the response
// carries an error, so a client has to look inside "response" to tell the outcome.
FakeReply reply(const QString& userRequestId, const Json& response)
{
    return FakeReply::json(200, Json{{"userRequestID", userRequestId.toStdString()}, {"response", response}});
}

} // namespace

// The check keeps its own copies of the login and password, so the accepted credentials stay the
// same for the life of the fake.
FakeProvider1::FakeProvider1(QString login, QString password, FakePeer::Options options)
    : FakeProviderService([login, password](const FakeRequest& r) { return HasBasicAuthentication(r, login, password); },
                          options)
{
    // Both send paths use one handler, so they share the script and the stored documents: a
    // document sent to one path is a duplicate when sent to the other.
    route(QStringLiteral("POST"), QStringLiteral("/sendInvoice"), [this](const FakeRequest& r) { return send(r); });
    route(QStringLiteral("POST"), QStringLiteral("/sendSimInvoice"), [this](const FakeRequest& r) { return send(r); });
    route(QStringLiteral("POST"), QStringLiteral("/invoiceRequestInfo"), [this](const FakeRequest& r) { return status(r); });
    route(QStringLiteral("POST"), QStringLiteral("/cancelDeliveryNote"), [this](const FakeRequest& r) { return cancel(r); });
    route(QStringLiteral("POST"), QStringLiteral("/createSimSign"), [this](const FakeRequest& r) { return sign(r); });
    route(QStringLiteral("POST"), QStringLiteral("/cancelSimSign"), [this](const FakeRequest& r) { return cancelSignature(r); });
}

// Signing has its own queue, so answers set here are not used up by documents or cancellations
// that come in between.
void FakeProvider1::nextSigning(SignAnswer answer)
{
    QMutexLocker lock(&m_mutex);
    m_signScript.enqueue(answer);
}

void FakeProvider1::nextCancel(CancelAnswer answer)
{
    QMutexLocker lock(&m_mutex);
    m_cancelScript.enqueue(answer);
}

// Builds the same text that sign() returns, so a test can work out what to expect. The number
// fills both places marked %1: n = 1 with 1000, 240 and 1240 cents gives
// "TMP-1;400003000000001;2024-05-10T10:20:31;1000;240;1240;".
QString FakeProvider1::SignatureMessage(int n, qint64 netCents, qint64 vatCents, qint64 totalCents)
{
    return QStringLiteral("TMP-%1;40000300000000%1;2024-05-10T10:20:31;%2;%3;%4;")
        .arg(n)
        .arg(netCents)
        .arg(vatCents)
        .arg(totalCents);
}

// Takes the scripted answer and a number under the lock, then builds the reply without it.
FakeReply FakeProvider1::sign(const FakeRequest& request)
{
    SignAnswer answer;
    int n;
    {
        QMutexLocker lock(&m_mutex);
        answer = m_signScript.isEmpty() ? SignAnswer::Sign : m_signScript.dequeue();
        // The number rises with every signing request, whatever its answer. After one refusal, the
        // first signature given is therefore TMP-2, and its message has to be computed with n = 2.
        n = ++m_signatures;
    }
    const QString userRequestId = userRequestIdOf(n + 900);
    switch (answer) {
    case SignAnswer::Refuse:
        return reply(userRequestId, {{"paroxosError",
                                      {{"code", 120},
                                       {"description", SigningRefusal.toStdString()},
                                       {"details", SigningRefusalDetails.toStdString()}}}});
    case SignAnswer::Garbage:
        return FakeReply::text(200, "<html>Service temporarily unavailable</html>", "text/html");
    case SignAnswer::ServerError:
        return FakeReply::text(503, "Service Unavailable");
    default:
        break;
    }
    const Json body = Json::parse(request.body.toStdString());
    // Rounds instead of cutting off, because decimal amounts are not exact in binary: 1.15 * 100
    // comes out just below 115 and a plain cast would give 114. A missing amount raises an
    // exception.
    const auto cents = [&](const char* member) { return qint64(std::llround(body.at(member).get<double>() * 100)); };
    const QString message = answer == SignAnswer::NoMessage
                                ? QString()
                                : SignatureMessage(n, cents("netValue"), cents("vatAmount"), cents("totalValue"));
    return reply(userRequestId, {{"tempUid", QStringLiteral("TMP-%1").arg(n).toStdString()},
                                 {"bSignature", QStringLiteral("B-SIG-%1").arg(n).toStdString()},
                                 {"hSignature", QStringLiteral("H-SIG-%1").arg(n).toStdString()},
                                 {"signatureMessage", message.toStdString()}});
}

// The script alone decides; the request's body is not read, so a signature that was never given
// can be cancelled too. The replies carry an empty request id.
FakeReply FakeProvider1::cancelSignature(const FakeRequest&)
{
    CancelAnswer answer;
    {
        QMutexLocker lock(&m_mutex);
        answer = m_cancelScript.isEmpty() ? CancelAnswer::Cancel : m_cancelScript.dequeue();
    }
    switch (answer) {
    case CancelAnswer::ServerError:
        return FakeReply::text(522, "Connection timed out");
    case CancelAnswer::Refuse:
        return reply(QString(), {{"paroxosError",
                                  {{"code", 130}, {"description", CancelRefusal.toStdString()}, {"details", "hSignature"}}}});
    // Cancel and NotCancelled share this reply and differ only in the flag. The extra braces make
    // "responses" an array holding one object.
    default:
        return reply(QString(), {{"responses", {{{"cancelled", answer == CancelAnswer::Cancel}}}}});
    }
}

void FakeProvider1::next(Answer answer)
{
    QMutexLocker lock(&m_mutex);
    m_script.enqueue(answer);
}

// Locks m_mutex itself, so callers must call it before they take the lock. Sends and delivery note
// cancellations draw from this one queue, in the order in which they arrive.
FakeProvider1::Answer FakeProvider1::take()
{
    QMutexLocker lock(&m_mutex);
    return m_script.isEmpty() ? Answer::Accept : m_script.dequeue();
}

// Lists the requests of one path and then those of the other, so the order across the two paths is
// not the order of arrival.
QList<FakeRequest> FakeProvider1::sends() const
{
    QList<FakeRequest> all = received(QStringLiteral("/sendInvoice"));
    all += received(QStringLiteral("/sendSimInvoice"));
    return all;
}

QList<FakeProvider1::Held> FakeProvider1::held() const
{
    QMutexLocker lock(&m_mutex);
    return m_held;
}

// Does not lock; send() and status() call it with m_mutex held. It repeats the request id given
// when the document was first taken, and derives the code and the address from the mark, so
// repeated status answers agree with the first.
FakeReply FakeProvider1::transmitted(const Held& held) const
{
    return reply(held.userRequestId,
                 {{"responses",
                   {{{"index", 1},
                     {"invoiceUid", held.uid.toStdString()},
                     {"invoiceMark", held.mark},
                     {"authenticationCode", "AUTH-" + std::to_string(held.mark)},
                     {"invoiceUrl", "https://provider.example/i/" + std::to_string(held.mark)},
                     {"statusCode", "Success"}}}}});
}

// Takes the outcome first, then reads the document, checks for a duplicate and only then applies
// the outcomes that need the document. The answers in this first switch leave the stored documents
// untouched and do not need a readable body.
FakeReply FakeProvider1::send(const FakeRequest& request)
{
    const Answer answer = take();
    switch (answer) {
    case Answer::Unauthorized:
        return FakeReply::text(401, "Unauthorized");
    case Answer::NotFound:
        return FakeReply::text(404, "Η σελίδα δεν βρέθηκε", "text/html; charset=utf-8");
    case Answer::ServerError:
        return FakeReply::text(522, "Connection timed out");
    case Answer::NeverAnswers:
        return FakeReply::hangUp();
    case Answer::Garbage:
        return FakeReply::text(200, "<html>Bad gateway</html>", "text/html");
    default:
        break;
    }

    const Json invoice = invoiceOf(request);
    const QString series = QString::fromStdString(invoice.at("invoiceHeader").at("series").get<std::string>());
    const QString aa = QString::fromStdString(invoice.at("invoiceHeader").at("aa").get<std::string>());
    // Taken only now because take() locks the same mutex. It is held to the end, so the duplicate
    // check and the append form one step.
    QMutexLocker lock(&m_mutex);
    // A document counts as the same when both series and number match. This check comes before the
    // remaining outcomes, so a repeat gets code 603 whatever the script said, and the scripted
    // answer is used up all the same. A repeat after ProviderFailure is also a duplicate, since
    // that document was kept.
    for (Held& h : m_held) {
        if (h.series == series && h.aa == aa) {
            ++h.posts;
            return reply(userRequestIdOf(int(m_held.size()) + 100),
                         {{"paroxosError",
                           {{"code", 603}, {"description", "Το παραστατικό έχει ήδη σταλεί"}, {"details", "UID:" + h.uid.toStdString()}}}});
        }
    }
    // Numbered by the documents kept so far, so a refused document does not advance it: the next
    // one gets the same request id.
    const QString userRequestId = userRequestIdOf(int(m_held.size()) + 1);
    switch (answer) {
    case Answer::MyDataErrors:
        return reply(userRequestId,
                     {{"errors",
                       {{{"code", "101"}, {"message", "Λάθος ΑΦΜ αντισυμβαλλόμενου"}},
                        {{"code", "203"}, {"message", "Άκυρη κατηγορία ΦΠΑ"}}}}});
    case Answer::ProviderError:
        return reply(userRequestId,
                     {{"paroxosError", {{"code", 110}, {"description", ErrorDescription.toStdString()}, {"details", ""}}}});
    default:
        break;
    }
    Held h;
    h.series = series;
    h.aa = aa;
    // Series "A" with number "12" gives "UIDA12". The UID depends on nothing else, so a test can
    // predict it.
    h.uid = QStringLiteral("UID%1%2").arg(series, aa);
    h.userRequestId = userRequestId;
    h.posts = 1;
    // The document is kept without a mark, and the mark counter does not move. A later status
    // request finds the document and gives it its mark.
    if (answer == Answer::ProviderFailure) {
        h.transmitted = false;
        m_held.append(h);
        return reply(userRequestId,
                     {{"paroxosError",
                       {{"code", 701}, {"description", FailureDescription.toStdString()}, {"details", "timeout"}}}});
    }
    h.mark = m_nextMark++;
    // Stored before the answer is chosen, so after AcceptUnanswered a status request finds the
    // document although the client saw only a closed connection.
    m_held.append(h);
    FakeReply answered = transmitted(h);
    return answer == Answer::AcceptUnanswered ? FakeReply::hangUp() : answered;
}

// Finds a document by UID or by request id; the first one that matches either is answered. The
// script plays no part here.
FakeReply FakeProvider1::status(const FakeRequest& request)
{
    const Json body = Json::parse(request.body.toStdString());
    // A missing member becomes an empty string. It cannot match a stored document, because their
    // UIDs begin with "UID" and an empty request id is ruled out below.
    const QString uid = QString::fromStdString(body.value("uid", std::string()));
    // Documents ask by "userRequestId", card-payment receipts by "userRequestID".
    const QString requestId = QString::fromStdString(body.value("userRequestId", body.value("userRequestID", std::string())));
    QMutexLocker lock(&m_mutex);
    for (Held& h : m_held) {
        // By the id as given, with or without its braces.
        const bool byId = !requestId.isEmpty()
                          && (h.userRequestId.mid(1, 36).compare(requestId, Qt::CaseInsensitive) == 0
                              || h.userRequestId.compare(requestId, Qt::CaseInsensitive) == 0);
        if (h.uid != uid && !byId)
            continue;
        // The first status request completes a transmission that had failed, so a test needs no
        // timer. Later requests find the flag set and get the same mark again.
        if (!h.transmitted) {
            // Reached myDATA meanwhile.
            h.transmitted = true;
            h.mark = m_nextMark++;
        }
        FakeReply r = transmitted(h);
        Json answer = Json::parse(r.body.toStdString());
        // A status answer has the same fields as a send's answer, but the list is named "records"
        // where the send calls it "responses".
        answer["response"] = {{"records", answer["response"]["responses"]}};
        return FakeReply::json(200, answer);
    }
    // Here 404 is the provider's code inside an HTTP 200 answer, not the HTTP status.
    return reply(QString(), {{"paroxosError", {{"code", 404}, {"description", "Δεν βρέθηκε"}}}});
}

// Shares the send script, so an outcome queued for a document is used up by a cancellation that
// arrives first. Outcomes not handled below, such as NotFound or Garbage, count as a successful
// cancellation.
FakeReply FakeProvider1::cancel(const FakeRequest& request)
{
    const Answer answer = take();
    if (answer == Answer::Unauthorized)
        return FakeReply::text(401, "Unauthorized");
    if (answer == Answer::ServerError)
        return FakeReply::text(522, "Connection timed out");
    const Json body = Json::parse(request.body.toStdString());
    const qint64 mark = body.at("mark").get<qint64>();
    QMutexLocker lock(&m_mutex);
    const QString userRequestId = userRequestIdOf(int(m_held.size()) + 500);
    if (answer == Answer::MyDataErrors)
        return reply(userRequestId, {{"errors", {{{"code", "301"}, {"message", "Το παραστατικό έχει ήδη ακυρωθεί"}}}}});
    if (answer == Answer::ProviderFailure)
        return reply(userRequestId,
                     {{"paroxosError", {{"code", 701}, {"description", FailureDescription.toStdString()}}}});
    // Reads the counter without moving it; the reply below advances it, so the document and the
    // answer carry the same number. If one document took mark 400001000000001, its cancellation
    // gets 400001000000002. A mark that no document has is answered with success as well.
    for (Held& h : m_held)
        if (h.mark == mark)
            h.cancellationMark = m_nextMark;
    return reply(userRequestId, {{"mark", m_nextMark++}});
}

// ---- provider 2 ------------------------------------------------------------------------------

namespace {
// Used both by the authentication check and by the route, so the path let through without a token
// is the one that hands it out.
const QString LoginPath = QStringLiteral("/api/account/loginToSubscription");
}

// The login must pass without the bearer token, since a client gets the token from it. Other paths
// need exactly this token, which stays the same across logins.
FakeProvider2::FakeProvider2(QString jwt, FakePeer::Options options)
    : FakeProviderService(
        [jwt](const FakeRequest& r) { return r.path == LoginPath || r.header("Authorization") == "Bearer " + jwt.toUtf8(); },
        options),
      m_jwt(jwt)
{
    route(QStringLiteral("POST"), LoginPath, [this](const FakeRequest& r) { return login(r); });
    route(QStringLiteral("POST"), QStringLiteral("/api/send"), [this](const FakeRequest& r) { return send(r); });
    route(QStringLiteral("POST"), QStringLiteral("/api/get"), [this](const FakeRequest& r) { return status(r); });
    route(QStringLiteral("POST"), QStringLiteral("/api/Cancel"), [this](const FakeRequest& r) { return cancel(r); });
    // Card payments: a receipt is sent as a document is, and asked for by its external system id.
    route(QStringLiteral("POST"), QStringLiteral("/api/sendSync"), [this](const FakeRequest& r) { return send(r); });
    route(QStringLiteral("POST"), QStringLiteral("/api/requestPayment"), [this](const FakeRequest& r) { return requestPayment(r); });
    route(QStringLiteral("POST"), QStringLiteral("/api/cancelPayment"), [this](const FakeRequest& r) { return cancelPayment(r); });
}

void FakeProvider2::nextSigning(SignAnswer answer)
{
    QMutexLocker lock(&m_mutex);
    m_signScript.enqueue(answer);
}

void FakeProvider2::nextCancel(CancelAnswer answer)
{
    QMutexLocker lock(&m_mutex);
    m_cancelScript.enqueue(answer);
}

// Keeps the lock throughout, as nothing called here takes it again. The number rises with refused
// and unreadable answers too, so a signature given after one refusal is TMP-E-2.
FakeReply FakeProvider2::requestPayment(const FakeRequest& request)
{
    QMutexLocker lock(&m_mutex);
    const SignAnswer answer = m_signScript.isEmpty() ? SignAnswer::Sign : m_signScript.dequeue();
    const int n = ++m_signatures;
    if (answer == SignAnswer::Garbage)
        return FakeReply::text(200, "<html>Gateway</html>", "text/html");
    if (answer == SignAnswer::Refuse)
        return FakeReply::json(200, Json{{"status", 2}, {"errorCategory", "Validation"}, {"errorCode", "00030001"},
                                         {"errorMessage", SigningRefusal.toStdString()}});
    const Json body = request.json();
    const auto cents = [&](const char* member) { return qint64(std::llround(body.at(member).get<double>() * 100)); };
    const QString uid = QStringLiteral("TMP-E-%1").arg(n);
    // For the first request with amounts 10.00, 2.40 and 12.40 the clear text is
    // "TMP-E-1;400004000000001;2024-05-10T10:20:31;1000;240;1240;".
    return FakeReply::json(
        200, Json{{"status", 1},
                  {"uid", uid.toStdString()},
                  {"paymentToken",
                   {{"signature", QStringLiteral("E-SIG-%1").arg(n).toStdString()},
                    {"signatureClearText", QStringLiteral("%1;40000400000000%2;2024-05-10T10:20:31;%3;%4;%5;")
                                               .arg(uid)
                                               .arg(n)
                                               .arg(cents("netValue"))
                                               .arg(cents("vatAmount"))
                                               .arg(cents("totalValue"))
                                               .toStdString()}}}});
}

// Echoes the payment and signature named in the request without comparing them with what
// requestPayment() gave. The body is parsed before the answer is chosen, so it must be JSON even
// for a scripted 500.
FakeReply FakeProvider2::cancelPayment(const FakeRequest& request)
{
    QMutexLocker lock(&m_mutex);
    const CancelAnswer answer = m_cancelScript.isEmpty() ? CancelAnswer::Cancel : m_cancelScript.dequeue();
    const Json body = request.json();
    switch (answer) {
    case CancelAnswer::ServerError:
        return FakeReply::text(500, "Internal Server Error");
    case CancelAnswer::Refuse:
        return FakeReply::json(200, Json{{"status", 2}, {"errorCategory", "Validation"}, {"errorCode", "00040001"},
                                         {"errorMessage", CancelRefusal.toStdString()}});
    default:
        return FakeReply::json(200, Json{{"status", 1},
                                         {"externalSystemId", answer == CancelAnswer::Cancel
                                                                  ? body.value("externalSystemId", std::string())
                                                                  : std::string("another-payment")},
                                         {"signature", body.value("signature", std::string())}});
    }
}

// A negative count puts the outcome in the send's own answer. With 0 the send says "in process"
// and the first status request already gets the outcome; with 2 the third one does.
void FakeProvider2::next(Answer answer, int pendingPolls)
{
    QMutexLocker lock(&m_mutex);
    m_script.enqueue({answer, pendingPolls});
}

// Affects the login only: a token handed out earlier is still accepted on the other paths.
void FakeProvider2::refuseLogins()
{
    QMutexLocker lock(&m_mutex);
    m_refuseLogins = true;
}

// Lists a process for each document that was given one, including those answered at once. The ids
// have braces here, while the answers carry them without braces and in lower case.
QStringList FakeProvider2::processIds() const
{
    QMutexLocker lock(&m_mutex);
    QStringList ids;
    for (const Process& p : m_processes)
        ids << p.id;
    return ids;
}

// The times are only reported to the client. This fake does not enforce them, so a token past its
// expiry still passes the check. An invalid time brings back the default.
void FakeProvider2::setTokenExpiry(const QDateTime& access, const QDateTime& refresh)
{
    QMutexLocker lock(&m_mutex);
    m_accessExpiry = access;
    m_refreshExpiry = refresh;
}

void FakeProvider2::setSendAddress(const QString& url)
{
    QMutexLocker lock(&m_mutex);
    m_sendAddress = url;
}

FakeReply FakeProvider2::login(const FakeRequest&)
{
    QMutexLocker lock(&m_mutex);
    if (m_refuseLogins)
        return FakeReply::text(401, "wrong credentials");
    // Converts to UTC first, so the text ends in Z: 12:00 at two hours ahead of UTC is given as
    // 10:00:00Z.
    const auto iso = [](const QDateTime& t, const char* otherwise) {
        return t.isValid() ? t.toUTC().toString(Qt::ISODate).toStdString() : std::string(otherwise);
    };
    return FakeReply::json(200, Json{{"jwt", m_jwt.toStdString()},
                                     {"jwtExpiration", iso(m_accessExpiry, "2099-01-01T00:00:00Z")},
                                     {"jwtRefreshToken", "refresh-" + m_jwt.toStdString()},
                                     {"jwtRefreshTokenExpiration", iso(m_refreshExpiry, "2099-01-02T00:00:00Z")},
                                     {"url1", (m_sendAddress.isEmpty() ? url() : m_sendAddress).toStdString()}});
}

// Does not lock; send() and status() call it with m_mutex held. Both use it, so an outcome reads
// the same whether it comes at once or after polling.
Json FakeProvider2::outcome(const Process& p) const
{
    Json reply{{"processId", p.id.mid(1, 36).toLower().toStdString()},
               {"externalSystemId", p.externalSystemId.toStdString()}};
    if (p.outcome == Answer::Signed) {
        reply["status"] = 1;
        reply["signing"] = Json{{"uid", QStringLiteral("UID-%1").arg(p.mark).toStdString()},
                                {"mark", p.mark},
                                {"authenticationCode", QStringLiteral("AUTH-%1").arg(p.mark).toStdString()},
                                {"qrCode", QStringLiteral("https://qr.example/%1").arg(p.mark).toStdString()}};
    } else {
        // Outcomes other than Signed end in status 2, and only ProviderFault gets the provider's
        // code and category.
        const bool fault = p.outcome == Answer::ProviderFault;
        reply["status"] = 2;
        reply["errorCode"] = fault ? "00010032" : "00010001";
        reply["errorCategory"] = fault ? "Provider" : "Validation";
        reply["errorSeverity"] = "Error";
        reply["errorMessage"] = RefusedMessage.toStdString();
    }
    return reply;
}

// Serves documents and card receipts from one script and one list of processes. It does not look
// for duplicates: a document sent again becomes a new process with a new mark.
FakeReply FakeProvider2::send(const FakeRequest& request)
{
    QMutexLocker lock(&m_mutex);
    const auto [answer, pending] = m_script.isEmpty() ? std::pair{Answer::Signed, -1} : m_script.dequeue();
    // The answers from here to RefusedWithoutCode return before a process is made, so they use no
    // process id and no mark, and later status requests find nothing.
    if (answer == Answer::Unauthorized)
        return FakeReply::text(401, "token expired");
    if (answer == Answer::Forbidden)
        return FakeReply::text(403, "forbidden");
    if (answer == Answer::NeverAnswers)
        return FakeReply::hangUp();
    if (answer == Answer::Garbage)
        return FakeReply::text(200, "<html>Gateway</html>", "text/html");
    if (answer == Answer::ServerError)
        return FakeReply::text(500, "Internal Server Error");
    if (answer == Answer::RefusedWithoutCode)
        return FakeReply::json(200, Json{{"status", 2}, {"errorMessage", RefusedMessage.toStdString()}});
    // The first id is {00000001-1111-4222-8333-444455556666}. NeverSigned replaces the given
    // number of polls with one so large that no test counts it down. The mark is used up even if
    // the outcome turns out to be a refusal.
    Process p{QStringLiteral("{%1-1111-4222-8333-444455556666}").arg(m_processes.size() + 1, 8, 10, QLatin1Char('0')).toUpper(),
              QString::fromStdString(request.json().value("externalSystemId", std::string())), answer,
              answer == Answer::NeverSigned ? 1 << 30 : pending, m_nextMark++};
    m_processes.append(p);
    if (answer == Answer::AlreadyInProcess) {
        // Changes the stored process, not the local copy, so a later status request reports it as
        // signed. The answer names no process id, so the client has to ask by external system id.
        m_processes.last().outcome = Answer::Signed;
        return FakeReply::json(200, Json{{"status", 2}, {"errorCode", "00010011"}, {"errorCategory", "Validation"},
                                         {"errorSeverity", "Error"}, {"errorMessage", InProcessMessage.toStdString()}});
    }
    if (p.pending < 0)
        return FakeReply::json(200, outcome(p));
    return FakeReply::json(200, Json{{"status", 0},
                                     {"processId", p.id.mid(1, 36).toLower().toStdString()},
                                     {"externalSystemId", p.externalSystemId.toStdString()}});
}

// A process id must come in lower case and without braces, as the answers give it, because only
// the stored side is converted. When asked by external system id, the first process with that id
// answers, even if the document was sent again.
FakeReply FakeProvider2::status(const FakeRequest& request)
{
    QMutexLocker lock(&m_mutex);
    const QString asked = QString::fromStdString(request.json().value("processId", std::string()));
    const QString external = QString::fromStdString(request.json().value("externalSystemId", std::string()));
    for (Process& p : m_processes) {
        // Without a process id the provider finds the process by the external system id.
        if (asked.isEmpty() ? p.externalSystemId != external : p.id.mid(1, 36).toLower() != asked)
            continue;
        // Each status request uses up one pending answer. With 2, the first two say "in process";
        // the third and later ones give the outcome.
        if (p.pending > 0) {
            --p.pending;
            return FakeReply::json(200, Json{{"status", 0}, {"processId", p.id.mid(1, 36).toLower().toStdString()}});
        }
        return FakeReply::json(200, outcome(p));
    }
    return FakeReply::text(404, "no such process");
}

// Takes its outcome from the same script as the sends, and only Refused turns the cancellation
// down. The mark is not looked up among the processes.
FakeReply FakeProvider2::cancel(const FakeRequest& request)
{
    QMutexLocker lock(&m_mutex);
    const qint64 mark = request.json().value("mark", qint64(0));
    const auto [answer, pending] = m_script.isEmpty() ? std::pair{Answer::Signed, -1} : m_script.dequeue();
    Q_UNUSED(pending);
    if (answer == Answer::Refused)
        return FakeReply::json(200, Json{{"status", 2}, {"errorCode", "00020001"}, {"errorCategory", "Validation"},
                                         {"errorMessage", RefusedMessage.toStdString()}});
    // Derived from the mark sent, so a test can predict it: 400002000000001 gives 400002000001001.
    return FakeReply::json(200, Json{{"status", 1}, {"cancellationMark", mark + 1000}});
}

} // namespace qv::test
