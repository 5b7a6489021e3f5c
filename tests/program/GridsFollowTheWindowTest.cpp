// The grids' one rule as a shop meets it on a laptop's screen, over a company
// whose counterparties have names and addresses of a hundred characters, each
// row written by the program's own writers: the documents list, "Αγορές
// Mydata" and "Αποστολή στο MyData" narrowed from the screen's width down to
// 900 pixels, cascaded and maximised, a column sized by hand, a column shown
// from the titles' menu; the counterparty picker and a received document's
// detail, where the name is the last text to give way; and every edit window
// the modules' lists open, where a long text reads from its start. Both engines.
#include "documents/ui/CounterpartyDialogs.h"
#include "masterdata/Materials.h"
#include "masterdata/ui/GridFooter.h"
#include "masterdata/ui/ModalDialogs.h"
#include "masterdata/ui/TEditWorkWindow.h"
#include "masterdata/ui/TMasterEditWindow.h"
#include "masterdata/ui/TMasterListWindow.h"
#include "mydata/MyDataSubmitDM.h"
#include "mydata/ui/TfrMyDataSubmit.h"
#include "purchases/ui/ReceivedWindows.h"
#include "shell/app/MainWindowSettingsReader.h"
#include "shell/app/TDmMain.h"
#include "shell/core/AppHome.h"
#include "shell/ui/DropDownFitting.h"
#include "shell/ui/HeaderLayout.h"
#include "shell/ui/TChildBaseForm.h"
#include "shell/ui/TGroupBar.h"
#include "shell/ui/TfrMain.h"
#include "shell/ui/WindowFitting.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/documents/DocumentDbFixture.h"
#include "tests/documents/FlowFixture.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/program/DownloadedPurchases.h"
#include "tests/program/ProgramOnTheLaptop.h"
#include "tests/program/WalksCompany.h"
#include "tests/support/GridTexts.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/LongNames.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <gtest/gtest.h>
#include <memory>

namespace qv::test {
namespace {

// Names and addresses of a hundred characters, as a shop meets them in its first weeks.
const QStringList HundredCharacterNames = {
    QStringLiteral("ΚΑΤΑΣΚΕΥΕΣ ΚΑΙ ΕΜΠΟΡΙΑ ΕΙΔΩΝ ΣΠΙΤΙΟΥ ΚΑΙ ΚΗΠΟΥ ΑΝΩΝΥΜΗ ΕΤΑΙΡΕΙΑ ΜΕ ΕΔΡΑ ΣΤΗ ΡΟΔΟ ΚΑΙ ΥΠΟΚΑΤΑΣΤΗΜΑ ΚΩ"),
    QStringLiteral("ΑΛΦΑ ΤΕΧΝΙΚΗ ΚΑΙ ΕΜΠΟΡΙΚΗ ΕΤΑΙΡΕΙΑ ΗΛΕΚΤΡΟΛΟΓΙΚΟΥ ΥΛΙΚΟΥ ΚΑΙ ΦΩΤΙΣΜΟΥ ΜΟΝΟΠΡΟΣΩΠΗ ΙΚΕ ΡΟΔΟΥ ΚΑΙ ΚΩ"),
    QStringLiteral("ΒΗΤΑ ΞΕΝΟΔΟΧΕΙΑΚΕΣ ΚΑΙ ΤΟΥΡΙΣΤΙΚΕΣ ΕΠΙΧΕΙΡΗΣΕΙΣ ΑΝΩΝΥΜΗ ΕΤΑΙΡΕΙΑ ΔΩΔΕΚΑΝΗΣΟΥ ΜΕ ΕΔΡΑ ΣΤΗ ΡΟΔΟ"),
};
const QString HundredCharacterAddress = QStringLiteral(
    "ΛΕΩΦΟΡΟΣ ΑΥΣΤΡΑΛΙΑΣ ΚΑΙ ΓΩΝΙΑ ΜΕ ΤΗΝ ΟΔΟ ΚΑΝΑΔΑ ΑΠΕΝΑΝΤΙ ΑΠΟ ΤΟ ΠΑΛΙΟ ΛΙΜΑΝΙ ΤΗΣ ΠΟΛΗΣ ΤΗΣ ΡΟΔΟΥ 125");
const QString SupplierOfAHundredCharacters = QStringLiteral(
    "ΒΙΟΜΗΧΑΝΙΑ ΠΛΑΣΤΙΚΩΝ ΚΑΙ ΜΕΤΑΛΛΙΚΩΝ ΣΚΕΥΩΝ ΒΟΡΕΙΟΥ ΕΛΛΑΔΟΣ ΑΝΩΝΥΜΗ ΕΜΠΟΡΙΚΗ ΚΑΙ ΒΙΟΜΗΧΑΝΙΚΗ ΕΤΑΙΡΕΙΑ");
const QString LongSupplierVat = QStringLiteral("800000075");

// The widths a user narrows a window through, from the laptop's whole width.
const int Widths[] = {1366, 1280, 1180, 1080, 985, 900};

// What a shop would find out of sight or cut in a grid: a figure or a
// footer's sum cut or beyond the grid's right edge with the grid scrolled to
// its start, the name under its readable width; one line each.
QStringList FiguresOrNameOutOfSight(QTableView* grid, const QString& nameTitle)
{
    QStringList found;
    QHeaderView* header = grid->horizontalHeader();
    const int scrolled = header->offset();
    header->setOffset(0);
    const int room = grid->viewport()->width();
    const auto title = [&](int c) { return grid->model()->headerData(c, Qt::Horizontal).toString(); };
    const auto inSight = [&](int c) {
        return header->sectionViewportPosition(c) >= 0 && header->sectionViewportPosition(c) + header->sectionSize(c) <= room;
    };
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        if (title(c) == nameTitle && header->sectionSize(c) < ColumnMinimumWidth(grid, c))
            found << QStringLiteral("the name «%1» is %2 px, under its readable %3")
                         .arg(title(c))
                         .arg(header->sectionSize(c))
                         .arg(ColumnMinimumWidth(grid, c));
        if (!HoldsFigures(grid, c))
            continue;
        if (!inSight(c))
            found << QStringLiteral("the figures of «%1» are out of sight (%2 to %3 of %4 px)")
                         .arg(title(c))
                         .arg(header->sectionViewportPosition(c))
                         .arg(header->sectionViewportPosition(c) + header->sectionSize(c))
                         .arg(room);
        if (!ColumnReadsWhole(grid, c))
            found << QStringLiteral("«%1» cuts its figures").arg(title(c));
    }
    for (TGridFooter* footer : grid->window()->findChildren<TGridFooter*>()) {
        if (footer->grid() != grid)
            continue;
        QFont bold = footer->font();
        bold.setBold(true);
        for (int c = 0; c < header->count(); ++c) {
            const QString text = footer->text(c);
            if (text.isEmpty() || header->isSectionHidden(c) || c == 0)
                continue;
            if (!inSight(c))
                found << QStringLiteral("the footer's «%1» is out of sight").arg(text);
            else if (QFontMetrics(bold).horizontalAdvance(text) > header->sectionSize(c) - 2)
                found << QStringLiteral("the footer's «%1» is cut").arg(text);
        }
    }
    header->setOffset(scrolled);
    return found;
}

// Every modal window that comes up while it lives (the administrator's code,
// a tool's own window) is left as a user leaves it.
class ModalsLeft {
public:
    ModalsLeft()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

int ColumnTitled(const QTableView* grid, const QString& title)
{
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == title)
            return c;
    return -1;
}

class GridsFollowTheWindow : public DocumentDbTest {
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
        main->ForgetMyDataRec();
        for (int i = 0; i < HundredCharacterNames.size(); ++i) {
            const QString vat = QStringLiteral("80000%1").arg(51 + i * 12, 4, 10, QLatin1Char('0'));
            customers << SaveCustomer(db(), -1, [&](TCustomer& c) {
                FillDomesticCustomer(c);
                c.CustName = HundredCharacterNames[i];
                c.VatNum = vat;
                c.Address = HundredCharacterAddress;
                c.City = QStringLiteral("ΡΟΔΟΣ");
            });
            vats << vat;
        }
        // Invoices of five to six figures each, issued and waiting to be sent.
        for (int i = 0; i < 18; ++i) {
            startNew(kInvoice, customers[i % 3], vats[i % 3]);
            addLine(QStringLiteral("000004"), 1000 + i * 997);
            save();
            ASSERT_TRUE(dm->printInvoice());
        }
        purchases();
    }
    void TearDown() override
    {
        frame.stop();
        SetModalDialogRunner(nullptr);
        TMasterListWindow::setModalRunner(nullptr);
        mydata.reset();
        AppHome::setOverride(QString());
        DocumentDbTest::TearDown();
    }

    // Twenty invoices of a supplier the registry names with a long name,
    // downloaded as the received documents' window downloads them.
    void purchases()
    {
        ASSERT_EQ(DownloadPurchasesOf(db(), *main, LongSupplierVat, SupplierOfAHundredCharacters, 20, 3), 20)
            << prompt.texts().join(QLatin1Char('|')).toStdString();
    }

    // The main window on the laptop's screen, every subsystem's windows registered.
    void startOnTheLaptop()
    {
        QCursor::setPos(LaptopScreen()->geometry().center()); // a box without a parent opens there
        frame.start(db(), *main);
    }
    // A work window opened from the main window's menu.
    TMasterListWindow* openFromMenu(const char* action)
    {
        const QList<TChildBaseForm*> before = frame->workWindows();
        frame->action(QLatin1String(action))->trigger();
        QApplication::processEvents();
        for (TChildBaseForm* window : frame->workWindows())
            if (!before.contains(window))
                return dynamic_cast<TMasterListWindow*>(window);
        return nullptr;
    }
    // "Αποστολή στο MyData" on the laptop's screen, its documents searched.
    std::unique_ptr<TfrMyDataSubmit> openSubmission()
    {
        auto window = std::make_unique<TfrMyDataSubmit>(nullptr, false, db(), *main);
        window->setScreen(LaptopScreen());
        window->move(LaptopScreenGeometry.topLeft());
        window->show();
        window->SearchDocuments();
        QApplication::processEvents();
        return window;
    }

    QList<int> customers;
    QStringList vats;
    RecordingReportOutput printer;
    ProgramOnTheLaptop frame;
    std::unique_ptr<FakeMyData> mydata;
    TDropDownFitting dropDowns;
    TWindowFitting windows;
};

// The three windows a shop works in most, narrowed by the user from the
// laptop's width down to 900 pixels: at every width their figures and the
// sums under them read whole and in sight, the texts giving way, the name
// last. A column the user widened by hand keeps its width as the window
// narrows; a column shown from the titles' menu takes its room from the texts.
TEST_P(GridsFollowTheWindow, FiguresAndFootersStayInSightAsTheWindowNarrows)
{
    startOnTheLaptop();
    struct Window {
        QString name;
        QWidget* window;    // what the user resizes
        QTableView* grid;
        QString nameTitle;  // the column that names the row
        QString byHand;     // a text column the user widens by hand
        QString shown;      // a column the user shows from the titles' menu
    };
    TMasterListWindow* documents = openFromMenu("showInvoices");
    ASSERT_NE(documents, nullptr);
    ASSERT_EQ(documents->list().rowCount(), 18);
    TMasterListWindow* received = openFromMenu("aShowGetMydataDocs");
    ASSERT_NE(received, nullptr);
    ASSERT_EQ(received->list().rowCount(), 20);
    std::unique_ptr<TfrMyDataSubmit> submission = openSubmission();
    ASSERT_EQ(submission->Data().RecordCount(), 18);
    auto* submissionGrid = submission->findChild<QTableView*>(QStringLiteral("dbgSendToMyDATA"));
    const Window windows[] = {
        {QStringLiteral("Παραστατικά"), documents->parentWidget(), documents->grid(), QStringLiteral("Επωνυμία"),
         QStringLiteral("Κατάσταση myDATA"), QStringLiteral("Διεύθυνση")},
        {QStringLiteral("Αγορές Mydata"), received->parentWidget(), received->grid(), QStringLiteral("Προμηθευτής"),
         QStringLiteral("Τύπος"), QStringLiteral("Αξία Παρακρ")},
        {QStringLiteral("Αποστολή στο MyData"), submission.get(), submissionGrid, QStringLiteral("Πελάτης"),
         QStringLiteral("Κωδ.Παραστατικού"), QString()},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name.toStdString());
        ASSERT_NE(w.grid, nullptr);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w.window))
            sub->showNormal();
        const auto narrow = [&](const char* stage, const std::function<void(int)>& alsoAt) {
            for (const int width : Widths) {
                SCOPED_TRACE(QStringLiteral("%1, %2 px").arg(QLatin1String(stage)).arg(width).toStdString());
                w.window->resize(width, LaptopWindowInside.height() - 80);
                QApplication::processEvents();
                EXPECT_EQ(FiguresOrNameOutOfSight(w.grid, w.nameTitle), QStringList{});
                alsoAt(width);
            }
        };
        narrow("as opened", [&](int width) {
            // A title cut where the room is short reads whole in its tip.
            QHeaderView* titles = w.grid->horizontalHeader();
            int cut = 0;
            for (int c = 0; c < titles->count(); ++c) {
                if (titles->isSectionHidden(c) || titles->sectionSize(c) >= titles->sectionSizeHint(c))
                    continue;
                const QString title = w.grid->model()->headerData(c, Qt::Horizontal).toString();
                EXPECT_EQ(TitleTip(titles, c), WrappingTip(title)) << title.toStdString();
                ++cut;
            }
            if (width == Widths[std::size(Widths) - 1] && w.window == submission.get()) {
                EXPECT_GT(cut, 0) << "the case needs titles cut";
                SaveScreenshot(w.window, QStringLiteral("mydata-submission-narrowed"));
            }
        });

        // Widened by hand at the laptop's width, the column keeps its width at every width after.
        QHeaderView* header = w.grid->horizontalHeader();
        w.window->resize(Widths[0], LaptopWindowInside.height() - 80);
        QApplication::processEvents();
        const int byHand = ColumnTitled(w.grid, w.byHand);
        ASSERT_GE(byHand, 0);
        DragColumnEdge(header, byHand, 40);
        QApplication::processEvents();
        const int widened = header->sectionSize(byHand);
        narrow("a column sized by hand", [&](int) { EXPECT_EQ(header->sectionSize(byHand), widened); });

        // A column shown from the titles' menu at 1080 pixels: it reads whole (its title
        // too where the room allows), and the texts give it room at every width after.
        if (w.shown.isEmpty())
            continue;
        w.window->resize(1080, LaptopWindowInside.height() - 80);
        QApplication::processEvents();
        const int shown = ColumnTitled(w.grid, w.shown);
        ASSERT_GE(shown, 0);
        ASSERT_TRUE(w.grid->isColumnHidden(shown));
        QMenu* menu = OpenTitlesMenu(header, 0);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(ClickMenuEntry(menu, w.shown));
        QApplication::processEvents();
        ASSERT_FALSE(w.grid->isColumnHidden(shown));
        EXPECT_LE(header->sectionViewportPosition(shown) + header->sectionSize(shown), w.grid->viewport()->width())
            << "the column shown is out of sight";
        narrow("a column shown from the titles' menu", [&](int) {
            if (HoldsFigures(w.grid, shown))
                EXPECT_TRUE(ColumnReadsWhole(w.grid, shown));
        });
    }
}

// Cascaded, tiled and maximised in the main window, the lists keep their
// figures and footers in sight: "Αγορές Mydata" opened cascaded (about 985
// pixels) hid its VAT and total amounts and cut its footer, the type taking
// about 210 pixels.
TEST_P(GridsFollowTheWindow, FiguresStayInSightCascadedTiledAndMaximised)
{
    startOnTheLaptop();
    TMasterListWindow* documents = openFromMenu("showInvoices");
    TMasterListWindow* received = openFromMenu("aShowGetMydataDocs");
    ASSERT_NE(documents, nullptr);
    ASSERT_NE(received, nullptr);
    const auto look = [&](const char* how) {
        QApplication::processEvents();
        for (TMasterListWindow* list : {documents, received}) {
            SCOPED_TRACE(QStringLiteral("%1: %2, %3 px")
                             .arg(QLatin1String(how), list->windowTitle())
                             .arg(list->parentWidget()->width())
                             .toStdString());
            EXPECT_EQ(FiguresOrNameOutOfSight(list->grid(), QString()), QStringList{});
        }
    };
    frame->mdiArea()->cascadeSubWindows();
    look("cascaded");
    // Side by side, each half of the main window has no room for every
    // amount: the amounts up to the last one the room allows stay in sight,
    // the first of them (the net amount) always, and the grid scrolls to the rest.
    frame->tileVertically();
    QApplication::processEvents();
    for (TMasterListWindow* list : {documents, received}) {
        QTableView* grid = list->grid();
        QHeaderView* header = grid->horizontalHeader();
        int first = -1;
        for (int v = 0; v < header->count() && first < 0; ++v)
            if (!header->isSectionHidden(header->logicalIndex(v)) && HoldsFigures(grid, header->logicalIndex(v)))
                first = header->logicalIndex(v);
        ASSERT_GE(first, 0);
        EXPECT_LE(header->sectionViewportPosition(first) + header->sectionSize(first), grid->viewport()->width())
            << list->windowTitle().toStdString() << ": the first amount is out of sight";
        EXPECT_TRUE(ColumnReadsWhole(grid, first));
    }
    frame->tileHorizontally();
    look("tiled one above the other");
    for (TMasterListWindow* list : {documents, received}) {
        frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(list->parentWidget()));
        list->parentWidget()->showMaximized();
        look("maximised");
    }
}

// The column that names the row is the last text to give way: in the
// counterparty picker a long address gives way before the name (the names were
// cut to 7 characters, "ΑΛΦΑ 00 ...", the address keeping about 400 pixels);
// in a received document's detail the amounts and the sums under them stay in
// sight, an empty column as wide as its title (the VAT amount went behind a
// sideways bar, the footer showing the net amount alone, an empty unit of
// measurement keeping about 180 pixels).
TEST_P(GridsFollowTheWindow, TheNameIsTheLastTextToGiveWay)
{
    QScreen* laptop = LaptopScreen();
    ASSERT_NE(laptop, nullptr);
    bool picked = false;
    SetModalDialogRunner([&](QDialog& dialog) {
        auto* picker = qobject_cast<TfrSearchInvCust*>(&dialog);
        if (!picker)
            return int(QDialog::Rejected);
        picked = true;
        picker->setScreen(laptop);
        picker->show();
        QTableView* grid = picker->grid();
        const int name = ColumnTitled(grid, QStringLiteral("Επωνυμία"));
        const int address = ColumnTitled(grid, QStringLiteral("Διεύθυνση"));
        for (const int width : {picker->width(), 640, 560}) {
            SCOPED_TRACE(width);
            picker->resize(width, picker->height());
            QApplication::processEvents();
            EXPECT_GE(grid->columnWidth(name), ColumnMinimumWidth(grid, name));
            EXPECT_LE(grid->columnWidth(address), std::max(grid->columnWidth(name), ColumnMinimumWidth(grid, address)))
                << "the address keeps more than the name";
            EXPECT_TRUE(ReadsFromItsStartAndWholeInItsTip({grid, 0, name}, grid->model()->index(0, name).data().toString()));
        }
        return int(QDialog::Rejected);
    });
    TfrSearchInvCust search(db());
    search.setSrchCustName(QStringLiteral("ΡΟΔΟ"));
    search.run();
    SetModalDialogRunner(nullptr);
    EXPECT_TRUE(picked);

    // A received document's detail, opened from its list.
    QPointer<QDialog> opened;
    TMasterListWindow::setModalRunner([&](QDialog* d) { opened = d; });
    purchases::TFrmMRequest received(db(), TCustomerSettings::from(*main));
    received.setScreen(laptop);
    received.resize(LaptopWindowInside);
    received.show();
    QApplication::processEvents();
    received.selectRow(0);
    received.editCurrent();
    auto* detail = qobject_cast<purchases::TFrmMdataDetail*>(opened.data());
    ASSERT_NE(detail, nullptr);
    detail->setScreen(laptop);
    detail->show();
    auto* lines = detail->findChild<QTableView*>(QStringLiteral("dbgLines"));
    ASSERT_NE(lines, nullptr);
    for (const int width : {detail->width(), 900, 800}) {
        SCOPED_TRACE(width);
        detail->resize(width, detail->height());
        QApplication::processEvents();
        EXPECT_EQ(FiguresOrNameOutOfSight(lines, QStringLiteral("Περιγραφή")), QStringList{});
        for (const QString& amount : {QStringLiteral("Καθ. Αξία"), QStringLiteral("Αξία ΦΠΑ")}) {
            const int c = ColumnTitled(lines, amount);
            EXPECT_LE(lines->horizontalHeader()->sectionViewportPosition(c) + lines->columnWidth(c),
                      lines->viewport()->width())
                << amount.toStdString() << " is out of sight";
        }
        const int unit = ColumnTitled(lines, QStringLiteral("Μονάδα Μέτρησης"));
        EXPECT_LE(lines->columnWidth(unit), lines->horizontalHeader()->sectionSizeHint(unit))
            << "an empty column needs no more than its title";
    }
    delete opened.data();
}

// Every edit window the modules' lists open shows a long text the program
// puts in a box from its start, whole in the box's tip (the customer's and
// the material's windows showed the end of a hundred-character name,
// activity, address or description): a new record's every box filled as the
// program fills it, and a customer and a material opened with theirs.
TEST_P(GridsFollowTheWindow, ALongTextReadsFromItsStartInEveryEditWindow)
{
    const QString text = HundredCharacterNames[1];
    const QString longer = HundredCharacterNames[1] + QLatin1Char(' ') + HundredCharacterNames[2]; // wider than any box
    SaveCustomer(db(), customers[0], [](TCustomer& c) { c.JobType = HundredCharacterAddress; });
    const int material = addMaterial(QStringLiteral("000100"), 0, 3, 10.0);
    {
        TNewMtrlDM described(db(), 0); // its description typed in its window
        described.open(OpenMode::Edit, {material});
        described.record().MtrlDesc = text;
        described.fieldChanged();
        const auto [field, refusal] = SaveRefusal(described);
        ASSERT_TRUE(refusal.isEmpty()) << field.toStdString() << ": " << refusal.toStdString();
    }
    startOnTheLaptop();
    QList<QPointer<QDialog>> editors;
    TMasterListWindow::setModalRunner([&](QDialog* d) { editors << d; });

    // The boxes of an edit window, a tab at a time: those holding `holds`
    // read it from their start, whole in their tip; answers how many did.
    const auto boxesRead = [&](TMasterEditWindow* window, const std::function<QString(QLineEdit*)>& holds) {
        QPointer<TMasterEditWindow> editor(window);
        editor->setScreen(LaptopScreen());
        editor->show();
        QApplication::processEvents();
        QPointer<QTabWidget> tabs = editor->findChild<QTabWidget*>();
        int read = 0;
        const int pages = tabs ? tabs->count() : 1;
        for (int page = 0; page < pages && editor; ++page) {
            if (tabs)
                tabs->setCurrentIndex(page);
            QApplication::processEvents();
            if (!editor)
                break; // closed by a guard of its own (the administrator's code refused)
            QList<QPointer<QLineEdit>> boxes;
            for (QLineEdit* box : editor->findChildren<QLineEdit*>())
                boxes << box;
            for (const QPointer<QLineEdit>& box : boxes) {
                // The boxes of drop-downs and of date or number fields are theirs.
                if (!box || !box->isVisible() || box->echoMode() != QLineEdit::Normal || box->property("looked").toBool()
                    || qobject_cast<QComboBox*>(box->parentWidget()) || qobject_cast<QAbstractSpinBox*>(box->parentWidget()))
                    continue;
                const QString held = holds(box);
                if (held.isEmpty() || box->width() >= box->fontMetrics().horizontalAdvance(held))
                    continue;
                box->setProperty("looked", true);
                SCOPED_TRACE(box->objectName().toStdString());
                EXPECT_TRUE(ReadsFromItsStartAndWholeInItsTip({box}, held));
                ++read;
            }
        }
        return read;
    };
    QStringList walked;
    for (const QString& entry : {QStringLiteral("showCustomer"), QStringLiteral("showMtrl")}) {
        SCOPED_TRACE(entry.toStdString());
        TMasterListWindow* list = openFromMenu(entry.toLatin1().constData());
        ASSERT_NE(list, nullptr);
        // The record with the long texts, opened from the list.
        const QVariant key = entry == QLatin1String("showCustomer") ? QVariant(customers[0]) : QVariant(material);
        list->selectRow(list->list().indexOf(ListKey{key}).value_or(-1));
        list->editCurrent();
        ASSERT_FALSE(editors.isEmpty());
        auto* editor = qobject_cast<TMasterEditWindow*>(editors.last().data());
        ASSERT_NE(editor, nullptr);
        const QStringList longOnes = {HundredCharacterNames[0], HundredCharacterAddress, text};
        EXPECT_GE(boxesRead(editor, [&](QLineEdit* box) { return longOnes.contains(box->text()) ? box->text() : QString(); }),
                  entry == QLatin1String("showCustomer") ? 3 : 1);
        delete editor;
        list->parentWidget()->close();
        QApplication::processEvents();
    }
    // A new record in every list window the menus open: every box filled as the program fills one.
    // The entries of the main window's menus that open a window of the registry.
    QList<QPointer<QAction>> entries;
    const std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* action : actions) {
            if (action->menu())
                walk(action->menu()->actions());
            else if (!action->isSeparator() && !frame->opensClass(action->objectName()).isEmpty())
                entries << action;
        }
    };
    walk(frame->menuBar()->actions());
    for (const QPointer<QAction>& action : entries) {
        if (!action || !action->isEnabled())
            continue;
        const QList<TChildBaseForm*> before = frame->workWindows();
        SetModalDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
        {
            ModalsLeft left;
            action->trigger();
            QApplication::processEvents();
        }
        SetModalDialogRunner(nullptr);
        QList<QPointer<TChildBaseForm>> opened;
        for (TChildBaseForm* window : frame->workWindows())
            if (!before.contains(window))
                opened << window;
        for (const QPointer<TChildBaseForm>& window : opened) {
            if (!window)
                continue;
            QPointer<TMasterEditWindow> editor;
            if (auto* work = dynamic_cast<TEditWorkWindow*>(window.data()))
                editor = work->editor();
            auto* list = dynamic_cast<TMasterListWindow*>(window.data());
            if (list && list->newAction()->isVisible() && list->newAction()->isEnabled()) {
                const qsizetype count = editors.size();
                list->newRecord();
                if (editors.size() > count)
                    editor = qobject_cast<TMasterEditWindow*>(editors.last().data());
            }
            if (editor) {
                SCOPED_TRACE(action->text().toStdString());
                ModalsLeft left; // a tab the administrator's code guards stays closed
                walked << action->text();
                EXPECT_GT(boxesRead(editor,
                                    [&](QLineEdit* box) {
                                        box->setText(longer); // as a loader fills it
                                        return box->text();
                                    }),
                          0);
                if (editor && editor->window() == editor)
                    delete editor;
            }
            if (window && window->parentWidget())
                window->parentWidget()->close();
            QApplication::processEvents();
        }
    }
    EXPECT_GE(walked.size(), 10) << walked.join(QLatin1Char('\n')).toStdString();
    for (const QPointer<QDialog>& d : editors)
        delete d.data();
}

QV_INSTANTIATE_ENGINES(GridsFollowTheWindow);

} // namespace
} // namespace qv::test
