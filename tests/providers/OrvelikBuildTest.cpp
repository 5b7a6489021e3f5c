#include "mydata/MyDataInsert.h"
#include "providers/OrvelikInvoiceBuilder.h"
#include "providers/ProviderListing.h"
#include "shell/core/Errors.h"
#include "tests/providers/ProviderTestFiles.h"
#include "tests/providers/ProviderFixture.h"
#include "tests/support/ErrorOf.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::orvelik;

namespace {

class OrvelikBuildTest : public test::ProviderDocumentsTest {
protected:
    TProviderDocumentRow listed(int invId)
    {
        const std::optional<TProviderDocumentRow> row = ReadProviderDocument(db(), selection(), invId);
        if (!row)
            throw std::runtime_error("document " + std::to_string(invId) + " is not listed");
        return *row;
    }

    Json built(int invId) { return TOrvelikInvoiceBuilder(db()).Build(listed(invId)).toJson()["invoice"][0]; }
};

struct GoldenCase {
    const char* file; // golden/<file>.json
    int invId;
};

// Each document as provider 1 receives it, the same JSON and, where the layout
// is ours, the same bytes.
TEST_P(OrvelikBuildTest, EachStagedDocumentBuildsItsExpectedJson)
{
    addDomesticInvoice(301);
    addPrepaidRetailReceipt(302);
    addInvoiceWithFreight(303);
    for (int invId : {301, 302, 303})
        stage(invId);
    const GoldenCase cases[] = {
        {"domestic_invoice", 301},
        {"retail_receipt_prepaid", 302},
        {"invoice_with_freight", 303},
    };
    TOrvelikInvoiceBuilder builder(db());
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray text = builder.BuildInvoiceJson(listed(c.invId));
        test::RenewProviderTestFile(QStringLiteral("golden/%1.json").arg(QLatin1String(c.file)), text);
        const QByteArray golden = test::ReadProviderTestFile(QStringLiteral("golden/%1.json").arg(QLatin1String(c.file)));
        EXPECT_EQ(Json::parse(text.toStdString()), Json::parse(golden.toStdString())) << text.toStdString();
        EXPECT_EQ(text, golden);
    }
}

// The card prepayments are read for each document: a builder that built a
// prepaid document first gives the next one its whole total.
TEST_P(OrvelikBuildTest, EachDocumentPaysItsOwnTotalLessItsOwnPrepayments)
{
    addPrepaidRetailReceipt(302);
    addDomesticInvoice(301);
    stage(302);
    stage(301);
    TOrvelikInvoiceBuilder builder(db());
    const Json prepaid = builder.Build(listed(302)).toJson()["invoice"][0];
    const Json whole = builder.Build(listed(301)).toJson()["invoice"][0];
    EXPECT_EQ(prepaid["paymentMethods"]["paymentMethodDetails"][0]["amount"], 7.4); // 12.40 less 5.00
    EXPECT_EQ(whole["paymentMethods"]["paymentMethodDetails"][0]["amount"], whole["invoiceSummary"]["totalPrintGrossValue"]);

    // Prepayments of the whole total or more leave one payment of 0.
    addCardPrepayment(2, 302, 8.00, 400000000000902LL);
    EXPECT_EQ(built(302)["paymentMethods"], Json::parse(R"({"paymentMethodDetails":[{"type":3,"amount":0}]})"));
}

// A public-sector document carries the UBL codes of its lines, and stops at a
// line whose unit has no PEPPOL code or whose item has no CPV code.
TEST_P(OrvelikBuildTest, APublicSectorDocumentNeedsThePeppolAndCpvCodesOfItsLines)
{
    addDomesticInvoice(301);
    set(301, "AAITCode", QStringLiteral("AAIT-1"));
    set(301, "ADAMCode", QStringLiteral("21SYMV000000001"));
    set(301, "BudgetType", 1);
    set(301, "ADACode", QStringLiteral("ΨΩ1Α46ΜΤΛΗ-ΑΒΓ"));
    set(301, "B2G_OrganizationalUnitCode", QStringLiteral("1.2.3"));
    db().exec(QStringLiteral("UPDATE CUSTOMERS SET B2GPartyName = 'Δήμος Θεσσαλονίκης', "
                             "B2G_OrganizationalUnitName = 'Διεύθυνση Προμηθειών' WHERE CustID = 1"));
    stage(301);

    TOrvelikInvoiceBuilder builder(db());
    EXPECT_EQ(test::errorOf([&] { builder.Build(listed(301)); }), TOrvelikInvoiceBuilder::NoPeppolCode + "ΤΕΜ");
    db().exec(QStringLiteral("UPDATE MTRUNITS SET MeasurementUnitUbl = 'H87' WHERE MtrunitID = 1"));
    EXPECT_EQ(test::errorOf([&] { builder.Build(listed(301)); }), TOrvelikInvoiceBuilder::NoCpvCode + "ΕΜΠΟΡΕΥΜΑ 24%");
    db().exec(QStringLiteral("UPDATE MTRLS SET CPVCode = '30192000-1'"));

    const Json invoice = built(301);
    EXPECT_EQ(invoice["ublFields"]["invoiceTypeCode"], "380");
    EXPECT_EQ(invoice["ublFields"]["issuerInfo"]["name"], "Εταιρεία προς επίδειξη");
    EXPECT_EQ(invoice["ublFields"]["delivery"]["name"], "Δήμος Θεσσαλονίκης");
    EXPECT_EQ(invoice["b2g"], Json::parse(R"({"accountingCustomerPartyId":"AAIT-1","contractDocumentId":"21SYMV000000001",)"
                                          R"("projectReference":{"type":1,"id":"ΨΩ1Α46ΜΤΛΗ-ΑΒΓ"},)"
                                          R"("buyerReference":{"orgUnitName":"Διεύθυνση Προμηθειών","orgUnitCode":"1.2.3"}})"));
    for (const Json& line : invoice["invoiceDetails"]) {
        EXPECT_EQ(line["ublVatCategory"], "S");
        EXPECT_EQ(line["ublMeasurementUnit"], "H87");
        EXPECT_EQ(line["ublCpvCode"], "30192000-1");
    }
    EXPECT_EQ(invoice["taxesTotals"]["taxes"][0]["ublTaxCategory"], "ZZZ");
}

// What decides the counterpart and the header's movement members.
TEST_P(OrvelikBuildTest, CounterpartAndMovementMembersFollowTheDocumentsType)
{
    addDomesticInvoice(301);
    addPrepaidRetailReceipt(302);
    // A domestic invoice names the buyer's VAT number, country and branch, and only postal code and city.
    stage(301);
    stage(302);
    EXPECT_EQ(built(301)["counterpart"], Json::parse(R"({"vatNumber":"094000001","country":"GR","branch":0,)"
                                                     R"("address":{"postalCode":"54624","city":"Θεσσαλονίκη"}})"));
    // A retail receipt that moves no goods has no counterpart.
    EXPECT_FALSE(built(302).contains("counterpart"));
    // A buyer abroad is named ("gr" in any letter case is at home).
    db().exec(QStringLiteral("UPDATE COUNTRY SET CountryInterCode = 'gr' WHERE CountryID = 1000"));
    EXPECT_FALSE(built(301)["counterpart"].contains("name"));
    db().exec(QStringLiteral("UPDATE CUSTOMERS SET CountryID = 1005 WHERE CustID = 1"));
    EXPECT_EQ(built(301)["counterpart"]["name"], "Πελάτης Χονδρικής");
}

QV_INSTANTIATE_ENGINES(OrvelikBuildTest);

} // namespace
