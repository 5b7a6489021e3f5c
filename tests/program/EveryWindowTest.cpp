// Every window the main window's menus and side bar open, taken from the
// subsystems' own registry of windows (ProgramModules), and the windows a
// user opens from inside them (edit windows, pickers, a document's and a
// received document's detail, search dialogs), on a laptop's screen of
// 1366 × 768, over a company whose counterparties and materials have names of
// a hundred characters, that holds three hundred documents and one row of
// each other kind, each written by the program's own writers. Each window is
// looked at as it opens, narrowed to two thirds of the screen's width, and
// the lists cascaded and tiled: every column of figures and every footer's
// figure whole and in sight, no column under its readable width where the
// columns up to the last of figures can all have theirs (else the texts give
// way, codes whole, a title cut whole in its tip), its frame within the work area, its title (read back from the title bar where a
// window manager draws one) and buttons whole, no strip left empty under
// them; a window opens showing a page of the rows it exists for; a window
// nobody touched closes without a question. Both engines, offscreen and on an
// X server with a window manager.
#include "documents/list/DeliveryNotes.h"
#include "documents/ui/CounterpartyDialogs.h"
#include "documents/ui/DaToInvoiceWindows.h"
#include "documents/ui/TInvLinesModel.h"
#include "documents/ui/TfrNewInv.h"
#include "masterdata/Materials.h"
#include "masterdata/Series.h"
#include "masterdata/ui/ModalDialogs.h"
#include "masterdata/ui/TMasterListWindow.h"
#include "mydata/ui/TfrMyDataSubmit.h"
#include "payments/TNewPOSPaymentDM.h"
#include "providers/ProvidersMaster.h"
#include "providers/ui/ProviderSubmitWindow.h"
#include "purchases/Postings.h"
#include "purchases/ui/ReceivedWindows.h"
#include "settings/Company.h"
#include "shell/app/MainWindowSettingsReader.h"
#include "shell/app/TDmMain.h"
#include "shell/core/AppHome.h"
#include "shell/core/StandardQuestions.h"
#include "shell/db/StoredValues.h"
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
#include "tests/masterdata/MasterTestKit.h"
#include "tests/printing/PrintTestKit.h"
#include "tests/program/DownloadedPurchases.h"
#include "tests/program/ProgramOnTheLaptop.h"
#include "tests/program/WalksCompany.h"
#include "tests/support/FakeClientRegister.h"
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
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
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
// A hundred characters from a start: a name, an activity, an address as long as a shop meets them.
QString HundredCharacters(const QString& start)
{
    const QString filler = QStringLiteral(" ΚΑΙ ΕΜΠΟΡΙΑ ΕΙΔΩΝ ΣΠΙΤΙΟΥ ΚΑΙ ΚΗΠΟΥ ΜΕ ΕΔΡΑ ΣΤΗ ΡΟΔΟ ΚΑΙ ΥΠΟΚΑΤΑΣΤΗΜΑΤΑ ΣΤΗΝ ΚΩ ΚΑΙ ΣΤΗ ΣΥΜΗ ΚΑΙ ΑΛΛΟΥ");
    return (start + filler).left(100);
}
// A VAT number of eight digits and its check digit.
QString ValidVat(int eight)
{
    const QString digits = QStringLiteral("%1").arg(eight, 8, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += digits[i].digitValue() << (8 - i);
    return digits + QString::number(sum % 11 % 10);
}
// Counterparties told apart only past their first words, as the picker lists them.
constexpr int SimilarCustomers = 30;
constexpr int Documents = 300;
// The width a user narrows a window to: two thirds of the laptop's.
constexpr int NarrowedWidth = LaptopScreenGeometry.width() * 2 / 3;
// The rows a window that exists for a list shows as it opens, where it has as many.
constexpr int PageOfRows = 8;
const QString CustomerVat = QStringLiteral("800000063");
const QString SupplierVat = QStringLiteral("800000075");

// Every modal window that comes on top while it lives is looked at (what the
// user would find cut) once, and closed as a user leaves it; one that stays
// (the editor asks whether to leave its changes) is closed without asking.
class ModalsLookedAt {
public:
    // `inHand`: a modal window already being looked at, which is left alone.
    explicit ModalsLookedAt(std::function<void(QWidget*)> look, QWidget* inHand = nullptr)
        : m_look(std::move(look)), m_inHand(inHand)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* top = QApplication::activeModalWidget();
            if (!top || !top->isVisible() || top == m_inHand)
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
    QPointer<QWidget> m_inHand;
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
        FillInTheWalksCompany(db());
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
        longNamesAndManyDocuments();
    }
    void TearDown() override
    {
        frame.stop();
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
        // The delivery notes are transformed into invoices, as the series window sets it.
        TNewSeriesDM notes(db());
        notes.open(OpenMode::Edit, {kDeliveryNote});
        notes.AddTrfToSeries(kInvoice);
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
    // Customers named alike for their first words, each with a long activity
    // and address; a material with a long description; three hundred
    // documents issued to them, left for the submission window to send.
    void longNamesAndManyDocuments()
    {
        QList<std::pair<int, QString>> alike;
        for (int i = 1; i <= SimilarCustomers; ++i) {
            const QString vat = ValidVat(70000000 + i);
            alike << std::pair(SaveCustomer(db(), -1,
                                            [&](TCustomer& c) {
                                                FillDomesticCustomer(c);
                                                c.CustName = HundredCharacters(QStringLiteral("ΑΛΦΑ %1").arg(i, 3, 10, QLatin1Char('0')));
                                                c.VatNum = vat;
                                                c.JobType = HundredCharacters(QStringLiteral("ΧΟΝΔΡΙΚΟ ΕΜΠΟΡΙΟ"));
                                                c.Address = HundredCharacters(QStringLiteral("ΛΕΩΦΟΡΟΣ ΕΛΕΥΘΕΡΙΑΣ"));
                                                c.City = QStringLiteral("ΡΟΔΟΣ");
                                            }),
                               vat);
        }
        for (const DbRow& row : AllRows(db().exec(QStringLiteral("SELECT MtrlID, MtrlCode FROM MTRLS")))) {
            TNewMtrlDM material(db(), 0);
            material.open(OpenMode::Edit, {row.integer("MtrlID")});
            material.record().MtrlDesc = HundredCharacters(QStringLiteral("ΠΛΑΣΤΙΚΟ ΔΟΧΕΙΟ %1").arg(row.text("MtrlCode")));
            material.fieldChanged();
            const auto [field, refusal] = SaveRefusal(material);
            ASSERT_TRUE(refusal.isEmpty()) << field.toStdString() << ": " << refusal.toStdString();
        }
        for (int n = 0; n < Documents; ++n) {
            const auto& [id, vat] = alike[n % alike.size()];
            startNew(kInvoice, id, vat);
            addLine(QStringLiteral("000004"), 1 + n % 7, 1234.5 + n);
            save();
            ASSERT_TRUE(dm->printInvoice()) << n;
        }
    }
    // An e-invoicing provider, entered and chosen for the company as their
    // windows enter them.
    void switchProviderOn()
    {
        TNewProviderDM provider(db());
        provider.open(OpenMode::Edit, {-1});
        provider.record().ProviderName = QStringLiteral("Πάροχος Δοκιμών");
        provider.record().ProviderWebsite = QStringLiteral("www.paroxos.example");
        provider.record().ProviderStartDate = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
        provider.record().ProviderSendUrl = QStringLiteral("https://127.0.0.1:1/");
        provider.record().ProviderLogin = QStringLiteral("user");
        provider.record().ProviderSubmitType = 0;
        provider.fieldChanged();
        const auto [field, refusal] = SaveRefusal(provider);
        ASSERT_TRUE(refusal.isEmpty()) << field.toStdString() << ": " << refusal.toStdString();
        TCompanyDM company(db());
        company.openCompany();
        company.record().ProviderId = provider.record().ProviderId;
        company.record().MyData_paroxosSubmit = true;
        company.fieldChanged();
        const auto [companyField, companyRefusal] = SaveRefusal(company);
        ASSERT_TRUE(companyRefusal.isEmpty()) << companyField.toStdString() << ": " << companyRefusal.toStdString();
        main->ForgetMyDataRec();
    }
    // A supplier's invoice downloaded from myDATA as the received documents'
    // window downloads it: the registry names its issuer with a long name.
    void purchase()
    {
        ASSERT_EQ(DownloadPurchasesOf(db(), *main, SupplierVat, HundredCharacterSupplier, 1, 2), 1)
            << prompt.texts().join(QLatin1Char('|')).toStdString();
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
        frame.start(db(), *main);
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

    // What a user would find cut or out of sight in the window.
    void look(const QString& entry, QWidget* window)
    {
        const QString name = QStringLiteral("%1 (%2, «%3»)")
                                 .arg(entry, QString::fromLatin1(window->metaObject()->className()), window->windowTitle());
        opened << name;
        for (const QString& problem : NotWholeOnScreen(window, titles.get()))
            problems << name + QStringLiteral(": ") + problem;
    }
    // As it opens, a window that exists for a list shows a page of its rows
    // (all of them where it has fewer): its largest grid.
    void lookAtItsRows(const QString& entry, QWidget* window)
    {
        QTableView* largest = nullptr;
        for (QTableView* grid : window->findChildren<QTableView*>())
            if (grid->isVisible() && grid->model()
                && (!largest || grid->width() * grid->height() > largest->width() * largest->height()))
                largest = grid;
        if (!largest || largest->model()->rowCount(largest->rootIndex()) == 0)
            return;
        const int rows = largest->model()->rowCount(largest->rootIndex());
        const int height = largest->verticalHeader()->defaultSectionSize();
        const int shown = largest->viewport()->height() / std::max(1, height);
        if (shown < std::min(rows, PageOfRows))
            problems << QStringLiteral("%1 (%2, «%3»): it opens %4 x %5 showing %6 of its %7 rows")
                            .arg(entry, QString::fromLatin1(window->metaObject()->className()), window->windowTitle())
                            .arg(window->width())
                            .arg(window->height())
                            .arg(shown)
                            .arg(rows);
    }
    // A window of its own (a dialog, an edit window) as it shows: looked at,
    // narrowed where wider than two thirds of the screen and looked at
    // again, what a user opens from inside it opened.
    void dialogShown(const QString& entry, QWidget* window)
    {
        // What a user does first: the submission window's search.
        if (auto* submit = qobject_cast<TfrMyDataSubmit*>(window)) {
            submit->SearchDocuments();
            QApplication::processEvents();
        } else if (auto* provider = qobject_cast<TfrProviderSubmitBase*>(window)) {
            provider->SearchDocuments();
            QApplication::processEvents();
        }
        look(entry, window);
        lookAtItsRows(entry, window);
        if (window->width() > NarrowedWidth && window->minimumWidth() <= NarrowedWidth) {
            window->resize(NarrowedWidth, window->height());
            QApplication::processEvents();
            look(entry + QStringLiteral(" (narrowed)"), window);
        }
        everyTab(entry, window);
        if (auto* editor = qobject_cast<TfrNewInv*>(window); editor && pickersWanted) {
            touched = true;
            pickersOf(entry, editor);
        }
    }
    // Every tab of the window as a user visits them (a customer's statement,
    // the administrator's code a tab asks for), looked at, then the first again.
    void everyTab(const QString& entry, QWidget* window)
    {
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            if (!tabs->isVisible())
                continue;
            const int first = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (i == first || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
                    continue;
                const QString tab = entry + QStringLiteral(" › ") + tabs->tabText(i).remove(QLatin1Char('&'));
                {
                    ModalsLookedAt asked([&](QWidget* modal) { dialogShown(tab, modal); }, window);
                    tabs->setCurrentIndex(i);
                    QApplication::processEvents();
                }
                if (tabs->currentIndex() == i)
                    look(tab, window);
            }
            tabs->setCurrentIndex(first);
            QApplication::processEvents();
        }
    }
    // The editor's pickers: the counterparty found by the first words of its
    // name, the material by the first words of its description.
    void pickersOf(const QString& entry, TfrNewInv* editor)
    {
        // Shown as the program shows them, looked at, and left.
        SetModalDialogRunner([&](QDialog& picker) {
            picker.setWindowModality(Qt::ApplicationModal);
            picker.show();
            QApplication::processEvents();
            dialogShown(entry + QStringLiteral(" › επιλογή"), &picker);
            picker.hide();
            return int(QDialog::Rejected);
        });
        editor->nameEdit()->setText(QStringLiteral("ΑΛΦΑ"));
        editor->aGetCustName();
        QApplication::processEvents();
        TInvLinesModel* lines = editor->linesModel();
        if (lines->rowCount() > 0 && !lines->isReadOnly()) {
            lines->setData(lines->index(0, TInvLinesModel::MtrlDesc), QStringLiteral("ΠΛΑΣΤΙΚΟ"), Qt::EditRole);
            editor->linesGrid()->setCurrentIndex(lines->index(0, TInvLinesModel::MtrlDesc));
            editor->aGetMtrl();
            QApplication::processEvents();
        }
        SetModalDialogRunner(nullptr);
    }
    // Opens what the action opens as a user does, looks at each window it
    // opens (and, from a menu's entry, at what is opened from inside it),
    // then closes it as a user leaves it: a window nobody touched asks
    // nothing. False when it opened nothing.
    bool openFrom(const QString& entry, QAction* action, bool andInside)
    {
        const QList<TChildBaseForm*> before = frame->workWindows();
        const qsizetype openedBefore = opened.size();
        touched = false;
        {
            ModalsLookedAt modals([&](QWidget* window) { dialogShown(entry, window); });
            action->trigger();
            QApplication::processEvents();
        }
        for (TChildBaseForm* window : frame->workWindows()) {
            if (before.contains(window))
                continue;
            firstSteps(window);
            QApplication::processEvents();
            look(entry, window);
            lookAtItsRows(entry, window);
            everyTab(entry, window);
            if (QWidget* sub = window->parentWidget(); sub && sub->width() > NarrowedWidth) {
                sub->resize(NarrowedWidth, sub->height());
                QApplication::processEvents();
                look(entry + QStringLiteral(" (narrowed)"), window);
            }
            if (andInside)
                openInside(entry, window);
            ModalsLookedAt modals([&](QWidget* asked) { look(entry + QStringLiteral(" (closing)"), asked); });
            window->parentWidget()->close();
            QApplication::processEvents();
        }
        // What was asked since the windows opened from inside were closed.
        const QStringList asked = prompt.texts().mid(askedSeen);
        askedSeen = prompt.texts().size();
        if (!touched && asked.contains(StandardQuestions::ConfirmSave))
            problems << QStringLiteral("%1: closed untouched, it asks «%2»").arg(entry, StandardQuestions::ConfirmSave);
        touched = false;
        return opened.size() > openedBefore;
    }
    // What a user opens from inside a list: the row's edit window or detail,
    // a new one, the search, the documents a document came from or became,
    // the transformation of the row chosen (left at its first question); in a
    // new document the pickers.
    void openInside(const QString& entry, TChildBaseForm* window)
    {
        for (const char* name :
             {"aTransformDaTo", "aTransformTo", "aGet", "aNew", "aSearch", "aTrasnfTo", "aCanceledFrom"}) {
            QAction* action = window->findChild<QAction*>(QLatin1String(name));
            if (!action)
                continue;
            // The first row chosen, in a list window its list's.
            QList<QTableView*> grids = window->findChildren<QTableView*>();
            if (auto* list = qobject_cast<TMasterListWindow*>(window))
                grids.prepend(list->grid());
            for (QTableView* grid : grids)
                if (grid->isVisible() && grid->model() && grid->model()->rowCount(grid->rootIndex()) > 0) {
                    grid->selectionModel()->setCurrentIndex(grid->model()->index(0, 0, grid->rootIndex()),
                                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                    break;
                }
            QApplication::processEvents();
            if (!action->isEnabled() || !action->isVisible())
                continue;
            askedSeen = prompt.texts().size();
            pickersWanted = qstrcmp(name, "aNew") == 0;
            openFrom(entry + QStringLiteral(" › ") + action->text().remove(QLatin1Char('&')), action, false);
            pickersWanted = false;
        }
    }
    // The lists a shop keeps open, cascaded and then tiled as a user arranges them.
    void arrangeAsAUser()
    {
        const QStringList lists = {QStringLiteral("Παραστατικά"), QStringLiteral("Αγορές Mydata"),
                                   QStringLiteral("Συν/σόμενοι"), QStringLiteral("Εισπράξεις μέσω POS")};
        for (QAction* action : entries())
            if (lists.contains(action->text()))
                action->trigger();
        QApplication::processEvents();
        for (TChildBaseForm* window : frame->workWindows())
            firstSteps(window);
        for (const char* arrangement : {"aWindowCascade", "aWindowTileHorizontal"}) {
            QAction* arrange = frame->findChild<QAction*>(QLatin1String(arrangement));
            ASSERT_NE(arrange, nullptr) << arrangement;
            arrange->trigger();
            QApplication::processEvents();
            for (TChildBaseForm* window : frame->workWindows())
                look(arrange->text() + QStringLiteral(": ") + window->windowTitle(), window);
        }
        for (TChildBaseForm* window : frame->workWindows()) {
            ModalsLookedAt modals([&](QWidget* asked) { look(window->windowTitle() + QStringLiteral(" (closing)"), asked); });
            window->parentWidget()->close();
            QApplication::processEvents();
        }
    }

    QStringList problems;
    QStringList opened;
    bool pickersWanted = false; // a new document opened from inside a list: its pickers too
    bool touched = false;       // the walk typed into the window it opened (for the pickers)
    qsizetype askedSeen = 0;    // the questions asked before the window at hand opened
    std::unique_ptr<TitleBarReader> titles;
    RecordingReportOutput printer; // the workstation's printer
    FakeClientRegister reg;
    ProgramOnTheLaptop frame;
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
    if (UnderWindowManager())
        titles = std::make_unique<TitleBarReader>();
    QScreen* laptop = LaptopScreen();
    ASSERT_NE(laptop, nullptr);
    const QPoint cursor = QCursor::pos();
    QCursor::setPos(laptop->geometry().center()); // a box without a parent opens there
    startOnTheLaptop();
    ASSERT_TRUE(frame->isMaximized());

    look(QStringLiteral("Κύριο παράθυρο"), frame.frame());
    QStringList openedNothing;
    for (QAction* action : entries()) {
        // The entries that open a window of the registry (not the window
        // menu's arrangements, the exit, or the provider's sending, which
        // opens the active provider's window: none is active here).
        if (!action->isEnabled() || !action->isVisible() || frame->opensClass(action->objectName()).isEmpty())
            continue;
        if (!openFrom(action->text(), action, true))
            openedNothing << action->text();
    }
    arrangeAsAUser();
    // With an e-invoicing provider switched on, the program started again
    // (the provider is read once per run): its sending window and the
    // providers' windows.
    switchProviderOn();
    startOnTheLaptop();
    EXPECT_TRUE(main->GetMyDataRec().ParoxosIsActive);
    for (QAction* action : entries())
        if (action->objectName() == QLatin1String("aShowParoxosSubmit")
            || frame->opensClass(action->objectName()) == QLatin1String("TfrProvidersList"))
            if (!openFrom(QStringLiteral("Πάροχος: ") + action->text(), action, true))
                openedNothing << QStringLiteral("Πάροχος: ") + action->text();
    QCursor::setPos(cursor);
    EXPECT_FALSE(opened.filter(QStringLiteral("Πάροχος: ")).filter(QStringLiteral("TfrParoxosSubmit")).isEmpty())
        << "the provider's sending window";
    // What a user reaches only from inside other windows is reached.
    for (const char* inside : {"TfrCustNew", "TfrNewMtrl", "TfrSearchInvCust", "TfrSearchInvMtrl", "TFrmMdataDetail",
                               "TfrPrepareTrfDaToInvo", "TAdminPassDlg", "TfrNewProvider"})
        EXPECT_FALSE(opened.filter(QLatin1String(inside)).isEmpty()) << inside;
    EXPECT_GE(opened.size(), 120) << opened.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(openedNothing, QStringList{}) << "every entry opens its window";
    EXPECT_TRUE(problems.isEmpty()) << problems.size() << " found:\n" << problems.join(QLatin1Char('\n')).toStdString();
}

QV_INSTANTIATE_ENGINES(EveryWindow);

} // namespace
} // namespace qv::test
