/*
 * Runs the VAT-number lookup against a fake registry that records requests and plays scripted
 * replies. A lookup has two stages: prepare checks the number and the company's credentials and
 * throws on a refusal, then call asks the registry for its version and, if that is answered, for
 * the number. The outcome carries either the company's details or a message, and the details can
 * then fill a customer record. The tests cover both stages, the exact request bytes, the log and
 * the rule on copying an entry.
 */
#include "masterdata/AfmGsis.h"
#include "masterdata/CustomerEdit.h"
#include "shell/core/StandardQuestions.h"
#include "shell/net/ServiceEndpoints.h"
#include "shell/security/SecretBox.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeGsis.h"
#include "tests/support/FakeSmtpServer.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// The VAT-number lookup against a fake registry: the checks before any call,
// the request as it goes out, the reply as the dialog shows it, each failure.
class GsisLookupTest : public test::CompanyTest {
protected:
    // Gives the company its own number and registry login. User and password contain characters
    // that XML reserves, so the request test can see them escaped, and the password is sealed as
    // prepare expects to find it.
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("UPDATE COMPANY SET AFM = '094019245', CHKAFMUSRNAME = ?, CHKAFMPASSWD = ?"),
                  {QStringLiteral("reg<user>"), SealForStorage(QStringLiteral("p&ss"))});
    }

    // Takes both stages in order. A refusal from prepare leaves as an exception before the client
    // is used; after the call the password is wiped from memory, and only the outcome remains.
    TGsisLookupOutcome lookup(const QString& afm)
    {
        TAfmGsis1DM dm(db());
        TGsisCredentials credentials = dm.prepare(afm);
        const TGsisLookupOutcome outcome = TAfmGsis1DM::call(client, credentials, afm);
        WipeSecret(credentials.Password);
        return outcome;
    }

    // An entry with awkward details: spaces around some texts, reserved XML characters in the
    // name, no stop date, the secondary activity listed before the main one, and a main
    // description of 317 characters, longer than the customer's field takes.
    static test::GsisEntry entry()
    {
        test::GsisEntry e;
        e.afm = QStringLiteral("800123456");
        e.doy = QStringLiteral("1159");
        e.doyDescr = QStringLiteral("ΦΑΕ ΑΘΗΝΩΝ");
        e.iNiFlagDescr = QStringLiteral("ΜΗ ΦΠ");
        e.deactivationFlag = QStringLiteral("2");
        e.deactivationFlagDescr = QStringLiteral(" ΑΠΕΝΕΡΓΟΣ ΑΦΜ ");
        e.firmFlagDescr = QStringLiteral("ΕΠΙΤΗΔΕΥΜΑΤΙΑΣ");
        e.onomasia = QStringLiteral("ΓΑΜΑ & ΔΕΛΤΑ <ΕΠΕ>");
        e.commerTitle = QStringLiteral("ΓΑΜΑ");
        e.legalStatusDescr = QStringLiteral("ΕΠΕ");
        e.postalAddress = QStringLiteral(" ΕΡΜΟΥ ");
        e.postalAddressNo = QStringLiteral("10");
        e.postalZipCode = QStringLiteral("10563");
        e.postalAreaDescription = QStringLiteral("ΑΘΗΝΑ");
        e.registDate = QStringLiteral("2001-05-17");
        e.activities = {{QStringLiteral("47191000"), QStringLiteral("ΛΙΑΝΙΚΟ ΕΜΠΟΡΙΟ"), QStringLiteral("2"),
                         QStringLiteral("ΔΕΥΤΕΡΕΥΟΥΣΑ")},
                        {QStringLiteral("46900000"), QStringLiteral("ΧΟΝΔΡΙΚΟ ΕΜΠΟΡΙΟ ") + QString(300, QChar(0x03A7)),
                         QStringLiteral("1"), QStringLiteral("ΚΥΡΙΑ")}};
        return e;
    }

    test::TestHome home;
    // The request's token id and the log file's name both follow this fixed day.
    test::FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(10, 20, 30))};
    test::FakeGsis registry;
    TGsisRegistryClient client;
};

} // namespace

TEST_P(GsisLookupTest, FoundEntryAsTheDialogShowsIt)
{
    registry.found(entry());
    const TGsisLookupOutcome outcome = lookup(QStringLiteral("800123456"));
    ASSERT_EQ(outcome.kind, TGsisLookupOutcome::Kind::Found) << outcome.message.toStdString();
    const TGsisCompanyInfo& info = outcome.info;
    EXPECT_EQ(info.Afm, QStringLiteral("800123456"));
    EXPECT_EQ(info.Name, QStringLiteral("ΓΑΜΑ & ΔΕΛΤΑ <ΕΠΕ>"));
    EXPECT_EQ(info.Title, QStringLiteral("ΓΑΜΑ"));
    EXPECT_EQ(info.DoyCode, QStringLiteral("1159"));
    EXPECT_EQ(info.DoyName, QStringLiteral("ΦΑΕ ΑΘΗΝΩΝ"));
    EXPECT_TRUE(info.Deactivated);
    EXPECT_EQ(info.ActiveDesc, QStringLiteral("ΑΠΕΝΕΡΓΟΣ ΑΦΜ"));
    EXPECT_FALSE(info.NaturalPerson);
    EXPECT_EQ(info.LegalStatus, QStringLiteral("ΕΠΕ"));
    EXPECT_EQ(info.FirmFlag, QStringLiteral("ΕΠΙΤΗΔΕΥΜΑΤΙΑΣ"));
    EXPECT_EQ(info.RegistDate, QDate(2001, 5, 17));
    EXPECT_FALSE(info.StopDate.isValid()) << "no stop date: an empty field";
    // The address arrives as \" ΕΡΜΟΥ \" and \"10\"; the street is trimmed before the number is
    // joined to it with one space.
    EXPECT_EQ(info.Street, QStringLiteral("ΕΡΜΟΥ 10"));
    EXPECT_EQ(info.Zip, QStringLiteral("10563"));
    EXPECT_EQ(info.City, QStringLiteral("ΑΘΗΝΑ"));
    ASSERT_EQ(info.Activities.size(), 2);
    EXPECT_EQ(info.Activities[0].Kind, QStringLiteral("1")) << "the main activity first";
    EXPECT_EQ(info.Activities[0].Code, QStringLiteral("46900000"));
    EXPECT_EQ(info.Activities[1].KindDescr, QStringLiteral("ΔΕΥΤΕΡΕΥΟΥΣΑ"));
    EXPECT_TRUE(TAfmGsis1DM::copyRefusal(info).isEmpty());

    // The version question went first, without credentials.
    const QList<test::FakeRequest> sent = registry.requests();
    // Later lines index both requests, so any other count must stop the test here.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[0].body.contains("<ns2:rgWsPublic2VersionInfo/>"));
    EXPECT_FALSE(sent[0].body.contains("Password"));
    EXPECT_EQ(sent[0].header("Content-Type"),
              "application/soap+xml; charset=utf-8; action=\"http://rgwspublic2/RgWsPublic2Service:rgWsPublic2VersionInfo\"");
    const QByteArray body = sent[1].body;
    EXPECT_EQ(sent[1].header("Content-Type"),
              "application/soap+xml; charset=utf-8; action=\"http://rgwspublic2/RgWsPublic2Service:rgWsPublic2AfmMethod\"");
    EXPECT_TRUE(body.contains("<ns1:Security env:mustUnderstand=\"true\">"));
    // The token id is the day's midnight in seconds: 19853 days times 86400 is 1715299200. The
    // clock's 10:20:30 does not count in it.
    const qint64 seconds = QDate(1970, 1, 1).daysTo(QDate(2024, 5, 10)) * 86400;
    EXPECT_TRUE(body.contains("<ns1:UsernameToken wsu:Id=\"UsernameToken-" + QByteArray::number(seconds) + "\">"));
    EXPECT_TRUE(body.contains("<ns1:Username>reg&lt;user&gt;</ns1:Username>")) << "values escaped as XML";
    EXPECT_TRUE(body.contains("#PasswordText\">p&amp;ss</ns1:Password>"));
    EXPECT_TRUE(body.contains("<ns3:afm_called_by>094019245</ns3:afm_called_by><ns3:afm_called_for>800123456</ns3:afm_called_for>"));
}

TEST_P(GsisLookupTest, FoundEntryFillsTheCustomer)
{
    registry.found(entry());
    const TGsisLookupOutcome outcome = lookup(QStringLiteral("800123456"));
    TCustNewDM dm(db(), TCustomerSettings{});
    dm.openCustomer(1);
    // A copy, not a reference, because applyRegistryEntry changes the record that dm holds.
    const TCustomer before = dm.record();
    dm.applyRegistryEntry(QStringLiteral("800123456"), outcome.info);
    const TCustomer& c = dm.record();
    EXPECT_EQ(dm.state(), EditState::Edit);
    EXPECT_EQ(c.VatNum, QStringLiteral("800123456"));
    EXPECT_EQ(c.CustName, QStringLiteral("ΓΑΜΑ & ΔΕΛΤΑ <ΕΠΕ>"));
    EXPECT_EQ(c.Address, QStringLiteral("ΕΡΜΟΥ 10"));
    EXPECT_EQ(c.City, QStringLiteral("ΑΘΗΝΑ"));
    EXPECT_EQ(c.Zip, QStringLiteral("10563"));
    EXPECT_EQ(c.DOYDATA, 1159);
    // The main activity's 317 characters are cut to 199: the 17 of its opening words and 182 of
    // the repeated letter.
    EXPECT_EQ(c.JobType.size(), 199);
    EXPECT_TRUE(c.JobType.startsWith(QStringLiteral("ΧΟΝΔΡΙΚΟ ΕΜΠΟΡΙΟ Χ")));
    EXPECT_EQ(c.Phone, before.Phone) << "what the registry does not hold stays";
    EXPECT_EQ(c.CustAcnID, before.CustAcnID);

    test::GsisEntry secondaryOnly = entry();
    // The main activity is the last of the two, so only the secondary one is left.
    secondaryOnly.activities.removeLast();
    registry.found(secondaryOnly);
    TCustNewDM fresh(db(), TCustomerSettings{});
    // Opening -1 starts a new customer, and filling it from the registry must leave it an insert,
    // where the stored customer above became an edit.
    fresh.openCustomer(-1);
    fresh.applyRegistryEntry(QStringLiteral("800123456"), lookup(QStringLiteral("800123456")).info);
    EXPECT_TRUE(fresh.record().JobType.isEmpty()) << "only a main activity becomes the job";
    EXPECT_EQ(fresh.state(), EditState::Insert);
}

TEST_P(GsisLookupTest, EachFailureHasItsMessage)
{
    const QString internet = TAfmGsis1DM::InternetProblem;
    // One row per failure. Replies in which the registry itself states an error are RegistryError
    // and show its text or code; the others are Failure and begin with the general internet
    // message. Where a message ends in details that vary, the row keeps only the part before its
    // %1 placeholder.
    struct Case {
        const char* name;
        std::function<void()> script;
        TGsisLookupOutcome::Kind kind;
        QString message; // a prefix for failures with the underlying text after it
        // How many number lookups reach the registry: one even on failure, so nothing is retried,
        // and none when the version question gets no version.
        int lookups;
    } cases[] = {
        {"not found", [&] { registry.notFound(); }, TGsisLookupOutcome::Kind::RegistryError, test::FakeGsis::NotFoundText, 1},
        {"wrong login", [&] { registry.notAuthenticated(); }, TGsisLookupOutcome::Kind::RegistryError,
         test::FakeGsis::NotAuthenticatedText, 1},
        {"registry error without a text", [&] { registry.registryError(QStringLiteral("RG_WS_PUBLIC_MAX_CALLS"), {}); },
         TGsisLookupOutcome::Kind::RegistryError, TGsisRegistryClient::RegistryCode.arg(QStringLiteral("RG_WS_PUBLIC_MAX_CALLS")),
         1},
        {"SOAP fault", [&] { registry.soapFault(QStringLiteral("Authentication failed")); }, TGsisLookupOutcome::Kind::Failure,
         internet + TGsisRegistryClient::ServiceFault.left(TGsisRegistryClient::ServiceFault.indexOf(QStringLiteral("%1"))), 1},
        {"malformed reply", [&] { registry.malformed(); }, TGsisLookupOutcome::Kind::Failure,
         internet + TGsisRegistryClient::UnreadableReply.left(TGsisRegistryClient::UnreadableReply.indexOf(QStringLiteral("%1"))),
         1},
        {"a reply that never comes", [&] { registry.neverAnswers(); }, TGsisLookupOutcome::Kind::Failure,
         internet + TGsisRegistryClient::NoConnection.left(TGsisRegistryClient::NoConnection.indexOf(QStringLiteral("%1"))), 1},
        {"no version", [&] { registry.withoutVersion(); }, TGsisLookupOutcome::Kind::Failure,
         internet + TAfmGsis1DM::ServiceProblem, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        // The registry keeps its requests across the cases, so each case counts only what it
        // added.
        const int before = int(registry.lookups().size());
        const TGsisLookupOutcome outcome = lookup(QStringLiteral("800123456"));
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_TRUE(outcome.message.startsWith(c.message)) << outcome.message.toStdString();
        EXPECT_FALSE(outcome.message.contains(QStringLiteral("p&ss")));
        EXPECT_EQ(registry.lookups().size() - before, c.lookups);
        EXPECT_FALSE(outcome.info.Success);
    }
}

// A registry out of reach is told in Greek alone; libcurl's own words about
// it go to the daily log, on the line after the Greek text.
TEST_P(GsisLookupTest, ARegistryOutOfReachIsToldInGreekAndItsDetailsLogged)
{
    // Nothing listens on this port, so the connection itself fails and the fake registry is not
    // involved.
    const int port = test::UnusedLocalPort();
    ScopedEndpoint nowhere(ServiceKey::GsisRegistry, QStringLiteral("https://127.0.0.1:%1/ws").arg(port));
    const QString told = QStringLiteral("Δεν είναι δυνατή η σύνδεση με τον διακομιστή 127.0.0.1:%1.").arg(port);
    const TGsisLookupOutcome outcome = lookup(QStringLiteral("800123456"));
    EXPECT_EQ(outcome.kind, TGsisLookupOutcome::Kind::Failure);
    EXPECT_EQ(outcome.message, TAfmGsis1DM::InternetProblem + TGsisRegistryClient::NoConnection.arg(told));
    const QString log = home.read(QStringLiteral("log/Quorvantela_20240510.log"));
    // The Greek text contains dots, which must be escaped to match literally. The group captures
    // the whole line that follows it, where the details belong.
    const QRegularExpressionMatch logged =
        QRegularExpression(QStringLiteral("HTTP POST: ") + QRegularExpression::escape(told) + QStringLiteral("\r\n([^\r\n]+)\r\n"))
            .match(log);
    ASSERT_TRUE(logged.hasMatch()) << log.toStdString();
    EXPECT_TRUE(logged.captured(1).contains(QString::number(port))) << "libcurl's words";
}

TEST_P(GsisLookupTest, NothingIsAskedBeforeTheChecksPass)
{
    struct Case {
        const char* name;
        QString afm;
        // Run before the check, or null to leave the company as it is. The changes add up from
        // case to case: \"no password\" therefore sets a user again after \"no user\" removed it,
        // and the case that deletes the company comes last.
        const char* companySql;
        QString message;
    } cases[] = {
        {"no number", QString(), nullptr, TAfmGsis1DM::NoAfm},
        {"wrong check digit", QStringLiteral("800123451"), nullptr, StandardQuestions::InvalidAfm},
        {"letters", QStringLiteral("EL8001234"), nullptr, StandardQuestions::InvalidAfm},
        {"no user", QStringLiteral("800123456"), "UPDATE COMPANY SET CHKAFMUSRNAME = NULL", TAfmGsis1DM::NoCredentials},
        {"no password", QStringLiteral("800123456"), "UPDATE COMPANY SET CHKAFMUSRNAME = 'u', CHKAFMPASSWD = NULL",
         TAfmGsis1DM::NoCredentials},
        {"no company", QStringLiteral("800123456"), "DELETE FROM COMPANY", TAfmGsis1DM::NoCompany},
    };
    // The last digit of 800123456 is its check digit: the first eight, weighted 256 down to 2, sum
    // to 2162, which leaves 6 modulo 11. Ending in 1 it is refused. EL8001234 has the right length
    // of nine, so its letters are what fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.companySql)
            db().exec(QString::fromUtf8(c.companySql));
        EXPECT_EQ(test::errorOf([&] { TAfmGsis1DM(db()).prepare(c.afm); }), c.message);
    }
    EXPECT_TRUE(registry.requests().isEmpty());
}

// The rule reads only the details passed to it, so this test needs neither a database nor the
// registry. A refusal takes both a former professional's flag and an empty activity list; lifting
// either one alone allows the copy.
TEST(GsisCopyRule, FormerProfessionalNeedsAnActivity)
{
    TGsisCompanyInfo info;
    info.Success = true;
    info.FirmFlag = QStringLiteral("Πρωην Επιτηδευματιας");
    EXPECT_EQ(TAfmGsis1DM::copyRefusal(info), TAfmGsis1DM::FormerProfessional);
    info.Activities << TGsisActivity{QStringLiteral("1"), {}, QStringLiteral("1"), QStringLiteral("Κάτι")};
    EXPECT_TRUE(TAfmGsis1DM::copyRefusal(info).isEmpty());
    // Back to no activities, so that the flag is the only difference from the refused case.
    info.Activities.clear();
    info.FirmFlag = QStringLiteral("ΕΠΙΤΗΔΕΥΜΑΤΙΑΣ");
    EXPECT_TRUE(TAfmGsis1DM::copyRefusal(info).isEmpty());
}

QV_INSTANTIATE_ENGINES(GsisLookupTest);
