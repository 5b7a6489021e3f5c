/*
 * Checks the JSON built for provider 2 from the inside out: the write rules of the bare DTOs, the
 * VAT code chosen for a line, then whole envelopes built from database rows. The DTO and VAT tests
 * work on values in memory. The EpsilonBuildTest cases add documents to the fixture's database,
 * stage them, read a row back through listed() and hand it to TEpsilonInvoiceBuilder. Whole
 * envelopes are compared with golden files, while smaller cases check single members or the error
 * text.
 */
#include "providers/EpsilonEntities.h"
#include "providers/EpsilonInvoiceBuilder.h"
#include "providers/ProviderListing.h"
#include "shell/core/Errors.h"
#include "tests/providers/ProviderFixture.h"
#include "tests/providers/ProviderTestFiles.h"
#include "tests/support/ErrorOf.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::epsilon;

namespace {

// Keys come back in the object's own iteration order, so a test can pin the order in which members
// are written as well as their presence.
std::vector<std::string> memberNames(const Json& object)
{
    std::vector<std::string> names;
    for (auto it = object.begin(); it != object.end(); ++it)
        names.push_back(it.key());
    return names;
}

// ---- the document model's write rules ------------------------------------------------

TEST(EpsilonDocument, AFreshRootIsTheEmptyDocument)
{
    // With nothing assigned, only the members that are written unconditionally appear: texts as
    // "", numbers as 0 and lists as []. An optional one such as the issuer's city must not show up
    // here.
    const Json json = TRootDTO().toJson();
    EXPECT_EQ(json, Json::parse(R"({"invoice":{
        "issuer":{"vatNumber":"","country":""},
        "counterpart":{"vatNumber":"","name":"","country":""},
        "invoiceHeader":{"series":"","aa":0,"issueDate":"","invoiceType":"","invoiceTypeUbl":"","currency":""},
        "invoiceDetails":[],"paymentMethods":[],
        "invoiceSummary":{"totalNetValue":0,"totalVatAmount":0,"totalValue":0},
        "publishType":0}})"));
    // The expected order is not alphabetical, so it holds only while toJson() adds the members in
    // this order and Json keeps it.
    EXPECT_EQ(memberNames(json["invoice"]),
              (std::vector<std::string>{"issuer", "counterpart", "invoiceHeader", "invoiceDetails", "paymentMethods",
                                        "invoiceSummary", "publishType"}));
}

TEST(EpsilonDocument, MembersFollowTheirWriteRulesAndExplicitNames)
{
    TInvoiceDTO invoice;
    invoice.Issuer.City = QString(); // set to "": written
    // One value two levels down is enough to bring in both enclosing objects, publishDetails and
    // budget, each with nothing else inside.
    invoice.PublishDetails.Budget.BudgetType = 3;
    TInvoiceDetailsDTO line;
    line.OtherMeasurementUnitQuantity = 2;
    line.OtherMeasurementUnitTitle = QStringLiteral("Παλέτα");
    line.TaricNo = QStringLiteral("8471");
    line.ItemCode = QStringLiteral("000004");
    line.Quantity = 1.5;
    line.NetValue = 12.4;
    invoice.InvoiceDetails.push_back(line);
    // Only type and amount are given. The five empty initialisers must leave no trace in the JSON.
    invoice.PaymentMethods.push_back({3, 10.0, {}, {}, {}, {}, {}});
    invoice.Messages.push_back({0, QStringLiteral("a@example.gr"), {}, {}});
    invoice.InvoiceHeader.OtherDeliveryNoteHeader.OtherLoadingAddress.Number = QStringLiteral("-");
    invoice.InvoiceHeader.OtherDeliveryNoteHeader.OtherDeliveryAddress.City = QStringLiteral("Λάρισα");

    const Json json = invoice.toJson();
    EXPECT_EQ(json["issuer"]["city"], "");
    EXPECT_EQ(json["publishDetails"], Json::parse(R"({"budget":{"type":3}})"));
    // The VAT members, entityName and measurementUnit appear although the line never set them,
    // while the optional ones appear because they were set. OtherMeasurementUnitQuantity, TaricNo
    // and ItemCode keep their capital first letter, which is the explicit naming a general
    // lower-casing would break.
    EXPECT_EQ(memberNames(json["invoiceDetails"][0]),
              (std::vector<std::string>{"quantity", "entityName", "netValue", "vatCategory", "vatCategoryUbl", "vatAmount",
                                        "vatPercent", "measurementUnit", "OtherMeasurementUnitQuantity",
                                        "OtherMeasurementUnitTitle", "measurementUnitUbl", "TaricNo", "ItemCode"}));
    EXPECT_EQ(json["invoiceDetails"][0]["netValue"], 12.4);
    // The comparison is numeric, so the double 10.0 equals the parsed integer 10. The written form
    // of numbers is left to the byte comparison with the golden files.
    EXPECT_EQ(json["paymentMethods"], Json::parse(R"([{"type":3,"amount":10}])"));
    EXPECT_EQ(json["messages"], Json::parse(R"([{"type":0,"recipients":"a@example.gr"}])"));
    EXPECT_EQ(json["invoiceHeader"]["otherDeliveryNoteHeader"],
              Json::parse(R"({"loadingAddress":{"number":"-"},"deliveryAddress":{"city":"Λάρισα"}})"));
    // These are left out when nothing is assigned, unlike invoiceDetails and paymentMethods, which
    // an empty invoice still writes as [].
    EXPECT_FALSE(json.contains("taxesTotals"));
    EXPECT_FALSE(json.contains("correlatedInvoices"));
    EXPECT_FALSE(json.contains("representative"));
}

// ---- the UBL VAT category of a line ----------------------------------------------------

TEST(EpsilonDocument, TheUblVatCategoryOfALineFollowsTheExemption)
{
    // The first four fields are the arguments of UblItemVatCategory in call order, and code is the
    // expected answer, "" where no rule applies. All inputs count together: exemption 14 with
    // lowVat 2 gives K for 1103 but E for 1104, and category 8 gives Z only without an exemption.
    const struct {
        int lowVat, vatCategory;
        std::optional<int> exemption;
        int custAcn;
        const char* code;
    } cases[] = {
        {0, 1, std::nullopt, 1101, "S"}, // taxed
        {1, 2, std::nullopt, 1101, "S"}, // reduced VAT
        {2, 7, 8, 1104, "G"},            // export outside the EU
        {2, 7, 14, 1103, "K"},           // intra-community supply
        {2, 7, 14, 1104, "E"},           // another combination
        {0, 7, 7, 1101, "E"},            // another exemption
        {1, 7, 8, 1104, ""},             // reduced VAT and exempt: no rule
        {0, 8, std::nullopt, 1101, "Z"}, // without VAT
        {0, 8, 8, 1101, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UblItemVatCategory(c.lowVat, c.vatCategory, c.exemption, c.custAcn).toStdString(), c.code)
            << c.lowVat << " " << c.vatCategory << " " << c.exemption.value_or(-1) << " " << c.custAcn;
}

// ---- documents built from the staging rows -----------------------------------------------

class EpsilonBuildTest : public test::ProviderDocumentsTest {
protected:
    // Reads the row anew on each call, so changes made to the database since the last call are
    // seen. It throws because googletest's fatal assertions cannot be used in a function that
    // returns a value.
    TProviderDocumentRow listed(int invId)
    {
        const std::optional<TProviderDocumentRow> row = ReadProviderDocument(db(), selection(), invId);
        if (!row)
            throw std::runtime_error("document " + std::to_string(invId) + " is not listed");
        return *row;
    }
};

// Each document's envelope as provider 2 receives it, compared as JSON and as bytes.
TEST_P(EpsilonBuildTest, EachStagedDocumentBuildsItsExpectedEnvelope)
{
    db().exec(QStringLiteral("UPDATE E_PROVIDERS SET ParoxosTmplIdentifier = 'TMPL-7' WHERE ProviderId = 1"));
    addDomesticInvoice(301);
    addInvoiceWithFreight(303);
    addDeliveryNote(304);
    // The credit note refers to 301 by this mark, and the update that follows stores the same
    // number on 301 itself, so the two agree before anything is staged.
    addCreditNote(305, 301, 400000000000301LL);
    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_invoiceMark = '400000000000301', ExternalSystemId = 'EXT-301' "
                             "WHERE InvID = 301"));
    for (int invId : {301, 303, 304, 305})
        stage(invId);
    const struct {
        const char* file;
        int invId;
    } cases[] = {
        {"epsilon_invoice", 301},
        {"epsilon_invoice_with_charge", 303},
        {"epsilon_delivery_note", 304},
        {"epsilon_credit_note", 305},
    };
    // One builder serves all the cases, so anything it carried over from one document to the next
    // would show as a difference from a golden file.
    TEpsilonInvoiceBuilder builder(db());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray text = builder.BuildInvoiceJson(listed(c.invId));
        const QString file = QStringLiteral("golden/%1.json").arg(QLatin1String(c.file));
        // Comes before the read, so that a file renewed here is also the one compared.
        test::RenewProviderTestFile(file, text);
        const QByteArray golden = test::ReadProviderTestFile(file);
        // The parsed comparison tells a difference in content from one in form, and prints the
        // built text. The byte comparison after it also catches changes in spacing or number
        // format.
        EXPECT_EQ(Json::parse(text.toStdString()), Json::parse(golden.toStdString())) << text.toStdString();
        EXPECT_EQ(text, golden);
    }
}

// Provider 2 takes a document for a public-sector one only when all four of
// its codes are given (provider 1 when any is: ParoxosClientTest).
TEST_P(EpsilonBuildTest, APublicSectorDocumentGivesAllFourCodes)
{
    addDomesticInvoice(301);
    db().exec(QStringLiteral("UPDATE MTRUNITS SET MeasurementUnitUbl = 'H87' WHERE MtrunitID = 1"));
    db().exec(QStringLiteral("UPDATE MTRLS SET CPVCode = '30192000-1'"));
    set(301, "AAITCode", QStringLiteral("AAIT-1"));
    set(301, "ADAMCode", QStringLiteral("21SYMV000000001"));
    set(301, "BudgetType", 1);
    stage(301);
    TEpsilonInvoiceBuilder builder(db());
    // ADACode is still missing, so three codes out of four leave the document an ordinary one:
    // type 0, publishType 1 and no publishDetails at all.
    const Json threeCodes = builder.Envelope(listed(301));
    EXPECT_EQ(threeCodes["transmissionType"], 0);
    EXPECT_EQ(threeCodes["source"]["invoice"]["publishType"], 1);
    EXPECT_FALSE(threeCodes["source"]["invoice"].contains("publishDetails"));

    set(301, "ADACode", QStringLiteral("ΨΩ1Α46ΜΤΛΗ-ΑΒΓ"));
    // The fourth code takes effect without staging again, because both the row and the envelope
    // are made anew. The same document now goes from 0 to 5 and from publishType 1 to 2.
    const Json fourCodes = builder.Envelope(listed(301));
    EXPECT_EQ(fourCodes["transmissionType"], 5);
    EXPECT_EQ(fourCodes["source"]["invoice"]["publishType"], 2);
    EXPECT_EQ(fourCodes["source"]["invoice"]["publishDetails"]["contractingAuthorityID"], "AAIT-1");
    EXPECT_EQ(fourCodes["source"]["invoice"]["invoiceDetails"][0]["cpvCode"], "30192000-1");
}

TEST_P(EpsilonBuildTest, AMarkThatIsNoNumberStopsTheDocument)
{
    addDomesticInvoice(301);
    addCreditNote(305, 301, 1);
    stage(305);
    // The credit note is staged with a numeric mark first, and the text is then written straight
    // into the staged row. The error must quote the offending value, 40000x.
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHcorrelatedInvoices = '40000x' WHERE MyData_DHInvID = 305"));
    EXPECT_EQ(test::errorOf([&] { TEpsilonInvoiceBuilder(db()).Build(listed(305)); }),
              TProviderLookups::BadCorrelatedMark.arg(QStringLiteral("40000x")));
}

QV_INSTANTIATE_ENGINES(EpsilonBuildTest);

} // namespace
