/*
 * Feeds hand-written replies straight to the submit module's ProcessResponse and
 * ProcessCancelResponse, with no service in between, and checks what reaches the header and the
 * INVOICES row. A test stages an invoice, then process() opens the listing of a new module, parses
 * the reply, has it stored and copies the module's two counters into the fixture. The counters
 * therefore speak of the last reply alone. The order matters: a header must be staged and adjusted
 * before process(), which reads the listing.
 */
#include "shell/core/Errors.h"
#include "tests/mydata/SubmitFixture.h"

#include <gtest/gtest.h>

using namespace qv;
using test::SubmitTest;

namespace {

// An empty argument gives a ResponseDoc that holds no response at all.
QByteArray replyOf(const QByteArray& response) { return "<ResponseDoc>" + response + "</ResponseDoc>"; }

// Pairs are code first, message second. Both go in unescaped, so a caller who wants markup
// characters in a message has to write them as entities.
QByteArray errorsOf(const QList<std::pair<QByteArray, QByteArray>>& errors)
{
    QByteArray out = "<response><errors>";
    for (const auto& [code, message] : errors)
        out += "<error><message>" + message + "</message><code>" + code + "</code></error>";
    return out + "</errors><statusCode>ValidationError</statusCode></response>";
}

} // namespace

// Replies stored directly, as the runs hand them over.
class SubmitReplyTest : public SubmitTest {
protected:
    // Returns a reference, so the module must outlive its use and not be opened again meanwhile. A
    // missing invoice throws, which fails the test at once.
    const TMyDataListingRow& listed(TMyDataSubmitDM& dm, int invId)
    {
        dm.Open();
        for (const TMyDataListingRow& row : dm.rows())
            if (row.MyData_DHInvID == invId)
                return row;
        throw std::runtime_error("not listed");
    }
    void process(int invId, const QByteArray& reply)
    {
        auto dm = module();
        mydata::TXMLDocument document;
        dm->ProcessResponse(listed(*dm, invId), mydata::LoadResponseDoc(document, reply), QString::fromUtf8(reply));
        // Not reached when the reply makes the store throw: both counters then keep the values of
        // the reply before.
        submitted = dm->SubmittedDocs();
        failed = dm->FailedDocs();
    }
    // Hides the free function of the same name inside the fixture, which is why the tests write
    // ::errorsOf to build a reply.
    QString errorsOf(int invId) { return header(invId).value("mydata_dhresponseerrors").toString(); }

    int submitted = 0;
    int failed = 0;
};

TEST_P(SubmitReplyTest, AZeroValuedDocumentOfAnotherTypeIsRefusedWithItsOwnSentence)
{
    struct Case {
        const char* name;
        double gross;
        int invoiceTypeId; // 1 is "1.1", 28 is "9.3"
        QString expected;
    };
    const QString heading = TMyDataSubmitDM::ErrorsHeading;
    const QString line101 = QStringLiteral("101 - Λάθος ΑΦΜ\r\n");
    const QString line102 = QStringLiteral("102 - Λάθος ποσό\r\n");
    // With gross 0 and type 1 the sentence takes the place of the 101 line, while the 102 line
    // stays. Type 28 with the same 0, or type 1 with 12.4, keeps both lines as they came.
    const Case cases[] = {
        {"zero, invoice", 0.0, 1, heading + TMyDataSubmitDM::ZeroValueRefused + line102},
        {"zero, delivery note", 0.0, 28, heading + line101 + line102},
        {"with value, invoice", 12.4, 1, heading + line101 + line102},
    };
    int invId = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stageInvoice(++invId);
        // Has to run between staging and process(), since the row handed to the module is read
        // from the database there.
        db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHtotalGrossValue = ?, MyData_DHinvoiceTypeID = ? "
                                 "WHERE MyData_DHInvID = ?"),
                  {c.gross, c.invoiceTypeId, invId});
        process(invId, replyOf(::errorsOf({{"101", "Λάθος ΑΦΜ"}, {"102", "Λάθος ποσό"}})));
        EXPECT_EQ(errorsOf(invId), c.expected);
        // Two errors in one reply still count as one failed document.
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(submitted, 0);
    }
}

TEST_P(SubmitReplyTest, RepliesAreStoredAsTheyCame)
{
    stageInvoice(101);
    stageInvoice(102);
    stageInvoice(103);

    // Accepted in capitals, without QR URL and authentication code: nothing is stored for them.
    process(101, replyOf("<response><invoiceUid>0A1B</invoiceUid><invoiceMark>400001000000777</invoiceMark>"
                         "<statusCode>SUCCESS</statusCode></response>"));
    EXPECT_EQ(submitted, 1);
    const QVariantMap accepted = header(101);
    EXPECT_EQ(accepted.value("mydata_dhmark").toString(), QStringLiteral("400001000000777"));
    EXPECT_EQ(accepted.value("mydata_dhuid").toString(), QStringLiteral("0A1B"));
    // Compared as text, so null and empty both pass here; the authentication code below has to be
    // null.
    EXPECT_EQ(accepted.value("mydata_dhqrcodeurl").toString(), QString());
    EXPECT_TRUE(accepted.value("mydata_dhauthenticationcode").isNull());

    // Quotes and markup characters stay as they were sent.
    process(102, replyOf(::errorsOf({{"1'2", "It&apos;s a &lt;value&gt; &amp; 'more'; DROP TABLE INVOICES;--"}})));
    // The entities are decoded before the text is stored, and the quotes reach the column as plain
    // data.
    EXPECT_EQ(errorsOf(102), TMyDataSubmitDM::ErrorsHeading + QStringLiteral("1'2 - It's a <value> & 'more'; DROP TABLE INVOICES;--\r\n"));

    // A list of errors longer than the column is cut to it.
    process(103, replyOf(::errorsOf({{"900", QByteArray(5000, 'x')}})));
    // The cut applies to the whole text, heading included, and drops its end, so the heading and
    // the first code survive.
    EXPECT_EQ(errorsOf(103).size(), TMyDataSubmitDM::ResponseErrorsLength);
    EXPECT_TRUE(errorsOf(103).startsWith(TMyDataSubmitDM::ErrorsHeading + QStringLiteral("900 - xxx")));

    // A reply without any response is an error of the run.
    EXPECT_THROW(process(103, replyOf("")), Error);
}

// Only a MARK above 0 and a UID confirm a document: any other "success"
// leaves it not confirmed, to be sent again with its transmission-failure mark.
TEST_P(SubmitReplyTest, ASuccessWithoutAValidMarkAndUidIsNotConfirmed)
{
    // The first four cases spoil the MARK beside a good UID, the last two the UID beside a good
    // MARK. "4000x1" must not pass as the 4000 it begins with, nor a UID of two blanks as a UID.
    struct Case {
        const char* name;
        QByteArray response;
    } cases[] = {
        {"negative MARK", "<invoiceUid>0A1B</invoiceUid><invoiceMark>-5</invoiceMark>"},
        {"MARK 0", "<invoiceUid>0A1B</invoiceUid><invoiceMark>0</invoiceMark>"},
        {"MARK not a number", "<invoiceUid>0A1B</invoiceUid><invoiceMark>4000x1</invoiceMark>"},
        {"no MARK", "<invoiceUid>0A1B</invoiceUid>"},
        {"no UID", "<invoiceMark>400001000000777</invoiceMark>"},
        {"blank UID", "<invoiceUid>  </invoiceUid><invoiceMark>400001000000777</invoiceMark>"},
    };
    int invId = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stageInvoice(++invId);
        // The status is Success in each case, so the MARK and UID alone decide the outcome.
        process(invId, replyOf("<response>" + c.response + "<statusCode>Success</statusCode></response>"));
        EXPECT_EQ(submitted, 0);
        EXPECT_EQ(failed, 1);
        const QVariantMap h = header(invId);
        EXPECT_TRUE(h.value("mydata_dhmark").isNull());
        EXPECT_TRUE(h.value("mydata_dhuid").isNull());
        EXPECT_EQ(h.value("mydata_dhtransmissionfailure").toInt(), 3);
        EXPECT_TRUE(errorsOf(invId).startsWith(TMyDataSubmitDM::ErrorsHeading + TMyDataSubmitDM::NotConfirmed))
            << errorsOf(invId).toStdString();
        EXPECT_TRUE(db().scalar(QStringLiteral("SELECT MyData_invoiceMark FROM INVOICES WHERE InvID = ?"), {invId}).isNull());
        // State 1 is a document still waiting to be sent; an accepted one has 0.
        EXPECT_EQ(state(invId), 1);
    }
}

// A reply that the invoice was received already gives the document its MARK
// only when it names, in the service's form, a MARK above 0 and the UID this
// document was last posted with.
TEST_P(SubmitReplyTest, AReceivedAlreadyReplyIsTrustedOnlyForTheUidThatWasPosted)
{
    const QByteArray posted = "9F8E7D6C5B4A392817069F8E7D6C5B4A39281706";
    const QByteArray other = "0000000000000000000000000000000000000001";
    // The first two cases are stored, and the other five each break one condition: the UID is
    // another, is not named or has no recorded post, or the MARK is negative or follows a word
    // that merely ends in "mark".
    struct Case {
        const char* name;
        QByteArray attemptUid; // empty: no post recorded
        QByteArray message;
        bool stored;
    } cases[] = {
        {"the posted UID", posted, "already transmitted with mark 400001000000123 (uid " + posted + ")", true},
        {"the posted UID in small letters", posted, "Mark: 400001000000123, uid: " + posted.toLower(), true},
        {"another UID", posted, "already transmitted with mark 400001000000123 (uid " + other + ")", false},
        {"no UID named", posted, "already transmitted with mark 400001000000123", false},
        {"no post recorded", "", "already transmitted with mark 400001000000123 (uid " + posted + ")", false},
        {"a negative MARK", posted, "already transmitted, MARK: -7 (uid " + posted + ")", false},
        {"digits after a word holding mark", posted, "Remark 400001000000123 (uid " + posted + ")", false},
    };
    int invId = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stageInvoice(++invId);
        // Writes by hand what a run records before its post. Null in both columns stands for a
        // document that was never posted.
        db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHSendAttemptDate = ?, MyData_DHSendAttemptUid = ? "
                                 "WHERE MyData_DHInvID = ?"),
                  {c.attemptUid.isEmpty() ? QVariant() : QVariant(QDateTime(QDate(2024, 3, 10), QTime(12, 0))),
                   c.attemptUid.isEmpty() ? QVariant() : QVariant(QString::fromLatin1(c.attemptUid)), invId});
        process(invId, replyOf(::errorsOf({{"228", c.message}})));
        const QVariantMap h = header(invId);
        const QVariant mark = db().scalar(QStringLiteral("SELECT MyData_invoiceMark FROM INVOICES WHERE InvID = ?"), {invId});
        if (c.stored) {
            EXPECT_EQ(submitted, 1);
            EXPECT_EQ(h.value("mydata_dhmark").toString(), QStringLiteral("400001000000123"));
            // The capitals of the recorded UID are expected even where the reply named it in small
            // letters.
            EXPECT_EQ(h.value("mydata_dhuid").toString(), QString::fromLatin1(posted));
            EXPECT_EQ(mark.toString(), QStringLiteral("400001000000123"));
            EXPECT_EQ(state(invId), 0);
        } else {
            EXPECT_EQ(submitted, 0);
            EXPECT_EQ(failed, 1);
            EXPECT_TRUE(h.value("mydata_dhmark").isNull());
            EXPECT_TRUE(mark.isNull());
            EXPECT_TRUE(errorsOf(invId).startsWith(TMyDataSubmitDM::ErrorsHeading + TMyDataSubmitDM::NotConfirmed))
                << errorsOf(invId).toStdString();
            EXPECT_EQ(state(invId), 1);
        }
    }
}

TEST_P(SubmitReplyTest, ACancellationReplyChangesOnlyTheDocumentItNames)
{
    stageInvoice(201);
    markForCancellation(201, QStringLiteral("400001000000001"));
    // The reply names only the new cancellation MARK, so the document is found by the MARK passed
    // as the third argument.
    const QByteArray accepted =
        replyOf("<response><cancellationMark>400009000000001</cancellationMark><statusCode>Success</statusCode></response>");

    auto dm = module();
    // Copied, so both calls below work from the same row as it was listed before any change.
    const TMyDataListingRow row = listed(*dm, 201);
    mydata::TXMLDocument document;
    // Another MARK: nothing changes, yet it counts as sent.
    dm->ProcessCancelResponse(row, mydata::LoadResponseDoc(document, accepted), QStringLiteral("400001000000099"));
    EXPECT_EQ(dm->SubmittedDocs(), 1);
    EXPECT_TRUE(header(201).value("mydata_dhcanceledmark").isNull());
    EXPECT_EQ(state(201), 3);

    // Same row and same reply as before; only the MARK differs, and now it is the one on the
    // header, so state 3 becomes 4.
    dm->ProcessCancelResponse(row, mydata::LoadResponseDoc(document, accepted), QStringLiteral("400001000000001"));
    EXPECT_EQ(header(201).value("mydata_dhcanceledmark").toString(), QStringLiteral("400009000000001"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MyData_cancelledByMark FROM INVOICES WHERE InvID = 201")).toString(),
              QStringLiteral("400009000000001"));
    EXPECT_EQ(state(201), 4);
}

QV_INSTANTIATE_ENGINES(SubmitReplyTest);
