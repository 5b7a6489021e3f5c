/*
 * Feeds myDATA reply texts, some from files and some written inline, to LoadResponseDoc and checks
 * what the returned objects give back. The first tests read identifiers, errors and nested lists
 * from replies, then follow the texts that must raise an Error instead of giving a document. The
 * later tests build refusals and hand their first response to AlreadyReceived or AlreadyCancelled,
 * which search the error messages for MARKs. Those tests are tables in which a MARK of 0 stands
 * for "nothing found". Each parse fills a TXMLDocument that the caller supplies and keeps for as
 * long as it reads the result.
 */
#include "mydata/responsev1012.h"
#include "shell/core/Errors.h"
#include "tests/mydata/XmlTestSupport.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::mydata;
using namespace qv::test;

namespace {

// Owns the document that replies are parsed into. As a member it lives for the whole test, longer
// than the objects a test body takes from it, and GoogleTest builds a new fixture for each test,
// so no reply carries over.
class Reply : public ::testing::Test {
protected:
    // Parses a file of the replies folder into the shared member, so a second call in the same
    // test would reuse the same document.
    TXMLResponseDoc load(const char* file)
    {
        return LoadResponseDoc(document, ReadMyDataTestFile(QStringLiteral("replies/%1").arg(QLatin1String(file))));
    }
    TXMLDocument document;
};

// Guards the other tests: a fixture that broke the schema would prove nothing about real replies.
// The file unknown_elements.xml is not in the list, because it is there to hold elements the
// schema does not know.
TEST_F(Reply, TheFixturesAreRepliesOfThePublishedSchema)
{
    for (const char* file : {"success.xml", "errors.xml", "mixed.xml"})
        EXPECT_EQ(ValidateAgainstSchema(ReadMyDataTestFile(QStringLiteral("replies/%1").arg(QLatin1String(file))),
                                        MyDataSchemaPath(QStringLiteral("response-v1.0.12.xsd"))),
                  QString())
            << file;
}

TEST_F(Reply, AnAcceptedInvoiceGivesItsIdentifiers)
{
    const TXMLResponseDoc doc = load("success.xml");
    ASSERT_EQ(doc.count(), 1);
    const TXMLResponseType r = doc.item(0);
    EXPECT_TRUE(r.isSuccess());
    EXPECT_EQ(r.index(), 1);
    EXPECT_EQ(r.invoiceUid(), QLatin1String("6F2D4B1A9C8E7D6F5A4B3C2D1E0F9A8B7C6D5E4F"));
    EXPECT_EQ(r.invoiceMark(), 400001234567890LL);
    // XML text cannot hold a bare ampersand, so the plain & is the unescaped form, while the
    // percent escape %2B must stay as it is.
    EXPECT_EQ(r.qrUrl(), QLatin1String("https://mydataapidev.aade.gr/TimologioQR/QRInfo?q=abc%2Bdef&x=1"));
    EXPECT_EQ(r.authenticationCode(), QLatin1String("A1B2C3D4E5F60718293A4B5C6D7E8F90"));
    EXPECT_EQ(r.errors().count(), 0);
    // A number that is absent has no neutral value to return: has() tells whether it is there, and
    // reading it regardless throws.
    EXPECT_FALSE(r.has("cancellationMark"));
    EXPECT_THROW(r.cancellationMark(), Error);
}

TEST_F(Reply, ARefusedInvoiceListsEveryErrorInOrder)
{
    // The TXMLResponseDoc returned by load is a temporary that ends with this statement. The
    // response is still read below, while the fixture's document stays alive.
    const TXMLResponseType r = load("errors.xml").item(0);
    EXPECT_FALSE(r.isSuccess());
    EXPECT_EQ(r.statusCode(), QLatin1String("ValidationError"));
    const TXMLResponseType_errors errors = r.errors();
    ASSERT_EQ(errors.count(), 2);
    EXPECT_EQ(errors.item(0).code(), QLatin1String("228"));
    EXPECT_EQ(errors.item(0).message(), QLatin1String("Invoice with the same series and number already exists"));
    EXPECT_EQ(errors.item(1).code(), QLatin1String("101"));
    // The Greek text needs QStringLiteral, since QLatin1String would take each UTF-8 byte for a
    // character of its own.
    EXPECT_EQ(errors.item(1).message(), QStringLiteral("Η τιμή του πεδίου vatCategory δεν είναι έγκυρη"));
    // Absent text and absent numbers differ: a missing UID reads as an empty string, a missing
    // MARK throws.
    EXPECT_EQ(r.invoiceUid(), QString());
    EXPECT_THROW(r.invoiceMark(), Error);
}

TEST_F(Reply, SeveralInvoicesEachWithItsOwnOutcome)
{
    const TXMLResponseDoc doc = load("mixed.xml");
    ASSERT_EQ(doc.count(), 4);

    // One row for each response in the file. An empty uid or a mark of 0 means that the response
    // carries none.
    struct Expected {
        int index;
        bool success;
        const char* uid;
        qint64 mark;
        int errors;
    };
    // The fourth row is a success with neither UID nor MARK: it answers a cancellation, and its
    // cancellationMark is checked after the loop.
    const Expected expected[] = {{1, true, "UID-ONE", 400001234567891LL, 0},
                                 {2, false, "", 0, 1},
                                 {3, true, "UID-THREE", 400001234567893LL, 0},
                                 {4, true, "", 0, 0}};
    // item() counts from 0 while the index in the reply counts from 1, so item(0) is expected to
    // have index 1 and item(3) index 4.
    for (int i = 0; i < 4; ++i) {
        const TXMLResponseType r = doc.item(i);
        const Expected& e = expected[i];
        EXPECT_EQ(r.index(), e.index);
        EXPECT_EQ(r.isSuccess(), e.success) << i;
        EXPECT_EQ(r.invoiceUid(), QLatin1String(e.uid)) << i;
        // Asking has() first keeps the second and fourth responses from throwing here; they
        // compare as 0 instead.
        EXPECT_EQ(r.has("invoiceMark") ? r.invoiceMark() : 0, e.mark) << i;
        EXPECT_EQ(r.errors().count(), e.errors) << i;
    }
    EXPECT_EQ(doc.item(1).errors().item(0).code(), QLatin1String("203"));
    EXPECT_EQ(doc.item(3).cancellationMark(), 400001234567894LL);

    // The lists are nested: the response has one group of providers, and that group holds two
    // values, of which the second is read.
    const TXMLReceptionProvidersType providers = doc.item(2).receptionProviders();
    ASSERT_EQ(providers.count(), 1);
    EXPECT_EQ(providers.item(0).count(), 2);
    EXPECT_EQ(providers.item(0).item(1), QLatin1String("094000001"));
    EXPECT_EQ(doc.item(2).receptionEmails().item(0), QLatin1String("invoices@example.invalid"));
}

// Elements added to the service's replies later must not break reading: the known fields around
// them still give their values, and no errors are counted.
TEST_F(Reply, ElementsThatTheSchemaDoesNotKnowArePassedOver)
{
    const TXMLResponseDoc doc = load("unknown_elements.xml");
    ASSERT_EQ(doc.count(), 1);
    const TXMLResponseType r = doc.item(0);
    EXPECT_TRUE(r.isSuccess());
    EXPECT_EQ(r.invoiceUid(), QLatin1String("UID-NEW"));
    EXPECT_EQ(r.invoiceMark(), 400001234567895LL);
    EXPECT_EQ(r.qrUrl(), QLatin1String("https://example.invalid/qr/5"));
    EXPECT_EQ(r.authenticationCode(), QLatin1String("CODE"));
    EXPECT_EQ(r.errors().count(), 0);
}

TEST_F(Reply, AMissingStatusReadsAsEmptyAndAnEmptyReplyHasNoFirstResponse)
{
    // Without a statusCode the response counts as not successful, so an incomplete reply is not
    // mistaken for an acceptance.
    TXMLResponseDoc doc = LoadResponseDoc(document, "<ResponseDoc><response><index>1</index></response></ResponseDoc>");
    EXPECT_EQ(doc.item(0).statusCode(), QString());
    EXPECT_FALSE(doc.item(0).isSuccess());

    // The second reply goes into the same document. A count of 0 also shows that nothing of the
    // first reply is left in it.
    doc = LoadResponseDoc(document, "<ResponseDoc/>");
    EXPECT_EQ(doc.count(), 0);
    EXPECT_THROW(doc.item(0), Error);
}

// The message is compared by its start only, because the text for malformed XML goes on after the
// opening bracket with details that the cases leave open.
struct BadReply {
    const char* name;
    const char* text;
    const char* messageStart;
};

class UnreadableReply : public ::testing::TestWithParam<BadReply> {};

TEST_P(UnreadableReply, RaisesAClearError)
{
    TXMLDocument document;
    // The exception is caught by hand because its message is checked too. FAIL() records the
    // failure and returns from the test when nothing is thrown.
    try {
        LoadResponseDoc(document, GetParam().text);
        FAIL() << "accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(GetParam().messageStart))) << e.message().toStdString();
    }
}

// The first three texts are not well-formed XML and share one message. The last one parses, so it
// gets as far as the check of the root, and its message names the html element found. The names
// become parts of test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableReply,
    ::testing::Values(BadReply{"PlainText", "Service Unavailable", "Η απάντηση του myDATA δεν είναι έγκυρο XML ("},
                      BadReply{"Empty", "", "Η απάντηση του myDATA δεν είναι έγκυρο XML ("},
                      BadReply{"BrokenXml", "<ResponseDoc><response></ResponseDoc>",
                               "Η απάντηση του myDATA δεν είναι έγκυρο XML ("},
                      BadReply{"OtherRoot", "<html><body>Bad gateway</body></html>",
                               "Η απάντηση του myDATA δεν είναι ResponseDoc (ρίζα «html»)."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// A reply is read only when it is one UTF-8 document with one root element:
// anything else is refused before a byte of it is stored.
TEST_F(Reply, OnlyOneUtf8DocumentWithOneRootIsRead)
{
    const QByteArray ok = "<ResponseDoc><response><statusCode>Success</statusCode></response></ResponseDoc>";
    // In the byte cases, C1 can never occur in UTF-8, and CE opens a two-byte character but is
    // followed by "<", which cannot continue it. The hex escapes end where they should because "<"
    // is not a hexadecimal digit.
    struct Case {
        const char* name;
        QByteArray text;
        bool read;
    } cases[] = {
        {"plain", ok, true},
        {"declared UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + ok, true},
        {"declared utf-8 with a byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>" + ok, true},
        {"Greek text", "<ResponseDoc><response><errors><error><message>Λάθος</message><code>1</code></error></errors>"
                       "</response></ResponseDoc>", true},
        {"a comment after the root", ok + "<!-- end -->\n", true},
        {"two roots", ok + ok, false},
        {"text after the root", ok + "trailing", false},
        {"declared ISO-8859-7", "<?xml version=\"1.0\" encoding=\"ISO-8859-7\"?>" + ok, false},
        {"invalid UTF-8", "<ResponseDoc><response><errors><error><message>\xC1\xE8</message><code>1</code></error>"
                          "</errors></response></ResponseDoc>", false},
        {"cut in the middle of a character", "<ResponseDoc><response><statusCode>\xCE</statusCode></response></ResponseDoc>",
         false},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        // A fresh document for each case, so that a refused text cannot influence the next one.
        TXMLDocument doc;
        if (c.read)
            EXPECT_NO_THROW(LoadResponseDoc(doc, c.text)) << c.name;
        else
            EXPECT_THROW(LoadResponseDoc(doc, c.text), Error) << c.name;
    }
}

namespace {

// Builds a refused reply with a single error. Code and message are pasted in without escaping, so
// they must already be valid XML text, with no bare "<" or "&".
QByteArray refusal(const QByteArray& code, const QByteArray& message)
{
    return "<ResponseDoc><response><errors><error><message>" + message + "</message><code>" + code
           + "</code></error></errors><statusCode>ValidationError</statusCode></response></ResponseDoc>";
}

} // namespace

// myDATA answers a repeated invoice with error 228 or 233, naming in the
// message the MARK, the UID and the authentication code of the first time.
// Only a positive number right after the word MARK is its MARK, and only 40
// hexadecimal digits right after the word UID its UID.
TEST_F(Reply, AnInvoiceReceivedAlreadyGivesTheMarkOfTheFirstTime)
{
    // The rows keep a plain pointer into this array as the expected UID, so it has to outlive the
    // table.
    const QByteArray uid = "9F8E7D6C5B4A392817069F8E7D6C5B4A39281706";
    const QByteArray other = "0000000000000000000000000000000000000001";
    // The UID comes back in capitals even where the message has it in small letters, as in the row
    // with the colon. Repeating one MARK is accepted, but two different MARKs, or two different
    // UIDs beside one MARK, make the whole answer ambiguous and give nothing. The number of twenty
    // nines is above the qint64 limit of 9223372036854775807, so it is refused and not cut down.
    struct Case {
        const char* name;
        QByteArray reply;
        qint64 mark; // 0: not taken as received
        const char* uid;
        const char* code;
    } cases[] = {
        {"228 in English",
         refusal("228", "Duplicate invoice: already transmitted with mark 400001000000123 and authentication code "
                        "A1B2C3D4E5F6 (uid " + uid + ")"),
         400001000000123LL, uid, "A1B2C3D4E5F6"},
        {"233, mark with a colon",
         refusal("233", "An invoice with the same uid exists. Mark: 400001000000456, authenticationCode: ABCDEF0123, "
                        "invoiceUid=" + uid.toLower()),
         400001000000456LL, uid, "ABCDEF0123"},
        {"228 in Greek", refusal("228", "Το παραστατικό έχει ήδη διαβιβαστεί με ΜΑΡΚ 400001000000789 και κωδικό "
                                        "αυθεντικοποίησης 00FFAA11"),
         400001000000789LL, "", "00FFAA11"},
        {"the MARK at the end of a sentence", refusal("228", "uid " + uid + " already kept under MARK 400001000000124."),
         400001000000124LL, uid, ""},
        {"another error among them",
         "<ResponseDoc><response><errors><error><message>vatCategory</message><code>101</code></error><error><message>"
         "mark 400001000000321</message><code>228</code></error></errors><statusCode>ValidationError</statusCode>"
         "</response></ResponseDoc>",
         400001000000321LL, "", ""},
        {"the same MARK twice", refusal("228", "MARK 400001000000321 (MARK: 400001000000321)"), 400001000000321LL, "", ""},
        {"228 without a MARK", refusal("228", "Invoice with the same series and number already exists"), 0, "", ""},
        {"a number without its name", refusal("228", "already exists: 400001000000999"), 0, "", ""},
        {"a negative MARK", refusal("228", "already transmitted, MARK: -7"), 0, "", ""},
        {"MARK 0", refusal("228", "already transmitted with mark 0"), 0, "", ""},
        {"a word that holds mark", refusal("228", "Remark 400001000000123, trademark 400001000000124"), 0, "", ""},
        {"a MARK with letters", refusal("228", "mark 400001000000123AB"), 0, "", ""},
        {"a MARK with decimals", refusal("228", "mark 400001000000123.5"), 0, "", ""},
        {"a MARK past 64 bits", refusal("228", "mark 99999999999999999999"), 0, "", ""},
        {"two different MARKs", refusal("228", "mark 400001000000123 or mark 400001000000124"), 0, "", ""},
        {"two different UIDs", refusal("228", "mark 400001000000123 uid " + uid + " uid " + other), 0, "", ""},
        {"another code", refusal("101", "mark 400001000000123"), 0, "", ""},
        {"digits of a UID only", refusal("228", "uid 4000010000001239ABCDEF already exists"), 0, "", ""},
    };
    for (const Case& c : cases) {
        TXMLDocument doc;
        // All errors of the response are searched, not just the first: in one row code 101 stands
        // before the 228 that holds the MARK.
        const auto received = AlreadyReceived(LoadResponseDoc(doc, c.reply).item(0));
        EXPECT_EQ(received.has_value(), c.mark != 0) << c.name;
        // The result is opened only when it exists and was expected. A mismatch is already
        // reported by the line above, and an empty optional is never dereferenced.
        if (received && c.mark != 0) {
            EXPECT_EQ(received->mark, c.mark) << c.name;
            EXPECT_EQ(received->uid, QLatin1String(c.uid)) << c.name;
            EXPECT_EQ(received->authenticationCode, QLatin1String(c.code)) << c.name;
        }
    }
}

// A cancellation refused because it was made before gives the cancellation's
// MARK only when the message names, in the service's form, the MARK that was
// cancelled and one cancellation MARK.
TEST_F(Reply, ADocumentCancelledAlreadyGivesTheCancellationsMark)
{
    // The MARK that the caller asked to cancel. The message must name this one: the row ending in
    // 124 differs from it by one digit and gives nothing.
    const QString cancelled = QStringLiteral("400001000000123");
    struct Case {
        const char* name;
        QByteArray message;
        qint64 cancellation; // 0: not taken
    } cases[] = {
        {"as the service words it", "Invoice with mark 400001000000123 is already cancelled (cancellation mark 400001000000456)",
         400001000000456LL},
        {"with colons", "MARK: 400001000000123, cancellationMark: 400001000000456", 400001000000456LL},
        {"in Greek", "Το παραστατικό με ΜΑΡΚ 400001000000123 έχει ακυρωθεί με ΜΑΡΚ ακύρωσης 400001000000456",
         400001000000456LL},
        {"another document's MARK", "Invoice with mark 400001000000124 is already cancelled (cancellation mark 400001000000456)", 0},
        {"no MARK cancelled", "already cancelled (cancellation mark 400001000000456)", 0},
        {"no cancellation MARK", "Invoice with mark 400001000000123 is already cancelled", 0},
        {"a negative cancellation MARK", "mark 400001000000123, cancellation mark -4", 0},
        {"two cancellation MARKs", "mark 400001000000123, cancellation mark 400001000000456, cancellation mark 400001000000457", 0},
        {"digits after a word holding mark", "Remark 400001000000123, cancellation mark 400001000000456", 0},
    };
    for (const Case& c : cases) {
        TXMLDocument doc;
        // An empty result is compared as 0, the table's value for "not taken".
        const auto made = AlreadyCancelled(LoadResponseDoc(doc, refusal("220", c.message)).item(0), cancelled);
        EXPECT_EQ(made.value_or(0), c.cancellation) << c.name;
    }
}

// A comment or processing instruction inside an element does not cut its text
// short: it reads as the archived copy of the reply does (found by fuzzing).
TEST_F(Reply, TextSplitByACommentReadsWhole)
{
    // Each field is split in another way: the UID by a comment, the MARK by a processing
    // instruction, the message by a CDATA section. The pieces 4000 and 01 must join to 400001
    // before the conversion to a number, or the MARK would read as 4000.
    const TXMLResponseType r =
        LoadResponseDoc(document, "<ResponseDoc><response><invoiceUid>AB<!-- x -->CD</invoiceUid><invoiceMark>4000"
                                  "<?pi x?>01</invoiceMark><errors><error><message>a<![CDATA[<b>]]>c</message>"
                                  "<code>1</code></error></errors><statusCode>Succ<!---->ess</statusCode></response>"
                                  "</ResponseDoc>")
            .item(0);
    EXPECT_EQ(r.invoiceUid(), QLatin1String("ABCD"));
    EXPECT_EQ(r.invoiceMark(), 400001LL);
    // Inside CDATA the <b> is plain text and not an element, so it stays in the message as
    // written.
    EXPECT_EQ(r.errors().item(0).message(), QLatin1String("a<b>c"));
    // Holds only if "Succ" and "ess" are joined before the status is judged; half a status would
    // turn an accepted invoice into a refused one.
    EXPECT_TRUE(r.isSuccess());
}
