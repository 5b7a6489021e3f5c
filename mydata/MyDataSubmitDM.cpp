#include "mydata/MyDataSubmitDM.h"

#include "shell/db/StoredValues.h"

#include <QElapsedTimer>

#include "mydata/InvoiceUid.h"
#include "mydata/InvoicesDocCheck.h"
#include "mydata/MyDataInsert.h"
#include "mydata/MyDataSubmitFilter.h"
#include "shell/core/AppHome.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/ErrorKind.h"
#include "shell/core/IniFiles.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/SafeFileName.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"
#include "shell/net/HttpClient.h"
#include "shell/net/ServiceEndpoints.h"
#include "shell/security/SecretBox.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

const QString DefaultIndex = QStringLiteral("cdsSendToMyDATAIndex1");
const QByteArray ArchiveDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// How the runs report what ended them: the kind of failure, a line break and its text.
void showRunError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        UserPrompt::current().error(ErrorWithKind(e));
    } catch (...) {
        UserPrompt::current().error(QStringLiteral("Exception\r\nΆγνωστο σφάλμα"));
    }
}

// The words an HTTP client uses for a status it treats as an error.
QString statusText(const HttpResponse& reply)
{
    return (QString::number(reply.status) + QLatin1Char(' ') + reply.reason).trimmed();
}

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Listing order: nulls first, numbers by value, date-times by time, texts
// without regard to case (the stored ISO date texts of SQLite sort as dates).
int compareValues(const QVariant& a, const QVariant& b)
{
    const bool aNull = a.isNull() || !a.isValid();
    const bool bNull = b.isNull() || !b.isValid();
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

// The reply's markup, re-indented, without declaration.
QByteArray formattedRoot(mydata::TXMLDocument& document)
{
    return mydata::FormatXMLData(mydata::TXMLNode(document.root(), mydata::NodeLayout{}).xml());
}

// "code - message" lines of the first response's errors under the heading.
// With zeroValueRule every error first replaces what was collected with the
// sentence that zero-valued documents cannot be sent.
QString errorsText(const mydata::TXMLResponseType& response, bool zeroValueRule)
{
    QString lines;
    const mydata::TXMLResponseType_errors errors = response.errors();
    for (int i = 0; i < errors.count(); ++i) {
        const mydata::TXMLErrorType error = errors.item(i);
        if (zeroValueRule)
            lines = TMyDataSubmitDM::ZeroValueRefused;
        lines += error.code() + QStringLiteral(" - ") + error.message() + QStringLiteral("\r\n");
    }
    return TMyDataSubmitDM::ErrorsHeading + lines;
}

QStringList errorCodes(const mydata::TXMLResponseType& response)
{
    QStringList codes;
    const mydata::TXMLResponseType_errors errors = response.errors();
    for (int i = 0; i < errors.count(); ++i)
        codes << errors.item(i).code();
    return codes;
}

QString cutToColumn(const QString& text) { return text.left(TMyDataSubmitDM::ResponseErrorsLength); }

// An empty text is stored as null, so "no code" stays recognisable.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace

// ---- creation ------------------------------------------------------------------------

TMyDataSubmitDM::TMyDataSubmitDM(Database& db, InvoiceBuilder builder, QObject* parent)
    : QObject(parent), m_db(db), m_builder(std::move(builder)),
      m_indexName(DefaultIndex)
{
    FItemSqlQry = MyDataListingSql(m_db.dialect());
    readCompany();
}

TMyDataSubmitDM::~TMyDataSubmitDM() = default;

void TMyDataSubmitDM::readCompany()
{
    const DbRow r = FirstRow(m_db.exec(QStringLiteral("SELECT AFM, MyData_AADE_UserId, MyData_SubscriptionKey, "
                                                      "MyData_StartDate, MyData_IsProdUrl FROM COMPANY ORDER BY COMPANY")
                                       + m_db.dialect().limit(1)));
    if (!r.found())
        return;
    FCompanyVatNum = r.text("AFM");
    FmyDataUserId = r.text("MyData_AADE_UserId");
    // Kept sealed; opened only for the length of a run.
    m_storedSubKey = r.value("MyData_SubscriptionKey");
    FMyData_StartDate = r.dateTime("MyData_StartDate");
    FIsProdUrl = r.integer("MyData_IsProdUrl") != 0;
}

// ---- the listing ----------------------------------------------------------------------

void TMyDataSubmitDM::setSelection(const SqlFilter& filter)
{
    Close();
    m_selection = filter;
}

void TMyDataSubmitDM::Open()
{
    QString sql = FItemSqlQry;
    if (!m_selection.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_selection.where();
    QSqlQuery q = m_db.exec(sql, m_selection.values());
    std::vector<TMyDataListingRow> rows;
    while (q.next())
        rows.push_back(TMyDataListingRow::fromRow(DbRow(q.record())));
    m_fields = q.record();
    // Nothing of the listing stays open on the connection while the windows
    // that hear of it read what they show.
    q.finish();
    m_rows = std::move(rows);
    m_open = true;
    sortRows();
    Q_EMIT listingChanged();
}

void TMyDataSubmitDM::Close()
{
    if (!m_open)
        return;
    m_open = false;
    m_rows.clear();
    Q_EMIT listingChanged();
}

void TMyDataSubmitDM::Refresh() { Open(); }

bool TMyDataSubmitDM::SortClientDataSet(const QString& fieldName)
{
    if (fieldName.isEmpty() || m_fields.indexOf(fieldName) < 0)
        return false;
    const QString ascending = fieldName + QStringLiteral("__IdxA");
    m_indexName = m_indexName != ascending ? ascending : fieldName + QStringLiteral("__IdxD");
    sortRows();
    Q_EMIT listingChanged();
    return true;
}

void TMyDataSubmitDM::sortRows()
{
    if (m_indexName == DefaultIndex) {
        std::stable_sort(m_rows.begin(), m_rows.end(), [](const TMyDataListingRow& a, const TMyDataListingRow& b) {
            if (a.MyData_DHissueDate != b.MyData_DHissueDate)
                return a.MyData_DHissueDate < b.MyData_DHissueDate;
            return QString::compare(a.MyData_DHinvCode, b.MyData_DHinvCode, Qt::CaseInsensitive) < 0;
        });
        return;
    }
    const bool descending = m_indexName.endsWith(QStringLiteral("__IdxD"));
    const QString field = m_indexName.left(m_indexName.size() - 6);
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const TMyDataListingRow& a, const TMyDataListingRow& b) {
        const int c = compareValues(a.value(field), b.value(field));
        return descending ? c > 0 : c < 0;
    });
}

QList<std::pair<int, QString>> TMyDataSubmitDM::InvoiceTypes() const { return MyDataInvoiceTypes(m_db); }

// ---- send run ----------------------------------------------------------------------------

void TMyDataSubmitDM::aSendTo_myDATA()
{
    if (!m_open)
        Open();
    FSubmittedDocs = 0;
    FFailedDocs = 0;
    FRespFileName.clear();
    FSendInvFileName.clear();
    m_timings = {};
    if (m_rows.empty())
        return;

    try {
        std::vector<TMyDataListingRow> pending;
        for (const TMyDataListingRow& row : m_rows)
            if (row.sInfo == 1 || row.sInfo == 2)
                pending.push_back(row);
        if (pending.empty() && FOnNoRecordToSumbit) {
            FOnNoRecordToSumbit(*this);
            return;
        }
        WriteDailyLog(FCompanyVatNum + QStringLiteral(" After filter Count: ") + QString::number(pending.size()),
                      LogCategory::MyDataSubmissions);
        // Without the company's myDATA user and key nothing is posted: the
        // documents stay staged for a later run.
        if (!pending.empty()
            && (FmyDataUserId.trimmed().isEmpty() || m_storedSubKey.isNull() || m_storedSubKey.toString().isEmpty())) {
            UserPrompt::current().warn(NoCredentials);
            return;
        }
        // What is recorded before each post must be durable at once, not
        // undone with a caller's transaction.
        if (!pending.empty() && Transaction::active(m_db))
            throw Error(InsideTransaction);
        // The service's address and the CA to trust come from cSr.dat: with a
        // file that cannot be read nothing is recorded and nothing goes out.
        if (!pending.empty())
            IniFile(SettingsFile::Connection).requireReadable();
        if (!pending.empty())
            FmyDataSubKey.open(m_storedSubKey);
        // The archive copies are synced once, after the last reply is stored.
        m_archive = std::make_unique<SubmissionArchiveRun>();
        for (const TMyDataListingRow& row : pending)
            sendDocument(row);
        FmyDataSubKey.close();
        m_archive->sync();
        m_archive.reset();
        showSummary(RunKind::Send);
    } catch (...) {
        FmyDataSubKey.close();
        m_archive.reset(); // synced as far as it goes
        endAfterFailure(std::current_exception());
    }
}

void TMyDataSubmitDM::sendDocument(const TMyDataListingRow& row)
{
    // The listing may be older than the document's state: another run or
    // workstation may have sent it meanwhile, and it must not go twice.
    const int state = currentState(row);
    if (state != 1 && state != 2)
        return;

    // An earlier post that was never confirmed may have reached myDATA: the
    // document goes again with its transmission-failure mark, and a reply
    // that it was received already gives its MARK.
    if (hasUnconfirmedAttempt(row))
        SetTransmissionFailure(row);

    log(QStringLiteral(" StartXML: "), row);
    QElapsedTimer building;
    building.start();
    if (!m_builder)
        throw Error(NoBuilder);
    // A fresh request per document: nothing of a failed one is carried over.
    mydata::TXMLDocument requestDoc;
    mydata::TXMLInvoicesDoc request = mydata::GetInvoicesDoc(requestDoc);
    m_builder(m_db, row, request);
    if (row.MyData_DHinvCode.isEmpty())
        throw Error(MissingInvCode);

    // A document that the schema would refuse is not posted; its reasons are
    // stored as its errors and the run goes on.
    QStringList problems;
    for (const QStringList& invoiceProblems : mydata::CheckInvoicesDocBeforeSend(request))
        problems += invoiceProblems;
    if (!problems.isEmpty()) {
        storeRefusal(row, ErrorsHeading + problems.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"),
                     AttemptAnswered::No);
        ++FFailedDocs;
        return;
    }

    const QString code = SafeFileName(row.MyData_DHinvCode);
    FSendInvFileName = QStringLiteral("InvoicesDoc_") + code + QLatin1Char('_')
                       + Clock::current().now().toString(QStringLiteral("HHmmss")) + QStringLiteral(".xml");
    FRespFileName = QStringLiteral("Response_") + code + QLatin1Char('_')
                    + Clock::current().now().toString(QStringLiteral("HHmmss")) + QStringLiteral(".xml");

    const QByteArray body = mydata::FormatXMLData(request.xml());
    FSendInvFileName = archive(FSendInvFileName, ArchiveDeclaration + body, ArchiveRenumber::AfterTime);
    log(QStringLiteral(" EndXML: "), row);
    recordAttempt(row, mydata::InvoiceUid(request.item(0)));
    m_timings.buildNs += building.nsecsElapsed();
    aSubmitData(row, body);
}

bool TMyDataSubmitDM::hasUnconfirmedAttempt(const TMyDataListingRow& row) const
{
    return !m_db
                .scalar(QStringLiteral("SELECT MyData_DHSendAttemptDate FROM MyData_DocHeader WHERE MyData_DHID = ? "
                                       "AND COALESCE(MyData_DHMark, '') = ''"),
                        {row.MyData_DHID})
                .isNull();
}

void TMyDataSubmitDM::recordAttempt(const TMyDataListingRow& row, const QString& uid)
{
    // Committed before the post: if the program ends before the reply is
    // stored, the next run knows that myDATA may hold the document.
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHSendAttemptDate = ?, MyData_DHSendAttemptUid = ? "
                             "WHERE MyData_DHID = ? AND MyData_DHInvID = ?"),
              {Clock::current().now(), uid, row.MyData_DHID, row.MyData_DHInvID});
    tx.commit();
}

QString TMyDataSubmitDM::attemptUid(const TMyDataListingRow& row) const
{
    return m_db.scalar(QStringLiteral("SELECT MyData_DHSendAttemptUid FROM MyData_DocHeader WHERE MyData_DHID = ?"),
                       {row.MyData_DHID})
        .toString();
}

void TMyDataSubmitDM::aSubmitData(const TMyDataListingRow& row, const QByteArray& body)
{
    HttpResponse reply;
    QElapsedTimer exchange;
    exchange.start();
    try {
        reply = post(serviceUrl(QStringLiteral("SendInvoices")), body);
        m_timings.httpNs += exchange.nsecsElapsed();
    } catch (const HttpTransportError& e) {
        m_timings.httpNs += exchange.nsecsElapsed();
        // No reply: whether or not myDATA got the request, the document is
        // marked as not confirmed, stays to be sent again and counts as a
        // failed send, with its reason.
        SetTransmissionFailure(row);
        UserPrompt::current().error(e.message());
        storeNotConfirmed(row, e.message());
        return;
    }

    if (reply.status != 200) {
        SetTransmissionFailure(row);
        UserPrompt::current().error(statusText(reply));
    }
    if (reply.status == 200) {
        QElapsedTimer storing;
        storing.start();
        processSendReply(row, reply);
        m_timings.storeNs += storing.nsecsElapsed();
    } else if (reply.status == 400) {
        throw Error(Status400 + reply.reason);
    } else if (reply.status == 401) {
        throw Error(Status401 + reply.reason);
    } else if (reply.status == 429 || (reply.status >= 500 && reply.status <= 505)) {
        SetTransmissionFailure(row);
        throw Error(reply.status == 429 ? Status429 : Status5xx);
    } else {
        // No ResponseDoc came (an informational or redirecting status, a
        // success without content): the document may or may not be in
        // myDATA's books; it goes again with its transmission-failure mark.
        storeNotConfirmed(row, statusText(reply));
    }
}

void TMyDataSubmitDM::processSendReply(const TMyDataListingRow& row, const HttpResponse& reply)
{
    mydata::TXMLDocument replyDoc;
    std::optional<mydata::TXMLResponseDoc> response;
    try {
        response = mydata::LoadResponseDoc(replyDoc, reply.body);
        if (response->count() == 0)
            throw Error(QStringLiteral("Η απάντηση του myDATA δεν έχει στοιχείο response."));
    } catch (const Error& e) {
        // Kept as it came, so that what myDATA answered can still be read;
        // nothing of it is stored, and the document counts as not confirmed.
        FRespFileName = archive(FRespFileName, reply.body, ArchiveRenumber::AfterTime);
        storeNotConfirmed(row, e.message());
        return;
    }
    const QByteArray formatted = formattedRoot(replyDoc);
    FRespFileName = archive(FRespFileName, ArchiveDeclaration + formatted, ArchiveRenumber::AfterTime);
    ProcessResponse(row, *response, QString::fromUtf8(formatted));
}

void TMyDataSubmitDM::storeNotConfirmed(const TMyDataListingRow& row, const QString& reason)
{
    // myDATA may hold the document: it goes again later with its
    // transmission-failure mark, and the reason is shown in the listing.
    const QDateTime now = Clock::current().now();
    m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHtransmissionFailure = 3, MyData_DHtransFailureDate = ?, "
                             "MyData_DHresponseErrors = ?, MyData_DHUpdDate = ? WHERE MyData_DHID = ? AND MyData_DHInvID = ?"),
              {now, cutToColumn(ErrorsHeading + NotConfirmed + reason + QStringLiteral("\r\n")), now, row.MyData_DHID,
               row.MyData_DHInvID});
    ++FFailedDocs;
}

void TMyDataSubmitDM::SetTransmissionFailure(const TMyDataListingRow& row)
{
    const QDateTime now = Clock::current().now();
    m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHtransmissionFailure = 3, MyData_DHtransFailureDate = ?, "
                             "MyData_DHUpdDate = ? WHERE MyData_DHID = ? AND MyData_DHInvID = ?"),
              {now, now, row.MyData_DHID, row.MyData_DHInvID});
}

// ---- cancellation run --------------------------------------------------------------------

void TMyDataSubmitDM::aCancel_myDATA()
{
    if (!m_open)
        Open();
    FSubmittedDocs = 0;
    FFailedDocs = 0;
    FRespFileName.clear();
    if (m_rows.empty())
        return;

    std::vector<TMyDataListingRow> pending;
    for (const TMyDataListingRow& row : m_rows)
        if (row.sInfo == 3)
            pending.push_back(row);
    // Each attempt is committed before its post, and the settings file names
    // where the posts go: neither may fail half way through the run.
    if (!pending.empty()) {
        try {
            if (Transaction::active(m_db))
                throw Error(InsideTransaction);
            IniFile(SettingsFile::Connection).requireReadable();
        } catch (...) {
            showRunError(std::current_exception());
            return;
        }
    }
    // Each cancellation fails alone: its failure is shown and the next one goes.
    m_archive = std::make_unique<SubmissionArchiveRun>();
    for (const TMyDataListingRow& row : pending) {
        try {
            if (!FmyDataSubKey.isOpen())
                FmyDataSubKey.open(m_storedSubKey);
            cancelDocument(row);
        } catch (...) {
            showRunError(std::current_exception());
        }
        FInvMARK.clear();
    }
    FmyDataSubKey.close();
    try {
        std::unique_ptr<SubmissionArchiveRun> run = std::move(m_archive);
        run->sync();
        showSummary(RunKind::Cancel);
    } catch (...) {
        showRunError(std::current_exception());
    }
}

void TMyDataSubmitDM::cancelDocument(const TMyDataListingRow& row)
{
    if (currentState(row) != 3)
        return;
    FInvMARK = row.MyData_DHMark;
    log(QStringLiteral(" CancelSubmissionSTART: "), row);
    // Committed before the post: a cancellation whose reply is never stored
    // may have been made, and the answer to the next post names its MARK.
    {
        Transaction tx(m_db);
        m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHCancelAttemptDate = ? "
                                 "WHERE MyData_DHID = ? AND MyData_DHInvID = ?"),
                  {Clock::current().now(), row.MyData_DHID, row.MyData_DHInvID});
        tx.commit();
    }

    HttpResponse reply;
    try {
        reply = post(serviceUrl(QStringLiteral("CancelInvoice?mark="))
                         + QString::fromLatin1(QUrl::toPercentEncoding(FInvMARK)),
                     QByteArray());
    } catch (const HttpTransportError& e) {
        UserPrompt::current().error(e.message());
    }
    if (reply.status >= 400)
        UserPrompt::current().error(statusText(reply));
    if (reply.status != 200)
        throw Error(QStringLiteral("Server Response: ") + QString::number(reply.status) + QStringLiteral("\r\n")
                    + reply.reason);

    FRespFileName = QStringLiteral("Response_") + SafeFileName(row.MyData_DHinvCode) + QStringLiteral("_cancel.xml");
    mydata::TXMLDocument replyDoc;
    try {
        replyDoc.loadXml(reply.body, QStringLiteral("Η απάντηση του myDATA"));
    } catch (...) {
        FRespFileName = archive(FRespFileName, reply.body, ArchiveRenumber::Numbered);
        throw;
    }
    // The archive copy says which MARK was cancelled and when it was sent.
    pugi::xml_node root = replyDoc.root();
    for (pugi::xml_node response = root.first_child(); response; response = response.next_sibling()) {
        if (response.type() != pugi::node_element || std::strcmp(mydata::LocalName(response.name()), "response") != 0)
            continue;
        const QByteArray name = response.name();
        const QByteArray prefix = name.contains(':') ? name.left(name.indexOf(':') + 1) : QByteArray();
        response.prepend_child(QByteArray(prefix + "cancelSendDate").constData())
            .text()
            .set(FormatIsoTimestamp(Clock::current().now()).toUtf8().constData());
        response.prepend_child(QByteArray(prefix + "invoiceMark").constData()).text().set(FInvMARK.toUtf8().constData());
        break;
    }
    const QByteArray formatted = formattedRoot(replyDoc);
    FRespFileName = archive(FRespFileName, ArchiveDeclaration + formatted, ArchiveRenumber::Numbered);
    const mydata::TXMLResponseDoc response = mydata::GetResponseDoc(replyDoc);
    ProcessCancelResponse(row, response, FInvMARK);
}

// ---- reply processing ------------------------------------------------------------------------

void TMyDataSubmitDM::ProcessResponse(const TMyDataListingRow& row, const mydata::TXMLResponseDoc& response,
                                      const QString& replyXml)
{
    log(QStringLiteral(" ProcessResponse: "), row);
    const mydata::TXMLResponseType first = response.item(0);
    if (first.isSuccess()) {
        // Only a MARK above 0 and a UID confirm the document.
        const QString mark = first.readText("invoiceMark").trimmed();
        bool numeric = false;
        const qint64 markValue = mark.toLongLong(&numeric);
        const QString uid = first.invoiceUid().trimmed();
        if (!numeric || markValue <= 0)
            storeNotConfirmed(row, QStringLiteral("Η επιτυχής απάντηση δεν έχει έγκυρο ΜΑΡΚ («%1»).").arg(mark.left(40)));
        else if (uid.isEmpty())
            storeNotConfirmed(row, QStringLiteral("Η επιτυχής απάντηση δεν έχει UID."));
        else
            storeAcceptance(row, {uid, QString::number(markValue), first.qrUrl(), first.authenticationCode()}, replyXml);
    } else if (const auto received = mydata::AlreadyReceived(first)) {
        // Sent before by a post whose reply was never stored: the MARK myDATA
        // gave then is the document's, but only when the message names the
        // UID this document was posted with.
        const QString uid = attemptUid(row);
        if (uid.isEmpty() || received->uid.compare(uid, Qt::CaseInsensitive) != 0)
            storeNotConfirmed(row, errorsText(first, false));
        else
            storeAcceptance(row, {uid, QString::number(received->mark), QString(), received->authenticationCode},
                            replyXml);
    } else if (std::ranges::any_of(errorCodes(first), mydata::IsAlreadyReceivedCode)) {
        // Received already, but the message names no MARK: still not confirmed.
        storeNotConfirmed(row, errorsText(first, false));
    } else {
        const bool zeroValueRule = row.GROSSVALUE == 0.0 && !ZeroValueInvoiceTypes.contains(row.MyData_invoiceTypeType);
        storeRefusal(row, errorsText(first, zeroValueRule), AttemptAnswered::Yes);
        ++FFailedDocs;
    }
    log(QStringLiteral(" InvoiceSubmissionEND: "), row);
}

void TMyDataSubmitDM::storeAcceptance(const TMyDataListingRow& row, const Acceptance& a, const QString& replyXml)
{
    const QVariant authenticationCode = textOrNull(a.authenticationCode);
    const QVariant qrUrl = textOrNull(a.qrUrl);
    const QDateTime now = Clock::current().now();
    // All or nothing: a document with a MARK on the header but not on the
    // document (or the other way round) would be sent twice.
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHUID = ?, MyData_DHMark = ?, "
                             "MyData_DHresponseErrors = NULL, MyData_DHUpdDate = ?, MyData_DHqrCodeUrl = ?, "
                             "MyData_invXmlResponse = ?, "
                             "MyData_DHauthenticationCode = COALESCE(?, MyData_DHauthenticationCode), "
                             "MyData_DHSendAttemptDate = NULL, MyData_DHSendAttemptUid = NULL "
                             "WHERE MyData_DHID = ? AND MyData_DHInvID = ?"),
              {a.uid, a.mark, now, qrUrl, replyXml, authenticationCode, row.MyData_DHID, row.MyData_DHInvID});
    m_db.exec(QStringLiteral("UPDATE MyData_DocClass SET MyData_DCclassificationMark = ? WHERE MyData_DHID = ?"),
              {a.mark, row.MyData_DHID});
    m_db.exec(QStringLiteral("UPDATE INVOICES SET MyData_invoiceUid = ?, MyData_invoiceMark = ?, MyData_qrCodeUrl = ?, "
                             "MyData_IsErp = 1, MyData_authenticationCode = COALESCE(?, MyData_authenticationCode) "
                             "WHERE InvID = ?"),
              {a.uid, a.mark, qrUrl, authenticationCode, row.MyData_DHInvID});
    tx.commit();
    ++FSubmittedDocs;
}

void TMyDataSubmitDM::ProcessCancelResponse(const TMyDataListingRow& row, const mydata::TXMLResponseDoc& response,
                                            const QString& AMark)
{
    log(QStringLiteral(" ProcessCancelResponse: "), row);
    const mydata::TXMLResponseType first = response.item(0);
    if (first.isSuccess()) {
        storeCancellation(row, QString::number(first.cancellationMark()), AMark);
    } else if (const auto made = mydata::AlreadyCancelled(first, AMark)) {
        // Cancelled by an earlier post whose reply was never stored: the
        // service names the cancellation's MARK.
        storeCancellation(row, QString::number(*made), AMark);
    } else {
        // Answered: no cancellation of this post is pending any more.
        m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHresponseErrors = ?, MyData_DHUpdDate = ?, "
                                 "MyData_DHCancelAttemptDate = NULL "
                                 "WHERE MyData_DHID = ? AND MyData_DHInvID = ? AND MyData_DHMark = ?"),
                  {cutToColumn(errorsText(first, false)), Clock::current().now(), row.MyData_DHID, row.MyData_DHInvID,
                   AMark});
        ++FFailedDocs;
    }
    log(QStringLiteral(" CancelSubmissionEND: "), row);
}

void TMyDataSubmitDM::storeCancellation(const TMyDataListingRow& row, const QString& cancellationMark,
                                        const QString& AMark)
{
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHCanceledMark = ?, MyData_DHresponseErrors = NULL, "
                             "MyData_DHUpdDate = ?, MyData_DHCancelAttemptDate = NULL WHERE MyData_DHID = ? "
                             "AND MyData_DHInvID = ? AND MyData_DHMark = ? AND MyData_DHIsCancel = 1"),
              {cancellationMark, Clock::current().now(), row.MyData_DHID, row.MyData_DHInvID, AMark});
    m_db.exec(QStringLiteral("UPDATE INVOICES SET MyData_cancelledByMark = ? "
                             "WHERE InvID = ? AND MyData_invoiceMark = ? AND IsCancel = 1"),
              {cancellationMark, row.MyData_DHInvID, AMark});
    tx.commit();
    ++FSubmittedDocs;
}

void TMyDataSubmitDM::storeRefusal(const TMyDataListingRow& row, const QString& errorsText, AttemptAnswered answered)
{
    // The column holds 4000 characters; a longer list is cut, not refused. A
    // refusal in reply to the post answers it: myDATA did not keep that post
    // (an earlier one not confirmed has left its transmission-failure mark).
    m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHresponseErrors = ?, MyData_DHUpdDate = ?%1 "
                             "WHERE MyData_DHID = ? AND MyData_DHInvID = ?")
                  .arg(answered == AttemptAnswered::Yes
                           ? QStringLiteral(", MyData_DHSendAttemptDate = NULL, MyData_DHSendAttemptUid = NULL")
                           : QString()),
              {cutToColumn(errorsText), Clock::current().now(), row.MyData_DHID, row.MyData_DHInvID});
}

// ---- end of a run -------------------------------------------------------------------------------

void TMyDataSubmitDM::showSummary(RunKind kind)
{
    Refresh();
    if (!FAutoSubmit)
        BroadcastFormMessage(Msg::WM_REFRESH_INVOICES);
    const bool send = kind == RunKind::Send;
    QStringList sentences;
    if (FSubmittedDocs > 0)
        sentences << QStringLiteral("Διαβιβάστηκαν ") + QString::number(FSubmittedDocs)
                         + (send ? QStringLiteral(" συνόψεις παραστατικών στο MyData.")
                                 : QStringLiteral(" ακυρώσεις παραστατικών στο MyData."));
    if (FFailedDocs > 0)
        sentences << QStringLiteral("Απέτυχε η διαβίβαση ") + QString::number(FFailedDocs)
                         + (send ? QStringLiteral(" συνόψεων παραστατικών στο MyData.")
                                 : QStringLiteral(" ακυρώσεων παραστατικών στο MyData."));
    if (!sentences.isEmpty())
        UserPrompt::current().inform(sentences.join(QStringLiteral("\r\n")));
}

void TMyDataSubmitDM::endAfterFailure(const std::exception_ptr& error)
{
    // What was stored before the failure shows at once: a listing that still
    // offered an accepted document would send it again on the next click.
    try {
        Refresh();
        if (!FAutoSubmit)
            BroadcastFormMessage(Msg::WM_REFRESH_INVOICES);
    } catch (...) {
        // The failure itself is what the user must see.
    }
    showRunError(error);
}

// ---- helpers ---------------------------------------------------------------------------------------

int TMyDataSubmitDM::currentState(const TMyDataListingRow& row) const
{
    return m_db.scalar(QStringLiteral("SELECT fnCheckmyDataInfo(?)"), {row.MyData_DHID}).toInt();
}

QString TMyDataSubmitDM::serviceUrl(const QString& call) const
{
    QString base = ServiceEndpoints::require(FIsProdUrl ? ServiceKey::MyDataProduction : ServiceKey::MyDataTest);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/') + call;
}

HttpResponse TMyDataSubmitDM::post(const QString& url, const QByteArray& body) const
{
    HttpClient client;
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = body;
    request.headers.set("aade-user-id", FmyDataUserId.toUtf8());
    request.headers.set("Ocp-Apim-Subscription-Key", FmyDataSubKey.text().toUtf8());
    request.service = FIsProdUrl ? ServiceKey::MyDataProduction : ServiceKey::MyDataTest;
    request.carriesCredential = true;
    request.maxReplyBytes = MaxReplyBytes;
    request.headers.set("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    request.headers.set("User-Agent", "Mozilla/4.0 (compatible; Windows)");
    if (!body.isEmpty())
        request.headers.set("Content-Type", "application/xml; charset=utf-8");
    request.totalTimeoutMs = m_httpTimeoutMs;
    request.connectTimeoutMs = std::min(client.settings().connectTimeoutMs, m_httpTimeoutMs);
    return client.send(request);
}

void TMyDataSubmitDM::log(const QString& tag, const TMyDataListingRow& row) const
{
    const QString id = QString::number(row.MyData_DHInvID);
    WriteDailyLog(FCompanyVatNum + tag + id + QStringLiteral("(cds:") + id + QLatin1Char(')'),
                  LogCategory::MyDataSubmissions);
}

QString TMyDataSubmitDM::archive(const QString& name, const QByteArray& content, ArchiveRenumber mode)
{
    return m_archive ? m_archive->write(name, content, mode) : WriteSubmissionArchive(name, content, mode);
}

// ---- archive file names ------------------------------------------------------------------------------

QString FormatIsoTimestamp(const QDateTime& dateTime)
{
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// ---- listing texts ---------------------------------------------------------------------------------------

QString MyDataStateText(const QVariant& sInfo)
{
    if (sInfo.isNull() || !sInfo.isValid())
        return {};
    switch (sInfo.toInt()) {
    case 0:
        return QStringLiteral("0.Καμία (Πλήρης διαβίβαση)");
    case 1:
        return QStringLiteral("1.Διαβίβαση σύνοψης");
    case 2:
        return QStringLiteral("2.Ασυμφωνία");
    case 3:
        return QStringLiteral("3.Διαβίβαση Ακύρωσης");
    case 4:
        return QStringLiteral("4.Καμία (Ακυρωμένη)");
    default:
        return {};
    }
}

QString MyDataListingLabel(const QString& field)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("mydata_dhmark"), QStringLiteral("Μ.ΑΡ.Κ.")},
        {QStringLiteral("custname"), QStringLiteral("Πελάτης")},
        {QStringLiteral("mydata_dhissuedate"), QStringLiteral("Ημερομηνία")},
        {QStringLiteral("invoicetypename"), QStringLiteral("Κωδ.Παραστατικού")},
        {QStringLiteral("netvalue"), QStringLiteral("Καθ.Αξία")},
        {QStringLiteral("vatvalue"), QStringLiteral("Φ.Π.Α.")},
        {QStringLiteral("withheldvalue"), QStringLiteral("Παρακρατήσεις (-)")},
        {QStringLiteral("feesvalue"), QStringLiteral("Τέλη (+)")},
        {QStringLiteral("stampdutyvalue"), QStringLiteral("Χαρτόσημα (+)")},
        {QStringLiteral("othertaxesvalue"), QStringLiteral("Λοιποί φόροι (+)")},
        {QStringLiteral("deductionsvalue"), QStringLiteral("Κρατήσεις (-)")},
        {QStringLiteral("grossvalue"), QStringLiteral("Σύνολο")},
        {QStringLiteral("sinfo"), QStringLiteral("Επόμενη ενέργεια")},
        {QStringLiteral("mydata_dhinvcode"), QStringLiteral("Παραστατικό")},
        {QStringLiteral("mydata_dhresponseerrors"), QStringLiteral("Μηνύματα διαβίβασης")},
        {QStringLiteral("mydata_dhcanceledmark"), QStringLiteral("Μ.ΑΡ.Κ. Ακυρωτικού")},
    };
    return labels.value(field.toLower());
}

} // namespace qv
