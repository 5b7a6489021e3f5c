// Every window the main window's menus and side bar open, taken from the
// subsystems' own registry of windows (ProgramModules), on a laptop's screen
// of 1366 × 768, over a company whose counterparties have names of a hundred
// characters and that holds one row of each kind, each written by the
// program's own writers: a sent invoice and delivery note, a collection and
// a payment, a purchase downloaded from myDATA, a card payment. In each
// window: every column of figures and every footer's figure whole and in
// sight, no column under its least width, its frame within the work area,
// its title and buttons whole, no strip left empty under them. Both engines.
#include "documents/list/DeliveryNotes.h"
#include "documents/ui/DaToInvoiceWindows.h"
#include "masterdata/ui/ModalDialogs.h"
#include "mydata/ui/TfrMyDataSubmit.h"
#include "payments/TNewPOSPaymentDM.h"
#include "program/ProgramModules.h"
#include "purchases/Postings.h"
#include "purchases/ui/ReceivedWindows.h"
#include "shell/app/MainWindowSettingsReader.h"
#include "shell/app/TDmMain.h"
#include "shell/core/AppHome.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/DropDownFitting.h"
#include "shell/ui/TApplication.h"
#include "shell/ui/TChildBaseForm.h"
#include "shell/ui/TGroupBar.h"
#include "shell/ui/TfrMain.h"
#include "shell/ui/WindowFitting.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/documents/DocumentDbFixture.h"
#include "tests/documents/FlowFixture.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/printing/PrintTestKit.h"
#include "tests/support/FakeClientRegister.h"
#include "tests/support/FakeGsis.h"
#include "tests/support/FakeMyDataDownload.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/WholeOnScreen.h"
#include "tests/support/WindowManager.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace qv::test {
namespace {

// A counterparty's name of a hundred characters, as a shop meets them in its
// first weeks (95 to 105).
const QString HundredCharacterName = QStringLiteral(
    "ΚΑΤΑΣΚΕΥΕΣ ΚΑΙ ΕΜΠΟΡΙΑ ΕΙΔΩΝ ΣΠΙΤΙΟΥ ΚΑΙ ΚΗΠΟΥ ΑΝΩΝΥΜΗ ΕΤΑΙΡΕΙΑ ΜΕ ΕΔΡΑ ΣΤΗ ΡΟΔΟ ΚΑΙ ΥΠΟΚΑΤΑΣΤΗΜΑ ΚΩ");
const QString HundredCharacterSupplier = QStringLiteral(
    "ΒΙΟΜΗΧΑΝΙΑ ΠΛΑΣΤΙΚΩΝ ΚΑΙ ΜΕΤΑΛΛΙΚΩΝ ΣΚΕΥΩΝ ΒΟΡΕΙΟΥ ΕΛΛΑΔΟΣ ΑΝΩΝΥΜΗ ΕΜΠΟΡΙΚΗ ΚΑΙ ΒΙΟΜΗΧΑΝΙΚΗ ΕΤΑΙΡΕΙΑ");
const QString CustomerVat = QStringLiteral("800000063");
const QString SupplierVat = QStringLiteral("800000075");

// What the program's start hands the windows: the company's database and
// shared data module, and what the subsystems offer each other.
class Shop : public SharedModules {
public:
    Shop(Database& db, TDmMain& dm, ProgramServices services) : m_db(db), m_dm(dm), m_services(std::move(services)) {}
    Database& database() override { return m_db; }
    TDmMain& dmMain() override { return m_dm; }
    TRegisterClients* registerClients() override { return m_services.registerClients; }
    void addEditorServices(TNewInvFlowServices& flow) override
    {
        if (m_services.editorServices)
            m_services.editorServices(flow, *this);
    }

private:
    Database& m_db;
    TDmMain& m_dm;
    ProgramServices m_services;
};

// Every modal window that comes on top while it lives is looked at (what the
// user would find cut) once, and closed as a user leaves it; one that stays
// (the editor asks whether to leave its changes) is closed without asking.
class ModalsLookedAt {
public:
    explicit ModalsLookedAt(std::function<void(QWidget*)> look) : m_look(std::move(look))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* top = QApplication::activeModalWidget();
            if (!top || !top->isVisible())
                return;
            if (!m_looked.contains(top)) {
                m_looked << top;
                QApplication::processEvents(); // laid out and fitted as shown
                m_look(top);
                if (auto* dialog = qobject_cast<QDialog*>(top))
                    dialog->reject();
                else
                    top->close();
            } else if (auto* dialog = qobject_cast<QDialog*>(top)) {
                dialog->QDialog::done(QDialog::Rejected);
            } else {
                top->hide();
            }
        });
        m_timer.start();
    }

private:
    std::function<void(QWidget*)> m_look;
    QList<QPointer<QWidget>> m_looked;
    QTimer m_timer;
};

class EveryWindow : public DocumentDbTest {
protected:
    void SetUp() override
    {
        DocumentDbTest::SetUp();
        if (IsSkipped())
            return;
        AppHome::setOverride(home.path());
        testDb().makeMain();
        db().exec(QStringLiteral("UPDATE COMPANY SET NAME = 'ΔΟΚΙΜΗ Α.Ε.', AFM = '123456783', CHKAFMUSRNAME = 'reg', "
                                 "CHKAFMPASSWD = ?"),
                  {SealForStorage(QStringLiteral("pass"))});
        mydata = ServeCompanyMyData(db());
        // The digital client register for every service type, so its windows open too.
        home.write(QStringLiteral("cSr.dat"), FakeClientRegister::superUserSettings());
        db().exec(QStringLiteral("UPDATE COMPANY SET ePelatesSrvUrl = ?, ePelatesPass = ?"),
                  {reg.url(), SealForStorage(QLatin1String(FakeClientRegister::UserId))});
        for (int service : {10, 20, 21, 22, 30})
            db().exec(QStringLiteral("INSERT INTO COMPANYePelatesServices (COMPANY, SrvcID, SrvcName) VALUES (1, ?, ?)"),
                      {service, QStringLiteral("Υπηρεσία %1").arg(service)});
        main->ForgetMyDataRec();
        customer = SaveCustomer(db(), -1, [](TCustomer& c) {
            FillDomesticCustomer(c);
            c.CustName = HundredCharacterName;
            c.VatNum = CustomerVat;
            c.Address = QStringLiteral("ΕΡΜΟΥ 10");
            c.City = QStringLiteral("ΡΟΔΟΣ");
        });
        sentDocuments();
        purchase();
        postings();
        cardPayment();
    }
    void TearDown() override
    {
        frame.reset();
        TfrDaToInvoice::setSearchRunner(nullptr);
        SetModalDialogRunner(nullptr);
        mydata.reset();
        AppHome::setOverride(QString());
        DocumentDbTest::TearDown();
    }

    // The series made goods-movement series ("Ενημέρωση Στοιχείων
    // Διακίνησης"); an invoice and a delivery note to the customer, issued and
    // sent to myDATA as the submission window sends them: each has its MARK.
    void sentDocuments()
    {
        TSetSeriesDeliveryNote(db(), *main).UpdateSeries(QDate(2024, 5, 10));
        main->ForgetMyDataRec();
        issued(kInvoice, {{QStringLiteral("000004"), 1000}});
        issued(kDeliveryNote, {{QStringLiteral("000004"), 3}});
        TfrMyDataSubmit submit(nullptr, false, db(), *main);
        submit.SearchDocuments();
        submit.tlbSendClick();
        ASSERT_EQ(mydata->received().size(), 2) << prompt.texts().join(QLatin1Char('|')).toStdString();
    }
    int issued(int seriesId, const QList<QPair<QString, double>>& lines)
    {
        startNew(seriesId, customer, CustomerVat);
        for (const auto& [code, qty] : lines)
            addLine(code, qty);
        save();
        EXPECT_TRUE(dm->printInvoice());
        return dm->doc().header().InvID;
    }
    // A supplier's invoice downloaded from myDATA as the received documents'
    // window downloads it: the registry names its issuer with a long name.
    void purchase()
    {
        FakeMyDataDownload download(FakeMyDataUser, FakeMyDataKey);
        download.serve();
        download.setDocuments(400001000000201LL, 1, 2);
        download.setIssuerOf([](qint64) { return FakeMyDataDownload::Issuer{SupplierVat, HundredCharacterSupplier}; });
        FakeGsis gsis;
        GsisEntry issuer;
        issuer.afm = SupplierVat;
        issuer.onomasia = HundredCharacterSupplier;
        issuer.activities = {{QStringLiteral("1"), QStringLiteral("ΕΜΠΟΡΙΟ"), QStringLiteral("1"), QStringLiteral("ΚΥΡΙΑ")}};
        gsis.registry({issuer});
        purchases::TFrmMRequest received(db(), TCustomerSettings::from(*main));
        received.downloadAction()->trigger();
        ASSERT_EQ(received.list().rowCount(), 1) << prompt.texts().join(QLatin1Char('|')).toStdString();
        supplier = db().scalar(QStringLiteral("SELECT CustID FROM CUSTOMERS WHERE VatNum = ?"), {SupplierVat}).toInt();
        ASSERT_GT(supplier, 0);
    }
    // A collection from the customer and a payment to the supplier, entered as their windows enter them.
    void postings()
    {
        using purchases::AccountKind;
        const std::tuple<AccountKind, int, double> entries[] = {{AccountKind::Customer, customer, 1234.56},
                                                               {AccountKind::Supplier, supplier, 987.65}};
        for (const auto& [kind, custId, amount] : entries) {
            purchases::TNewCreditDM entry(db(), kind);
            entry.open(-1);
            entry.setCustomer(custId);
            entry.Amount = amount;
            entry.row().Remarks = QStringLiteral("Έναντι");
            entry.post();
        }
    }
    // A card payment receipt of the customer, written as its window writes it.
    void cardPayment()
    {
        TNewPOSPaymentDM payment(db(), main->GetMyDataRec());
        ASSERT_TRUE(payment.NewPOSPayment(-1));
        payment.ChooseSeries(payment.ActiveSeries().value(0).POSSeriesID);
        payment.Payment().CustID = customer;
        payment.Payment().POSPmntAmount = 1240.00;
        payment.DoPost();
    }

    // The program's main window on the laptop's screen, every subsystem's
    // windows registered, as the program starts it there the first time.
    void startOnTheLaptop()
    {
        shop = std::make_unique<Shop>(db(), *main, modules.services());
        modules.registerWindows(registry, *shop);
        frame = std::make_unique<TfrMain>(registry);
        frame->setScreen(LaptopScreen());
        frame->applySettings(ReadMainWindowSettings(db(), *main));
        frame->show();
        QApplication::processEvents();
    }

    // What a user does first in a window that opens without rows: the delivery
    // notes are found by their customer; a report is run.
    void firstSteps(TChildBaseForm* window)
    {
        if (auto* notes = dynamic_cast<TfrDaToInvoice*>(window)) {
            SetModalDialogRunner([](QDialog& dialog) {
                auto* search = qobject_cast<TfrSearchInvCust*>(&dialog);
                if (!search)
                    return int(QDialog::Rejected);
                search->grid()->setCurrentIndex(search->grid()->model()->index(0, 0));
                return int(TfrSearchInvCust::Chosen);
            });
            TfrDaToInvoice::setSearchRunner([](TfrSearchDaToInv& dialog) {
                dialog.customer()->setText(CustomerVat);
                dialog.btnSearchCustClick();
                dialog.dateFrom()->setDate(QDate(2024, 5, 1));
                dialog.accept();
                return dialog.result() == QDialog::Accepted;
            });
            notes->searchAction()->trigger();
            TfrDaToInvoice::setSearchRunner(nullptr);
            SetModalDialogRunner(nullptr);
            EXPECT_EQ(notes->list().rowCount(), 1);
            return;
        }
        for (const char* run : {"aGetSales", "aGetMoves", "aShowDataforCast"})
            if (auto* action = window->findChild<QAction*>(QLatin1String(run)); action && action->isEnabled())
                action->trigger();
    }

    // The entries of the main window's menus and side bar that open something.
    QList<QAction*> entries() const
    {
        QList<QAction*> found;
        const std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
            for (QAction* action : actions) {
                if (action->menu())
                    walk(action->menu()->actions());
                else if (!action->isSeparator() && !found.contains(action))
                    found << action;
            }
        };
        walk(frame->menuBar()->actions());
        for (TGroupBarGroup* group : frame->groupBar()->groups())
            for (TGroupBarItem* item : group->items())
                if (item->defaultAction() && !found.contains(item->defaultAction()))
                    found << item->defaultAction();
        return found;
    }

    RecordingReportOutput printer; // the workstation's printer
    FakeClientRegister reg;
    ProgramModules modules;
    WindowRegistry registry;
    std::unique_ptr<Shop> shop;
    std::unique_ptr<TfrMain> frame;
    std::unique_ptr<FakeMyData> mydata;
    TDropDownFitting dropDowns;
    TWindowFitting windows;
    int customer = 0;
    int supplier = 0;
};

TEST_P(EveryWindow, EveryWindowTheMenusOpenReadsWholeOnALaptop)
{
    if (WindowManagerAsked() && !UnderWindowManager())
        GTEST_SKIP() << "no window manager: tools/test starts one and names its display in QV_TEST_DISPLAY";
    // Titles as the program names its windows (its name follows each title in a title bar).
    TApplication::NameTheProgram();
    std::unique_ptr<TitleBarReader> titles;
    if (UnderWindowManager())
        titles = std::make_unique<TitleBarReader>();
    QScreen* laptop = LaptopScreen();
    ASSERT_NE(laptop, nullptr);
    const QPoint cursor = QCursor::pos();
    QCursor::setPos(laptop->geometry().center()); // a box without a parent opens there
    startOnTheLaptop();
    ASSERT_TRUE(frame->isMaximized());

    QStringList problems;
    QStringList opened;
    QStringList openedNothing;
    const auto look = [&](const QString& entry, QWidget* window) {
        const QString name = QStringLiteral("%1 (%2, «%3»)")
                                 .arg(entry, QString::fromLatin1(window->metaObject()->className()), window->windowTitle());
        opened << name;
        for (const QString& problem : NotWholeOnScreen(window, titles.get()))
            problems << name + QStringLiteral(": ") + problem;
    };
    look(QStringLiteral("Κύριο παράθυρο"), frame.get());
    for (QAction* action : entries()) {
        // The entries that open a window of the registry (not the window
        // menu's arrangements, the exit, or the provider's sending, which
        // opens the active provider's window: none is active here).
        if (!action->isEnabled() || !action->isVisible() || frame->opensClass(action->objectName()).isEmpty())
            continue;
        const QString entry = action->text();
        const QList<TChildBaseForm*> before = frame->workWindows();
        const qsizetype openedBefore = opened.size();
        {
            ModalsLookedAt modals([&](QWidget* window) { look(entry, window); });
            action->trigger();
            QApplication::processEvents();
        }
        for (TChildBaseForm* window : frame->workWindows()) {
            if (before.contains(window))
                continue;
            firstSteps(window);
            QApplication::processEvents();
            look(entry, window);
            ModalsLookedAt modals([&](QWidget* asked) { look(entry + QStringLiteral(" (closing)"), asked); });
            window->parentWidget()->close();
            QApplication::processEvents();
        }
        if (opened.size() == openedBefore)
            openedNothing << entry;
    }
    QCursor::setPos(cursor);
    EXPECT_GE(opened.size(), 40) << opened.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(openedNothing, QStringList{}) << "every entry opens its window";
    EXPECT_TRUE(problems.isEmpty()) << problems.size() << " found:\n" << problems.join(QLatin1Char('\n')).toStdString();
}

QV_INSTANTIATE_ENGINES(EveryWindow);

} // namespace
} // namespace qv::test
