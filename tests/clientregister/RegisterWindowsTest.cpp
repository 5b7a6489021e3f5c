#include "clientregister/ui/ClientRegisterModule.h"
#include "clientregister/ui/RegisterServiceWindows.h"
#include "clientregister/ui/VehicleMarkWindows.h"
#include "masterdata/ui/ModalDialogs.h"
#include "masterdata/ui/TEditWorkWindow.h"
#include "settings/ui/TfrCompany.h"
#include "shell/core/PrivateFiles.h"
#include "shell/ui/HeaderLayout.h"
#include "tests/clientregister/RegisterFixture.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/GridTexts.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace qv;

namespace {

class RegisterWindowsTest : public test::RegisterTest {
protected:
    void TearDown() override
    {
        SetModalDialogRunner(nullptr);
        test::RegisterTest::TearDown();
    }
    static QStringList column(QTableWidget* grid, int col)
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << (grid->item(r, col) ? grid->item(r, col)->text() : QString());
        return out;
    }
    static void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    static void doubleClickRow(QListWidget* list, int row)
    {
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    qint64 entry(int state, const QString& plate = QStringLiteral("IKA1234"))
    {
        return reg.add({.branch = Branch, .plate = plate, .state = state});
    }

    TRegisterClients clients;
};

} // namespace

TEST_P(RegisterWindowsTest, TheCompanyWindowAddsServicesThroughTheRegistersDialog)
{
    AddRegisterService(db(), 7, 30); // another company's row, listed by the dialog
    int dialogs = 0;
    SetModalDialogRunner([&](QDialog& d) {
        auto* add = qobject_cast<TfrAddePelatesServices*>(&d);
        EXPECT_NE(add, nullptr);
        if (!add)
            return int(QDialog::Rejected);
        ++dialogs;
        d.show();
        QApplication::setActiveWindow(&d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Επιλογή Υπηρεσίας"));
        EXPECT_EQ(add->serviceChoice()->count(), 5);
        // Nothing chosen: said so, and the list has the focus.
        prompt.clear();
        click(add->insertButton());
        EXPECT_EQ(prompt.texts(), QStringList{RegisterServiceTexts::ChooseService});
        EXPECT_TRUE(add->serviceChoice()->hasFocus());
        // The car wash, picked with the keyboard, twice: one row.
        add->serviceChoice()->setCurrentIndex(0);
        QTest::keyClick(add->serviceChoice(), Qt::Key_Down);
        QTest::keyClick(add->serviceChoice(), Qt::Key_Down);
        EXPECT_EQ(add->serviceChoice()->currentText(), QStringLiteral("Υπηρεσίες πλυντηρίου αυτοκινήτων"));
        click(add->insertButton());
        click(add->insertButton());
        EXPECT_EQ(column(add->grid(), 0), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        EXPECT_EQ(column(add->grid(), 1), (QStringList{QStringLiteral("21"), QStringLiteral("30")}));
        test::SaveScreenshot(&d, QStringLiteral("register-services"));
        return int(QDialog::Accepted);
    });

    TfrCompany::Hooks hooks;
    hooks.restartProgram = [](QWidget*) {};
    hooks.askAdminCode = [](QWidget*) { return std::optional<QString>(); };
    hooks.addRegisterServices = [this](QWidget* parent, int company) { AddRegisterServices(db(), parent, company); };
    TEditWorkWindow work(new TfrCompany(db(), hooks));
    work.setAttribute(Qt::WA_DeleteOnClose, false);
    auto* company = static_cast<TfrCompany*>(work.editor());
    auto* add = company->findChild<QPushButton*>(QStringLiteral("btnAddService"));
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isEnabled());
    click(add);
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(company->servicesGrid()->rowCount(), 1);
    EXPECT_EQ(company->servicesGrid()->item(0, 1)->text(), QStringLiteral("Υπηρεσίες πλυντηρίου αυτοκινήτων"));
    EXPECT_TRUE(company->servicesChanged());
    EXPECT_EQ(CompanyRegisterServices(db(), 1).size(), 1);
}

TEST_P(RegisterWindowsTest, ThePickerAnswersTheServiceDoubleClickedOrEntered)
{
    const QStringList lines{QStringLiteral("20=Υπηρεσίες πάρκινγκ"), QStringLiteral("30=Συνεργεία αυτοκινήτων")};
    {
        TAllServicesForm picker;
        picker.SvcsList(lines);
        picker.show();
        ASSERT_EQ(picker.list()->count(), 2);
        // A double click with nothing chosen says so and stays open.
        QTest::mouseDClick(picker.list()->viewport(), Qt::LeftButton, {}, QPoint(5, picker.list()->viewport()->height() - 3));
        EXPECT_EQ(prompt.texts(), QStringList{RegisterServiceTexts::NoneChosen});
        EXPECT_EQ(picker.result(), int(QDialog::Rejected));
        doubleClickRow(picker.list(), 1);
        EXPECT_EQ(picker.result(), int(QDialog::Accepted));
        EXPECT_EQ(picker.ServiceType(), 30);
        EXPECT_EQ(picker.ServiceDescripton(), QStringLiteral("Συνεργεία αυτοκινήτων"));
    }
    {
        TAllServicesForm picker;
        picker.SvcsList(lines);
        picker.show();
        picker.list()->setFocus();
        QTest::keyClick(picker.list(), Qt::Key_Down);
        QTest::keyClick(picker.list(), Qt::Key_Return);
        EXPECT_EQ(picker.result(), int(QDialog::Accepted));
        EXPECT_EQ(picker.ServiceType(), 20);
    }
    {
        // Closed without a pick: no service.
        TAllServicesForm picker;
        picker.SvcsList({});
        EXPECT_EQ(picker.list()->count(), 0);
        picker.reject();
        EXPECT_EQ(picker.ServiceType(), 0);
        EXPECT_TRUE(picker.ServiceDescripton().isEmpty());
    }
}

TEST_P(RegisterWindowsTest, ADocumentIsCorrelatedFromTheDialog)
{
    addService(20);
    const qint64 id = entry(2);
    entry(3, QStringLiteral("IKA1299"));
    int forms = 0;
    SetModalDialogRunner([&](QDialog& d) {
        auto* form = qobject_cast<TVehicleMarkForm*>(&d);
        EXPECT_NE(form, nullptr);
        if (!form)
            return int(QDialog::Rejected);
        ++forms;
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Συσχέτιση κίνησης με παραστατικό"));
        EXPECT_EQ(form->FormServiceType(), 20);
        // The document's plate is the search text; the user searches.
        EXPECT_EQ(form->plateEdit()->text(), QStringLiteral("ΙΚΑ-1234"));
        EXPECT_FALSE(form->includeCorrelated()->isChecked());
        EXPECT_EQ(form->grid()->rowCount(), 0);
        click(form->searchButton());
        EXPECT_EQ(column(form->grid(), 0), QStringList{QStringLiteral("IKA1234")});
        EXPECT_EQ(column(form->grid(), 1), QStringList{QStringLiteral("Εκκρεμεί παραστατικό")});
        EXPECT_EQ(column(form->grid(), 2), QStringList{QStringLiteral("14.12.26 08:15:00")});
        EXPECT_EQ(column(form->grid(), 4), QStringList{QString::number(id)});
        EXPECT_EQ(form->countLabel()->text(), QStringLiteral("Εγγραφές: 1"));
        test::SaveScreenshot(&d, QStringLiteral("vehicle-mark"));

        // Without a chosen row: said so.
        prompt.clear();
        click(form->markButton());
        EXPECT_EQ(prompt.texts(), QStringList{TVehicleMarkDM::NoVehicle});

        form->grid()->selectRow(0);
        prompt.clear();
        click(form->markButton());
        EXPECT_EQ(prompt.texts(), QStringList{TVehicleMarkDM::Correlated});
        EXPECT_TRUE(form->includeCorrelated()->isChecked());
        EXPECT_EQ(column(form->grid(), 4), QStringList{QString::number(id)});
        EXPECT_EQ(column(form->grid(), 1), QStringList{QStringLiteral("Ολοκληρώθηκε")});
        return int(QDialog::Accepted);
    });
    CorrelateDocumentWithRegister(nullptr, db(), clients, RetailDoc);
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(correlations(), 1);
    EXPECT_EQ(reg.bodies(test::FakeClientRegister::ClientCorrelation).size(), 1);
    // The client of the service stays for the next document, with the company's branches.
    ASSERT_EQ(clients.count(), 1);
    EXPECT_EQ(clients.GetCustomer(20, {})->Branches().size(), 0u); // parking keeps none
}

TEST_P(RegisterWindowsTest, SeveralServicesArePickedFirst)
{
    addService(20);
    addService(30);
    reg.add({.serviceType = 3, .branch = Branch, .state = 2});
    int pickers = 0;
    int formType = 0;
    bool pick = true;
    SetModalDialogRunner([&](QDialog& d) {
        if (auto* picker = qobject_cast<TAllServicesForm*>(&d)) {
            ++pickers;
            d.show();
            EXPECT_EQ(picker->list()->count(), 2);
            if (!pick)
                return int(QDialog::Rejected);
            doubleClickRow(picker->list(), 1);
            return d.result();
        }
        auto* form = qobject_cast<TVehicleMarkForm*>(&d);
        EXPECT_NE(form, nullptr);
        formType = form ? form->FormServiceType() : -1;
        return int(QDialog::Rejected);
    });
    CorrelateDocumentWithRegister(nullptr, db(), clients, RetailDoc);
    EXPECT_EQ(pickers, 1);
    EXPECT_EQ(formType, 30);
    // Repair keeps the company's branches.
    EXPECT_EQ(clients.GetCustomer(30, {})->Branches().size(), 2u);

    pick = false;
    EXPECT_EQ(test::errorOf([&] { CorrelateDocumentWithRegister(nullptr, db(), clients, RetailDoc); }),
              RegisterServiceTexts::MustChoose);
    EXPECT_EQ(pickers, 2);
    // Without a MARK nothing opens.
    EXPECT_EQ(test::errorOf([&] { CorrelateDocumentWithRegister(nullptr, db(), clients, UnsentDoc); }),
              TRegisterCorrelationStart::NoMark);
    EXPECT_EQ(pickers, 2);
}

TEST_P(RegisterWindowsTest, ALongSearchPagesOffTheWindowsThread)
{
    addService(20);
    reg.addMany(2000, {.branch = Branch, .state = 2}, QStringLiteral("IKA"));
    TeCustomer* client = clients.GetCustomer(20, TRegisterAccount::ofCompany(db()));
    ASSERT_TRUE(client);
    TVehicleMarkForm form(db(), *client, TRegisterCorrelationStart::ofDocument(db(), RetailDoc).document);
    form.show();
    form.plateEdit()->clear();
    test::TypeText(form.plateEdit(), QStringLiteral("ικα"));
    reg.peer().clearRequests();

    // The window's events go on while the register is asked page after page:
    // the first page is answered only once they did.
    test::RecordingWaitIndicator wait;
    auto firstPage = std::make_shared<test::FakeGate>();
    reg.holdNext(test::FakeClientRegister::ClientDocInfo, firstPage);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 2)
            firstPage->open();
    });
    ticker.start(1);
    std::optional<bool> waitingMeanwhile;
    QTimer::singleShot(0, &form, [&] { waitingMeanwhile = wait.visible(); });
    QTest::keyClick(form.plateEdit(), Qt::Key_Return);
    ticker.stop();

    EXPECT_EQ(waitingMeanwhile, std::optional<bool>(true));
    EXPECT_EQ(wait.shown(), QStringList{TVehicleMarkDM::SearchWait});
    EXPECT_GT(ticks, 1);
    EXPECT_EQ(reg.requests(test::FakeClientRegister::ClientDocInfo).size(), 40);
    EXPECT_EQ(form.grid()->rowCount(), 2000);
    EXPECT_EQ(form.countLabel()->text(), QStringLiteral("Εγγραφές: 2000"));
    EXPECT_EQ(form.Data().rows().last().plate, QStringLiteral("IKA2000"));
}

TEST_P(RegisterWindowsTest, AnEmptyPlateIsAskedForInItsField)
{
    addService(20);
    TeCustomer* client = clients.GetCustomer(20, TRegisterAccount::ofCompany(db()));
    TVehicleMarkForm form(db(), *client, TRegisterCorrelationStart::ofDocument(db(), RetailDoc).document);
    form.show();
    QApplication::setActiveWindow(&form);
    form.plateEdit()->clear();
    form.markButton()->setFocus();
    click(form.searchButton());
    EXPECT_EQ(prompt.texts(), QStringList{TVehicleMarkDM::EmptyPlate});
    EXPECT_TRUE(form.plateEdit()->hasFocus());
    EXPECT_FALSE(form.markButton()->isEnabled());
}

TEST_P(RegisterWindowsTest, TheCorrelatedVehiclesOfADocumentAreListed)
{
    {
        TfrCorrelatedVehicles none(db(), RetailDoc, RetailMark.toLongLong());
        EXPECT_EQ(prompt.texts(), QStringList{TfrCorrelatedVehicles::NoRows});
        EXPECT_EQ(none.grid()->rowCount(), 0);
    }
    TRegisterCorrelations store(db());
    store.AddToePelatesCorrelated(RetailDoc, RetailMark, QStringLiteral("900000000011"), QStringLiteral("IKA1234"));
    store.AddToePelatesCorrelated(RetailDoc, RetailMark, QStringLiteral("900000000002"), QStringLiteral("NIK5678"));
    store.AddToePelatesCorrelated(InvoiceDoc, InvoiceMark, QStringLiteral("900000000003"), QStringLiteral("XYZ1"));
    prompt.clear();
    TfrCorrelatedVehicles dialog(db(), RetailDoc, RetailMark.toLongLong());
    dialog.show();
    EXPECT_TRUE(prompt.texts().isEmpty());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Συσχετισμένα Οχήματα"));
    ASSERT_EQ(dialog.grid()->rowCount(), 2);
    EXPECT_EQ(column(dialog.grid(), 2), (QStringList{RetailMark, RetailMark}));
    EXPECT_FALSE(column(dialog.grid(), 0).first().isEmpty());
    // The declaration numbers sort as numbers.
    dialog.grid()->sortByColumn(3, Qt::AscendingOrder);
    EXPECT_EQ(column(dialog.grid(), 3), (QStringList{QStringLiteral("900000000002"), QStringLiteral("900000000011")}));
    EXPECT_EQ(column(dialog.grid(), 1), (QStringList{QStringLiteral("NIK5678"), QStringLiteral("IKA1234")}));
    test::SaveScreenshot(&dialog, QStringLiteral("correlated-vehicles"));

    // The grid's layout is kept for the next time, the width the user gave a column with it.
    test::SizeColumnByHand(dialog.grid()->horizontalHeader(), 1, 211);
    QApplication::processEvents();
    dialog.reject();
    TfrCorrelatedVehicles again(db(), RetailDoc, RetailMark.toLongLong());
    EXPECT_EQ(again.grid()->columnWidth(1), 211);
    EXPECT_FALSE(IsOpenToOthers(HeaderLayoutFile(TfrCorrelatedVehicles::LayoutName)));
}

QV_INSTANTIATE_ENGINES(RegisterWindowsTest);
