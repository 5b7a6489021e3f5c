#include "mydata/responsev1012.h"
#include "shell/core/Errors.h"
#include "tests/mydata/XmlTestSupport.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::mydata;
using namespace qv::test;

namespace {

class Reply : public ::testing::Test {
protected:
    TXMLResponseDoc load(const char* file)
    {
        return LoadResponseDoc(document, ReadMyDataTestFile(QStringLiteral("replies/%1").arg(QLatin1String(file))));
    }
    TXMLDocument document;
};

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
    EXPECT_EQ(r.qrUrl(), QLatin1String("https://mydataapidev.aade.gr/TimologioQR/QRInfo?q=abc%2Bdef&x=1"));
    EXPECT_EQ(r.authenticationCode(), QLatin1String("A1B2C3D4E5F60718293A4B5C6D7E8F90"));
    EXPECT_EQ(r.errors().count(), 0);
    EXPECT_FALSE(r.has("cancellationMark"));
    EXPECT_THROW(r.cancellationMark(), Error);
}

TEST_F(Reply, ARefusedInvoiceListsEveryErrorInOrder)
{
    const TXMLResponseType r = load("errors.xml").item(0);
    EXPECT_FALSE(r.isSuccess());
    EXPECT_EQ(r.statusCode(), QLatin1String("ValidationError"));
    const TXMLResponseType_errors errors = r.errors();
    ASSERT_EQ(errors.count(), 2);
    EXPECT_EQ(errors.item(0).code(), QLatin1String("228"));
    EXPECT_EQ(errors.item(0).message(), QLatin1String("Invoice with the same series and number already exists"));
    EXPECT_EQ(errors.item(1).code(), QLatin1String("101"));
    EXPECT_EQ(errors.item(1).message(), QStringLiteral("Η τιμή του πεδίου vatCategory δεν είναι έγκυρη"));
    EXPECT_EQ(r.invoiceUid(), QString());
    EXPECT_THROW(r.invoiceMark(), Error);
}

TEST_F(Reply, SeveralInvoicesEachWithItsOwnOutcome)
{
    const TXMLResponseDoc doc = load("mixed.xml");
    ASSERT_EQ(doc.count(), 4);

    struct Expected {
        int index;
        bool success;
        const char* uid;
        qint64 mark;
        int errors;
    };
    const Expected expected[] = {{1, true, "UID-ONE", 400001234567891LL, 0},
                                 {2, false, "", 0, 1},
                                 {3, true, "UID-THREE", 400001234567893LL, 0},
                                 {4, true, "", 0, 0}};
    for (int i = 0; i < 4; ++i) {
        const TXMLResponseType r = doc.item(i);
        const Expected& e = expected[i];
        EXPECT_EQ(r.index(), e.index);
        EXPECT_EQ(r.isSuccess(), e.success) << i;
        EXPECT_EQ(r.invoiceUid(), QLatin1String(e.uid)) << i;
        EXPECT_EQ(r.has("invoiceMark") ? r.invoiceMark() : 0, e.mark) << i;
        EXPECT_EQ(r.errors().count(), e.errors) << i;
    }
    EXPECT_EQ(doc.item(1).errors().item(0).code(), QLatin1String("203"));
    EXPECT_EQ(doc.item(3).cancellationMark(), 400001234567894LL);

    const TXMLReceptionProvidersType providers = doc.item(2).receptionProviders();
    ASSERT_EQ(providers.count(), 1);
    EXPECT_EQ(providers.item(0).count(), 2);
    EXPECT_EQ(providers.item(0).item(1), QLatin1String("094000001"));
    EXPECT_EQ(doc.item(2).receptionEmails().item(0), QLatin1String("invoices@example.invalid"));
}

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
    TXMLResponseDoc doc = LoadResponseDoc(document, "<ResponseDoc><response><index>1</index></response></ResponseDoc>");
    EXPECT_EQ(doc.item(0).statusCode(), QString());
    EXPECT_FALSE(doc.item(0).isSuccess());

    doc = LoadResponseDoc(document, "<ResponseDoc/>");
    EXPECT_EQ(doc.count(), 0);
    EXPECT_THROW(doc.item(0), Error);
}

struct BadReply {
    const char* name;
    const char* text;
    const char* messageStart;
};

class UnreadableReply : public ::testing::TestWithParam<BadReply> {};

TEST_P(UnreadableReply, RaisesAClearError)
{
    TXMLDocument document;
    try {
        LoadResponseDoc(document, GetParam().text);
        FAIL() << "accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(GetParam().messageStart))) << e.message().toStdString();
    }
}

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
