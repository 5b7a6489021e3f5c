// A document that names its counterpart by VAT number (an invoice, 1.1) for a
// Greek customer without a valid one is refused before its number on every
// road that issues, in Greek and naming the customer, while a retail receipt
// for the same customer issues. The customers: the seeded retail customer
// ("000000000"), one whose VAT number is empty, one with a wrong check digit. The roads: the editor, notes made into an invoice,
// the cash register's workstation, the provider's, and the send run of a
// document issued before the issue checked. Both engines, against the fake
// myDATA, provider and cash register.
#include "devices/DeviceFiles.h"
#include "documents/TTranformDocsService.h"
#include "documents/editor/CashRegisterStep.h"
#include "mydata/InvoicesDocCheck.h"
#include "tests/documents/EditorWindowFixture.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/providers/ProgramHandOff.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeFiscalDevices.h"
#include "tests/support/FakeProvider.h"
#include "transmission/DocumentTransmission.h"

#include <QAction>
#include <functional>

namespace qv::test {
namespace {

class CounterpartVatNumber : public EditorWindowDbTest {
protected:
    struct Customer {
        const char* what;
        int id = 0;
        QString name;
        QString vat; // as stored
    };

    void SetUp() override
    {
        EditorWindowDbTest::SetUp();
        if (IsSkipped())
            return;
        const auto entered = [&](const QString& name, const QString& vat) {
            return SaveCustomer(db(), -1, [&](TCustomer& c) {
                FillDomesticCustomer(c);
                c.CustName = name;
                c.VatNum = vat;
                c.Address = QStringLiteral("Ερμού 5");
                c.City = QStringLiteral("Αθήνα");
                c.Zip = QStringLiteral("10563");
            });
        };
        // Its VAT number empty, as a company's older data may hold it (the
        // customer's window stores none as "000000000" for a new customer, and
        // an emptied one as none at all, which the editor does not pick).
        const int none = entered(QStringLiteral("Βιβλιοπωλείο Ασημάκη"), QStringLiteral("123450011"));
        db().exec(QStringLiteral("UPDATE CUSTOMERS SET VatNum = '' WHERE CustID = ?"), {none});
        const int wrongDigit = entered(QStringLiteral("Ανθοπωλείο Ζαφειρίου"), QStringLiteral("094019246"));
        customers = {
            {"the retail customer's 000000000", kRetailCustomer, QStringLiteral("Πελάτης Λιανικής"),
             QStringLiteral("000000000")},
            {"no VAT number", none, QStringLiteral("Βιβλιοπωλείο Ασημάκη"), QString()},
            {"a wrong check digit", wrongDigit, QStringLiteral("Ανθοπωλείο Ζαφειρίου"), QStringLiteral("094019246")},
        };
        ASSERT_TRUE(vatOf(none).isEmpty());
    }
    void TearDown() override
    {
        handOff.reset();
        provider.reset();
        EditorWindowDbTest::TearDown();
    }

    // The workstation as a shop without devices: the retail receipts sent
    // from here, the invoices unsigned; read again as at a new start.
    void plainWorkstation()
    {
        setParams(QStringLiteral("DriverB = 0"));
        setSeries(kInvoice, QStringLiteral("InvSigned = 0"));
        setSeries(kRetail, QStringLiteral("InvSigned = 0, MyData_sendDoc = 1"));
        readSettings();
    }
    void readSettings()
    {
        main = std::make_unique<TDmMain>(db(), 0, 0, QStringLiteral("test"));
        main->vClntSrv = 0;
        main->vClntVlSer = QStringLiteral("TESTWS");
        lookups = std::make_unique<TDbDocumentLookups>(db(), *main);
    }

    // The editor's road over the document entered through the module (its
    // save and its print answered Yes), with the services and the hand-off given.
    void issueInFlow(ProviderHandOff* to = nullptr)
    {
        prompt.answer(PromptButton::Yes);
        prompt.answer(PromptButton::Yes);
        TNewInvFlowView view;
        TNewInvFlow flow(*dm, *print, TTransmissionRoute{db(), *main, to}, view, services);
        told << errorOf([&] { flow.aPostNewInv(); });
    }
    int enteredAndIssued(int seriesId, const Customer& c, ProviderHandOff* to = nullptr)
    {
        startNew(seriesId, c.id, c.vat);
        addLine(QStringLiteral("000004"), 2, 12.40);
        issueInFlow(to);
        return dm->doc().header().InvID;
    }

    // What the check says of the customer's VAT number in the invoice named so.
    static QString refusal(const QString& document, const Customer& c)
    {
        return QStringLiteral("Το πεδίο «ΑΦΜ» (vatNumber) του λήπτη του παραστατικού %1 δεν είναι έγκυρο (%2· %3).")
            .arg(document, c.vat.isEmpty() ? QStringLiteral("κενό") : QStringLiteral("τιμή «%1»").arg(c.vat),
                 mydata::CheckReasons::CounterpartWithoutVatNumber.arg(QStringLiteral("1.1"), c.name));
    }
    bool toldLine(const QString& line) const
    {
        for (const QString& text : told)
            if (text.split(QStringLiteral("\r\n")).contains(line))
                return true;
        return false;
    }
    int counter(int seriesId)
    {
        return value(QStringLiteral("SELECT s.SeriesNum FROM SERIES c JOIN SERIES s ON s.SeriesID = "
                                    "COALESCE(c.SSeries, c.SeriesID) WHERE c.SeriesID = ?"),
                     {seriesId})
            .toInt();
    }
    int number(int invId) { return stored(invId, "InvNum").toInt(); }
    int registered() const
    {
        int commands = 0;
        for (const FakeDeviceDriver::Taken& t : driver.taken())
            if (t.lines != QStringList{QStringLiteral("VOID_DOCUMENT")})
                ++commands;
        return commands;
    }

    QList<Customer> customers;
    QStringList told; // what the road showed or raised
    TNewInvFlowServices services;
    FakeCashRegisterDriver driver{devices::CashRegisterFolder()};
    std::unique_ptr<FakeProvider1> provider;
    std::unique_ptr<ProviderHandOff> handOff;
};

// Roads × customers: the invoice refused before its number (for the send run,
// which meets a document issued before the issue checked: not posted), with
// the sentence naming the customer; the retail receipt for the same customer
// issued and delivered by the same road.
TEST_P(CounterpartVatNumber, AnInvoiceWithoutItsCustomersVatNumberIsRefusedOnEveryRoadAndARetailReceiptIssues)
{
    struct Road {
        const char* name;
        std::function<void()> prepare;
        // Enters a document of the series for the customer and tries to issue it; its id.
        std::function<int(int seriesId, const Customer&)> issue;
        // How many documents the road has delivered (to myDATA, the provider, the register).
        std::function<int()> delivered;
        bool issuedBefore = false; // the send run: the document was numbered before the check
    };
    const auto toMyData = [&] { return int(mydata->received().size()); };
    const QList<Road> roads{
        {"the editor", [&] { plainWorkstation(); },
         [&](int seriesId, const Customer& c) {
             TfrNewInv& w = open();
             pick(w.seriesBox(), seriesId);
             typeField(w.nameEdit(), c.name);
             const int last = w.linesGrid()->model()->rowCount() - 1;
             typeCell(last, TInvLinesModel::MtrlDesc, QStringLiteral("εμπορευμα 24*"), false);
             QApplication::processEvents();
             typeCell(last, TInvLinesModel::Qty, QStringLiteral("2"));
             leaveLine(last);
             EXPECT_EQ(w.Data().doc().header().CustID.value_or(0), c.id);
             prompt.answer(PromptButton::Yes); // save
             prompt.answer(PromptButton::Yes); // print
             w.postAction()->trigger();
             told << prompt.texts();
             return w.Data().doc().header().InvID;
         },
         toMyData},
        {"notes made into an invoice", [&] { plainWorkstation(); },
         [&](int seriesId, const Customer& c) {
             if (seriesId != kInvoice)
                 return enteredAndIssued(seriesId, c);
             const int note = issued(kDeliveryNote, c.id, {{QStringLiteral("000004"), 2}});
             transmit(note, QString::number(400001000000100LL + note)); // as its sending stores it
             TTranformDocsService& chosen = TTranformDocsService::GetInstance();
             chosen.ClearFields();
             chosen.AddIdToList(note);
             dm = module();
             dm->pTransformDaToInvo(kInvoice, tInvCmd::cmtransDaToInvo);
             chosen.ClearFields();
             issueInFlow();
             EXPECT_EQ(stored(note, "FullyTransfer"), QStringLiteral("0")); // left to invoice
             return dm->doc().header().InvID;
         },
         toMyData},
        {"the send run of a document issued before",
         [&] { plainWorkstation(); },
         [&](int seriesId, const Customer& c) {
             const int invId = issued(seriesId, c.id, {{QStringLiteral("000004"), 2}});
             const std::unique_ptr<TfrMyDataSubmit> submit = submissionWindowOfMay();
             submit->tlbSendClick();
             told << prompt.texts();
             return invId;
         },
         toMyData, true},
        {"the cash register's workstation",
         [&] {
             plainWorkstation();
             setParams(QStringLiteral("DriverB = 7"));
             db().exec(QStringLiteral("UPDATE MTRLS SET Cashier_DeptNum = 2 WHERE MtrlCode = '000004'"));
             db().exec(QStringLiteral("UPDATE PAYMENT SET CashierPaymentType = 1 WHERE PaymentID = 1000"));
             setSeries(kInvoice, QStringLiteral("InvSigned = 1"));
             setSeries(kRetail, QStringLiteral("InvSigned = 1"));
             readSettings();
             clock.setOnSleep([this](int ms) { driver.poll(ms); });
             services.cashRegister = DatecsCashRegisterStep(db());
         },
         [&](int seriesId, const Customer& c) { return enteredAndIssued(seriesId, c); },
         [&] { return registered(); }},
        {"the provider's workstation",
         [&] {
             services = {};
             plainWorkstation();
             useProvider(1, 0);
             provider = std::make_unique<FakeProvider1>(QStringLiteral("user"), QStringLiteral("κωδικός"));
             db().exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderSendUrl = ? WHERE ProviderId = 1"),
                       {provider->url()});
             handOff = ProgramHandOff(db());
         },
         [&](int seriesId, const Customer& c) { return enteredAndIssued(seriesId, c, handOff.get()); },
         [&] { return int(provider->sends().size()); }},
    };
    for (const Road& road : roads) {
        road.prepare();
        for (const Customer& c : customers) {
            SCOPED_TRACE(std::string(road.name) + ", " + c.what);
            // The invoice.
            const int counterBefore = counter(kInvoice);
            const int deliveredBefore = road.delivered();
            told.clear();
            prompt.clear();
            const int invoice = road.issue(kInvoice, c);
            ASSERT_GT(invoice, 0) << told.join(QStringLiteral("\n")).toStdString();
            if (road.issuedBefore) {
                EXPECT_TRUE(toldLine(refusal(QStringLiteral("ΤΙΠ %1").arg(number(invoice)), c)))
                    << told.join(QStringLiteral("\n")).toStdString();
                EXPECT_TRUE(stored(invoice, "MyData_invoiceMark").isEmpty());
            } else {
                EXPECT_TRUE(toldLine(refusal(QStringLiteral("ΤΙΠ (υπό έκδοση)"), c)))
                    << told.join(QStringLiteral("\n")).toStdString();
                EXPECT_TRUE(told.join(QStringLiteral("\r\n")).contains(TDocumentTransmission::NotIssuedRefused));
                EXPECT_EQ(number(invoice), 0);
                EXPECT_EQ(counter(kInvoice), counterBefore);
                EXPECT_EQ(count(QStringLiteral("TAKINGS"), QStringLiteral("InvID = ?"), {invoice}), 0);
                EXPECT_EQ(count(QStringLiteral("MyData_DocHeader"), QStringLiteral("MyData_DHInvID = ?"), {invoice}), 0);
            }
            EXPECT_EQ(road.delivered(), deliveredBefore);

            // A retail receipt for the same customer: issued and delivered.
            told.clear();
            prompt.clear();
            const int receipt = road.issue(kRetail, c);
            EXPECT_GT(number(receipt), 0) << told.join(QStringLiteral("\n")).toStdString();
            EXPECT_EQ(road.delivered(), deliveredBefore + 1) << told.join(QStringLiteral("\n")).toStdString();
        }
    }
}

QV_INSTANTIATE_ENGINES(CounterpartVatNumber);

} // namespace
} // namespace qv::test
