#include "clientregister/ui/AllVehiclesForm.h"
#include "clientregister/ui/ClientRegisterModule.h"
#include "clientregister/ui/VehicleDataForm.h"
#include "clientregister/RegisterCorrelations.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/core/MainWindowSettings.h"
#include "shell/ui/TfrMain.h"
#include "shell/ui/WindowRegistry.h"
#include "shell/ui/DateEdit.h"
#include "tests/clientregister/RegisterFixture.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Typing.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace qv;
using json = nlohmann::ordered_json;
using Reg = test::FakeClientRegister;

namespace {

class VehiclesWindowTest : public test::RegisterTest {
protected:
    void SetUp() override
    {
        test::RegisterTest::SetUp();
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("INSERT INTO CarFactories (CarFactoryCode, CarFactoryName, IsActive) VALUES "
                                 "('FIAT', 'Fiat', ?), ('TOYOTA', 'Toyota', ?), ('OLD', 'Trabant', ?)"),
                  {true, true, false});
    }
    void TearDown() override
    {
        SetModalDialogRunner(nullptr);
        test::RegisterTest::TearDown();
    }

    // The window of a service type as the main window opens it, shown and
    // filled as it is a moment after showing.
    std::unique_ptr<TAllVehiclesForm> openWindow(int serviceType)
    {
        std::unique_ptr<TAllVehiclesForm> w(static_cast<TAllVehiclesForm*>(OpenVehiclesWindow(db(), clients, serviceType)));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(1017, 360);
        w->show();
        EXPECT_TRUE(w->showTimer()->isActive());
        w->ShowTimerTimer();
        return w;
    }
    static QStringList column(QTableWidget* grid, int col)
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << (grid->item(r, col) ? grid->item(r, col)->text() : QString());
        return out;
    }
    static void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    static void choose(TAllVehiclesForm& w, const QString& plate)
    {
        w.grid()->clearSelection();
        for (int r = 0; r < w.grid()->rowCount(); ++r)
            if (w.grid()->item(r, 0)->text() == plate)
                w.grid()->selectRow(r);
    }
    static QStringList buttons(TAllVehiclesForm& w)
    {
        QStringList on;
        for (QPushButton* b : {w.updateButton(), w.exitButton(), w.documentButton(), w.cancelButton()})
            if (b->isEnabled())
                on << b->objectName();
        return on;
    }
    // Shows the entry dialog as the window does and lets it prepare itself.
    static TVehicleDataForm* shown(QDialog& d)
    {
        auto* form = qobject_cast<TVehicleDataForm*>(&d);
        EXPECT_NE(form, nullptr);
        if (!form)
            return nullptr;
        d.show();
        if (form->initializationTimer()->isActive()) {
            EXPECT_EQ(form->initializationTimer()->interval(), 250);
            form->InitializationTimerTimer();
        }
        return form;
    }
    // Shows the settling-document dialog as the window does.
    static TInvoiceDataForm* shownDocument(QDialog& d)
    {
        auto* form = qobject_cast<TInvoiceDataForm*>(&d);
        EXPECT_NE(form, nullptr);
        if (form)
            d.show();
        return form;
    }
    static std::string dumped(const json& j) { return j.dump(); }
    qint64 entry(int state, const QString& plate, std::optional<int> kind = 1, int type = 2)
    {
        return reg.add({.serviceType = type, .branch = Branch, .plate = plate, .state = state, .invoiceKind = kind});
    }

    TRegisterClients clients;
};

} // namespace

TEST_P(VehiclesWindowTest, ANewParkingEntryIsTypedAndRegisteredWithoutItsCharge)
{
    addService(20);
    entry(1, QStringLiteral("NIK5678"));
    auto w = openWindow(20);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Υπηρεσίες πάρκινγκ"));
    EXPECT_EQ(w->exitButton()->text(), QStringLiteral("Έξοδος οχήματος"));
    ASSERT_EQ(column(w->grid(), 0), QStringList{QStringLiteral("NIK5678")});

    int dialogs = 0;
    SetModalDialogRunner([&](QDialog& d) {
        ++dialogs;
        TVehicleDataForm* f = shown(d);
        if (!f)
            return int(QDialog::Rejected);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Στοιχεία οχήματος"));
        EXPECT_TRUE(f->isNewEntry());
        EXPECT_EQ(f->vehicleTypeLabel()->text(), QStringLiteral("Τύπος οχήματος"));
        EXPECT_EQ(f->vehicleTypeEdit()->text(), QStringLiteral("Ι.Χ. Αυτοκίνητο / μοτοσικλέτα"));
        EXPECT_TRUE(f->brandBox()->isHidden());
        EXPECT_TRUE(f->mixedServiceBox()->isHidden());
        EXPECT_FALSE(f->connectionFailureBox()->isHidden());
        EXPECT_TRUE(f->entryTimeEdit()->isHidden());
        EXPECT_TRUE(f->chargeGroup()->isHidden());
        EXPECT_TRUE(f->rentalPickupGroup()->isHidden());
        EXPECT_EQ(f->categoryBox()->currentText(), TVehicleDataDM::Later);
        EXPECT_EQ(f->serviceKindPages()->currentIndex(), 0);
        EXPECT_FALSE(f->okButton()->isEnabled());

        // Greek letters become their Latin capitals; R is no plate letter.
        reg.peer().clearRequests();
        test::TypeText(f->plateEdit(), QStringLiteral("νικΡ"));
        EXPECT_EQ(f->plateEdit()->text(), QStringLiteral("NIK"));
        EXPECT_FALSE(f->findButton()->isEnabled());
        EXPECT_FALSE(f->okButton()->isEnabled());
        EXPECT_TRUE(reg.requests(Reg::ClientDocInfo).isEmpty());
        // The fourth character asks the register: the plate is held open.
        test::TypeText(f->plateEdit(), QStringLiteral("5678"));
        EXPECT_EQ(f->plateEdit()->text(), QStringLiteral("NIK5678"));
        EXPECT_FALSE(reg.requests(Reg::ClientDocInfo).isEmpty());
        EXPECT_FALSE(f->inUseLabel()->isHidden());
        EXPECT_EQ(f->inUseLabel()->text(), QStringLiteral("Είναι ήδη καταχωρημένο."));
        EXPECT_FALSE(f->okButton()->isEnabled());
        prompt.clear();
        click(f->findButton());
        EXPECT_EQ(prompt.texts(), QStringList{TVehicleDataDM::InUse});
        QTest::keyClick(f->plateEdit(), Qt::Key_Backspace);
        EXPECT_TRUE(f->inUseLabel()->isHidden());
        EXPECT_TRUE(f->okButton()->isEnabled());
        test::SaveScreenshot(&d, QStringLiteral("vehicle-entry"));
        click(f->okButton());
        return d.result();
    });
    click(w->newButton());
    EXPECT_EQ(dialogs, 1);

    const QList<json> sent = reg.bodies(Reg::SendClient);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(dumped(sent[0]), dumped(json::parse(R"({"aaedeUserId":"U-7781","branch":3,"useCase":{"parkingCarWash":)"
                                                  R"({"vehicleRegistrationNumber":"NIK567","vehicleCategory":)"
                                                  R"("Ι.Χ. Αυτοκίνητο / μοτοσικλέτα","vehicleMovementPurpose":5}},)"
                                                  R"("mixedService":false})")));
    // Left for later: no charge, and no wait for one.
    EXPECT_TRUE(reg.requests(Reg::UpdateClient).isEmpty());
    EXPECT_TRUE(clock.pauses().isEmpty());
    // The list is read again and shows the new entry.
    EXPECT_EQ(column(w->grid(), 0), (QStringList{QStringLiteral("NIK5678"), QStringLiteral("NIK567")}));
    EXPECT_EQ(column(w->grid(), 1).last(), QStringLiteral("Εκκρεμεί ενημέρωση"));
}

TEST_P(VehiclesWindowTest, ARentalIsRegisteredWithItsLeaseAndThenItsCharge)
{
    addService(10);
    auto w = openWindow(10);
    EXPECT_EQ(w->exitButton()->text(), QStringLiteral("Είσοδος οχήματος"));
    w->preparePopup();
    EXPECT_EQ(w->exitAction()->text(), QStringLiteral("Είσοδος οχήματος"));
    quint64 id = 0;
    SetModalDialogRunner([&](QDialog& d) {
        TVehicleDataForm* f = shown(d);
        if (!f)
            return int(QDialog::Rejected);
        EXPECT_FALSE(f->rentalPickupGroup()->isHidden());
        EXPECT_FALSE(f->chargeGroup()->isHidden());
        EXPECT_EQ(f->categoryBox()->count(), 3); // no "later" for a rental
        EXPECT_EQ(f->categoryBox()->currentText(), QStringLiteral("Υπηρεσία 1.1"));
        test::TypeText(f->plateEdit(), QStringLiteral("ΥΧΒ1234"));
        f->serviceKindPages()->setCurrentIndex(2);
        f->leaseButton()->click();
        EXPECT_FALSE(f->periodicityGroup()->isHidden());
        EXPECT_FALSE(f->periodicityOtherEdit()->isHidden());
        f->fromDateEdit()->setDate(QDate(2027, 6, 10));
        f->toDateEdit()->setDate(QDate(2027, 6, 1));
        f->monthBox()->setCurrentIndex(2);
        test::TypeText(f->periodicityOtherEdit(), QStringLiteral("   ")); // blanks only: the month is sent
        // The movement purpose picks the category.
        f->movementPurposeBox()->setCurrentIndex(1);
        EXPECT_EQ(f->categoryBox()->currentText(), QStringLiteral("Υπηρεσία 1.2"));
        f->tabs()->setCurrentIndex(1);
        EXPECT_FALSE(f->documentGroup()->isHidden());
        // A lease of a rental needs its amount; an invoice its counterparty.
        EXPECT_FALSE(f->okButton()->isEnabled());
        f->amountEdit()->setValue(120.5);
        EXPECT_TRUE(f->okButton()->isEnabled());
        f->documentKindBox()->setCurrentIndex(f->documentKindBox()->findData(2));
        EXPECT_FALSE(f->counterpartyGroup()->isHidden());
        EXPECT_FALSE(f->okButton()->isEnabled());
        test::TypeText(f->counterpartyVatEdit(), QStringLiteral("094014201"));
        EXPECT_TRUE(f->okButton()->isEnabled());
        f->diffReturnBox()->click();
        test::TypeText(f->returnEdit(), QStringLiteral("Αεροδρόμιο Μακεδονία"));
        test::TypeText(f->commentsEdit(), QStringLiteral("Γεμάτο ρεζερβουάρ"));
        test::SaveScreenshot(&d, QStringLiteral("vehicle-entry-charge"));
        click(f->okButton());
        id = f->VehicleID();
        return d.result();
    });
    click(w->newButton());

    const QList<json> entries = reg.bodies(Reg::SendClient);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(dumped(entries[0]),
              dumped(json::parse(R"({"aaedeUserId":"U-7781","branch":3,"continuousLeaseService":true,)"
                                 R"("fromAgreedPeriodDate":"2027-06-01","toAgreedPeriodDate":"2027-06-10","periodicity":3,)"
                                 R"("useCase":{"rental":{"vehicleRegistrationNumber":"YXB1234","vehicleMovementPurpose":102}}})")));
    ASSERT_NE(id, 0u);
    EXPECT_EQ(reg.entry(qint64(id))["rentalType"]["vehicleRegistrationNumber"], "YXB1234");
    // The charge follows once the register numbered the entry.
    EXPECT_EQ(clock.pauses(), QList<qint64>{TVehicleDataDM::ChargeDelayMs});
    const QList<json> charges = reg.bodies(Reg::UpdateClient);
    ASSERT_EQ(charges.size(), 1);
    json expected = json::parse(R"({"initialDclId":0,"aaedeUserId":"U-7781","isDiffVehReturnLocation":true,)"
                                R"("vehicleReturnLocation":"Αεροδρόμιο Μακεδονία","invoiceKindId":2,)"
                                R"("invoiceCounterparty":"094014201","invoiceCounterpartyCountry":"GR","amount":120.5,)"
                                R"("comments":"Γεμάτο ρεζερβουάρ"})");
    expected["initialDclId"] = id;
    EXPECT_EQ(dumped(charges[0]), dumped(expected));
    EXPECT_EQ(column(w->grid(), 1), QStringList{QStringLiteral("Εκκρεμεί παραστατικό και είσοδος")});
}

TEST_P(VehiclesWindowTest, AnEntrysChargeIsCorrectedWithoutTouchingWhatWasRegistered)
{
    addService(30);
    const qint64 id = entry(3, QStringLiteral("KHN4321"), 1, 3);
    auto w = openWindow(30);
    choose(*w, QStringLiteral("KHN4321"));
    SetModalDialogRunner([&](QDialog& d) {
        TVehicleDataForm* f = shown(d);
        if (!f)
            return int(QDialog::Rejected);
        EXPECT_FALSE(f->isNewEntry());
        EXPECT_EQ(f->VehicleID(), quint64(id));
        EXPECT_EQ(f->plateEdit()->text(), QStringLiteral("KHN4321"));
        EXPECT_EQ(f->vehicleTypeLabel()->text(), QStringLiteral("Κατασκευαστής"));
        EXPECT_TRUE(f->vehicleTypeEdit()->isHidden());
        EXPECT_EQ(f->brandBox()->currentText(), QStringLiteral("Fiat"));
        EXPECT_EQ(f->brandBox()->count(), 2); // the active brands only
        EXPECT_FALSE(f->vehicleGroup()->isEnabled());
        EXPECT_TRUE(f->serviceGroup()->isHidden());
        EXPECT_TRUE(f->connectionFailureBox()->isHidden());
        EXPECT_FALSE(f->chargeGroup()->isHidden());
        EXPECT_EQ(f->categoryBox()->currentText(), QStringLiteral("Υπηρεσία 3.1"));
        EXPECT_EQ(f->documentKindBox()->currentData().toInt(), 1);
        EXPECT_DOUBLE_EQ(f->amountEdit()->value(), 25.0);
        EXPECT_EQ(f->commentsEdit()->toPlainText(), QStringLiteral("Πλύσιμο"));
        EXPECT_TRUE(f->okButton()->isEnabled());
        // A category settled without a document hides the document.
        f->tabs()->setCurrentIndex(1);
        f->categoryBox()->setCurrentIndex(2);
        EXPECT_TRUE(f->documentGroup()->isHidden());
        click(f->okButton());
        return d.result();
    });
    click(w->updateButton());

    EXPECT_TRUE(reg.requests(Reg::SendClient).isEmpty());
    const QList<json> charges = reg.bodies(Reg::UpdateClient);
    ASSERT_EQ(charges.size(), 1);
    json expected = json::parse(R"({"initialDclId":0,"aaedeUserId":"U-7781","providedServiceCategoryId":303,"comments":"Πλύσιμο"})");
    expected["initialDclId"] = id;
    EXPECT_EQ(dumped(charges[0]), dumped(expected));
    // The list is read again with the entry chosen.
    EXPECT_EQ(w->grid()->selectedItems().value(0) ? w->grid()->selectedItems().value(0)->row() : -1, 0);
    EXPECT_EQ(buttons(*w).size(), 4);
}

TEST_P(VehiclesWindowTest, TheListShowsTheBranchsEntriesByStateGroupAndPlate)
{
    addService(20);
    for (int state = 1; state <= 6; ++state)
        reg.add({.branch = Branch,
                 .plate = QStringLiteral("AAA100%1").arg(state),
                 .state = state,
                 .completed = state == 5 ? QDateTime(QDate(2026, 12, 14), QTime(11, 30)) : QDateTime()});
    reg.add({.branch = 0, .plate = QStringLiteral("BBB2001"), .state = 1});              // another branch
    reg.add({.serviceType = 3, .branch = Branch, .plate = QStringLiteral("CCC3001"), .state = 1}); // another service
    auto w = openWindow(20);
    EXPECT_EQ(column(w->grid(), 0), (QStringList{QStringLiteral("AAA1001"), QStringLiteral("AAA1002"),
                                                 QStringLiteral("AAA1003"), QStringLiteral("AAA1004")}));
    EXPECT_EQ(w->countLabel()->text(), QStringLiteral("Εγγραφές: 4"));
    EXPECT_TRUE(buttons(*w).isEmpty());
    EXPECT_TRUE(w->groupButton(TSearchType::stPending)->isChecked());

    const struct {
        const char* plate;
        QStringList enabled;
    } cases[] = {
        {"AAA1001", {"btnUpdate", "btnExit", "btnDocument", "btnCancel"}},
        {"AAA1002", {"btnDocument", "btnCancel"}},
        {"AAA1003", {"btnUpdate", "btnExit", "btnDocument", "btnCancel"}},
        {"AAA1004", {"btnUpdate", "btnExit", "btnDocument", "btnCancel"}},
    };
    for (const auto& c : cases) {
        choose(*w, QLatin1String(c.plate));
        EXPECT_EQ(buttons(*w), c.enabled) << c.plate;
    }
    choose(*w, QStringLiteral("AAA1002"));
    w->preparePopup();
    EXPECT_FALSE(w->exitAction()->isEnabled());
    EXPECT_TRUE(w->documentAction()->isEnabled());
    EXPECT_TRUE(w->cancelByIdAction()->isEnabled());
    EXPECT_FALSE(w->correlateAction()->isEnabled());
    test::SaveScreenshot(w.get(), QStringLiteral("vehicles"));

    QTest::mouseClick(w->groupButton(TSearchType::stCompleted), Qt::LeftButton);
    EXPECT_EQ(column(w->grid(), 0), QStringList{QStringLiteral("AAA1005")});
    EXPECT_EQ(column(w->grid(), 3), QStringList{QStringLiteral("14.12.26 11:30:00")});
    choose(*w, QStringLiteral("AAA1005"));
    EXPECT_EQ(buttons(*w), QStringList{QStringLiteral("btnDocument")});

    QTest::mouseClick(w->groupButton(TSearchType::stCanceled), Qt::LeftButton);
    EXPECT_EQ(column(w->grid(), 0), QStringList{QStringLiteral("AAA1006")});
    EXPECT_EQ(column(w->grid(), 1), QStringList{QStringLiteral("Ακυρώθηκε")});
    choose(*w, QStringLiteral("AAA1006"));
    EXPECT_TRUE(buttons(*w).isEmpty());

    // The plate narrows the list, Greek letters or not.
    QTest::mouseClick(w->groupButton(TSearchType::stPending), Qt::LeftButton);
    test::TypeText(w->searchEdit(), QStringLiteral("ααα1003"));
    click(w->searchButton());
    EXPECT_EQ(column(w->grid(), 0), QStringList{QStringLiteral("AAA1003")});
    EXPECT_EQ(w->countLabel()->text(), QStringLiteral("Εγγραφές: 1"));

    // A failed search leaves the list empty and the commands off.
    reg.failNext(Reg::ClientDocInfo, test::FakeReply::text(500, "down"));
    click(w->searchButton());
    EXPECT_EQ(w->grid()->rowCount(), 0);
    EXPECT_TRUE(buttons(*w).isEmpty());
}

TEST_P(VehiclesWindowTest, AnExitIsCompletedWithItsDocument)
{
    addService(20);
    const qint64 withDocument = entry(3, QStringLiteral("IKA1234"));
    const qint64 later = entry(3, QStringLiteral("IKA5555"));
    const qint64 exitOnly = entry(4, QStringLiteral("IKA7777"));
    auto w = openWindow(20);
    int dialogs = 0;
    QString markToType;
    SetModalDialogRunner([&](QDialog& d) {
        ++dialogs;
        TInvoiceDataForm* f = shownDocument(d);
        if (!f)
            return int(QDialog::Rejected);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Συσχέτιση παραστατικού"));
        EXPECT_EQ(f->informationLabel()->text(), TInvoiceDataForm::ExitText());
        EXPECT_TRUE(f->informationLabel()->isVisible());
        EXPECT_FALSE(f->documentBar()->isHidden());
        // An exit may go without its document: the fields stay folded.
        EXPECT_TRUE(f->tabs()->isHidden());
        EXPECT_TRUE(f->okButton()->isEnabled());
        if (!markToType.isEmpty()) {
            click(f->toggleButton());
            EXPECT_FALSE(f->tabs()->isHidden());
            EXPECT_FALSE(f->tabs()->isTabVisible(TInvoiceDataForm::FiscalTab));
            EXPECT_EQ(f->tabs()->currentIndex(), TInvoiceDataForm::MyDataTab);
            test::TypeText(f->markEdit(), QStringLiteral("x") + markToType); // digits only
            EXPECT_EQ(f->markEdit()->text(), markToType);
            test::SaveScreenshot(&d, QStringLiteral("vehicle-exit-document"));
        }
        click(f->okButton());
        return d.result();
    });

    markToType = RetailMark;
    choose(*w, QStringLiteral("IKA1234"));
    click(w->exitButton());
    EXPECT_EQ(dialogs, 1);
    const QList<json> correlated = reg.bodies(Reg::ClientCorrelation);
    ASSERT_EQ(correlated.size(), 1);
    json expected = json::parse(R"({"aaedeUserId":"U-7781","correlatedDCLids":0,"mark":400001000801})");
    expected["correlatedDCLids"] = withDocument;
    EXPECT_EQ(dumped(correlated[0]), dumped(expected));
    EXPECT_EQ(reg.entry(withDocument)["state"], 5);
    EXPECT_EQ(reg.entry(withDocument)["correlations"].size(), 1u);
    // The program keeps its record of the correlation with its own document.
    const QList<TCorrelatedVehicle> kept = TRegisterCorrelations(db()).CorrelatedVehicles(RetailDoc, RetailMark.toLongLong());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].IdDcl, withDocument);
    EXPECT_EQ(kept[0].PlateNumber, QStringLiteral("IKA1234"));
    EXPECT_EQ(column(w->grid(), 0), (QStringList{QStringLiteral("IKA5555"), QStringLiteral("IKA7777")}));

    // Confirmed empty: the exit goes without a correlation.
    markToType.clear();
    choose(*w, QStringLiteral("IKA5555"));
    click(w->exitButton());
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(reg.bodies(Reg::ClientCorrelation).size(), 1);
    EXPECT_EQ(reg.entry(later)["state"], 5);
    const json completion = reg.bodies(Reg::UpdateClient).last();
    EXPECT_EQ(completion["initialDclId"], later);
    EXPECT_EQ(completion["entryCompletion"], true);

    // An entry waiting only for its exit leaves at once.
    choose(*w, QStringLiteral("IKA7777"));
    click(w->exitButton());
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(reg.entry(exitOnly)["state"], 5);
    EXPECT_EQ(w->grid()->rowCount(), 0);
    EXPECT_EQ(correlations(), 1);
}

TEST_P(VehiclesWindowTest, ANewDocumentIssuedInTheEditorSettlesTheEntry)
{
    addService(20);
    const qint64 id = entry(2, QStringLiteral("IKA1234"), 2);
    auto w = openWindow(20);
    int issued = 0;
    w->setNewDocument([&](QWidget* parent) {
        ++issued;
        EXPECT_NE(parent, nullptr);
        return std::optional<QString>(InvoiceMark);
    });
    SetModalDialogRunner([&](QDialog& d) {
        TInvoiceDataForm* f = shownDocument(d);
        if (!f)
            return int(QDialog::Rejected);
        EXPECT_TRUE(f->newDocumentButton()->isVisible());
        EXPECT_FALSE(f->okButton()->isEnabled());
        f->newDocumentButton()->click();
        EXPECT_EQ(f->markEdit()->text(), InvoiceMark);
        click(f->okButton());
        return d.result();
    });
    choose(*w, QStringLiteral("IKA1234"));
    click(w->documentButton());
    EXPECT_EQ(issued, 1);
    ASSERT_EQ(reg.bodies(Reg::ClientCorrelation).size(), 1);
    EXPECT_EQ(reg.bodies(Reg::ClientCorrelation)[0]["mark"], InvoiceMark.toLongLong());
    EXPECT_EQ(reg.entry(id)["state"], 5);
    const QList<TCorrelatedVehicle> kept = TRegisterCorrelations(db()).CorrelatedVehicles(InvoiceDoc, InvoiceMark.toLongLong());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].IdDcl, id);
}

TEST_P(VehiclesWindowTest, TheDocumentOfAnEntryIsAFiscalReceiptOrNoneAtAll)
{
    addService(21);
    const qint64 receipt = entry(2, QStringLiteral("ZXA1111"), 3);
    entry(2, QStringLiteral("ZXA2222"), 0);
    auto w = openWindow(21);
    bool free = false;
    SetModalDialogRunner([&](QDialog& d) {
        TInvoiceDataForm* f = shownDocument(d);
        if (!f)
            return int(QDialog::Rejected);
        EXPECT_TRUE(f->okButton()->isDefault());
        if (free) {
            // Nothing to correlate: said so, and only cancelling is left.
            EXPECT_TRUE(f->documentBar()->isHidden());
            EXPECT_TRUE(f->tabs()->isHidden());
            EXPECT_EQ(f->informationLabel()->text(),
                      QStringLiteral("Έχετε επιλέξει δωρεάν υπηρεσία ή ιδιόχρηση.\nΔεν χρειάζεται συσχέτιση"));
            EXPECT_FALSE(f->okButton()->isEnabled());
            d.reject();
            return d.result();
        }
        EXPECT_FALSE(f->informationLabel()->isVisible());
        EXPECT_FALSE(f->tabs()->isHidden());
        EXPECT_FALSE(f->tabs()->isTabVisible(TInvoiceDataForm::MyDataTab));
        EXPECT_FALSE(f->newDocumentButton()->isVisible()); // none offered by this window
        EXPECT_EQ(f->issuedEdit()->dateTime(), clock.now());
        EXPECT_FALSE(f->okButton()->isEnabled());
        test::TypeText(f->serialEdit(), QStringLiteral(" ΑΒΓ12345678 "));
        EXPECT_FALSE(f->okButton()->isEnabled());
        test::TypeText(f->receiptNumberEdit(), QStringLiteral("0057"));
        EXPECT_TRUE(f->okButton()->isEnabled());
        click(f->okButton());
        return d.result();
    });
    choose(*w, QStringLiteral("ZXA1111"));
    click(w->documentButton());
    const QList<json> correlated = reg.bodies(Reg::ClientCorrelation);
    ASSERT_EQ(correlated.size(), 1);
    json expected = json::parse(R"({"aaedeUserId":"U-7781","correlatedDCLids":0,"fim":{"fimNumber":"ΑΒΓ12345678",)"
                                R"("fimAA":57,"fimIssueDate":"2026-12-14","fimIssueTime":"10:00:00"}})");
    expected["correlatedDCLids"] = receipt;
    EXPECT_EQ(dumped(correlated[0]), dumped(expected));
    EXPECT_EQ(correlations(), 0); // not a document of ours
    EXPECT_EQ(column(w->grid(), 0), QStringList{QStringLiteral("ZXA2222")});

    free = true;
    choose(*w, QStringLiteral("ZXA2222"));
    click(w->documentButton());
    EXPECT_EQ(reg.bodies(Reg::ClientCorrelation).size(), 1);
}

TEST_P(VehiclesWindowTest, TheRegistersRefusalsAreShownAndLoseNothing)
{
    addService(10);
    auto w = openWindow(10);
    int oks = 0;
    SetModalDialogRunner([&](QDialog& d) {
        TVehicleDataForm* f = shown(d);
        if (!f)
            return int(QDialog::Rejected);
        test::TypeText(f->plateEdit(), QStringLiteral("ΑΒΕ9876"));
        // The entry refused: said with the register's code and text; open.
        reg.failNext(Reg::SendClient, Reg::aaedeError(QStringLiteral("105"), QStringLiteral("Άκυρος αριθμός.")));
        prompt.clear();
        click(f->okButton());
        ++oks;
        EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Η εγγραφή απέτυχε.\n\nΑριθμός λάθους: 105\nΠεριγραφή: Άκυρος αριθμός.")});
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(f->isNewEntry());
        // A server failure: its status and reason.
        reg.failNext(Reg::SendClient, test::FakeReply::text(500, "down"));
        prompt.clear();
        click(f->okButton());
        EXPECT_EQ(prompt.texts(),
                  QStringList{QStringLiteral("Η εγγραφή απέτυχε.\n\nΑριθμός λάθους: 500\nΠεριγραφή: Internal Server Error")});
        // The entry taken but its charge refused: a second OK sends only the charge.
        reg.failNext(Reg::UpdateClient, Reg::apiError(422, QStringLiteral("Λάθος χρέωση.")));
        prompt.clear();
        click(f->okButton());
        EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Η εγγραφή απέτυχε.\n\nΑριθμός λάθους: 422\nΠεριγραφή: Λάθος χρέωση.")});
        EXPECT_FALSE(f->isNewEntry());
        EXPECT_NE(f->VehicleID(), 0u);
        EXPECT_TRUE(f->okButton()->isEnabled()); // its own plate is no obstacle
        click(f->okButton());
        return d.result();
    });
    click(w->newButton());
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(reg.requests(Reg::SendClient).size(), 3);
    EXPECT_EQ(reg.requests(Reg::UpdateClient).size(), 2);
    EXPECT_EQ(reg.entryCount(), 1);
    EXPECT_EQ(column(w->grid(), 0), QStringList{QStringLiteral("ABE9876")});
}

TEST_P(VehiclesWindowTest, RefusedExitsCorrelationsAndCancellationsChangeNothing)
{
    addService(20);
    const qint64 exitPending = entry(4, QStringLiteral("EEE4444"));
    const qint64 documentPending = entry(2, QStringLiteral("EEE2222"));
    entry(1, QStringLiteral("EEE1111"));
    auto w = openWindow(20);

    reg.failNext(Reg::UpdateClient, Reg::aaedeError(QStringLiteral("302"), QStringLiteral("Η εγγραφή έχει ολοκληρωθεί.")));
    choose(*w, QStringLiteral("EEE4444"));
    click(w->exitButton());
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Η έξοδος απέτυχε.")});
    EXPECT_EQ(reg.entry(exitPending)["state"], 4);

    // A refused document keeps the dialog open.
    bool stayedOpen = false;
    SetModalDialogRunner([&](QDialog& d) {
        TInvoiceDataForm* f = shownDocument(d);
        if (!f)
            return int(QDialog::Rejected);
        test::TypeText(f->markEdit(), InvoiceMark);
        reg.failNext(Reg::ClientCorrelation, Reg::apiError(400, QStringLiteral("Λάθος ΜΑΡΚ.")));
        prompt.clear();
        click(f->okButton());
        EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Απέτυχε.")});
        stayedOpen = f->isVisible();
        d.reject();
        return d.result();
    });
    choose(*w, QStringLiteral("EEE2222"));
    click(w->documentButton());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(reg.entry(documentPending)["state"], 2);
    EXPECT_EQ(correlations(), 0);

    // A cancellation asks first; refused, the row stays; taken, only that row goes.
    choose(*w, QStringLiteral("EEE1111"));
    prompt.clear();
    prompt.answer(PromptButton::No);
    click(w->cancelButton());
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Ακύρωση εγγραφής ;")});
    EXPECT_TRUE(reg.requests(Reg::CancelClient).isEmpty());
    reg.failNext(Reg::CancelClient, Reg::aaedeError(QStringLiteral("301"), QStringLiteral("Η εγγραφή δεν βρέθηκε.")));
    prompt.clear();
    prompt.answer(PromptButton::Yes);
    click(w->cancelButton());
    EXPECT_EQ(prompt.texts(), (QStringList{QStringLiteral("Ακύρωση εγγραφής ;"), QStringLiteral("Η ακύρωση απέτυχε.")}));
    EXPECT_EQ(w->grid()->rowCount(), 3);
    reg.peer().clearRequests();
    prompt.answer(PromptButton::Yes);
    click(w->cancelButton());
    EXPECT_EQ(reg.requests(Reg::CancelClient).size(), 1);
    EXPECT_TRUE(reg.requests(Reg::ClientDocInfo).isEmpty());
    EXPECT_EQ(column(w->grid(), 0), (QStringList{QStringLiteral("EEE4444"), QStringLiteral("EEE2222")}));
    EXPECT_EQ(w->countLabel()->text(), QStringLiteral("Εγγραφές: 2"));
}

TEST_P(VehiclesWindowTest, TheEntryDialogLooksUpAPlateItIsGiven)
{
    addService(20);
    const qint64 only = entry(1, QStringLiteral("PLK2002"));
    reg.add({.branch = Branch, .plate = QStringLiteral("PLK1001"), .state = 1});
    const qint64 second = reg.add({.branch = Branch,
                                   .plate = QStringLiteral("PLK1001"),
                                   .state = 4,
                                   .created = QDateTime(QDate(2026, 12, 13), QTime(9, 0))});
    TVehicleDataForm form(db());
    form.seteCustomer(clients.GetCustomer(20, TRegisterAccount::ofCompany(db())));
    const auto prepare = [&](const QString& plate) {
        form.hide();
        form.setResult(0);
        form.setPlateNumber(plate);
        form.show();
        EXPECT_TRUE(form.initializationTimer()->isActive());
        form.InitializationTimerTimer();
    };
    // One open entry: loaded for its charge.
    prepare(QStringLiteral("PLK2002"));
    EXPECT_FALSE(form.isNewEntry());
    EXPECT_EQ(form.VehicleID(), quint64(only));
    EXPECT_EQ(form.result(), 0);

    // Several: the user picks one, or the dialog closes.
    bool pick = true;
    QStringList lines;
    SetModalDialogRunner([&](QDialog& d) {
        auto* duplicates = qobject_cast<TDuplicatesForm*>(&d);
        EXPECT_NE(duplicates, nullptr);
        if (!duplicates)
            return int(QDialog::Rejected);
        d.show();
        lines.clear();
        for (int i = 0; i < duplicates->list()->count(); ++i)
            lines << duplicates->list()->item(i)->text();
        if (!pick)
            return int(QDialog::Rejected);
        duplicates->list()->setCurrentRow(1);
        Q_EMIT duplicates->list()->itemDoubleClicked(duplicates->list()->item(1));
        return d.result();
    });
    prepare(QStringLiteral("PLK1001"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("PLK1001 Από 14.12.2026"), QStringLiteral("PLK1001 Από 13.12.2026")}));
    EXPECT_EQ(form.VehicleID(), quint64(second));
    EXPECT_EQ(form.result(), 0);
    pick = false;
    prepare(QStringLiteral("PLK1001"));
    EXPECT_EQ(form.result(), int(QDialog::Rejected));
    // None open: nothing to show.
    prepare(QStringLiteral("XYZ9999"));
    EXPECT_EQ(form.result(), int(QDialog::Rejected));
}

TEST_P(VehiclesWindowTest, TheMainWindowOpensOneWindowPerServiceType)
{
    addService(20);
    class Shared : public SharedModules {
    public:
        explicit Shared(Database& db) : m_db(db) {}
        Database& database() override { return m_db; }
        TDmMain& dmMain() override { throw std::logic_error("the vehicles window needs no TDmMain"); }

    private:
        Database& m_db;
    };
    ClientRegisterModule module;
    WindowRegistry registry;
    Shared shared(db());
    module.registerWindows(registry, shared);
    TfrMain main(registry);
    TfrMainSettings settings;
    settings.CompanyName = QStringLiteral("Πλυντήρια Καλαμαριάς");
    settings.ClientRegisterPasswordSet = true;
    settings.ClientRegisterServices = {20};
    main.applySettings(settings);
    main.show();
    QAction* parking = main.action(QStringLiteral("aShowParking"));
    ASSERT_TRUE(parking->isEnabled());
    parking->trigger();
    parking->trigger();
    ASSERT_EQ(main.workWindows().size(), 1);
    auto* w = qobject_cast<TAllVehiclesForm*>(main.workWindows().first());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->FormServiceType(), 20);
    EXPECT_EQ(module.clients().count(), 1);
    // Closed, it lets the next window start with a fresh client.
    main.mdiArea()->closeAllSubWindows();
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(module.clients().count(), 0);
}

QV_INSTANTIATE_ENGINES(VehiclesWindowTest);
