/*
 * Pins the JSON text written for provider 1, first the shared number, escape and layout functions,
 * then the write rules of the invoice classes. The function tests compare a value with its exact
 * text. The document tests fill a TInvoiceDT in memory, call toJson() and look at which members
 * appear. Payments and taxes are gathered in working lists and reach the JSON only after
 * movePaymentMethods() and moveTaxesTotals() have been called.
 */
#include "providers/OrvelikEntities.h"
#include "providers/ProviderJson.h"
#include "tests/providers/ProviderTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qv;
using namespace qv::orvelik;

namespace {

// ---- number forms and escapes ------------------------------------------------------

struct NumberCase {
    double value;
    const char* text;
};

// Fifteen significant digits hide the binary rounding error: 0.1 + 0.2 is held as
// 0.30000000000000004 and comes out as 0.3. Negative zero loses its sign, and an exponent has at
// least two digits, as in 1e-07.
TEST(ProviderJson, NumbersAreWrittenInTheGeneralFormWithFifteenDigits)
{
    const NumberCase cases[] = {
        {10.0, "10"},      {12.4, "12.4"},     {0.5, "0.5"},           {-3.25, "-3.25"},
        {0.1 + 0.2, "0.3"}, {-0.0, "0"},       {100.0 - 30.05, "69.95"}, {1234567.89, "1234567.89"},
        {1e-7, "1e-07"},   {1e20, "1e+20"},    {24, "24"},             {0.125, "0.125"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(JsonNumberText(c.value).toStdString(), c.text) << c.value;
    // JSON has no form for these values, so the text is empty and the caller has to leave the
    // member out.
    EXPECT_TRUE(JsonNumberText(std::numeric_limits<double>::quiet_NaN()).isEmpty());
    EXPECT_TRUE(JsonNumberText(std::numeric_limits<double>::infinity()).isEmpty());
}

TEST(ProviderJson, StoredTextsEscapeEverythingOutsidePrintableAscii)
{
    const Json value = {{"description", "Λάθος\r\n\"x\"\\"}, {"code", 501}};
    EXPECT_EQ(JsonTextOf(value, JsonLayout::compact(), JsonEscape::NonAscii).toStdString(),
              R"({"description":"\u039b\u03ac\u03b8\u03bf\u03c2\u000d\u000a\"x\"\\","code":501})");
    // As sent: UTF-8 kept, only control characters escaped.
    EXPECT_EQ(QString::fromUtf8(JsonTextOf(value)), QStringLiteral(R"({"description":"Λάθος\u000d\u000a\"x\"\\","code":501})"));
    // A character beyond the first plane becomes its surrogate pair.
    EXPECT_EQ(JsonTextOf(Json("\xF0\x9F\x98\x80"), JsonLayout::compact(), JsonEscape::NonAscii).toStdString(),
              R"("\ud83d\ude00")");
}

TEST(ProviderJson, LayoutsIndentByLevelAndJoinLinesWithCrLf)
{
    // The mark does not fit in 32 bits and must keep all its digits. The empty list and object are
    // spelled out because empty braces would not say which of the two is meant.
    const Json value = {{"mark", 400000000000012LL}, {"entityVatNumber", "800123456"}, {"list", Json::array()},
                        {"object", Json::object()}, {"items", {1, 2}}};
    // Empty containers stay on one line even in the indented layout, and no line break follows the
    // last brace.
    EXPECT_EQ(JsonTextOf(value, JsonLayout::indented4()).toStdString(),
              "{\r\n    \"mark\": 400000000000012,\r\n    \"entityVatNumber\": \"800123456\",\r\n    \"list\": [],\r\n"
              "    \"object\": {},\r\n    \"items\": [\r\n        1,\r\n        2\r\n    ]\r\n}");
    EXPECT_EQ(JsonTextOf(value).toStdString(),
              R"({"mark":400000000000012,"entityVatNumber":"800123456","list":[],"object":{},"items":[1,2]})");
}

// ---- write rules ---------------------------------------------------------------------------

TEST(OrvelikDocument, AnInvoiceOfWhichNothingWasAssignedIsTheEmptyDocument)
{
    TRootDT root;
    root.Invoices.emplace_back();
    const QByteArray text = DocumentText(root);
    const QByteArray golden = test::ReadProviderTestFile(QStringLiteral("golden/empty_document.json"));
    EXPECT_EQ(text.toStdString(), golden.toStdString());
    EXPECT_EQ(Json::parse(text.toStdString()), Json::parse(golden.toStdString()));

    // Counterpart, paymentMethods and taxesTotals are missing from the expected names, as they are
    // written only once they hold something.
    const Json invoice = root.toJson()["invoice"][0];
    std::vector<std::string> members;
    for (auto it = invoice.begin(); it != invoice.end(); ++it)
        members.push_back(it.key());
    EXPECT_EQ(members, (std::vector<std::string>{"issuer", "ublFields", "invoiceHeader", "invoiceDetails",
                                                 "invoiceSummary", "invoiceVatAnalysis", "extra"}));
    // The sizes notice a member added to or dropped from these two objects.
    EXPECT_EQ(invoice["extra"].size(), 11u);
    EXPECT_EQ(invoice["invoiceSummary"].size(), 9u);
}

TEST(OrvelikDocument, MembersFollowTheirWriteRules)
{
    TInvoiceDT invoice;
    // An optional text set to "" is written; a plain text "when not empty" is not.
    invoice.Counterpart.Address.Street = QString();
    // The same assignment has opposite results here and on the next line: the plain currency is
    // left out when empty, the optional customerVat is written as "".
    invoice.InvoiceHeader.Currency = QString();
    invoice.Extra.CustomerVat = QString();
    // A number JSON cannot hold leaves its member out, and the rest is written.
    TInvoiceDetailsDT line;
    line.Name = QStringLiteral("Είδος");
    // NaN has no JSON number, so netValue must vanish while vatAmount on the same line survives.
    line.NetValue = std::nan("");
    line.VatAmount = 2.4;
    invoice.InvoiceDetails.push_back(line);
    // The working lists are never written; moved into their maps they are.
    invoice.PaymentMethodsList.emplace_back(12.4, 3, QString());
    invoice.TaxesTotalsList.emplace_back(4, 41, 1, 10.0, 0.36, std::nullopt, QStringLiteral("ZZZ"));
    Json json = invoice.toJson();
    EXPECT_EQ(json["counterpart"], Json::parse(R"({"address":{"street":""}})"));
    EXPECT_FALSE(json["invoiceHeader"].contains("currency"));
    EXPECT_EQ(json["extra"]["customerVat"], "");
    EXPECT_FALSE(json["invoiceDetails"][0].contains("netValue"));
    EXPECT_EQ(json["invoiceDetails"][0]["vatAmount"], 2.4);
    EXPECT_FALSE(json.contains("paymentMethods"));
    EXPECT_FALSE(json.contains("taxesTotals"));

    // Moving empties the working list. The JSON has to be made again afterwards, since the earlier
    // copy does not follow the invoice.
    invoice.movePaymentMethods();
    invoice.moveTaxesTotals();
    EXPECT_TRUE(invoice.PaymentMethodsList.empty());
    json = invoice.toJson();
    // The constructor takes the amount before the type, but the type is written first, and the
    // empty third argument leaves no member.
    EXPECT_EQ(json["paymentMethods"], Json::parse(R"({"paymentMethodDetails":[{"type":3,"amount":12.4}]})"));
    // The third constructor argument, 1, becomes id and is written after the amounts, while the
    // nullopt leaves no member.
    EXPECT_EQ(json["taxesTotals"],
              Json::parse(R"({"taxes":[{"taxType":4,"taxCategory":41,"underlyingValue":10,"taxAmount":0.36,"id":1,)"
                          R"("ublTaxCategory":"ZZZ"}]})"));
    // A counterpart with nothing assigned is left out entirely.
    EXPECT_FALSE(TInvoiceDT().toJson().contains("counterpart"));
}

} // namespace
