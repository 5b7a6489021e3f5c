#include "documents/ui/TfrNewInv.h"

#include "clientregister/ui/VehicleMarkTab.h"
#include "clientregister/ui/VehicleMarkWindows.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/core/StandardQuestions.h"
#include "tests/documents/FlowFixture.h"
#include "tests/support/FakeClientRegister.h"
#include "tests/support/Screenshot.h"
#include "tests/support/LaptopScreenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace qv::test {
namespace {

// The editor of a company with access to the fake register middleware, whose
// retail receipts are transmitted to the fake myDATA.
class EditorRegisterTab : public FlowDbTest {
protected:
    static inline const QString Mark = QStringLiteral("400001923874561");

    void SetUp() override
    {
        FlowDbTest::SetUp();
        if (IsSkipped())
            return;
        home.write(QStringLiteral("cSr.dat"), FakeClientRegister::superUserSettings());
        reg = std::make_unique<FakeClientRegister>();
        db().exec(QStringLiteral("UPDATE COMPANY SET ePelatesSrvUrl = ?, ePelatesPass = ?, MyData_branchCode = 0"),
                  {reg->url(), SealForStorage(QLatin1String(FakeClientRegister::UserId))});
        setSeries(kRetail, QStringLiteral("MyData_sendDoc = 1"));
        SetModalDialogRunner([this](QDialog& dialog) {
            dialogs << dialog.metaObject()->className();
            if (auto* vehicles = qobject_cast<TfrCorrelatedVehicles*>(&dialog))
                correlatedRows = vehicles->grid()->rowCount();
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        window.reset();
        SetModalDialogRunner(nullptr);
        reg.reset();
        FlowDbTest::TearDown();
    }

    TfrNewInv& open(TNewInvRequest request)
    {
        window.reset();
        window = std::make_unique<TfrNewInv>(TNewInvContext{db(), *main, nullptr, {}, {}, &clients}, request);
        window->show();
        QApplication::processEvents();
        return *window;
    }
    TePelatesTab& tab() { return *window->registerTab(); }
    void addService(int srvcId, const QString& name)
    {
        db().exec(QStringLiteral("INSERT INTO COMPANYePelatesServices (COMPANY, SrvcID, SrvcName) VALUES (1, ?, ?)"),
                  {srvcId, name});
    }
    // An issued retail receipt with the plate; transmitted (MARK and UID) unless said.
    int receipt(const QString& plate, bool transmitted = true)
    {
        const int id = issued(kRetail, kRetailCustomer, {{QStringLiteral("000004"), 1}});
        db().exec(QStringLiteral("UPDATE INVOICES SET TruckNo = ? WHERE InvID = ?"), {plate, id});
        if (transmitted)
            transmit(id, Mark);
        return id;
    }
    static void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // The grid's row showing the register entry.
    int rowOf(qint64 entryId)
    {
        QTableWidget* grid = tab().grid();
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 3)->text() == QString::number(entryId))
                return r;
        return -1;
    }
    int correlations() { return count(QStringLiteral("ePelatesCorrelated")); }

    std::unique_ptr<FakeClientRegister> reg;
    TRegisterClients clients;
    std::unique_ptr<TfrNewInv> window;
    QStringList dialogs;
    int correlatedRows = -1;
};

TEST_P(EditorRegisterTab, ShownOnlyForATransmittedDocumentOfACompanyWithTheRegister)
{
    addService(20, QStringLiteral("Υπηρεσίες πάρκινγκ"));
    const int sent = receipt(QStringLiteral(" ΙΚΑ-1234 "));
    const int unsent = receipt(QStringLiteral("ΙΚΑ-1234"), false);
    const int note = issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 1}});
    transmit(note, QStringLiteral("400001923874562"));

    // A transmitted receipt: the tab, its one service chosen, the document's plate.
    open({tInvCmd::cmeditInvo, sent});
    EXPECT_TRUE(window->registerTabShown());
    EXPECT_EQ(window->tabs()->tabText(window->tabs()->indexOf(window->registerTab())), QStringLiteral("e-Pelates"));
    EXPECT_EQ(tab().serviceBox()->currentText(), QStringLiteral("Υπηρεσίες πάρκινγκ"));
    ASSERT_NE(tab().client(), nullptr);
    EXPECT_EQ(tab().client()->InternalServiceType(), 20);
    EXPECT_EQ(tab().plateEdit()->text(), QStringLiteral("ΙΚΑ-1234"));
    EXPECT_EQ(tab().grid()->rowCount(), 0);

    // Without a MARK, or of a type the register does not take: no tab.
    open({tInvCmd::cmeditInvo, unsent});
    EXPECT_FALSE(window->registerTabShown());
    open({tInvCmd::cmeditInvo, note});
    EXPECT_FALSE(window->registerTabShown());
    // A company without register access: no tab, even for the transmitted receipt.
    db().exec(QStringLiteral("UPDATE COMPANY SET ePelatesPass = NULL"));
    open({tInvCmd::cmeditInvo, sent});
    EXPECT_FALSE(window->registerTabShown());
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();

    // Two services: none is chosen, and a search asks for one.
    db().exec(QStringLiteral("UPDATE COMPANY SET ePelatesPass = ?"), {SealForStorage(QLatin1String(FakeClientRegister::UserId))});
    addService(30, QStringLiteral("Συνεργεία αυτοκινήτων"));
    open({tInvCmd::cmeditInvo, sent});
    ASSERT_TRUE(window->registerTabShown());
    EXPECT_EQ(tab().serviceBox()->count(), 2);
    EXPECT_EQ(tab().serviceBox()->currentIndex(), -1);
    click(tab().searchButton());
    EXPECT_EQ(prompt.texts(), QStringList{TePelatesTab::ChooseService});
    EXPECT_TRUE(reg->requests(FakeClientRegister::ClientDocInfo).isEmpty());
}

// The user searches the plate, is refused for an entry settled by an invoice,
// correlates the entry of a retail document and lists the document's vehicles.
TEST_P(EditorRegisterTab, AVehicleIsCorrelatedFromTheTab)
{
    addService(20, QStringLiteral("Υπηρεσίες πάρκινγκ"));
    const qint64 invoiceEntry = reg->add({.plate = QStringLiteral("IKA1234"), .state = 2, .invoiceKind = 2});
    const qint64 retailEntry = reg->add({.plate = QStringLiteral("IKA1234"), .state = 2, .invoiceKind = 1});
    reg->add({.plate = QStringLiteral("NIK5678"), .state = 2});
    const int id = receipt(QStringLiteral(" ΙΚΑ-1234 "));
    open({tInvCmd::cmeditInvo, id});
    window->tabs()->setCurrentWidget(window->registerTab());
    ASSERT_TRUE(window->registerTabShown());
    EXPECT_FALSE(tab().includeCorrelated()->isChecked());

    // Enter in the plate searches, off the window's thread.
    tab().plateEdit()->setFocus();
    QTest::keyClick(tab().plateEdit(), Qt::Key_Return);
    ASSERT_EQ(tab().grid()->rowCount(), 2);
    EXPECT_EQ(tab().grid()->item(0, 0)->text(), QStringLiteral("IKA1234"));
    EXPECT_EQ(tab().grid()->item(0, 1)->text(), QStringLiteral("14.12.26 08:15:00"));
    test::SaveLaptopScreenshot(window.get(), QStringLiteral("document-editor-register"));

    // Nothing chosen; then the invoice's entry, which a retail receipt cannot settle.
    click(tab().assignButton());
    EXPECT_EQ(prompt.texts(), QStringList{TVehicleMarkDM::NoVehicle});
    prompt.clear();
    tab().grid()->selectRow(rowOf(invoiceEntry));
    click(tab().assignButton());
    EXPECT_EQ(prompt.texts(), QStringList{TVehicleMarkDM::CheckDocument});
    EXPECT_EQ(correlations(), 0);
    EXPECT_TRUE(reg->requests(FakeClientRegister::ClientCorrelation).isEmpty());

    // The retail entry: correlated, recorded, and the correlated entries stay listed.
    prompt.clear();
    tab().grid()->selectRow(rowOf(retailEntry));
    click(tab().assignButton());
    EXPECT_EQ(prompt.texts(), QStringList{TVehicleMarkDM::Correlated});
    EXPECT_TRUE(tab().includeCorrelated()->isChecked());
    EXPECT_EQ(correlations(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT InvID FROM ePelatesCorrelated")).toInt(), id);
    ASSERT_EQ(reg->bodies(FakeClientRegister::ClientCorrelation).size(), 1);
    EXPECT_NE(rowOf(retailEntry), -1);

    // "Συσχετισμένο με": the document's vehicles.
    click(tab().correlatedButton());
    EXPECT_EQ(dialogs, QStringList{"qv::TfrCorrelatedVehicles"});
    EXPECT_EQ(correlatedRows, 1);
}

// The save that issues and transmits a receipt prepares the tab.
TEST_P(EditorRegisterTab, TheSaveThatIssuesAReceiptPreparesTheTab)
{
    addService(21, QStringLiteral("Υπηρεσίες πλυντηρίου αυτοκινήτων"));
    TfrNewInv& w = open({});
    EXPECT_FALSE(w.registerTabShown());
    TDocumentCalculator& doc = w.Data().doc();
    doc.setSeriesID(kRetail);
    doc.getCustDetails(QStringLiteral("000000000"), kRetailCustomer);
    doc.appendLine();
    doc.setLineMtrlCode(QStringLiteral("000004"));
    doc.setLineQty(2);
    doc.setLinePrice(12.40);
    doc.postLine();
    doc.headerForEdit().TruckNo = QStringLiteral("  ΖΚΕ-4410 ");
    prompt.answer(PromptButton::Yes);
    prompt.answer(PromptButton::Yes);
    w.postAction()->trigger();

    EXPECT_EQ(prompt.texts().mid(0, 2), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    ASSERT_FALSE(stored(doc.header().InvID, "MyData_invoiceMark").isEmpty());
    EXPECT_TRUE(w.registerTabShown());
    EXPECT_EQ(tab().document().InvID, doc.header().InvID);
    EXPECT_EQ(tab().plateEdit()->text(), QStringLiteral("ΖΚΕ-4410"));
    ASSERT_NE(tab().client(), nullptr);
    EXPECT_EQ(tab().client()->InternalServiceType(), 21);
}

} // namespace

QV_INSTANTIATE_ENGINES(EditorRegisterTab);

} // namespace qv::test
