/*
 * Plays the myDATA service for sending and cancelling invoices on a FakePeer. A send is checked
 * for its credentials and against the schema, takes the next scripted answer, is entered in the
 * books under m_mutex, and only then gets its reply; a cancellation follows a similar path with
 * its own lasting answer. Because the books come before the reply, an invoice can be accepted
 * although the client hears nothing, and posting it again yields a duplicate error with the first
 * MARK. Hooks run between the two steps, outside the lock, and a gate can hold back a finished
 * reply.
 */
#include "tests/support/FakeMyData.h"

#include "shell/net/ServiceEndpoints.h"
#include "tests/support/SchemaValidation.h"

#include <QCryptographicHash>
#include <QMap>
#include <QStringEncoder>
#include <QUrlQuery>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

namespace qv::test {

namespace {


QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

// The UID of each invoice of a request, as the service computes it: the
// SHA-1 of issuer VAT number, issue date, branch, type, series and number
// joined by "-", in ISO-8859-7, in upper-case hexadecimal.
QStringList invoiceUids(const QByteArray& body)
{
    QStringList uids;
    QMap<QString, QString> fields;
    // Tells which party the reader is inside, since issuer and counterpart both carry a vatNumber
    // and a branch and only the issuer's belong in the UID.
    QString party;
    QXmlStreamReader xml(body);
    // The loop also ends at a parse error, so a broken body still yields the UIDs of the invoices
    // that were complete before it.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        const QString name = xml.name().toString();
        // readElementText() consumes the closing tag too, so the end branch below does not see the
        // fields read here.
        if (token == QXmlStreamReader::StartElement) {
            if (name == QLatin1String("invoice"))
                fields.clear();
            else if (name == QLatin1String("issuer") || name == QLatin1String("counterpart"))
                party = name;
            else if (party == QLatin1String("issuer") && (name == QLatin1String("vatNumber") || name == QLatin1String("branch")))
                fields[name] = xml.readElementText();
            else if (name == QLatin1String("series") || name == QLatin1String("aa") || name == QLatin1String("issueDate")
                     || name == QLatin1String("invoiceType"))
                fields[name] = xml.readElementText();
        } else if (token == QXmlStreamReader::EndElement) {
            // Forgetting the party here keeps a vatNumber or branch further on in the invoice from
            // overwriting the issuer's.
            if (name == QLatin1String("issuer") || name == QLatin1String("counterpart"))
                party.clear();
            else if (name == QLatin1String("invoice")) {
                // The order of the six parts is fixed, and a missing one stays as an empty place:
                // type 1.1 and number 7 without a series end in "1.1--7".
                const QString text = QStringList{fields.value(QStringLiteral("vatNumber")), fields.value(QStringLiteral("issueDate")),
                                                 fields.value(QStringLiteral("branch")), fields.value(QStringLiteral("invoiceType")),
                                                 fields.value(QStringLiteral("series")), fields.value(QStringLiteral("aa"))}
                                         .join(QLatin1Char('-'));
                // The encoding changes the hash: a Greek series letter is one byte here but two in
                // UTF-8, which would give another UID.
                QStringEncoder greek("ISO-8859-7");
                uids << QString::fromLatin1(
                    QCryptographicHash::hash(QByteArray(greek.encode(text)), QCryptographicHash::Sha1).toHex().toUpper());
            }
        }
    }
    return uids;
}

QByteArray responseDoc(const QByteArray& responses)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ResponseDoc xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           + responses + "</ResponseDoc>";
}

// One response can carry several errors. The index counts invoices from 1, and the status goes in
// unescaped, so it must be plain text.
QByteArray errorResponse(int index, const QString& status, const QList<std::pair<QString, int>>& errors)
{
    QByteArray out = "<response><index>" + QByteArray::number(index) + "</index><errors>";
    for (const auto& [message, code] : errors)
        out += "<error><message>" + escaped(message) + "</message><code>" + QByteArray::number(code) + "</code></error>";
    return out + "</errors><statusCode>" + status.toUtf8() + "</statusCode></response>";
}

// Refusals use this too: with status 200, the outcome lies in each response's statusCode.
FakeReply xmlReply(const QByteArray& body) { return FakeReply::text(200, body, "application/xml; charset=utf-8"); }

// The answers that carry no ResponseDoc, as the service's gateway gives them.
std::optional<FakeReply> statusReply(FakeMyData::Answer answer)
{
    // An empty result means that the answer is given as a ResponseDoc, which the callers build
    // themselves.
    switch (answer) {
    case FakeMyData::Answer::BadRequest:
        return FakeReply::text(400, "Bad request");
    case FakeMyData::Answer::Unauthorized:
        return FakeReply::text(401, QByteArray());
    case FakeMyData::Answer::TooManyRequests:
        return FakeReply::text(429, "Rate limit is exceeded.");
    case FakeMyData::Answer::ServerError:
        return FakeReply::text(500, "Internal server error");
    // Both look the same to the client; the difference is that AcceptUnanswered has already been
    // entered in the books.
    case FakeMyData::Answer::NeverAnswers:
    case FakeMyData::Answer::AcceptUnanswered:
        return FakeReply::hangUp();
    // Status 102 is an interim one in HTTP, so the client still has no final answer, though its
    // request has been booked.
    case FakeMyData::Answer::AcceptBroken:
        return FakeReply::text(102, "the reply never follows");
    default:
        return std::nullopt;
    }
}

} // namespace

// Registers each operation with and without the production prefix, so one peer plays both
// environments with shared books. The handlers capture this, so the object must stay where it was
// built.
FakeMyData::FakeMyData(QString userId, QString subscriptionKey)
    : m_userId(std::move(userId)), m_subscriptionKey(std::move(subscriptionKey))
{
    for (const QString& prefix : {QString(), QStringLiteral("/myDATA")}) {
        m_peer.on(QStringLiteral("POST"), prefix + QStringLiteral("/SendInvoices"),
                  [this](const FakeRequest& r) { return sendInvoices(r); });
        m_peer.on(QStringLiteral("POST"), prefix + QStringLiteral("/CancelInvoice"),
                  [this](const FakeRequest& r) { return cancelInvoice(r); });
    }
}

FakeMyData::~FakeMyData() = default;

// The production prefix has to match the one the constructor registered, or those requests would
// find no handler.
void FakeMyData::serve()
{
    m_peer.serve(ServiceKey::MyDataTest);
    m_peer.serve(ServiceKey::MyDataProduction, QStringLiteral("/myDATA"));
}

// Scripted answers are used in the order they were added, one per authorised send; cancellations
// do not draw from them.
void FakeMyData::next(Answer answer)
{
    QMutexLocker lock(&m_mutex);
    m_script.enqueue(answer);
}

void FakeMyData::setDefault(Answer answer)
{
    QMutexLocker lock(&m_mutex);
    m_default = answer;
}

// Unlike a scripted answer this one is not used up: it holds for every cancellation until it is
// set again.
void FakeMyData::setCancelAnswer(Answer answer)
{
    QMutexLocker lock(&m_mutex);
    m_cancelAnswer = answer;
}

// Returns a copy made under the lock, so requests that come later do not change what the caller
// holds.
QList<FakeMyData::Received> FakeMyData::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

int FakeMyData::invalidDocuments() const
{
    QMutexLocker lock(&m_mutex);
    int invalid = 0;
    for (const Received& r : m_received)
        invalid += r.schemaErrors.isEmpty() ? 0 : 1;
    return invalid;
}

// Counts the authorised requests, refused and repeated ones included; cancelled() lists each
// cancelled MARK once.
int FakeMyData::cancellations() const
{
    QMutexLocker lock(&m_mutex);
    return m_cancellations;
}

QList<FakeMyData::Accepted> FakeMyData::accepted() const
{
    QMutexLocker lock(&m_mutex);
    return m_accepted;
}

// Finds nothing for a MARK that was given to a cancellation, although those come from the same
// counter.
std::optional<FakeMyData::Accepted> FakeMyData::acceptedWithMark(qint64 mark) const
{
    QMutexLocker lock(&m_mutex);
    for (const Accepted& a : m_accepted)
        if (a.mark == mark)
            return a;
    return std::nullopt;
}

// The hook is called without the lock, so it may use this object's methods. Its argument is the
// number of sends received so far, the current one included.
void FakeMyData::setOnSendInvoices(std::function<void(int)> hook)
{
    QMutexLocker lock(&m_mutex);
    m_onSendInvoices = std::move(hook);
}

void FakeMyData::setOnCancelInvoice(std::function<void(int)> hook)
{
    QMutexLocker lock(&m_mutex);
    m_onCancelInvoice = std::move(hook);
}

QList<FakeMyData::Cancelled> FakeMyData::cancelled() const
{
    QMutexLocker lock(&m_mutex);
    return m_cancelled;
}

// Each authorised send takes one gate from the queue; cancellations ignore them.
void FakeMyData::holdNextReply(std::shared_ptr<FakeGate> gate)
{
    QMutexLocker lock(&m_mutex);
    m_gates.enqueue(std::move(gate));
}

// Falls back to the default answer once the script is empty. It locks m_mutex itself, so the
// caller must not hold it.
FakeMyData::Answer FakeMyData::take()
{
    QMutexLocker lock(&m_mutex);
    return m_script.isEmpty() ? m_default : m_script.dequeue();
}

void FakeMyData::setNestingAfterResponses(int depth)
{
    QMutexLocker lock(&m_mutex);
    m_nesting = depth;
}

// Appends nested empty elements after the responses: depth 3 adds three opening tags and then
// three closing ones, depth 0 nothing. It takes the lock briefly, so it must be called after the
// books have been released.
FakeReply FakeMyData::answerWith(const QByteArray& responses) const
{
    int depth = 0;
    {
        QMutexLocker lock(&m_mutex);
        depth = m_nesting;
    }
    return xmlReply(responseDoc(responses + QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth)));
}

bool FakeMyData::authorised(const FakeRequest& request) const
{
    return QString::fromUtf8(request.header("aade-user-id")) == m_userId
           && QString::fromUtf8(request.header("Ocp-Apim-Subscription-Key")) == m_subscriptionKey;
}

// The gate is attached once the reply is complete, so a held request is already in the books and
// its hook has run; only the reply waits.
FakeReply FakeMyData::sendInvoices(const FakeRequest& request)
{
    std::shared_ptr<FakeGate> gate;
    FakeReply reply = answerInvoices(request, gate);
    if (gate)
        reply.heldBy(std::move(gate));
    return reply;
}

FakeReply FakeMyData::answerInvoices(const FakeRequest& request, std::shared_ptr<FakeGate>& gate)
{
    // An unauthorised request leaves no trace: it is not recorded and uses up neither a scripted
    // answer nor a gate.
    if (!authorised(request))
        return FakeReply::text(401, QByteArray());
    const QString schemaErrors = ValidateInvoicesDoc(request.body);
    // Taken before the schema result is looked at, so an invalid document uses up a scripted
    // answer too.
    const Answer answer = take();
    QStringList uids = invoiceUids(request.body);
    // At least one entry is kept, so a refusal has a response to carry its errors even when no
    // invoice could be read.
    if (uids.isEmpty())
        uids << QString();

    // The service's books first: what it accepts is kept, whether or not its
    // reply reaches the client.
    QByteArray responses;
    std::function<void(int)> hook;
    int requests = 0;
    {
        // Recording, counting and booking share one lock, so the count passed to the hook belongs
        // to this request and two sends can't both book the same UID.
        QMutexLocker lock(&m_mutex);
        if (!m_gates.isEmpty())
            gate = m_gates.dequeue();
        m_received.append({request.body, schemaErrors});
        requests = int(m_received.size());
        hook = m_onSendInvoices;
        // The three accepting answers book alike and differ only in what the client gets to see.
        // An invalid document is not booked under any of them.
        const bool accepting = schemaErrors.isEmpty()
                               && (answer == Answer::Accept || answer == Answer::AcceptUnanswered || answer == Answer::AcceptBroken);
        for (int i = 0; i < uids.size() && accepting; ++i) {
            const QString& uid = uids[i];
            // The search covers invoices added earlier in this loop, so the same invoice twice in
            // one request gets a success and then a duplicate error.
            auto known = std::find_if(m_accepted.begin(), m_accepted.end(), [&](const Accepted& a) { return a.uid == uid; });
            if (known != m_accepted.end()) {
                // posts starts at 1 with the acceptance, so a single repeat makes it 2. The error
                // names the first MARK and code, from which a client that missed the reply can
                // recover them; no new MARK is used.
                ++known->posts;
                responses += errorResponse(i + 1, QStringLiteral("ValidationError"),
                                           {{QStringLiteral("Duplicate invoice: already transmitted with mark %1 and "
                                                            "authentication code %2 (uid %3)")
                                                 .arg(known->mark)
                                                 .arg(known->authenticationCode, uid),
                                             228}});
                continue;
            }
            // The authentication code is the first 32 of the UID's 40 characters, so it stays the
            // same for the same invoice.
            const Accepted a{uid, m_nextMark++, uid.left(32), 1};
            m_accepted.append(a);
            responses += "<response><index>" + QByteArray::number(i + 1) + "</index><invoiceUid>" + uid.toLatin1()
                         + "</invoiceUid><invoiceMark>" + QByteArray::number(a.mark)
                         + "</invoiceMark><qrUrl>https://mydataapidev.aade.gr/TimologioQR/QRInfo?q=" + uid.toLatin1()
                         + "</qrUrl><authenticationCode>" + a.authenticationCode.toLatin1()
                         + "</authenticationCode><statusCode>Success</statusCode></response>";
        }
    }
    // Runs after booking and before the reply is built, so a hook that changes the nesting still
    // affects this reply.
    if (hook)
        hook(requests);

    // Schema errors override whatever was scripted, even an answer that would have hung up. There
    // is one response for the whole document, its text cut to 500 characters.
    if (!schemaErrors.isEmpty())
        return answerWith(errorResponse(1, QStringLiteral("XMLSyntaxError"), {{schemaErrors.left(500), 101}}));
    switch (answer) {
    case Answer::Accept:
        return answerWith(responses);
    // Every invoice gets two errors, one in Greek and one with quotes and markup characters, so
    // the client's decoding and unescaping are both put to use.
    case Answer::Reject: {
        QByteArray refused;
        for (int i = 1; i <= uids.size(); ++i)
            refused += errorResponse(i, QStringLiteral("ValidationError"),
                                     {{QStringLiteral("Το ΑΦΜ του λήπτη δεν είναι έγκυρο"), 102},
                                      {QStringLiteral("Invalid 'quoted' <value> & more"), 203}});
        return answerWith(refused);
    }
    case Answer::RejectAtLength: {
        QByteArray refused;
        for (int i = 1; i <= uids.size(); ++i)
            refused += errorResponse(i, QStringLiteral("ValidationError"), {{LongRefusal, 203}});
        return answerWith(refused);
    }
    // A single response with index 1 answers for the whole request, however many invoices it
    // holds.
    case Answer::TechnicalError:
        return answerWith(
            errorResponse(1, QStringLiteral("TechnicalError"), {{QStringLiteral("Service temporarily unavailable"), 0}}));
    // The optional is read unchecked, so an Answer value without a case above must have one in
    // statusReply().
    default:
        return *statusReply(answer);
    }
}

// Any non-empty MARK can be cancelled; it is not looked up among the accepted invoices.
FakeReply FakeMyData::cancelInvoice(const FakeRequest& request)
{
    if (!authorised(request))
        return FakeReply::text(401, QByteArray());
    // The request target is only a path and query, so a dummy scheme and host are put in front to
    // make a full URL. Without the parameter the mark is empty.
    const QString mark = QUrlQuery(QUrl(QStringLiteral("http://x") + request.target)).queryItemValue(QStringLiteral("mark"));
    Answer answer;
    std::function<void(int)> hook;
    int requests = 0;
    std::optional<Cancelled> before; // a cancellation of that MARK made earlier
    qint64 cancellationMark = 0;
    {
        // The service's books first: a cancellation it makes is kept,
        // whether or not its reply reaches the client.
        QMutexLocker lock(&m_mutex);
        // Counted before the answer is looked at, and passed to the hook as this request's number.
        requests = ++m_cancellations;
        answer = m_cancelAnswer;
        hook = m_onCancelInvoice;
        auto known = std::find_if(m_cancelled.begin(), m_cancelled.end(), [&](const Cancelled& c) { return c.mark == mark; });
        if (known != m_cancelled.end()) {
            // A repeat is counted whatever the answer is. The entry is copied because it is needed
            // after the lock is released, when the list may change.
            ++known->posts;
            before = *known;
        } else if ((answer == Answer::Accept || answer == Answer::AcceptUnanswered || answer == Answer::AcceptBroken)
                   && !mark.isEmpty()) {
            // Draws on the counter that also numbers invoices, so a cancellation's MARK differs
            // from theirs.
            cancellationMark = m_nextMark++;
            m_cancelled.append({mark, cancellationMark, 1});
        }
    }
    if (hook)
        hook(requests);
    // Comes after booking: a cancellation left unanswered is kept, and a repeat under Accept gets
    // error 220 with its cancellation mark.
    if (const auto status = statusReply(answer))
        return *status;
    if (before && answer == Answer::Accept)
        return answerWith(errorResponse(
            1, QStringLiteral("ValidationError"),
            {{QStringLiteral("Invoice with mark %1 is already cancelled (cancellation mark %2)").arg(mark).arg(before->cancellationMark),
              220}}));
    // Catches the other answers given as a ResponseDoc, and a request without a MARK even under
    // Accept.
    if (answer != Answer::Accept || mark.isEmpty())
        return answerWith(errorResponse(
            1, QStringLiteral("ValidationError"),
            {{QStringLiteral("Το παραστατικό με ΜΑΡΚ %1 δεν μπορεί να ακυρωθεί").arg(mark), 219}}));
    // Only a first cancellation under Accept with a MARK gets here, so cancellationMark has been
    // set above.
    return answerWith("<response><cancellationMark>" + QByteArray::number(cancellationMark)
                      + "</cancellationMark><statusCode>Success</statusCode></response>");
}

} // namespace qv::test
