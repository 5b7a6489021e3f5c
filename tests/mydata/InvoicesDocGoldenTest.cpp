#include "mydata/InvoicesDocCheck.h"
#include "tests/mydata/XmlTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::mydata;
using namespace qv::test;

namespace {

const QString kInvoicesXsd = QStringLiteral("InvoicesDoc-v1.0.12.xsd");

class InvoicesDocGolden : public ::testing::TestWithParam<SampleInvoice> {};

TEST_P(InvoicesDocGolden, WritesTheExpectedTreeThatTheSchemaAccepts)
{
    const SampleInvoice& sample = GetParam();
    const QByteArray expected = ReadMyDataTestFile(QStringLiteral("golden/%1.xml").arg(QLatin1String(sample.name)));
    const QByteArray written = BuildSampleRequest(sample);

    EXPECT_EQ(CompareXmlTrees(expected, written), QString()) << written.toStdString();
    EXPECT_EQ(ValidateAgainstSchema(expected, MyDataSchemaPath(kInvoicesXsd)), QString());
    EXPECT_EQ(ValidateAgainstSchema(written, MyDataSchemaPath(kInvoicesXsd)), QString());
    // The formatted text that is posted and archived says the same.
    EXPECT_EQ(CompareXmlTrees(expected, FormatXMLData(written)), QString());
}

TEST_P(InvoicesDocGolden, PassesThePreSendCheck)
{
    TXMLDocument document;
    TXMLAadeBookInvoiceType invoice = GetInvoicesDoc(document).add();
    GetParam().build(invoice);
    EXPECT_EQ(CheckInvoiceBeforeSend(invoice), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Samples, InvoicesDocGolden, ::testing::ValuesIn(SampleInvoices()),
                         [](const auto& info) { return std::string(info.param.name); });

// The order the document screens fill a header in (special category before the
// movement data) and the moment a line learns it is outside VAT (after its
// first classification) both give a sequence the schema refuses; the binding
// writes the schema's order instead.
TEST(InvoicesDocOrder, TheSchemaRefusesTheOrderOfFirstAccess)
{
    QByteArray special = ReadMyDataTestFile(QStringLiteral("golden/invoice_on_delivery_series.xml"));
    const QByteArray specialLine = "      <specialInvoiceCategory>5</specialInvoiceCategory>\n";
    ASSERT_TRUE(special.contains(specialLine));
    special.replace(specialLine, "");
    special.replace("      <dispatchDate>", specialLine + "      <dispatchDate>");
    EXPECT_NE(ValidateAgainstSchema(special, MyDataSchemaPath(kInvoicesXsd)), QString());

    QByteArray notVat = ReadMyDataTestFile(QStringLiteral("golden/vat_exemption.xml"));
    const QByteArray flagLine = "      <notVAT195>true</notVAT195>\n";
    const QByteArray secondEntry = "      <incomeClassification>\n        "
                                   "<icls:classificationCategory>category1_95</icls:classificationCategory>\n"
                                   "        <icls:amount>8.00</icls:amount>";
    ASSERT_TRUE(notVat.contains(flagLine) && notVat.contains(secondEntry));
    notVat.replace(flagLine, "");
    notVat.replace(secondEntry, flagLine + secondEntry);
    EXPECT_NE(ValidateAgainstSchema(notVat, MyDataSchemaPath(kInvoicesXsd)), QString());
}

// The tests validate against the copy kept in the repository; where the shared
// schema folder is present, the copy must be the same files.
TEST(InvoicesDocSchemas, TheRepositoryCopyMatchesTheSharedSchemas)
{
    const QDir shared(QStringLiteral(QV_MYDATA_SHARED_XSD_DIR));
    if (!shared.exists())
        GTEST_SKIP() << "no shared schema folder beside the repository";
    const QStringList copies = QDir(QStringLiteral(QV_MYDATA_XSD_DIR)).entryList({QStringLiteral("*.xsd")});
    ASSERT_FALSE(copies.isEmpty());
    for (const QString& name : copies) {
        QFile a(shared.filePath(name));
        QFile b(MyDataSchemaPath(name));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly)) << name.toStdString();
        ASSERT_TRUE(b.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(a.readAll(), b.readAll()) << name.toStdString();
    }
}

} // namespace
