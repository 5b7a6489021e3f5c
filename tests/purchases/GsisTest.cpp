/*
 * Checks the VAT number lookup by letting TGsisService talk to a fake HTTP peer and comparing both
 * the parsed company and the request that was sent. Replies are built from the inside out:
 * registry records go into the method's response element, and that goes into a SOAP envelope. The
 * fixture stores the caller's number and credentials in COMPANY, where the service looks for them,
 * and points the registry's service key at the peer. A test sets the peer's answer first and then
 * looks a number up; the tables of failures repeat that pair for their cases against the same peer
 * and company row.
 */
#include "purchases/GsisService.h"

#include "shell/net/ServiceEndpoints.h"
#include "shell/security/SecretBox.h"
#include "tests/support/FakePeer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace qv::purchases {
namespace {

QByteArray envelope(const QByteArray& body)
{
    return "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body>" + body
           + "</env:Body></env:Envelope>";
}

// The default namespace declared on the response element carries down to inner, so records such as
// error_rec and basic_rec are written without a prefix and still belong to the registry's data
// namespace, while the response and result elements carry the srvc one.
QByteArray result(const QByteArray& inner)
{
    return envelope("<srvc:rgWsPublic2AfmMethodResponse xmlns:srvc=\"http://rgwspublic2/RgWsPublic2Service\" "
                    "xmlns=\"http://rgwspublic2/RgWsPublic2\"><srvc:result><rg_ws_public2_result_rtType>"
                    + inner + "</rg_ws_public2_result_rtType></srvc:result></srvc:rgWsPublic2AfmMethodResponse>");
}

class Gsis : public qv::test::CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so this one has to stop
        // by itself before it touches a database that may not be there.
        if (IsSkipped())
            return;
        // The user name holds < and > and the password holds &, so a request that forgot to escape
        // them would be broken XML. The password is stored sealed, yet the request is expected to
        // carry its plain text, so the service has to open it first.
        db().exec(QStringLiteral("UPDATE COMPANY SET AFM = '094019245', CHKAFMUSRNAME = ?, CHKAFMPASSWD = ?"),
                  {QStringLiteral("reg<user>"), SealForStorage(QStringLiteral("p&ss"))});
        peer.serve(ServiceKey::GsisRegistry, QStringLiteral("/wsaade/RgWsPublic2/RgWsPublic2"));
    }
    void answer(int status, const QByteArray& body)
    {
        // The content type stays that of SOAP whatever the body is, so the HTML and JSON cases
        // further down are told apart by their content and not by this header.
        peer.on(QStringLiteral("POST"), QStringLiteral("/wsaade/RgWsPublic2/RgWsPublic2"),
                qv::test::FakeReply::text(status, body, "application/soap+xml; charset=utf-8"));
    }
    qv::test::TestHome home;
    qv::test::FakePeer peer;
};

TEST_P(Gsis, AFoundCompanyWithItsFields)
{
    // The empty error_code stands for success. The address has no number element, and there are
    // two activities so that the test can tell which of them becomes JobType: the first.
    answer(200, result("<error_rec><error_code/></error_rec><basic_rec><afm>800123456</afm>"
                       "<onomasia>ΑΛΦΑ Α.Ε.</onomasia><commer_title>ΑΛΦΑ</commer_title><postal_address>ΕΡΜΟΥ</postal_address>"
                       "<postal_area_description>ΑΘΗΝΑ</postal_area_description><postal_zip_code>10563</postal_zip_code>"
                       "<doy>1101</doy><doy_descr>Α' ΑΘΗΝΩΝ</doy_descr><deactivation_flag_descr>ΕΝΕΡΓΟΣ</deactivation_flag_descr>"
                       "</basic_rec><firm_act_tab><item><firm_act_descr>ΧΟΝΔΡΕΜΠΟΡΙΟ</firm_act_descr></item>"
                       "<item><firm_act_descr>ΑΛΛΟ</firm_act_descr></item></firm_act_tab>"));
    TGsisService service(db());
    const TGsisCompanyInfo info = service.LookupVat(QStringLiteral("800123456"));
    ASSERT_TRUE(info.Success) << info.ErrorMessage.toStdString();
    EXPECT_EQ(info.Name, QStringLiteral("ΑΛΦΑ Α.Ε."));
    EXPECT_EQ(info.Street, QStringLiteral("ΕΡΜΟΥ")) << "no trailing blank without a number";
    EXPECT_EQ(info.Zip, "10563");
    EXPECT_EQ(info.DoyName, QStringLiteral("Α' ΑΘΗΝΩΝ"));
    EXPECT_EQ(info.JobType, QStringLiteral("ΧΟΝΔΡΕΜΠΟΡΙΟ"));
    const qv::test::FakeRequest sent = peer.last();
    // SOAP 1.2 has no SOAPAction header; the action travels as a parameter of the content type.
    EXPECT_EQ(sent.header("Content-Type"),
              "application/soap+xml; charset=utf-8; action=\"http://rgwspublic2/RgWsPublic2Service:rgWsPublic2AfmMethod\"");
    EXPECT_TRUE(sent.body.contains("<ns1:Username>reg&lt;user&gt;</ns1:Username>")) << "values escaped as XML";
    EXPECT_TRUE(sent.body.contains("#PasswordText\">p&amp;ss</ns1:Password>"));
    // The company's own number from COMPANY is the caller, and the number passed to LookupVat is
    // the one asked about; swapping them would ask about the wrong company.
    EXPECT_TRUE(sent.body.contains("<ns3:afm_called_by>094019245</ns3:afm_called_by><ns3:afm_called_for>800123456</ns3:afm_called_for>"));
    EXPECT_FALSE(sent.body.startsWith("<?xml"));
}

TEST_P(Gsis, EachFailureHasItsMessage)
{
    // A description from the registry wins over its code: code X is not shown, while the blocked
    // caller, whose description is empty, gets a message built from the code. The connection flag
    // is true for refused access, a SOAP fault and an HTTP failure, and false for the blocked
    // caller and for SOAP replies that lack an expected element.
    struct Case {
        int status;
        QByteArray body;
        QString message;
        bool connection;
    } cases[] = {
        {200, result("<error_rec><error_code>RG_WS_PUBLIC_AFM_CALLED_BY_BLOCKED</error_code><error_descr/></error_rec>"),
         TGsisRegistryClient::RegistryCode.arg(QStringLiteral("RG_WS_PUBLIC_AFM_CALLED_BY_BLOCKED")), false},
        {200, result("<error_rec><error_code>X</error_code><error_descr>Λάθος κωδικού πρόσβασης</error_descr></error_rec>"),
         QStringLiteral("Λάθος κωδικού πρόσβασης"), true},
        {500, envelope("<env:Fault><env:Reason><env:Text>Authentication failed</env:Text></env:Reason></env:Fault>"),
         TGsisRegistryClient::ServiceFault.arg(QStringLiteral("Authentication failed")), true},
        {404, "nothing here", TGsisRegistryClient::HttpFailure.arg(404), true},
        {200, envelope("<x/>"),
         TGsisRegistryClient::UnreadableReply.arg(TGsisRegistryClient::MissingElement.arg(QStringLiteral("rgWsPublic2AfmMethodResponse"))),
         false},
        {200, result("<error_rec/>"),
         TGsisRegistryClient::UnreadableReply.arg(TGsisRegistryClient::MissingElement.arg(QStringLiteral("basic_rec"))), false},
    };
    for (const Case& c : cases) {
        answer(c.status, c.body);
        const TGsisCompanyInfo info = TGsisService(db()).LookupVat(QStringLiteral("800123456"));
        EXPECT_FALSE(info.Success) << c.body.constData();
        EXPECT_EQ(info.ErrorMessage, c.message) << c.body.constData();
        EXPECT_EQ(info.IsConnectionError, c.connection) << c.body.constData();
    }
}

// A reply that is no SOAP message says nothing about the number: it is a
// failure of the service, so the bridge stops asking and keeps no verdict on
// the number.
TEST_P(Gsis, AReplyThatIsNotXmlIsAFailureOfTheService)
{
    // Filling UnreadableReply with NotXmlReply leaves the inner text's own %1 open for the
    // parser's words. The cases cut the message at that %1, because the parser's wording is not
    // fixed here.
    const QString notXml = TGsisRegistryClient::UnreadableReply.arg(TGsisRegistryClient::NotXmlReply);
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QString message; // for a reply that is not XML, up to the parser's words
    } cases[] = {
        {"empty", 500, "", TGsisRegistryClient::UnreadableReply.arg(TGsisRegistryClient::EmptyReply)},
        {"blanks", 200, " \r\n ", TGsisRegistryClient::UnreadableReply.arg(TGsisRegistryClient::EmptyReply)},
        {"cut short", 200, "<broken", notXml.left(notXml.indexOf(QStringLiteral("%1")))},
        {"an HTML page of a gateway", 200, "<html><body><h1>502 Bad Gateway<br></h1></body></html>",
         notXml.left(notXml.indexOf(QStringLiteral("%1")))},
        {"plain text", 500, "Service Unavailable", notXml.left(notXml.indexOf(QStringLiteral("%1")))},
        {"JSON", 200, "{\"error\": \"maintenance\"}", notXml.left(notXml.indexOf(QStringLiteral("%1")))},
        {"XML that is no SOAP message", 200, "<status>maintenance</status>",
         TGsisRegistryClient::UnreadableReply.arg(TGsisRegistryClient::NotSoapReply)},
        {"XHTML", 200, "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>Down</body></html>",
         TGsisRegistryClient::UnreadableReply.arg(TGsisRegistryClient::NotSoapReply)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.status, c.body);
        const TGsisCompanyInfo info = TGsisService(db()).LookupVat(QStringLiteral("800123456"));
        EXPECT_FALSE(info.Success);
        EXPECT_TRUE(info.IsConnectionError);
        EXPECT_TRUE(info.ErrorCode.isEmpty());
        // The parser's words stand in the middle of the message, so only its beginning and its
        // closing advice to try again later are compared.
        EXPECT_TRUE(info.ErrorMessage.startsWith(c.message)) << info.ErrorMessage.toStdString();
        EXPECT_TRUE(info.ErrorMessage.endsWith(QStringLiteral("Δοκιμάστε ξανά αργότερα."))) << info.ErrorMessage.toStdString();
    }
}

TEST_P(Gsis, NoCallWithoutANumberOrCredentials)
{
    TGsisService service(db());
    EXPECT_EQ(service.LookupVat(QStringLiteral("   ")).ErrorMessage, "Empty VAT number");
    // The password is still set, so a user name of blanks alone is enough to count as missing
    // credentials.
    db().exec(QStringLiteral("UPDATE COMPANY SET CHKAFMUSRNAME = '   '"));
    EXPECT_EQ(TGsisService(db()).LookupVat(QStringLiteral("800123456")).ErrorMessage,
              "GSIS credentials not configured in COMPANY table");
    // Both refusals come before anything is sent, so the peer has seen no request at all.
    EXPECT_TRUE(peer.requests().isEmpty());
}

QV_INSTANTIATE_ENGINES(Gsis);

} // namespace
} // namespace qv::purchases
