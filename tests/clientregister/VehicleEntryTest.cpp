#include "clientregister/VehicleEntry.h"
#include "clientregister/VehiclesList.h"
#include "tests/clientregister/RegisterFixture.h"
#include "tests/support/ErrorOf.h"

using namespace qv;
using json = nlohmann::ordered_json;

namespace {

// A body built from values filled in for a service type.
struct BodyCase {
    const char* name;
    int type;
    std::function<void(TVehicleEntryValues&)> fill;
    const char* body;
};

class VehicleEntryTest : public test::RegisterTest {
protected:
    TeCustomer& client(int type)
    {
        TeCustomer* c = clients.GetCustomer(type, TRegisterAccount::ofCompany(db()));
        EXPECT_NE(c, nullptr);
        return *c;
    }
    static TChargeType category(int id, int chargeType)
    {
        return TChargeType::of(json{{"id", id}, {"nonIssueInvoice", chargeType}, {"description", "κατηγορία"}});
    }
    static TVehicleEntryValues plate(const QString& p)
    {
        TVehicleEntryValues v;
        v.plate = p;
        return v;
    }

    TRegisterClients clients;
};

} // namespace

TEST_P(VehicleEntryTest, TheEntryBodyFollowsTheServiceKindAndType)
{
    const BodyCase cases[] = {
        {"late, after a connection failure", 20,
         [](TVehicleEntryValues& v) {
             v.connectionFailure = true;
             v.entryTime = QDateTime(QDate(2026, 12, 14), QTime(7, 5, 9, 120));
             v.vehicleType = QStringLiteral(" Φορτηγό ");
         },
         R"({"aaedeUserId":"","branch":3,"transmissionFailure":1,"creationDateTime":"2026-12-14T07:05:09.120Z",)"
         R"("useCase":{"parkingCarWash":{"vehicleRegistrationNumber":"IKA1234","vehicleCategory":"Φορτηγό",)"
         R"("vehicleMovementPurpose":5}},"mixedService":false})"},
        {"recurring, mixed service of both", 22,
         [](TVehicleEntryValues& v) {
             v.serviceKind = TServiceKind::Recurring;
             v.customerVat = QStringLiteral(" 094014201 ");
             v.customerCountry = QStringLiteral("CY");
             v.mixedService = true;
         },
         R"({"aaedeUserId":"","branch":3,"recurringService":true,"customerVatNumber":"094014201","customerCountry":"CY",)"
         R"("useCase":{"parkingCarWash":{"vehicleRegistrationNumber":"IKA1234","vehicleCategory":"",)"
         R"("vehicleMovementPurpose":5}},"mixedService":true})"},
        {"continuous by right, dates in either order", 30,
         [](TVehicleEntryValues& v) {
             v.serviceKind = TServiceKind::Continuous;
             v.fromDate = QDate(2026, 6, 10);
             v.toDate = QDate(2026, 6, 1);
             v.brand = QStringLiteral(" Fiat ");
             v.foreignPlate = true;
         },
         R"({"aaedeUserId":"","branch":3,"continuousService":true,"fromAgreedPeriodDate":"2026-06-01",)"
         R"("toAgreedPeriodDate":"2026-06-10","useCase":{"garage":{"foreignVehicleRegistrationNumber":"IKA1234",)"
         R"("vehicleCategory":"","vehicleFactory":"Fiat","vehicleMovementPurpose":5}}})"},
        {"lease with its free periodicity, picked up elsewhere", 10,
         [](TVehicleEntryValues& v) {
             v.serviceKind = TServiceKind::Continuous;
             v.lease = true;
             v.fromDate = v.toDate = QDate(2026, 7, 1);
             v.periodicityMonth = 5;
             v.periodicityOther = QStringLiteral("Κάθε τρίμηνο");
             v.category = category(104, 0);
             v.diffPickup = true;
             v.pickupLocation = QStringLiteral("Λιμάνι");
         },
         R"({"aaedeUserId":"","branch":3,"continuousLeaseService":true,"fromAgreedPeriodDate":"2026-07-01",)"
         R"("toAgreedPeriodDate":"2026-07-01","PeriodicityOther":"Κάθε τρίμηνο","useCase":{"rental":)"
         R"({"vehicleRegistrationNumber":"IKA1234","vehicleMovementPurpose":104,"isDiffVehPickupLocation":true,)"
         R"("vehiclePickupLocation":"Λιμάνι"}}})"},
    };
    for (const auto& c : cases) {
        TVehicleEntryValues v = plate(QStringLiteral("ΙΚΑ-1234"));
        c.fill(v);
        EXPECT_EQ(VehicleEntryBody(v, client(c.type)).dump(), json::parse(c.body).dump()) << c.name;
    }
}

TEST_P(VehicleEntryTest, TheChargeSendsTheDocumentOnlyWhereOneSettlesIt)
{
    const BodyCase cases[] = {
        {"an invoice of a continuous service names its counterparty", 20,
         [](TVehicleEntryValues& v) {
             v.serviceKind = TServiceKind::Continuous;
             v.category = category(201, 0);
             v.documentKind = 2;
             v.counterpartyVat = QStringLiteral("998877665");
             v.amount = 40;
         },
         R"({"initialDclId":77,"aaedeUserId":"","providedServiceCategoryId":201,"invoiceKindId":2,)"
         R"("invoiceCounterparty":"998877665","invoiceCounterpartyCountry":"GR","amount":40.0})"},
        {"on the recurring page it does not", 20,
         [](TVehicleEntryValues& v) {
             v.serviceKind = TServiceKind::Recurring;
             v.category = category(201, 0);
             v.documentKind = 2;
             v.counterpartyVat = QStringLiteral("998877665");
         },
         R"({"initialDclId":77,"aaedeUserId":"","providedServiceCategoryId":201,"invoiceKindId":2})"},
        {"a category without a document sends no kind", 30,
         [](TVehicleEntryValues& v) {
             v.category = category(303, 1);
             v.documentKind = 1;
             v.amount = 12;
             v.comments = QStringLiteral("  ");
         },
         R"({"initialDclId":77,"aaedeUserId":"","providedServiceCategoryId":303})"},
        {"the other service of category 5", 21,
         [](TVehicleEntryValues& v) {
             v.category = category(5, 0);
             v.documentKind = 1;
             v.otherService = QStringLiteral("Κέρωμα");
             v.comments = QStringLiteral("Πελάτης τακτικός");
         },
         R"({"initialDclId":77,"aaedeUserId":"","providedServiceCategoryId":5,"invoiceKindId":1,)"
         R"("providedServiceCategoryOther":"Κέρωμα","comments":"Πελάτης τακτικός"})"},
    };
    for (const auto& c : cases) {
        TVehicleEntryValues v = plate(QStringLiteral("IKA1234"));
        v.vehicleId = 77;
        c.fill(v);
        EXPECT_EQ(VehicleChargeBody(v, client(c.type)).dump(), json::parse(c.body).dump()) << c.name;
    }
}

TEST_P(VehicleEntryTest, OkNeedsWhatTheChosenServiceAndDocumentAsk)
{
    const struct {
        const char* name;
        int type;
        bool inUse;
        std::function<void(TVehicleEntryValues&)> fill;
        bool complete;
    } cases[] = {
        {"three characters", 20, false, [](TVehicleEntryValues& v) { v.plate = QStringLiteral(" IK "); }, false},
        {"four", 20, false, [](TVehicleEntryValues&) {}, true},
        {"held open", 20, true, [](TVehicleEntryValues&) {}, false},
        {"recurring without a VAT number", 20, false,
         [](TVehicleEntryValues& v) { v.serviceKind = TServiceKind::Recurring; }, false},
        {"recurring with one", 20, false,
         [](TVehicleEntryValues& v) {
             v.serviceKind = TServiceKind::Recurring;
             v.customerVat = QStringLiteral("094014201");
         },
         true},
        {"an invoice without its counterparty", 20, false,
         [](TVehicleEntryValues& v) {
             v.category = category(201, 0);
             v.documentKind = 2;
             v.counterpartyVat = QStringLiteral("12345678");
         },
         false},
        {"the other service left empty", 20, false,
         [](TVehicleEntryValues& v) {
             v.category = category(5, 0);
             v.otherService = QStringLiteral("  ");
         },
         false},
        {"a repair lease without its amount", 30, false,
         [](TVehicleEntryValues& v) {
             v.category = category(301, 0);
             v.lease = true;
         },
         false},
        {"a parking lease needs none", 20, false,
         [](TVehicleEntryValues& v) {
             v.category = category(201, 0);
             v.lease = true;
         },
         true},
    };
    for (const auto& c : cases) {
        TVehicleEntryValues v = plate(QStringLiteral("IKA1"));
        c.fill(v);
        EXPECT_EQ(VehicleEntryComplete(v, c.type, c.inUse), c.complete) << c.name;
    }
}

TEST_P(VehicleEntryTest, AnEntryIsReadBackForItsCharge)
{
    TVehicleDataDM dm(db());
    dm.setClient(&client(20));
    json entry = json::parse(R"({"idDcl":901,"mixedService":true,"parkingCarWashType":)"
                             R"({"foreignVehicleRegistrationNumber":"B-XY 77","vehicleCategory":"Βαν"},)"
                             R"("continuousService":true,"fromAgreedPeriodDate":"2026-05-01","toAgreedPeriodDate":"2026-08-31",)"
                             R"("periodicity":2,"updates":[{"providedServiceCategoryId":202,"invoiceKindId":2,)"
                             R"("invoiceCounterparty":"998877665","invoiceCounterpartyCountry":"CY","amount":18.5,)"
                             R"("comments":"Μηνιαία"}]})");
    TVehicleEntryValues v = dm.Load(entry);
    EXPECT_FALSE(v.isNew);
    EXPECT_EQ(v.vehicleId, 901u);
    EXPECT_TRUE(v.foreignPlate);
    EXPECT_EQ(v.plate, QStringLiteral("B-XY 77"));
    EXPECT_EQ(v.vehicleType, QStringLiteral("Βαν"));
    EXPECT_TRUE(v.mixedService);
    EXPECT_EQ(v.serviceKind, TServiceKind::Continuous);
    EXPECT_TRUE(v.lease); // a continuous service with a periodicity is a lease
    EXPECT_EQ(v.periodicityMonth, 1);
    EXPECT_EQ(v.fromDate, QDate(2026, 5, 1));
    EXPECT_EQ(v.toDate, QDate(2026, 8, 31));
    ASSERT_TRUE(v.category);
    EXPECT_EQ(v.category->ID, 202);
    EXPECT_EQ(v.documentKind, 2);
    EXPECT_EQ(v.counterpartyVat, QStringLiteral("998877665"));
    EXPECT_EQ(v.counterpartyCountry, QStringLiteral("CY"));
    EXPECT_DOUBLE_EQ(v.amount, 18.5);
    EXPECT_EQ(v.comments, QStringLiteral("Μηνιαία"));

    // A recurring service, nested as the register may write it, without updates.
    entry = json::parse(R"({"idDcl":902,"parkingCarWashType":{"vehicleRegistrationNumber":"IKA1234"},)"
                        R"("recurringService":{"customerVatNumber":"094014201","customerCountry":"GR"}})");
    v = dm.Load(entry);
    EXPECT_EQ(v.serviceKind, TServiceKind::Recurring);
    EXPECT_EQ(v.customerVat, QStringLiteral("094014201"));
    EXPECT_EQ(v.counterpartyVat, QString());
    EXPECT_EQ(v.documentKind, 2); // the recurring page lists only invoices
    ASSERT_TRUE(v.category);
    EXPECT_EQ(v.category->ID, 201); // none named: the first
    EXPECT_EQ(v.comments, QString());
}

TEST_P(VehicleEntryTest, TheCommandsFollowTheEntrysState)
{
    const struct {
        std::optional<int> state;
        TVehicleCommands commands;
    } cases[] = {
        {std::nullopt, {false, false, false, false}}, {1, {true, true, true, true}},
        {2, {false, false, true, true}},              {3, {true, true, true, true}},
        {4, {true, true, true, true}},                {5, {false, false, true, false}},
        {6, {false, false, false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TVehicleCommands::forState(c.state), c.commands) << c.state.value_or(-1);
}

TEST_P(VehicleEntryTest, ASettlingDocumentIsAMarkAReceiptOrNothing)
{
    TSettlingDocument d;
    EXPECT_FALSE(SettlingDocumentBody(5, d));
    EXPECT_FALSE(SettlingDocumentComplete(d, false));
    EXPECT_TRUE(SettlingDocumentComplete(d, true));
    d.mark = QStringLiteral(" 400001000801 ");
    EXPECT_TRUE(SettlingDocumentComplete(d, false));
    EXPECT_EQ(SettlingDocumentBody(5, d)->dump(), R"({"aaedeUserId":"","correlatedDCLids":5,"mark":400001000801})");
    d.source = TSettlingDocument::Source::FiscalReceipt;
    EXPECT_FALSE(SettlingDocumentBody(5, d)); // the MARK of the other tab is not sent
    d.serial = QStringLiteral("ΑΒΓ1");
    d.receiptNumber = QStringLiteral("99999999999999999999");
    EXPECT_EQ(test::errorOf([&] { SettlingDocumentBody(5, d); }), TAllVehiclesDM::BadNumber);
}

QV_INSTANTIATE_ENGINES(VehicleEntryTest);
