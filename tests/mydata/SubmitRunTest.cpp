/*
 * Runs whole submissions and cancellations against a fake myDATA service and checks the database,
 * archive files, log, prompts and broadcasts afterwards. A test stages invoices, sets the fake's
 * answers, then runs aSendTo_myDATA or aCancel_myDATA on a module whose listing may be limited to
 * given invoices. Answers must be set before the run, because posts use them up in listing order.
 * The state values tell where a document stands: 1 waits to be sent, 0 is sent, 3 waits to be
 * cancelled, 4 is cancelled. Expected dates and file names rest on a clock standing at 12:30:00 on
 * 10 March 2024.
 */
#include "mydata/InvoiceBuilder.h"
#include "mydata/MyDataInsert.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Errors.h"
#include "shell/net/ServiceEndpoints.h"
#include "tests/mydata/SubmitFixture.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"
#include "shell/security/NoCoreDump.h"
#include "tests/mydata/XmlTestSupport.h"
#include "tests/support/FakeSmtpServer.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/RefusedWrite.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace qv;
using test::FakeMyData;
using test::SubmitTest;

namespace {

// Archived files begin with this declaration, while the body posted to the service goes without
// it, so comparisons have to add it.
const QString Declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");

// Each entry of the spy is the argument list of one signal, with the message id first. value(0)
// gives an invalid variant for an empty list, which counts as 0 instead of reading out of range.
int countOf(const QSignalSpy& spy, int messageId)
{
    int n = 0;
    for (const QList<QVariant>& call : spy)
        n += call.value(0).toInt() == messageId ? 1 : 0;
    return n;
}

} // namespace

class SubmitRunTest : public SubmitTest {};

TEST_P(SubmitRunTest, AcceptedSummariesAreArchivedAndStoredOnHeaderClassesAndDocument)
{
    // Staged in reverse, so that the order checked below cannot come from the order of insertion.
    stageInvoice(102);
    stageInvoice(101);
    // A spy records only what is emitted after it is made, so it has to exist before the run.
    QSignalSpy broadcasts(&DataChangedBus::current(), &DataChangedBus::dataChanged);
    // The fake counts its MARKs up from here: 101, first in the listing, gets the one ending in
    // 101, and 102 the next.
    mydata->setFirstMark(400001000000101LL);

    auto dm = module();
    dm->aSendTo_myDATA();

    ASSERT_EQ(mydata->received().size(), 2);
    EXPECT_EQ(mydata->invalidDocuments(), 0);
    EXPECT_EQ(prompt->texts(), QStringList{QStringLiteral("Διαβιβάστηκαν 2 συνόψεις παραστατικών στο MyData.")});
    // One broadcast for the whole run, not one for each document.
    EXPECT_EQ(countOf(broadcasts, Msg::WM_REFRESH_INVOICES), 1);

    // In the listing's order: issue date, then document code.
    for (int i : {0, 1}) {
        const int invId = 101 + i;
        const qint64 mark = 400001000000101LL + i;
        // value_or turns an unknown MARK into an empty UID, so the assertion below reports it and
        // nothing is read from an empty optional.
        const QString uid = mydata->acceptedWithMark(mark).value_or(FakeMyData::Accepted{}).uid;
        ASSERT_FALSE(uid.isEmpty());
        SCOPED_TRACE(invId);
        const QVariantMap h = header(invId);
        EXPECT_EQ(h.value("mydata_dhmark").toString(), QString::number(mark));
        EXPECT_EQ(h.value("mydata_dhuid").toString(), uid);
        EXPECT_EQ(h.value("mydata_dhqrcodeurl").toString(),
                  QStringLiteral("https://mydataapidev.aade.gr/TimologioQR/QRInfo?q=") + uid);
        EXPECT_EQ(h.value("mydata_dhauthenticationcode").toString(), uid.left(32));
        EXPECT_TRUE(h.value("mydata_dhresponseerrors").isNull());
        test::ExpectValue(h.value("mydata_dhupddate"), QDate(2024, 3, 10), "update date");
        EXPECT_TRUE(h.value("mydata_invxmlresponse").toString().contains(
            QStringLiteral("<invoiceMark>%1</invoiceMark>").arg(mark)));
        // Rows of this header that carry the MARK are compared with all rows of this header, so
        // one classification left without it fails the test however many the staging made.
        EXPECT_EQ(count(QStringLiteral("MyData_DocClass"), QStringLiteral("MyData_DHID = ? AND MyData_DCclassificationMark = ?"),
                        {headerId(invId), QString::number(mark)}),
                  count(QStringLiteral("MyData_DocClass"), QStringLiteral("MyData_DHID = ?"), {headerId(invId)}));
        const auto doc = rowsOf(QStringLiteral("SELECT MyData_invoiceUid, MyData_invoiceMark, MyData_qrCodeUrl, MyData_IsErp, "
                                               "MyData_authenticationCode FROM INVOICES WHERE InvID = ?"),
                                {invId})
                             .front();
        EXPECT_EQ(doc.value("mydata_invoiceuid").toString(), uid);
        EXPECT_EQ(doc.value("mydata_invoicemark").toString(), QString::number(mark));
        EXPECT_EQ(doc.value("mydata_qrcodeurl").toString(), h.value("mydata_dhqrcodeurl").toString());
        EXPECT_EQ(doc.value("mydata_iserp").toInt(), 1);
        EXPECT_EQ(doc.value("mydata_authenticationcode").toString(), uid.left(32));
        EXPECT_EQ(state(invId), 0);
    }

    // Both documents went out within the same second: no archive overwrote another.
    EXPECT_EQ(archiveFiles(), (QStringList{QStringLiteral("InvoicesDoc_ΤΙΠ-101_123000.xml"),
                                           QStringLiteral("InvoicesDoc_ΤΙΠ-102_123000.xml"),
                                           QStringLiteral("Response_ΤΙΠ-101_123000.xml"),
                                           QStringLiteral("Response_ΤΙΠ-102_123000.xml")}));
    // The archived request is the declaration followed by exactly the bytes that were posted.
    EXPECT_EQ(archived(QStringLiteral("InvoicesDoc_ΤΙΠ-101_123000.xml")),
              Declaration + QString::fromUtf8(mydata->received()[0].body));
    EXPECT_TRUE(archived(QStringLiteral("Response_ΤΙΠ-102_123000.xml")).startsWith(Declaration + QStringLiteral("<ResponseDoc")));

    // The listing shows what was stored; the log has every step; the key is nowhere.
    for (const TMyDataListingRow& row : dm->rows())
        EXPECT_EQ(row.sInfo, 0);
    // Steps of both documents are looked for, each with the company's tax number in front and the
    // document id and code at its end.
    const QString log = logText();
    for (const char* step : {"800123456 After filter Count: 2", "800123456 StartXML: 101(cds:101)", "800123456 EndXML: 101(cds:101)",
                             "800123456 ProcessResponse: 102(cds:102)", "800123456 InvoiceSubmissionEND: 102(cds:102)"})
        EXPECT_TRUE(log.contains(QLatin1String(step))) << step;
    EXPECT_FALSE(log.contains(SubscriptionKey));
    for (const QString& file : archiveFiles())
        EXPECT_FALSE(archived(file).contains(SubscriptionKey)) << file.toStdString();
}

TEST_P(SubmitRunTest, RefusalsAreStoredAsTheyCameAndTheRunGoesOn)
{
    stageInvoice(101);
    stageInvoice(102);
    stageInvoice(103);
    // One answer for each post, in listing order: 101 is rejected, 102 meets a technical error,
    // 103 is accepted.
    mydata->next(FakeMyData::Answer::Reject);
    mydata->next(FakeMyData::Answer::TechnicalError);
    mydata->next(FakeMyData::Answer::Accept);

    module()->aSendTo_myDATA();

    // Each error becomes a line "code - message" below the heading, with quotes and markup
    // characters decoded.
    EXPECT_EQ(header(101).value("mydata_dhresponseerrors").toString(),
              QStringLiteral("Λάθη Αποστολής myDATA:\r\n102 - Το ΑΦΜ του λήπτη δεν είναι έγκυρο\r\n"
                             "203 - Invalid 'quoted' <value> & more\r\n"));
    EXPECT_EQ(header(102).value("mydata_dhresponseerrors").toString(),
              QStringLiteral("Λάθη Αποστολής myDATA:\r\n0 - Service temporarily unavailable\r\n"));
    EXPECT_TRUE(header(101).value("mydata_dhmark").isNull());
    EXPECT_EQ(state(101), 1);
    EXPECT_EQ(state(103), 0);
    EXPECT_EQ(prompt->texts(), QStringList{QStringLiteral("Διαβιβάστηκαν 1 συνόψεις παραστατικών στο MyData.\r\n"
                                                          "Απέτυχε η διαβίβαση 2 συνόψεων παραστατικών στο MyData.")});

    // A later run that is accepted clears the errors.
    prompt->clear();
    // Limited to 101, so 102 stays refused. No answer is queued any more, and the fake then
    // accepts.
    module({101})->aSendTo_myDATA();
    EXPECT_TRUE(header(101).value("mydata_dhresponseerrors").isNull());
    EXPECT_EQ(state(101), 0);
}

// The messages are compared with the full list of prompts, so a summary shown after the status box
// would fail the case.
struct StatusCase {
    const char* name;
    FakeMyData::Answer answer;
    QStringList messages;
};

// Statuses that end the run: the document that met them is marked as a
// transmission failure, those after it are not sent and no summary is shown.
// One box says so, in Greek with myDATA's status after it.
TEST_P(SubmitRunTest, ErrorStatusesEndTheRunAndMarkTheDocumentAsNotTransmitted)
{
    // For 400 and 401 the service's status follows on the same line as the Greek text, for 429 and
    // 5xx on a line of its own.
    const StatusCase cases[] = {
        {"400", FakeMyData::Answer::BadRequest, {TMyDataSubmitDM::Status400 + QStringLiteral("400 Bad Request")}},
        {"401", FakeMyData::Answer::Unauthorized, {TMyDataSubmitDM::Status401 + QStringLiteral("401 Unauthorized")}},
        {"429", FakeMyData::Answer::TooManyRequests,
         {TMyDataSubmitDM::Status429 + QStringLiteral("\r\n429 Too Many Requests")}},
        {"500", FakeMyData::Answer::ServerError,
         {TMyDataSubmitDM::Status5xx + QStringLiteral("\r\n500 Internal Server Error")}},
    };
    int invId = 100;
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case takes three new ids, 101 to 103, then 104 to 106 and so on, because a case
        // leaves its second and third documents unsent. Limiting the module to its own three keeps
        // those leftovers out of later runs.
        const int first = ++invId, second = ++invId, third = ++invId;
        for (int id : {first, second, third})
            stageInvoice(id);
        prompt->clear();
        mydata->next(FakeMyData::Answer::Accept);
        mydata->next(c.answer);
        // The fake keeps the posts of earlier cases, so only the growth from here on belongs to
        // this run.
        const int before = int(mydata->received().size());

        auto dm = module({first, second, third});
        dm->aSendTo_myDATA();

        // Three documents were listed, but the third was never posted.
        EXPECT_EQ(int(mydata->received().size()) - before, 2);
        EXPECT_EQ(prompt->texts(), c.messages);
        EXPECT_EQ(state(first), 0);
        const QVariantMap failed = header(second);
        EXPECT_EQ(failed.value("mydata_dhtransmissionfailure").toInt(), 3);
        test::ExpectValue(failed.value("mydata_dhtransfailuredate"), QDate(2024, 3, 10), "failure date");
        EXPECT_EQ(state(second), 1);
        // No attempt was made for the third document, so it must not carry a failure mark; it
        // simply keeps waiting.
        EXPECT_TRUE(header(third).value("mydata_dhtransmissionfailure").isNull());
        EXPECT_EQ(state(third), 1);
        // The listing is read again, so the accepted document is not offered twice.
        EXPECT_EQ(dm->rows().front().MyData_DHInvID, first);
        EXPECT_EQ(dm->rows().front().sInfo, 0);
    }
}

// A status without a ResponseDoc that the run does not end on is shown and
// counted as a failed send of the document, which stays to be sent again with
// its transmission-failure mark; the run goes on.
TEST_P(SubmitRunTest, OtherStatusesAreShownAndCountedAsFailed)
{
    struct Case {
        int status;
        const char* text; // empty: an interim status, which the client takes for a broken exchange
    } cases[] = {
        {102, ""}, {201, "201 Created"}, {202, "202 Accepted"}, {204, "204 No Content"}, {206, "206 Partial Content"},
        {301, "301 Moved Permanently"}, {302, "302 Found"}, {304, "304 Not Modified"}, {404, "404 Not Found"},
    };
    int invId = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const int odd = ++invId, next = ++invId;
        stageInvoice(odd);
        stageInvoice(next);
        // 204 and 304 have no body in HTTP, so the fake must not send one with them.
        test::FakeReply reply = test::FakeReply::text(c.status, c.status == 204 || c.status == 304 ? QByteArray() : "moved");
        // Redirects must not be followed. A client that did would run into a refused connection at
        // this address, and the box would not show the 3xx status expected below.
        if (c.status / 100 == 3)
            reply.headers.set("Location", "https://127.0.0.1:1/elsewhere");
        // Two scripted replies, used in order: the odd status for the first document, a plain
        // success for the second. For next = 102 the MARK becomes 4000010000007102.
        mydata->peer().script(QStringLiteral("POST"), QStringLiteral("/SendInvoices"),
                              {reply, test::FakeReply::text(200, "<ResponseDoc><response><invoiceUid>B" + QByteArray::number(next)
                                                                     + "</invoiceUid><invoiceMark>4000010000007"
                                                                     + QByteArray::number(next)
                                                                     + "</invoiceMark><statusCode>Success</statusCode>"
                                                                       "</response></ResponseDoc>",
                                                                 "application/xml")});
        prompt->clear();
        auto dm = module({odd, next});
        dm->aSendTo_myDATA();
        EXPECT_EQ(dm->SubmittedDocs(), 1);
        EXPECT_EQ(dm->FailedDocs(), 1);
        // Asserted because the lines below index into the prompts: first the error box, then the
        // summary.
        ASSERT_EQ(prompt->shown().size(), 2);
        EXPECT_EQ(prompt->shown()[0].kind, PromptKind::Error);
        // The interim status has no fixed text to expect, so the shown text itself is taken. The
        // case then checks that it is not empty and that the same words are stored on the header.
        const QString status = *c.text ? QString::fromLatin1(c.text) : prompt->texts()[0];
        EXPECT_FALSE(status.isEmpty());
        // OtherStatus is put before a status that came with a complete reply, not before a broken
        // exchange.
        const QString shown = *c.text ? TMyDataSubmitDM::OtherStatus + status : status;
        EXPECT_EQ(prompt->texts(), (QStringList{shown, QStringLiteral("Διαβιβάστηκαν 1 συνόψεις παραστατικών στο MyData.\r\n"
                                                                      "Απέτυχε η διαβίβαση 1 συνόψεων παραστατικών στο MyData.")}));
        const QVariantMap h = header(odd);
        EXPECT_EQ(h.value("mydata_dhtransmissionfailure").toInt(), 3);
        // The header holds the bare status after the NotConfirmed text; the OtherStatus words
        // belong to the box alone.
        EXPECT_EQ(h.value("mydata_dhresponseerrors").toString(),
                  TMyDataSubmitDM::ErrorsHeading + TMyDataSubmitDM::NotConfirmed + status + QStringLiteral("\r\n"));
        EXPECT_EQ(state(odd), 1);
        EXPECT_EQ(state(next), 0);
    }
}

TEST_P(SubmitRunTest, WithoutReplyTheDocumentIsMarkedNotConfirmedAndSentAgainLater)
{
    stageInvoice(101);
    stageInvoice(102);

    // The reply never comes (the request reached the service), or the service
    // cannot be reached at all.
    {
        SCOPED_TRACE("no reply");
        // Only the first post goes unanswered; 102 finds the queue empty and is accepted.
        mydata->next(FakeMyData::Answer::NeverAnswers);
        module()->aSendTo_myDATA();
        ASSERT_EQ(prompt->shown().size(), 2);
        EXPECT_EQ(prompt->shown()[0].kind, PromptKind::Error);
        EXPECT_FALSE(prompt->shown()[0].text.isEmpty());
        EXPECT_EQ(prompt->texts()[1], QStringLiteral("Διαβιβάστηκαν 1 συνόψεις παραστατικών στο MyData.\r\n"
                                                     "Απέτυχε η διαβίβαση 1 συνόψεων παραστατικών στο MyData."));
        const QVariantMap h = header(101);
        EXPECT_EQ(h.value("mydata_dhtransmissionfailure").toInt(), 3);
        test::ExpectValue(h.value("mydata_dhtransfailuredate"), QDate(2024, 3, 10), "failure date");
        EXPECT_TRUE(h.value("mydata_dhmark").isNull());
        EXPECT_EQ(state(101), 1);
        EXPECT_EQ(state(102), 0);
    }
    {
        SCOPED_TRACE("unreachable");
        // With 101 still waiting and 102 already sent, the new 103 makes two documents for this
        // run.
        stageInvoice(103);
        prompt->clear();
        // Redirects the test service only for this block; when the scope ends, the last run below
        // reaches the fake again.
        ScopedEndpoint nowhere(ServiceKey::MyDataTest, QStringLiteral("https://127.0.0.1:1"));
        module()->aSendTo_myDATA();
        ASSERT_EQ(prompt->shown().size(), 3); // one failure for each document, then the summary
        // With nothing accepted the summary has the failure line alone, without a count of 0 sent.
        EXPECT_EQ(prompt->texts()[2], QStringLiteral("Απέτυχε η διαβίβαση 2 συνόψεων παραστατικών στο MyData."));
        EXPECT_EQ(header(103).value("mydata_dhtransmissionfailure").toInt(), 3);
        EXPECT_EQ(state(101), 1);
        EXPECT_EQ(state(103), 1);
    }

    // Sent again, the document says it was not confirmed and is accepted.
    prompt->clear();
    const int before = int(mydata->received().size());
    module()->aSendTo_myDATA();
    // The two waiting documents, 101 and 103, go out again; 102 does not.
    ASSERT_EQ(int(mydata->received().size()) - before, 2);
    // The 3 stored on the header by the failed run travels in the new request, and the request
    // still passes the schema check.
    EXPECT_TRUE(mydata->received()[before].body.contains("<transmissionFailure>3</transmissionFailure>"));
    EXPECT_EQ(mydata->invalidDocuments(), 0);
    EXPECT_EQ(state(101), 0);
    EXPECT_EQ(state(103), 0);
}

// myDATA out of reach is told in Greek alone, on the screen and in the
// listing's errors; libcurl's own words about it go to the daily log, on the
// line after the Greek text.
TEST_P(SubmitRunTest, AServiceOutOfReachIsToldInGreekAndItsDetailsLogged)
{
    stageInvoice(101);
    // Nothing listens on this port, so the connection itself fails and no reply is involved.
    const int port = test::UnusedLocalPort();
    ScopedEndpoint nowhere(ServiceKey::MyDataTest, QStringLiteral("https://127.0.0.1:%1").arg(port));
    const QString told = QStringLiteral("Δεν είναι δυνατή η σύνδεση με τον διακομιστή 127.0.0.1:%1.").arg(port);
    module()->aSendTo_myDATA();
    ASSERT_EQ(prompt->shown().size(), 2);
    EXPECT_EQ(prompt->texts()[0], told);
    EXPECT_EQ(header(101).value("mydata_dhresponseerrors").toString(),
              TMyDataSubmitDM::ErrorsHeading + TMyDataSubmitDM::NotConfirmed + told + QStringLiteral("\r\n"));
    const QString log = home->read(QStringLiteral("log/Quorvantela_20240310.log"));
    // The Greek sentence is escaped because the address in it holds dots, which a pattern would
    // match against any character. The group takes the line right after it, which must not be
    // empty.
    const QRegularExpressionMatch logged =
        QRegularExpression(QStringLiteral("HTTP POST: ") + QRegularExpression::escape(told) + QStringLiteral("\r\n([^\r\n]+)\r\n"))
            .match(log);
    ASSERT_TRUE(logged.hasMatch()) << log.toStdString();
    // The wording belongs to libcurl, so the test looks for nothing but the port in it.
    EXPECT_TRUE(logged.captured(1).contains(QString::number(port))) << "libcurl's words";
}

// Before a document is posted its attempt (when, and its UID) is committed,
// so that a post whose reply is never stored is known at the next run.
TEST_P(SubmitRunTest, TheAttemptIsCommittedBeforeThePost)
{
    stageInvoice(101);
    // A separate connection sees only what is committed. Reading through the run's own connection
    // would show the attempt even if it were still inside an open transaction.
    auto other = testDb().openAnother(); // another workstation looking on
    QVariantList seen;
    // Called while the fake handles the post, so the row is read before the run has any reply to
    // store.
    mydata->setOnSendInvoices([&](int) {
        const DbRow h = FirstRow(other->exec(QStringLiteral("SELECT MyData_DHSendAttemptDate, MyData_DHSendAttemptUid "
                                                            "FROM MyData_DocHeader WHERE MyData_DHInvID = 101")));
        seen = {h.value("MyData_DHSendAttemptDate"), h.value("MyData_DHSendAttemptUid")};
    });
    module()->aSendTo_myDATA();

    // The list stays empty if the callback never ran, which stops the test before it is indexed.
    ASSERT_EQ(seen.size(), 2);
    test::ExpectValue(seen[0], QDate(2024, 3, 10), "attempt date");
    ASSERT_EQ(mydata->accepted().size(), 1);
    // The UID recorded before the post has to equal the one the service gives the document, or a
    // later "received already" reply could not be matched to it.
    EXPECT_EQ(seen[1].toString(), mydata->accepted()[0].uid);
    // Confirmed: the attempt is over.
    EXPECT_TRUE(header(101).value("mydata_dhsendattemptdate").isNull());
    EXPECT_TRUE(header(101).value("mydata_dhsendattemptuid").isNull());
    EXPECT_TRUE(header(101).value("mydata_dhtransmissionfailure").isNull());
}

// myDATA kept the first post but its reply never came: the document goes
// again with its transmission-failure mark, and the answer that it was
// received already is stored as its acceptance, with the MARK of the first post.
TEST_P(SubmitRunTest, ADocumentWhoseReplyWasLostIsStoredWithTheMarkOfItsFirstPost)
{
    stageInvoice(101);
    stageInvoice(102);
    // 101 is posted first and gets this MARK; 102 gets the next one.
    mydata->setFirstMark(400001000000501LL);
    // The service keeps the document but sends no reply, so its side and the database now disagree
    // about 101.
    mydata->next(FakeMyData::Answer::AcceptUnanswered);
    module()->aSendTo_myDATA();
    EXPECT_EQ(state(101), 1);
    EXPECT_EQ(header(101).value("mydata_dhtransmissionfailure").toInt(), 3);
    // The attempt's UID has to outlive the failed run: the second reply is accepted only if it
    // names this UID.
    EXPECT_FALSE(header(101).value("mydata_dhsendattemptuid").isNull());
    EXPECT_EQ(state(102), 0);

    prompt->clear();
    module()->aSendTo_myDATA();

    const auto first = mydata->acceptedWithMark(400001000000501LL);
    ASSERT_TRUE(first.has_value());
    // Both posts were counted on one accepted document, so the second did not create another with
    // a MARK of its own.
    EXPECT_EQ(first->posts, 2);
    EXPECT_EQ(mydata->accepted().size(), 2); // each document kept once
    EXPECT_TRUE(mydata->received().last().body.contains("<transmissionFailure>3</transmissionFailure>"));
    const QVariantMap h = header(101);
    EXPECT_EQ(h.value("mydata_dhmark").toString(), QStringLiteral("400001000000501"));
    EXPECT_EQ(h.value("mydata_dhuid").toString(), first->uid);
    // Compared with what the service kept at the first post, since the second answer is formally a
    // refusal.
    EXPECT_EQ(h.value("mydata_dhauthenticationcode").toString(), first->authenticationCode);
    EXPECT_TRUE(h.value("mydata_dhresponseerrors").isNull());
    EXPECT_TRUE(h.value("mydata_dhsendattemptuid").isNull());
    const auto doc = rowsOf(QStringLiteral("SELECT MyData_invoiceUid, MyData_invoiceMark, MyData_authenticationCode, "
                                           "MyData_IsErp FROM INVOICES WHERE InvID = ?"),
                                {101})
                         .front();
    EXPECT_EQ(doc.value("mydata_invoicemark").toString(), QStringLiteral("400001000000501"));
    EXPECT_EQ(doc.value("mydata_invoiceuid").toString(), first->uid);
    EXPECT_EQ(doc.value("mydata_authenticationcode").toString(), first->authenticationCode);
    EXPECT_EQ(doc.value("mydata_iserp").toInt(), 1);
    EXPECT_EQ(state(101), 0);
    EXPECT_EQ(prompt->texts(), QStringList{QStringLiteral("Διαβιβάστηκαν 1 συνόψεις παραστατικών στο MyData.")});
}

// A reply that cannot be read, or a success that names no MARK, leaves that
// document not confirmed and the run goes on with the next one.
TEST_P(SubmitRunTest, AnUnreadableReplyLeavesItsDocumentNotConfirmedAndTheRunGoesOn)
{
    // All four come with status 200, so it is the body that fails. The one in another encoding
    // carries a UID, a MARK and Success, and is refused for its encoding alone.
    struct Case {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"two roots", "<ResponseDoc><response><statusCode>Success</statusCode></response></ResponseDoc><ResponseDoc/>"},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"windows-1253\"?><ResponseDoc><response><invoiceUid>A</invoiceUid>"
                             "<invoiceMark>400001000000001</invoiceMark><statusCode>Success</statusCode></response></ResponseDoc>"},
        {"no response", "<ResponseDoc/>"},
        {"success without MARK", "<ResponseDoc><response><invoiceUid>A</invoiceUid><statusCode>Success</statusCode>"
                                 "</response></ResponseDoc>"},
    };
    int invId = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int broken = ++invId, next = ++invId;
        stageInvoice(broken);
        stageInvoice(next);
        const QByteArray accepted = "<ResponseDoc><response><invoiceUid>B" + QByteArray::number(next)
                                    + "</invoiceUid><invoiceMark>4000010000007" + QByteArray::number(next)
                                    + "</invoiceMark><statusCode>Success</statusCode></response></ResponseDoc>";
        // The broken body answers the first document and a good reply the second, which shows that
        // the run went on.
        mydata->peer().script(QStringLiteral("POST"), QStringLiteral("/SendInvoices"),
                              {test::FakeReply::text(200, c.body, "application/xml"),
                               test::FakeReply::text(200, accepted, "application/xml")});
        prompt->clear();
        module({broken, next})->aSendTo_myDATA();
        EXPECT_EQ(state(next), 0);
        EXPECT_EQ(state(broken), 1);
        const QVariantMap h = header(broken);
        EXPECT_EQ(h.value("mydata_dhtransmissionfailure").toInt(), 3);
        EXPECT_TRUE(h.value("mydata_dhresponseerrors").toString().contains(TMyDataSubmitDM::NotConfirmed));
        // The attempt stays recorded: the service may have accepted the document, and the next run
        // needs the UID to recognise that.
        EXPECT_FALSE(h.value("mydata_dhsendattemptuid").isNull());
        // A reply that confirmed nothing is not stored as the document's response.
        EXPECT_TRUE(h.value("mydata_invxmlresponse").isNull());
        // Unlike a broken exchange, an unreadable reply brings no box of its own; only the summary
        // is shown.
        EXPECT_EQ(prompt->texts(), QStringList{QStringLiteral("Διαβιβάστηκαν 1 συνόψεις παραστατικών στο MyData.\r\n"
                                                              "Απέτυχε η διαβίβαση 1 συνόψεων παραστατικών στο MyData.")});
    }
}

// While the subscription key is open the process cannot be dumped; a run
// inside an open transaction (whose rollback would take the MARKs and the
// attempts with it) is refused before anything is posted.
TEST_P(SubmitRunTest, TheKeyIsOpenOnlyInAProcessThatCannotBeDumpedAndNeverInsideATransaction)
{
    stageInvoice(101);
    // Kept for the comparison at the end, because the test process may already have been started
    // as not dumpable.
    const bool dumpableBefore = NoCoreDumpScope::processIsDumpable();
    // Empty means that no post happened, which a plain bool could not tell from false.
    std::optional<bool> dumpableWhilePosting;
    mydata->setOnSendInvoices([&](int) { dumpableWhilePosting = NoCoreDumpScope::processIsDumpable(); });
    {
        // Lives only in this block, so the second run below starts outside any transaction.
        Transaction tx(db());
        module()->aSendTo_myDATA();
    }
    EXPECT_FALSE(dumpableWhilePosting.has_value());
    EXPECT_EQ(prompt->texts(), QStringList{TMyDataSubmitDM::InsideTransaction});
    EXPECT_EQ(state(101), 1);

    module()->aSendTo_myDATA();
    ASSERT_TRUE(dumpableWhilePosting.has_value());
    EXPECT_FALSE(*dumpableWhilePosting);
    // After the run the setting is put back to what it was, not simply switched on.
    EXPECT_EQ(NoCoreDumpScope::processIsDumpable(), dumpableBefore);
    EXPECT_EQ(state(101), 0);
}

TEST_P(SubmitRunTest, NoRecordToSubmitIsFiredOnlyForAListingWithNothingToSend)
{
    stageInvoice(101);
    // The document now waits to be cancelled, so a submission lists it but has nothing to send.
    markForCancellation(101, QStringLiteral("400001000000009"));
    QSignalSpy broadcasts(&DataChangedBus::current(), &DataChangedBus::dataChanged);

    struct Case {
        const char* name;
        QList<int> listed;
        bool handler;
        int fired;
        int broadcasts;
    };
    // The handler takes the place of the broadcast: with it there is 1 call and no broadcast,
    // without it 1 broadcast. Invoice 999 was never staged, so that listing is empty and neither
    // happens.
    const Case cases[] = {
        {"cancellations only, with handler", {101}, true, 1, 0},
        {"cancellations only, without handler", {101}, false, 0, 1},
        {"empty listing", {999}, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        broadcasts.clear();
        int fired = 0;
        auto dm = module(c.listed);
        if (c.handler)
            dm->setOnNoRecordToSumbit([&](TMyDataSubmitDM& sender) {
                EXPECT_EQ(&sender, dm.get());
                ++fired;
            });
        dm->aSendTo_myDATA();
        EXPECT_EQ(fired, c.fired);
        EXPECT_EQ(countOf(broadcasts, Msg::WM_REFRESH_INVOICES), c.broadcasts);
        EXPECT_TRUE(prompt->texts().isEmpty());
    }
    EXPECT_TRUE(mydata->received().isEmpty());

    // Automatic submission refreshes without telling the windows.
    broadcasts.clear();
    auto automatic = module({101});
    // The same listing without a handler broadcast once above; automatic mode is the only
    // difference here.
    automatic->setPAutoSubmit(true);
    automatic->aSendTo_myDATA();
    EXPECT_EQ(countOf(broadcasts, Msg::WM_REFRESH_INVOICES), 0);
}

TEST_P(SubmitRunTest, CancellationsAreArchivedNumberedAndStored)
{
    stageInvoice(201);
    stageInvoice(202);
    markForCancellation(201, QStringLiteral("400001000000001"));
    markForCancellation(202, QStringLiteral("400001000000002"));
    // Cancellations draw their MARKs from the same counter: 201 gets the one ending in 1, 202 the
    // one ending in 2.
    mydata->setFirstMark(400009000000001LL);

    auto dm = module();
    dm->aCancel_myDATA();

    EXPECT_EQ(mydata->cancellations(), 2);
    // The MARK of the document to be cancelled travels in the query of the address.
    EXPECT_EQ(mydata->peer().requests()[0].target, QStringLiteral("/CancelInvoice?mark=400001000000001"));
    EXPECT_EQ(header(201).value("mydata_dhcanceledmark").toString(), QStringLiteral("400009000000001"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MyData_cancelledByMark FROM INVOICES WHERE InvID = 202")).toString(),
              QStringLiteral("400009000000002"));
    EXPECT_EQ(state(201), 4);
    EXPECT_EQ(prompt->texts(), QStringList{QStringLiteral("Διαβιβάστηκαν 2 ακυρώσεις παραστατικών στο MyData.")});
    // The name of a cancellation reply holds no time, so a repeat would meet the same name; the
    // numbering further down prevents that.
    const QString reply = archived(QStringLiteral("Response_ΤΙΠ-201_cancel.xml"));
    EXPECT_TRUE(reply.startsWith(Declaration + QStringLiteral("<ResponseDoc")));
    EXPECT_TRUE(reply.contains(QStringLiteral("<response><invoiceMark>400001000000001</invoiceMark>"
                                              "<cancelSendDate>2024-03-10T12:30:00.000</cancelSendDate>"
                                              "<cancellationMark>400009000000001</cancellationMark>")))
        << reply.toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("800123456 CancelSubmissionSTART: 201(cds:201)")));

    // The same document cancelled twice more in the month: numbered replies.
    for (int again : {1, 2}) {
        // Clears the stored cancellation so that the document can be cancelled again. The first
        // reply has no number, so these two rounds add _1 and _2.
        ResetMyDataCancelMark(db(), 201);
        module({201})->aCancel_myDATA();
        EXPECT_TRUE(archiveFolder().exists(QStringLiteral("Response_ΤΙΠ-201_cancel_%1.xml").arg(again)));
    }

    // A refusal is stored on the header it names and the document stays to be cancelled.
    ResetMyDataCancelMark(db(), 201);
    mydata->setCancelAnswer(FakeMyData::Answer::Reject);
    prompt->clear();
    module({201})->aCancel_myDATA();
    EXPECT_EQ(header(201).value("mydata_dhresponseerrors").toString(),
              QStringLiteral("Λάθη Αποστολής myDATA:\r\n219 - Το παραστατικό με ΜΑΡΚ 400001000000001 δεν μπορεί να ακυρωθεί\r\n"));
    // The refused document goes back to waiting for its cancellation, and the errors are the only
    // trace on its header.
    EXPECT_EQ(state(201), 3);
    EXPECT_EQ(prompt->texts(), QStringList{QStringLiteral("Απέτυχε η διαβίβαση 1 ακυρώσεων παραστατικών στο MyData.")});
}

// A cancellation's post is recorded and committed before it goes out, as a
// summary's is; inside an open transaction the run is refused; a repeat that
// myDATA answers with the cancellation it made before is stored as such.
// A success whose reply nests an element of no meaning 20,000 deep is stored
// and archived as it came, at the cost of its size: re-indented, it grew to
// about 800 MB (each line indented by its depth), took gigabytes and aborted
// the run with the acceptance unstored. Its cancellation's reply, nested near
// the 1 MiB cap (140,000 deep), is archived as it is held, without
// indentation, and read without a call per level.
TEST_P(SubmitRunTest, ADeeplyNestedReplyCostsAFewTimesItsSize)
{
    stageInvoice(101);
    mydata->setNestingAfterResponses(20000);
    // Each level costs 7 characters, 3 to open and 4 to close, so 20,000 levels make 140,000
    // characters.
    const QString nesting = QStringLiteral("<a>").repeated(20000) + QStringLiteral("</a>").repeated(20000);
    // A process's peak never falls, so it is read right before the run and only the growth counts.
    // Work added between the two readings would be charged to the run.
    const long before = test::PeakMemoryKb();
    module()->aSendTo_myDATA();
    // The limit is 32 MB, since the figures are in kilobytes.
    EXPECT_LT(test::PeakMemoryKb() - before, 32 * 1024) << "kilobytes more at the peak";

    EXPECT_EQ(state(101), 0);
    const QString mark = header(101).value("mydata_dhmark").toString();
    EXPECT_FALSE(mark.isEmpty());
    const QString stored = header(101).value("mydata_invxmlresponse").toString();
    // Header and archive hold the identical text, declaration included.
    EXPECT_EQ(stored, archived(QStringLiteral("Response_ΤΙΠ-101_123000.xml")));
    EXPECT_TRUE(stored.endsWith(QStringLiteral("</statusCode></response>") + nesting + QStringLiteral("</ResponseDoc>")));
    // Leaves 1000 characters for everything around the nesting; a single space of indentation on
    // each level would already exceed that.
    EXPECT_LT(stored.size(), nesting.size() + 1000);

    markForCancellation(101, mark);
    // 140,000 levels of 7 characters are 980,000, which leaves room for the rest of the reply
    // below the 1,048,576 of 1 MiB.
    mydata->setNestingAfterResponses(140000);
    const long beforeCancel = test::PeakMemoryKb();
    module()->aCancel_myDATA();
    EXPECT_LT(test::PeakMemoryKb() - beforeCancel, 64 * 1024) << "kilobytes more at the peak";
    EXPECT_EQ(state(101), 4);
    const QString cancelReply = archived(QStringLiteral("Response_ΤΙΠ-101_cancel.xml"));
    EXPECT_TRUE(cancelReply.contains(QStringLiteral("<invoiceMark>%1</invoiceMark>").arg(mark)));
    EXPECT_LT(cancelReply.size(), 140000 * 7 + 1000);
}

TEST_P(SubmitRunTest, ACancellationIsRecordedBeforeItsPostAndARepeatGivesItsMark)
{
    stageInvoice(201);
    markForCancellation(201, QStringLiteral("400001000000001"));
    mydata->setFirstMark(400009000000001LL);
    {
        // The transaction lasts only for this block; the refused run must leave the document as it
        // was for the real one below.
        Transaction tx(db());
        module()->aCancel_myDATA();
    }
    EXPECT_EQ(prompt->texts(), QStringList{TMyDataSubmitDM::InsideTransaction});
    EXPECT_EQ(mydata->cancellations(), 0);

    // Looks on from a second connection, so the attempt date is seen only if it was committed
    // before the post.
    auto other = testDb().openAnother();
    QVariant seen;
    mydata->setOnCancelInvoice([&](int) {
        seen = other->scalar(QStringLiteral("SELECT MyData_DHCancelAttemptDate FROM MyData_DocHeader WHERE MyData_DHInvID = 201"));
    });
    // The service makes the cancellation, but its reply does not arrive whole. The MARK exists
    // there while the database knows nothing of it.
    mydata->setCancelAnswer(FakeMyData::Answer::AcceptBroken);
    module()->aCancel_myDATA();
    ASSERT_EQ(mydata->cancellations(), 1) << prompt->texts().join(QLatin1Char('|')).toStdString();
    test::ExpectValue(seen, QDate(2024, 3, 10), "attempt date");
    EXPECT_EQ(state(201), 3) << "the reply never came";
    ASSERT_EQ(mydata->cancelled().size(), 1);
    // Remembered from the service's side, to check below that the repeat brings this MARK and not
    // a new one.
    const qint64 made = mydata->cancelled().first().cancellationMark;

    prompt->clear();
    mydata->setCancelAnswer(FakeMyData::Answer::Accept);
    module()->aCancel_myDATA();
    // Still one cancellation after two posts, so the repeat was answered with the first.
    EXPECT_EQ(mydata->cancelled().size(), 1);
    EXPECT_EQ(mydata->cancelled().first().posts, 2);
    EXPECT_EQ(header(201).value("mydata_dhcanceledmark").toString(), QString::number(made));
    // Once the cancellation is stored, the attempt is over and its date is cleared.
    EXPECT_TRUE(header(201).value("mydata_dhcancelattemptdate").isNull());
    EXPECT_EQ(state(201), 4);
    EXPECT_EQ(prompt->texts(), QStringList{QStringLiteral("Διαβιβάστηκαν 1 ακυρώσεις παραστατικών στο MyData.")});
}

TEST_P(SubmitRunTest, AFailingCancellationIsShownAndTheNextOneGoes)
{
    stageInvoice(201);
    stageInvoice(202);
    markForCancellation(201, QStringLiteral("400001000000001"));
    markForCancellation(202, QStringLiteral("400001000000002"));

    // This answer stays in force for both cancellations, unlike those queued with next(), which
    // serve one post each.
    mydata->setCancelAnswer(FakeMyData::Answer::Unauthorized);
    module()->aCancel_myDATA();
    const QString refused = TMyDataSubmitDM::Status401 + QStringLiteral("401 Unauthorized");
    // The same box comes once for each document, and no summary follows. In a submission a 401
    // would have ended the run at the first document.
    EXPECT_EQ(prompt->texts(), (QStringList{refused, refused}));
    EXPECT_EQ(mydata->cancellations(), 2);
    EXPECT_EQ(state(201), 3);
    // Cancellations never carry a transmission-failure mark.
    EXPECT_TRUE(header(201).value("mydata_dhtransmissionfailure").isNull());
}

TEST_P(SubmitRunTest, TheRunWalksTheListingInItsCurrentOrder)
{
    // Dates and amounts are chosen so that the order by date, by rising amount and by falling
    // amount all differ.
    stageInvoice(101, QDate(2024, 3, 10), 30.00);
    stageInvoice(102, QDate(2024, 3, 9), 10.00);
    stageInvoice(103, QDate(2024, 3, 10), 20.00);

    auto dm = module();
    dm->Open();
    const auto order = [&] {
        QList<int> ids;
        for (const TMyDataListingRow& r : dm->rows())
            ids << r.MyData_DHInvID;
        return ids;
    };
    // 102 has the earlier date and comes first; 101 and 103 share a date and follow by code.
    EXPECT_EQ(order(), (QList<int>{102, 101, 103}));
    // The first sort on a field is ascending, 10, 20, 30; asking for the same field again turns it
    // round to 30, 20, 10.
    EXPECT_TRUE(dm->SortClientDataSet(QStringLiteral("GROSSVALUE")));
    EXPECT_EQ(dm->currentIndexName(), QStringLiteral("GROSSVALUE__IdxA"));
    EXPECT_EQ(order(), (QList<int>{102, 103, 101}));
    EXPECT_TRUE(dm->SortClientDataSet(QStringLiteral("GROSSVALUE")));
    EXPECT_EQ(order(), (QList<int>{101, 103, 102}));
    // An unknown field is refused and leaves the order alone: the run below still sends in
    // descending order.
    EXPECT_FALSE(dm->SortClientDataSet(QStringLiteral("NoSuchField")));

    dm->aSendTo_myDATA();
    ASSERT_EQ(mydata->received().size(), 3);
    QList<int> sent;
    for (const auto& r : mydata->received()) {
        // The 4 skips the opening tag itself, so that mid() takes just the number up to the
        // closing tag.
        const int at = int(r.body.indexOf("<aa>")) + 4;
        sent << r.body.mid(at, r.body.indexOf("</aa>") - at).toInt();
    }
    EXPECT_EQ(sent, (QList<int>{101, 103, 102}));
}

TEST_P(SubmitRunTest, AnInvoiceTheSchemaWouldRefuseIsNotPosted)
{
    stageInvoice(101);
    stageInvoice(102);
    const InvoiceBuilder golden = goldenBuilder();
    // Wraps the usual builder and alters one document only, so whatever happens to 101 comes from
    // that single value.
    auto dm = module({}, [golden](Database& d, const TMyDataListingRow& row, mydata::TXMLInvoicesDoc& request) {
        // Has to come first: item(0) exists only once the builder has filled the request.
        golden(d, row, request);
        if (row.MyData_DHInvID == 101)
            request.item(0).setTransmissionFailure(7);
    });
    dm->aSendTo_myDATA();

    // The one post is 102. The check on 101 ran before anything was sent, and its failure did not
    // end the run.
    EXPECT_EQ(mydata->received().size(), 1);
    const QString errors = header(101).value("mydata_dhresponseerrors").toString();
    EXPECT_TRUE(errors.startsWith(TMyDataSubmitDM::ErrorsHeading + QStringLiteral("Το πεδίο «Αδυναμία επικοινωνίας»")))
        << errors.toStdString();
    EXPECT_EQ(state(101), 1);
    EXPECT_EQ(state(102), 0);
    // The summary says why, not only how many.
    EXPECT_EQ(prompt->texts(),
              QStringList{QStringLiteral("Διαβιβάστηκαν 1 συνόψεις παραστατικών στο MyData.\r\n"
                                         "Απέτυχε η διαβίβαση 1 συνόψεων παραστατικών στο MyData.\r\n\r\n")
                          + TMyDataSubmitDM::ErrorsHeading
                          + QStringLiteral("Το πεδίο «Αδυναμία επικοινωνίας» (transmissionFailure) του παραστατικού "
                                           "ΤΙΠ 101 δεν είναι έγκυρο (τιμή «7»· επιτρέπεται από 1 έως 4).")});
}

TEST_P(SubmitRunTest, AFailureWhileBuildingEndsTheRunWithItsMessage)
{
    stageInvoice(101);
    stageInvoice(102);
    stageInvoice(103);
    // An empty code, for the last part of the test. The first run leaves 103 out of its listing.
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHinvCode = '' WHERE MyData_DHInvID = 103"));
    const InvoiceBuilder golden = goldenBuilder();
    // Gives a builder that throws for one invoice and serves the others as usual. Both lambdas
    // hold copies, so the returned one does not depend on this call.
    const auto failingAt = [golden](int invId) {
        return [golden, invId](Database& d, const TMyDataListingRow& row, mydata::TXMLInvoicesDoc& request) {
            if (row.MyData_DHInvID == invId)
                throw Error(QStringLiteral("Λείπει ο πελάτης."));
            golden(d, row, request);
        };
    };

    module({101, 102}, failingAt(102))->aSendTo_myDATA();
    // The message stands alone: a run ended by a build failure shows no summary, though 101 was
    // sent and stays stored as sent.
    EXPECT_EQ(prompt->texts(), QStringList{QStringLiteral("Λείπει ο πελάτης.")});
    EXPECT_EQ(state(101), 0);
    EXPECT_EQ(state(102), 1);

    prompt->clear();
    module({103})->aSendTo_myDATA();
    EXPECT_EQ(prompt->texts(), QStringList{TMyDataSubmitDM::MissingInvCode});
    // Still the single post of the first run, so 103 was stopped before it was sent.
    EXPECT_EQ(mydata->received().size(), 1);
}

TEST_P(SubmitRunTest, ADocumentSentMeanwhileIsNotSentAgainFromAnOlderListing)
{
    stageInvoice(101);
    stageInvoice(102);
    // Opened before the other run, so its rows still show both documents as waiting.
    auto older = module();
    older->Open();
    module({101})->aSendTo_myDATA();
    ASSERT_EQ(mydata->received().size(), 1);

    prompt->clear();
    older->aSendTo_myDATA();
    // One post more than before, for 102. The state of 101 has to be looked up again at sending
    // time, as the older rows cannot know of it.
    EXPECT_EQ(mydata->received().size(), 2);
    // The skipped document counts neither as sent nor as failed.
    EXPECT_EQ(prompt->texts(), QStringList{QStringLiteral("Διαβιβάστηκαν 1 συνόψεις παραστατικών στο MyData.")});
}

TEST_P(SubmitRunTest, TheReplyIsArchivedBeforeItsStoresWhichCommitTogether)
{
    stageInvoice(101);
    // The document refuses its MARK: the header and classification updates
    // of the same reply must not stay behind alone.
    test::RefusedWrite refused(db(), QStringLiteral("refuse_mark"), QStringLiteral("UPDATE OF MyData_invoiceMark"),
                               QStringLiteral("INVOICES"));

    module()->aSendTo_myDATA();

    ASSERT_EQ(prompt->shown().size(), 1);
    // The database's own words, with no kind of failure before them.
    EXPECT_FALSE(prompt->texts()[0].startsWith(QStringLiteral("EDatabaseError"))) << prompt->texts()[0].toStdString();
    EXPECT_TRUE(prompt->texts()[0].contains(QStringLiteral("refused"))) << prompt->texts()[0].toStdString();
    // The service has accepted the document by now, so the archived reply is what keeps its MARK
    // when the stores are rolled back.
    EXPECT_TRUE(archiveFolder().exists(QStringLiteral("Response_ΤΙΠ-101_123000.xml")));
    EXPECT_TRUE(header(101).value("mydata_dhmark").isNull());
    // Counted over the whole table, which holds the classifications of this one invoice.
    EXPECT_EQ(count(QStringLiteral("MyData_DocClass"), QStringLiteral("MyData_DCclassificationMark IS NOT NULL")), 0);
}

TEST_P(SubmitRunTest, TheProductionServiceIsUsedWhenTheCompanySaysSo)
{
    stageInvoice(101);
    // The company's flag selects the endpoint at run time; the test service has no /myDATA in its
    // path, as the scripted replies above show.
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_IsProdUrl = 1"));
    module()->aSendTo_myDATA();
    ASSERT_EQ(mydata->peer().requests().size(), 1);
    const test::FakeRequest request = mydata->peer().last();
    EXPECT_EQ(request.path, QStringLiteral("/myDATA/SendInvoices"));
    // Both credentials travel as request headers, not in the address or the body.
    EXPECT_EQ(request.header("aade-user-id"), UserId.toUtf8());
    EXPECT_EQ(request.header("Ocp-Apim-Subscription-Key"), SubscriptionKey.toUtf8());
    EXPECT_FALSE(request.body.startsWith("<?xml"));
}

// TEST_P registers by suite, so the test below this line runs with the same parameters as those
// above it.
QV_INSTANTIATE_ENGINES(SubmitRunTest);

TEST_P(SubmitRunTest, TheProgramsBuilderSendsDocumentsThatTheServiceAccepts)
{
    stageInvoice(111);
    stageInvoice(112, QDate(2024, 3, 11), 12.40);
    // Uses the program's own builder, which reads the staged rows, in place of the fixture's; the
    // fake's schema check then judges what it produces.
    auto dm = module({111, 112}, StagingInvoiceBuilder());
    dm->aSendTo_myDATA();
    ASSERT_EQ(mydata->received().size(), 2);
    // On failure the schema's complaints about the first document are printed.
    EXPECT_EQ(mydata->invalidDocuments(), 0) << mydata->received().first().schemaErrors.toStdString();
    EXPECT_EQ(dm->SubmittedDocs(), 2);
    EXPECT_EQ(state(111), 0);
    EXPECT_EQ(state(112), 0);
}
