// The documents list, the delivery notes' window and the myDATA
// recalculation window, driven offscreen as a user would, on both engines.
#include "documents/editor/TNewInvFlow.h"
#include "documents/list/DeliveryNotes.h"
#include "documents/ui/DaToInvoiceWindows.h"
#include "documents/ui/EditorDialogs.h"
#include "masterdata/ui/GridFooter.h"
#include "documents/ui/TInvLinesModel.h"
#include "documents/ui/TfrInvoices.h"
#include "documents/ui/TfrNewInv.h"
#include "documents/list/DocumentsList.h"
#include "documents/ui/TransformDialogs.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "mydata/ui/PeriodPicker.h"
#include "mydata/ui/TfrMyDataRecalcInvoices.h"
#include "shell/core/AppHome.h"
#include "shell/core/StandardQuestions.h"
#include "shell/ui/ColumnChoice.h"
#include "shell/ui/HeaderLayout.h"
#include "shell/ui/TfrMain.h"
#include "shell/ui/WindowRegistry.h"
#include "shell/ui/DateEdit.h"
#include "mydata/ui/TfrMyDataSubmit.h"
#include "tests/documents/FlowFixture.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/support/GridTexts.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/LongNames.h"
#include "tests/support/Typing.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace qv::test {
namespace {

// An editor that only notes how it was opened.
class RecordedEditor : public QDialog {
public:
    RecordedEditor(const TNewInvRequest& request, QWidget* parent) : QDialog(parent), request(request) {}
    TNewInvRequest request;
};

class DocumentsWindows : public FlowDbTest {
protected:
    void SetUp() override
    {
        FlowDbTest::SetUp();
        if (IsSkipped())
            return;
        AppHome::setOverride(home.path());
        TMasterListWindow::setModalRunner([this](QDialog* d) { editors << d; });
    }
    void TearDown() override
    {
        if (frame)
            frame->close();
        frame.reset();
        registry.reset();
        TfrInvoices::setSearchRunner(nullptr);
        TfrDaToInvoice::setSearchRunner(nullptr);
        TMasterListWindow::setModalRunner(nullptr);
        SetModalDialogRunner(nullptr);
        for (const QPointer<QDialog>& d : editors)
            delete d.data();
        editors.clear();
        AppHome::setOverride(QString());
        FlowDbTest::TearDown();
    }

    TInvoicesContext context(DocumentEditorFactory editor = {})
    {
        if (!editor)
            editor = [](const TNewInvRequest& r, QWidget* parent) -> QDialog* { return new RecordedEditor(r, parent); };
        return TInvoicesContext{db(), *main, nullptr, std::move(editor), [](QWidget*) { return QString(); }, {}};
    }
    QStringList column(TMasterListWindow& w, const QString& field)
    {
        QStringList values;
        for (int row = 0; row < w.list().rowCount(); ++row)
            values << w.list().value(row, field).toString();
        return values;
    }
    const RecordedEditor* lastEditor() const
    {
        return editors.isEmpty() ? nullptr : dynamic_cast<const RecordedEditor*>(editors.last().data());
    }
    void dated(int invId, const QDate& day)
    {
        db().exec(QStringLiteral("UPDATE INVOICES SET InvDate = ? WHERE InvID = ?"), {QDateTime(day, QTime(9, 0)), invId});
    }
    // The goods-movement series, made by their tool once the company has the
    // six it expects; the delivery notes made into invoices.
    void goodsMovementSeries()
    {
        db().exec(QStringLiteral("INSERT INTO SERIES (SeriesID, SeriesCode, SeriesName, SeriesType, PrintName, IsActive, "
                                 "SrValMv, SrQtyMv, SrSaleMv, UsePrice) VALUES (7209, 'ΔΑΛ', 'Δελτίο Λιανικής', 1, 'Δελτίο', 1, "
                                 "0, 1, 210, 1), (7210, 'ΤΔΑ-D', 'Τιμολόγιο', 1, 'Τιμολόγιο', 1, 1, 1, 130, 1)"));
        db().exec(QStringLiteral("UPDATE COMPANY SET MyData_StartDateDiak = NULL"));
        TfrSetSeriesDeliveryNote tool(db(), *main);
        ASSERT_TRUE(tool.updateButton()->isVisibleTo(&tool));
        prompt.clear();
        tool.updateButton()->click();
        ASSERT_EQ(prompt.texts().size(), 1);
        EXPECT_TRUE(prompt.texts()[0].startsWith(TSetSeriesDeliveryNote::Done)) << prompt.texts()[0].toStdString();
        EXPECT_FALSE(tool.updateButton()->isVisibleTo(&tool));
        db().exec(QStringLiteral("INSERT INTO SERIES_TRFTO (SeriesID, SeriesTrfTo) VALUES (?, ?)"), {kDeliveryNote, kInvoice});
    }
    // The documents list as a user works in it on a laptop: opened from the
    // main window, which fills the screen, and maximised in it.
    TfrInvoices* openListInMainWindow()
    {
        registry = std::make_unique<WindowRegistry>();
        registry->registerWorkWindow(QStringLiteral("TfrInvoices"),
                                     [this](const WorkWindowRequest&) { return new TfrInvoices(context()); });
        frame = std::make_unique<TfrMain>(*registry);
        TfrMainSettings settings;
        settings.CompanyName = QStringLiteral("Ηλεκτρονικά Αθηνών Α.Ε.");
        settings.DriverB = 0;
        frame->applySettings(settings);
        frame->setWindowState(Qt::WindowNoState);
        frame->resize(LaptopWindowInside);
        frame->show();
        QApplication::processEvents();
        frame->action(QStringLiteral("showInvoices"))->trigger();
        QApplication::processEvents();
        if (frame->workWindows().size() != 1 || !frame->mdiArea()->activeSubWindow())
            return nullptr;
        frame->mdiArea()->activeSubWindow()->showMaximized();
        QApplication::processEvents();
        return dynamic_cast<TfrInvoices*>(frame->workWindows().front());
    }
    static int columnOf(TMasterListWindow& w, const QString& field)
    {
        for (int c = 0; c < w.model().columnCount(); ++c)
            if (w.model().fieldOf(c) == field)
                return c;
        return -1;
    }

    QList<QPointer<QDialog>> editors; // children of the window that opened them
    std::unique_ptr<WindowRegistry> registry;
    std::unique_ptr<TfrMain> frame;
};

TEST_P(DocumentsWindows, AUserListsSearchesDeletesAndOpensDocuments)
{
    const int old = issuedInvoice(customer);
    dated(old, QDate(2024, 1, 15));
    const int first = issuedInvoice(customer);
    const int second = issued(kCreditNote, customer, {{QStringLiteral("000004"), 1}});
    InsertInvToMyData(db(), first, false);
    db().exec(QStringLiteral("UPDATE INVOICES SET IsPrinted = 1 WHERE InvNum > 0")); // the issued ones came out

    auto window = std::make_unique<TfrInvoices>(context());
    window->resize(1200, 500);
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Παραστατικά"));
    // The date window: this month's two, newest first, then by number.
    EXPECT_EQ(column(*window, QStringLiteral("InvCode")), (QStringList{QStringLiteral("ΤΙΠ-2"), QStringLiteral("ΠΤΔΑ-1")}));
    EXPECT_EQ(window->model().index(0, 3).data().toString(), QStringLiteral("1.Διαβίβαση σύνοψης"));
    EXPECT_EQ(window->notSentLabel()->text(), QStringLiteral("3 παραστατικά που δεν στάλθηκαν στο MyData το 2024"));
    EXPECT_EQ(window->notPrintedLabel()->text(), QStringLiteral("0 παραστατικά που δεν έχουν εκτυπωθεί το 2024"));
    EXPECT_EQ(window->footer()->text(8), QStringLiteral("111,60")); // 124.00 − 12.40
    // A first window shows the date to the total.
    EXPECT_FALSE(window->grid()->isColumnHidden(8));
    EXPECT_TRUE(window->grid()->isColumnHidden(9));
    test::SaveScreenshot(window.get(), QStringLiteral("documents-list"));

    // Ctrl+F: a search by part of the VAT number over every date.
    TfrInvoices::setSearchRunner([](TfrSearchInvoices& dialog) {
        TypeText(dialog.vatNum(), QStringLiteral("0900"));
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    });
    QTest::keyClick(window->grid(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(column(*window, QStringLiteral("InvCode")),
              (QStringList{QStringLiteral("ΤΙΠ-2"), QStringLiteral("ΠΤΔΑ-1"), QStringLiteral("ΤΙΠ-1")}));
    // A number that is not one keeps the dialog open with its error.
    TfrInvoices::setSearchRunner([](TfrSearchInvoices& dialog) {
        TypeText(dialog.invNum(), QStringLiteral("x1"));
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    });
    prompt.clear();
    window->searchAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{NotANumber.arg(QStringLiteral("x1"))});
    EXPECT_EQ(window->list().rowCount(), 3); // nothing changed
    // F5: back to the date window.
    QTest::keyClick(window->grid(), Qt::Key_F5);
    EXPECT_EQ(window->list().rowCount(), 2);

    // Enter opens the current document; the grid's commands open theirs.
    window->selectRow(0);
    QTest::keyClick(window->grid(), Qt::Key_Return);
    ASSERT_NE(lastEditor(), nullptr);
    EXPECT_EQ(lastEditor()->request.cmd, tInvCmd::cmeditInvo);
    EXPECT_EQ(lastEditor()->request.invId, first);
    window->command(QStringLiteral("aTransInv"))->trigger();
    EXPECT_EQ(lastEditor()->request.cmd, tInvCmd::cmcancelInvo);
    window->command(QStringLiteral("aCopyInv"))->trigger();
    EXPECT_EQ(lastEditor()->request.cmd, tInvCmd::cmcopyInvo);
    QTest::keyClick(window->grid(), Qt::Key_Insert);
    EXPECT_EQ(lastEditor()->request.cmd, tInvCmd::cmnewInvo);
    EXPECT_EQ(lastEditor()->request.invId, -1);

    // The delete of a document that is not its series' last is refused; the last goes.
    prompt.clear();
    window->selectRow(0);
    db().exec(QStringLiteral("UPDATE SERIES SET SeriesNum = 3 WHERE SeriesID = ?"), {kInvoice});
    window->deleteAction()->trigger();
    EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmDelete, TInvoicesDM::DeleteNotLast.arg(2)}));
    window->selectRow(1);
    window->deleteAction()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("InvID = ?"), {second}), 0);
    EXPECT_EQ(column(*window, QStringLiteral("InvCode")), QStringList{QStringLiteral("ΤΙΠ-2")});
    EXPECT_EQ(window->footer()->text(8), QStringLiteral("124,00"));

    // A column the user moved stays where it was left in the next window.
    DragColumnTitle(window->grid()->horizontalHeader(), 4, 0);
    ASSERT_EQ(window->grid()->horizontalHeader()->logicalIndex(0), 4);
    window->close();
    window.reset();
    EXPECT_TRUE(QFile::exists(AppHome::filePath(QStringLiteral("cdsInvoices_dbgInvoices.dat"))));
    TfrInvoices again(context());
    EXPECT_EQ(again.grid()->horizontalHeader()->logicalIndex(0), 4);
}

// Without a kept layout the list shows its first nine columns, the date to
// the total, however wide the window; the MARK and the rest are one click
// away in the titles' menu, and a choice made there is kept with the list's
// layout. A layout kept before the menu was offered (the columns after the
// total hidden) loads as it was, and the menu shows its columns again.
TEST_P(DocumentsWindows, TheListShowsItsFirstNineColumnsAndTheTitlesMenuAnyColumn)
{
    const int sent = issuedInvoice(customer);
    transmit(sent, QStringLiteral("400001923874561"));
    issued(kCreditNote, customer, {{QStringLiteral("000004"), 1}});
    const QString layout = AppHome::filePath(QStringLiteral("cdsInvoices_dbgInvoices.dat"));
    const auto open = [this](const QSize& size) {
        auto window = std::make_unique<TfrInvoices>(context());
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(size);
        window->show();
        QApplication::processEvents();
        return window;
    };
    constexpr int total = 8;
    ASSERT_EQ(DocumentsListDefaultColumns(), total + 1);
    ASSERT_FALSE(QFile::exists(layout));

    // On a laptop's screen and on a wide one alike: the date to the total.
    int mark = -1;
    for (const QSize& size : {LaptopWindowInside, QSize(1900, 700)}) {
        SCOPED_TRACE(size.width());
        auto window = open(size);
        QTableView* grid = window->grid();
        mark = columnOf(*window, QStringLiteral("MyData_invoiceMark"));
        ASSERT_GT(mark, total);
        ASSERT_EQ(window->model().headerData(mark, Qt::Horizontal).toString(), QStringLiteral("Μ.Αρ.Κ."));
        for (int c = 0; c < grid->horizontalHeader()->count(); ++c)
            EXPECT_EQ(grid->isColumnHidden(c), c > total) << c;
        for (int c = 0; c <= total; ++c)
            EXPECT_TRUE(ColumnReadsWhole(grid, c)) << "column " << c << " is cut";
        window->close();
        EXPECT_FALSE(QFile::exists(layout)) << "the first columns are shown again at the next opening";
    }

    // The titles' menu shows the MARK, whole, and hides the VAT number.
    auto window = open(LaptopWindowInside);
    QTableView* grid = window->grid();
    QHeaderView* header = grid->horizontalHeader();
    QMenu* menu = OpenTitlesMenu(header, 0);
    ASSERT_NE(menu, nullptr);
    const QStringList entries = MenuEntries(menu);
    ASSERT_EQ(entries.size(), header->count() + 1);
    EXPECT_EQ(entries[0], QStringLiteral("[x] Ημερ/νία"));
    EXPECT_EQ(entries[mark], QStringLiteral("[ ] Μ.Αρ.Κ."));
    EXPECT_EQ(entries.last(), AllColumnsCaption);
    ASSERT_TRUE(ClickMenuEntry(menu, QStringLiteral("Μ.Αρ.Κ.")));
    EXPECT_FALSE(grid->isColumnHidden(mark));
    EXPECT_TRUE(ColumnReadsWhole(grid, mark));
    EXPECT_EQ(window->list().value(window->list().indexOf(ListKey{sent}).value_or(-1), QStringLiteral("MyData_invoiceMark"))
                  .toString(),
              QStringLiteral("400001923874561"));
    menu = OpenTitlesMenu(header, 0);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(ClickMenuEntry(menu, QStringLiteral("Α.Φ.Μ.")));
    const int vat = columnOf(*window, QStringLiteral("VatNum"));
    EXPECT_TRUE(grid->isColumnHidden(vat));
    window->close();
    ASSERT_TRUE(QFile::exists(layout));

    // The choice is kept: the next window shows what the user left.
    window = open(LaptopWindowInside);
    grid = window->grid();
    for (int c = 0; c < grid->horizontalHeader()->count(); ++c)
        EXPECT_EQ(grid->isColumnHidden(c), c == vat || (c > total && c != mark)) << c;
    window->close();

    // A layout kept before the menu was offered: the columns after the total
    // hidden; its widths, none sized by hand, are the rule's.
    {
        MasterList list(db(), DocumentsListSpec());
        MasterListModel model(list);
        QTableView keptBefore;
        keptBefore.setModel(&model);
        for (int c = total + 1; c < model.columnCount(); ++c)
            keptBefore.setColumnHidden(c, true);
        keptBefore.setColumnWidth(4, 250);
        SaveHeaderLayout(keptBefore.horizontalHeader(), QStringLiteral("cdsInvoices_dbgInvoices"));
        keptBefore.setModel(nullptr);
    }
    window = open(LaptopWindowInside);
    grid = window->grid();
    header = grid->horizontalHeader();
    for (int c = 0; c < header->count(); ++c)
        EXPECT_EQ(grid->isColumnHidden(c), c > total) << c;
    EXPECT_EQ(header->length(), grid->viewport()->width());
    menu = OpenTitlesMenu(header, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(MenuEntries(menu)[mark], QStringLiteral("[ ] Μ.Αρ.Κ."));
    ASSERT_TRUE(ClickMenuEntry(menu, AllColumnsCaption));
    for (int c = 0; c < header->count(); ++c)
        EXPECT_FALSE(grid->isColumnHidden(c)) << c;
    EXPECT_TRUE(ColumnReadsWhole(grid, mark));
    window->close();
}

// The counters follow the refresh the list receives: a document issued in
// an editor elsewhere whose transmission myDATA refused, then one saved there
// without being issued, count at once, as the editor's documents-changed
// message refreshes the list.
TEST_P(DocumentsWindows, TheCountersFollowTheDocumentsChangedMessage)
{
    auto window = std::make_unique<TfrInvoices>(context());
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->notSentLabel()->text(), QStringLiteral("0 παραστατικά που δεν στάλθηκαν στο MyData το 2024"));
    EXPECT_EQ(window->notPrintedLabel()->text(), QStringLiteral("0 παραστατικά που δεν έχουν εκτυπωθεί το 2024"));

    TNewInvFlowView view;
    mydata->next(FakeMyData::Answer::Reject);
    startInvoice(customer);
    addLine(QStringLiteral("000004"), 2);
    prompt.answer(PromptButton::Yes); // save
    prompt.answer(PromptButton::Yes); // print
    TNewInvFlow(*dm, *print, TTransmissionRoute{db(), *main, nullptr}, view).aPostNewInv();
    ASSERT_TRUE(stored(dm->doc().header().InvID, "MyData_invoiceMark").isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(window->notSentLabel()->text(), QStringLiteral("1 παραστατικά που δεν στάλθηκαν στο MyData το 2024"));
    // Its paper came out: not counted as unprinted, also after the message of its issue.
    EXPECT_EQ(window->notPrintedLabel()->text(), QStringLiteral("0 παραστατικά που δεν έχουν εκτυπωθεί το 2024"));

    startInvoice(customer);
    addLine(QStringLiteral("000004"), 3);
    prompt.answer(PromptButton::Yes); // save
    prompt.answer(PromptButton::No);  // no print: not issued
    TNewInvFlow(*dm, *print, TTransmissionRoute{db(), *main, nullptr}, view).aPostNewInv();
    QApplication::processEvents();
    EXPECT_EQ(window->notSentLabel()->text(), QStringLiteral("1 παραστατικά που δεν στάλθηκαν στο MyData το 2024"));
    EXPECT_EQ(window->notPrintedLabel()->text(), QStringLiteral("1 παραστατικά που δεν έχουν εκτυπωθεί το 2024"));
    EXPECT_EQ(window->list().rowCount(), 2);
}

// The counters go by the company's goods-movement start as it stands at
// each read of the list: another workstation that sets it after a delivery
// note's day takes that note out of "not sent" at the next read here, as the
// sending leaves it out (it read the start once, when the program started).
TEST_P(DocumentsWindows, TheCountersReadTheGoodsMovementStartAtEachReadOfTheList)
{
    db().exec(QStringLiteral("UPDATE SERIES SET MyData_sendDoc = 1, isDeliveryNote = 1 WHERE SeriesID = ?"), {kDeliveryNote});
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_StartDateDiak = ?"), {QDateTime(QDate(2024, 5, 1), QTime())});
    main->FreshMyDataRec(); // as this workstation read it at its start
    issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 2}}); // 10 May 2024, not sent
    auto window = std::make_unique<TfrInvoices>(context());
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->notSentLabel()->text(), QStringLiteral("1 παραστατικά που δεν στάλθηκαν στο MyData το 2024"));

    const std::unique_ptr<Database> other = testDb().openAnother();
    other->exec(QStringLiteral("UPDATE COMPANY SET MyData_StartDateDiak = ?"), {QDateTime(QDate(2024, 6, 1), QTime())});
    window->refresh();
    EXPECT_EQ(window->notSentLabel()->text(), QStringLiteral("0 παραστατικά που δεν στάλθηκαν στο MyData το 2024"));
    other->exec(QStringLiteral("UPDATE COMPANY SET MyData_StartDateDiak = NULL"));
    window->refresh();
    EXPECT_EQ(window->notSentLabel()->text(), QStringLiteral("1 παραστατικά που δεν στάλθηκαν στο MyData το 2024"));
}

// The documents list opened from the main window: a screen of rows, columns
// that show their values whole.
TEST_P(DocumentsWindows, TheMainWindowOpensTheListOnAScreenOfRowsInItsFrame)
{
    issuedInvoice(customer);
    issued(kCreditNote, customer, {{QStringLiteral("000004"), 1}});
    WindowRegistry registry;
    registry.registerWorkWindow(QStringLiteral("TfrInvoices"),
                                [this](const WorkWindowRequest&) { return new TfrInvoices(context()); });
    TfrMain frame(registry);
    TfrMainSettings settings;
    settings.CompanyName = QStringLiteral("Ηλεκτρονικά Αθηνών Α.Ε.");
    settings.DriverB = 0;
    frame.applySettings(settings);
    frame.setWindowState(Qt::WindowNoState);
    frame.resize(1280, 800);
    frame.show();
    QApplication::processEvents();
    frame.action(QStringLiteral("showInvoices"))->trigger();
    QApplication::processEvents();

    ASSERT_EQ(frame.workWindows().size(), 1);
    auto* list = dynamic_cast<TfrInvoices*>(frame.workWindows().front());
    ASSERT_NE(list, nullptr);
    // As many rows as the frame has room for, up to a screen of them; the dates, names and VAT numbers whole.
    const QTableView* grid = list->grid();
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    const int room = frame.mdiArea()->viewport()->height() - 200; // the commands, counters and sums above and below
    EXPECT_GE(grid->viewport()->height(), std::min(TMasterListWindow::ScreenOfRows * rowHeight, room));
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (!grid->isColumnHidden(c)) {
            EXPECT_GE(grid->columnWidth(c), static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(c) - 1) << "column " << c << " is cut";
        }
    }
    test::SaveScreenshot(&frame, QStringLiteral("main-window"));
    frame.close();
}

// Two transmitted delivery notes of a customer become one invoice in the
// editor: the notes are marked as transformed and leave the list.
TEST_P(DocumentsWindows, DeliveryNotesBecomeOneInvoice)
{
    ASSERT_NO_FATAL_FAILURE(goodsMovementSeries());
    EXPECT_EQ(value(QStringLiteral("SELECT isDeliveryNote FROM SERIES WHERE SeriesID = ?"), {kDeliveryNote}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT MyData_invoiceTypeID FROM SERIES WHERE SeriesID = ?"), {kDeliveryNote}).toInt(), 28);
    const int noteA = issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 2}});
    const int noteB = issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 3}});
    const int untransmitted = issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 1}});
    transmit(noteA, QStringLiteral("400001000000001"));
    transmit(noteB, QStringLiteral("400001000000002"));
    (void)untransmitted;

    // The dialogs as the user answers them: the customer found by VAT number,
    // the first target series, the editor saved and printed.
    SetModalDialogRunner([this](QDialog& dialog) {
        if (auto* search = qobject_cast<TfrSearchInvCust*>(&dialog)) {
            search->grid()->setCurrentIndex(search->grid()->model()->index(0, 0));
            return int(TfrSearchInvCust::Chosen);
        }
        if (auto* prepare = qobject_cast<TfrPrepareTrfDaToInvo*>(&dialog)) {
            prepare->targets()->setCurrentIndex(0);
            prepare->executeButton()->click();
            EXPECT_FALSE(prepare->executeButton()->isEnabled());
            return int(QDialog::Rejected);
        }
        return int(QDialog::Rejected);
    });
    int invoice = 0;
    TMasterListWindow::setModalRunner([&](QDialog* d) {
        std::unique_ptr<QDialog> owned(d);
        auto* editor = dynamic_cast<TfrNewInv*>(d);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Data().doc().lines().size(), 1); // the notes' lines grouped
        EXPECT_EQ(editor->Data().doc().lines().first().Qty, 5);
        prompt.answer(PromptButton::Yes); // save
        prompt.answer(PromptButton::Yes); // print
        editor->postAction()->trigger();
        invoice = editor->Data().doc().header().InvID;
    });
    auto editorOf = [this](const TNewInvRequest& r, QWidget* parent) -> QDialog* {
        return new TfrNewInv(TNewInvContext{db(), *main, nullptr, {}, {}}, r, parent);
    };

    TfrDaToInvoice window(context(editorOf));
    window.resize(1100, 400);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Μετασχηματισμός Δελτίων Αποστολής  σε Τιμολόγια"));
    EXPECT_EQ(window.list().rowCount(), 0); // nothing before a search
    TfrDaToInvoice::setSearchRunner([](TfrSearchDaToInv& dialog) {
        TypeText(dialog.customer(), QStringLiteral("090000045"));
        dialog.btnSearchCustClick();
        EXPECT_TRUE(dialog.customer()->text().startsWith(QStringLiteral("Ηλεκτρικά Είδη")));
        dialog.dateFrom()->setDate(QDate(2024, 5, 1));
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    });
    window.searchAction()->trigger();
    EXPECT_EQ(column(window, QStringLiteral("InvCode")), (QStringList{QStringLiteral("ΔΑΠ-1"), QStringLiteral("ΔΑΠ-2")}));
    EXPECT_EQ(window.footer()->text(0), QStringLiteral("Συν."));
    test::SaveScreenshot(&window, QStringLiteral("delivery-notes-to-invoice"));

    prompt.clear();
    window.findChild<QAction*>(QStringLiteral("aTransformDaTo"))->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{DeliveryNotesTexts::NoneSelected});
    window.selectAll();
    window.aTransformDaTo();

    ASSERT_GT(invoice, 0);
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("SeriesID = ?"), {kInvoice}), 1);
    EXPECT_EQ(stored(invoice, "InvNum"), QStringLiteral("1"));
    EXPECT_EQ(stored(invoice, "TransferMode"), QStringLiteral("1"));
    EXPECT_EQ(stored(noteA, "FullyTransfer"), QStringLiteral("1"));
    EXPECT_EQ(stored(noteB, "FullyTransfer"), QStringLiteral("1"));
    EXPECT_EQ(stored(untransmitted, "FullyTransfer"), QStringLiteral("0"));
    EXPECT_TRUE(TTranformDocsService::GetInstance().InvList().isEmpty());
    EXPECT_EQ(window.list().rowCount(), 0); // transformed notes leave the list
}

// The recalculation window: a search of today, the chosen documents rebuilt
// under the wait panel, its summary, and the search run again.
TEST_P(DocumentsWindows, RecalculationWindowRebuildsTheChosenDocuments)
{
    const int a = issuedInvoice(customer);
    const int b = issuedInvoice(customer);
    TfrMyDataRecalcInvoices window(db(), *main);
    window.resize(1100, 400);
    window.show();
    EXPECT_EQ(window.list().rowCount(), 0);
    window.findChild<QPushButton*>(QStringLiteral("bbSearch"))->click();
    EXPECT_EQ(window.list().rowCount(), 2);
    window.grid()->selectRow(0);
    prompt.clear();
    window.findChild<QPushButton*>(QStringLiteral("bbExecute"))->click();
    EXPECT_EQ(prompt.texts(), QStringList{MyDataRecalcTexts::Question});
    EXPECT_EQ(window.summary()->text(), QStringLiteral("Επανυπολογίστηκαν: 1, χωρίς εγγραφές myDATA: 0, παραλείφθηκαν: 0"));
    EXPECT_EQ(count(QStringLiteral("MyData_DocHeader"), QStringLiteral("MyData_DHInvID IN (?, ?)"), {a, b}), 1);
    EXPECT_EQ(window.model().index(0, 3).data().toString() + window.model().index(1, 3).data().toString(),
              QStringLiteral("1.Διαβίβαση σύνοψης"));
    test::SaveScreenshot(&window, QStringLiteral("mydata-recalculation"));

    // Nothing chosen: refused; a state that nothing has: nothing found.
    window.grid()->clearSelection();
    prompt.clear();
    window.findChild<QPushButton*>(QStringLiteral("bbExecute"))->click();
    EXPECT_EQ(prompt.texts(), (QStringList{MyDataRecalcTexts::Question, MyDataRecalcTexts::NoneSelected}));
    window.state()->setCurrentIndex(window.state()->findData(3));
    prompt.clear();
    window.findChild<QPushButton*>(QStringLiteral("bbSearch"))->click();
    EXPECT_EQ(prompt.texts(), QStringList{MyDataRecalcTexts::NothingFound});
}

// A documents list opened on a laptop's screen with nothing in its dates
// fits its columns to the first documents that arrive (an invoice saved
// without being issued, then one issued): their dates, codes with
// " (μη εκδοθέν)", names, VAT numbers and amounts whole, the room left to
// the name rather than to the total. Closed without the user arranging its
// columns, it keeps no layout: the next opening fits them again.
TEST_P(DocumentsWindows, AListOpenedEmptyFitsItsColumnsToTheFirstDocuments)
{
    // The editor as the user drives it: series, customer, a line, saved; printed or not.
    bool print = false;
    TMasterListWindow::setModalRunner([&](QDialog* d) {
        std::unique_ptr<QDialog> owned(d);
        auto* editor = dynamic_cast<TfrNewInv*>(d);
        ASSERT_NE(editor, nullptr);
        editor->show();
        const int index = editor->seriesBox()->findData(kInvoice);
        editor->seriesBox()->setCurrentIndex(index);
        Q_EMIT editor->seriesBox()->activated(index);
        editor->vatEdit()->setText(QStringLiteral("090000045"));
        Q_EMIT editor->vatEdit()->editingFinished();
        TypeInCell(editor->linesGrid(), 0, TInvLinesModel::MtrlCode, QStringLiteral("000004"));
        TypeInCell(editor->linesGrid(), 0, TInvLinesModel::Qty, QStringLiteral("1000"));
        editor->linesGrid()->setCurrentIndex(editor->linesGrid()->model()->index(1, 0));
        prompt.answer(PromptButton::Yes);                               // save
        prompt.answer(print ? PromptButton::Yes : PromptButton::No); // print
        editor->postAction()->trigger();
        editor->close();
    });
    SetModalDialogRunner([](QDialog& dialog) {
        if (auto* search = qobject_cast<TfrSearchInvCust*>(&dialog)) {
            search->grid()->setCurrentIndex(search->grid()->model()->index(0, 0));
            return int(TfrSearchInvCust::Chosen);
        }
        return int(QDialog::Rejected);
    });
    auto editorOf = [this](const TNewInvRequest& r, QWidget* parent) -> QDialog* {
        return new TfrNewInv(TNewInvContext{db(), *main, nullptr, {}, {}}, r, parent);
    };
    auto window = std::make_unique<TfrInvoices>(context(editorOf));
    window->resize(LaptopWindowInside);
    window->show();
    QApplication::processEvents();
    ASSERT_EQ(window->list().rowCount(), 0);

    window->newAction()->trigger();
    print = true;
    window->newAction()->trigger();
    QApplication::processEvents();
    ASSERT_EQ(column(*window, QStringLiteral("InvCode")),
              (QStringList{QStringLiteral("ΤΙΠ-1"), QStringLiteral("ΤΙΠ-0") + NotIssuedMark}));

    const QTableView* grid = window->grid();
    const QHeaderView* header = grid->horizontalHeader();
    constexpr int name = 4;
    constexpr int total = 8;
    for (int c = 0; c <= total; ++c)
        EXPECT_TRUE(ColumnReadsWhole(grid, c)) << "column " << c << " is cut";
    EXPECT_GT(header->sectionSize(name), header->sectionSize(total));
    EXPECT_LE(header->sectionSize(total), 2 * static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(total));
    SaveLaptopScreenshot(window.get(), QStringLiteral("documents-list-first-documents"));

    window->close();
    EXPECT_FALSE(QFile::exists(AppHome::filePath(QStringLiteral("cdsInvoices_dbgInvoices.dat"))));
}

// A customer's name of 80 characters reads from its start, and whole in its
// tip, wherever the documents' windows show it on a laptop's screen: the
// documents list, the delivery notes' window and its search's customer field,
// the editor's customer search.
TEST_P(DocumentsWindows, ALongNameReadsFromItsStartAndWholeInItsTipInEveryWindow)
{
    ASSERT_NO_FATAL_FAILURE(goodsMovementSeries());
    const int longOne = addCustomer(EightyCharacterName, QStringLiteral("800000051"));
    const int invoice = issued(kInvoice, longOne, {{QStringLiteral("000004"), 1}});
    transmit(issued(kDeliveryNote, longOne, {{QStringLiteral("000004"), 2}}), QStringLiteral("400001000000001"));
    const QString picked = EightyCharacterName + QStringLiteral(" (Λεωφόρος Κηφισίας 44)");
    // The customer search answers with its first row, as a user picks it.
    SetModalDialogRunner([](QDialog& dialog) {
        if (auto* search = qobject_cast<TfrSearchInvCust*>(&dialog)) {
            search->grid()->setCurrentIndex(search->grid()->model()->index(0, 0));
            return int(TfrSearchInvCust::Chosen);
        }
        return int(QDialog::Rejected);
    });
    // Each window, opened as the user opens it, looks at where it shows the name.
    using Look = std::function<void(const ShownIn&, const QString&)>;
    struct Case {
        const char* window;
        std::function<void(const Look&)> open;
    };
    const Case cases[] = {
        {"Παραστατικά",
         [&](const Look& look) {
             TfrInvoices* list = openListInMainWindow();
             ASSERT_NE(list, nullptr);
             const int row = list->list().indexOf(ListKey{invoice}).value_or(-1);
             look({list->grid(), row, columnOf(*list, QStringLiteral("CustName"))}, EightyCharacterName);
             SaveScreenshotWithCellTip(frame.get(), list->grid(), row, columnOf(*list, QStringLiteral("CustName")),
                                       QStringLiteral("documents-list-long-name"));
             frame->close();
         }},
        {"Μετασχηματισμός Δελτίων Αποστολής σε Τιμολόγια",
         [&](const Look& look) {
             // A work window beside the main window's side bar: the name, one
             // customer's as the search asks for one, has no more room than its share.
             TfrDaToInvoice window(context());
             window.resize(700, LaptopWindowInside.height());
             window.show();
             TfrDaToInvoice::setSearchRunner([](TfrSearchDaToInv& dialog) {
                 TypeText(dialog.customer(), QStringLiteral("800000051"));
                 dialog.btnSearchCustClick();
                 dialog.dateFrom()->setDate(QDate(2024, 5, 1));
                 dialog.accept();
                 return dialog.result() == QDialog::Accepted;
             });
             window.searchAction()->trigger();
             ASSERT_EQ(window.list().rowCount(), 1);
             look({window.grid(), 0, columnOf(window, QStringLiteral("CustName"))}, EightyCharacterName);
         }},
        {"Αναζήτηση παραστατικού (δελτία αποστολής)",
         [&](const Look& look) {
             TfrSearchDaToInv search(db());
             search.show();
             TypeText(search.customer(), QStringLiteral("800000051"));
             search.btnSearchCustClick();
             look({search.customer()}, picked);
             SaveScreenshot(&search, QStringLiteral("delivery-notes-search-long-name"));
         }},
        {"Αναζήτηση πελάτη του παραστατικού",
         [&](const Look& look) {
             SetModalDialogRunner([&](QDialog& dialog) {
                 auto* search = qobject_cast<TfrSearchInvCust*>(&dialog);
                 if (!search)
                     return int(QDialog::Rejected);
                 search->show();
                 QApplication::processEvents();
                 look({search->grid(), 0, 0}, EightyCharacterName);
                 SaveScreenshotWithCellTip(search, search->grid(), 0, 0, QStringLiteral("counterparty-search-long-name"));
                 return int(QDialog::Rejected);
             });
             TfrSearchInvCust search(db());
             search.setSrchCustName(QStringLiteral("ΡΟΔΟ"));
             search.run();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        bool looked = false;
        c.open([&](const ShownIn& where, const QString& text) {
            looked = true;
            EXPECT_TRUE(ReadsFromItsStartAndWholeInItsTip(where, text));
        });
        EXPECT_TRUE(looked);
    }
}

// In the documents list maximised in the main window on a laptop's screen,
// and in a narrower window there, a long name takes the room the other
// columns leave: the VAT number and the amounts stay in sight, whole, the
// name cut (whole in its tip).
TEST_P(DocumentsWindows, TheVatNumberAndTheAmountsStayInSightBesideALongName)
{
    const int longOne = addCustomer(EightyCharacterName, QStringLiteral("800000051"));
    const int invoice = issued(kInvoice, longOne, {{QStringLiteral("000004"), 1000}});
    issuedInvoice(customer);
    TfrInvoices* list = openListInMainWindow();
    ASSERT_NE(list, nullptr);
    QTableView* grid = list->grid();
    QHeaderView* header = grid->horizontalHeader();
    const int name = columnOf(*list, QStringLiteral("CustName"));
    const int row = list->list().indexOf(ListKey{invoice}).value_or(-1);
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "in a window of 900 pixels");
        if (!maximised) {
            frame->mdiArea()->activeSubWindow()->showNormal();
            frame->mdiArea()->activeSubWindow()->resize(900, 600);
            QApplication::processEvents();
        }
        for (const QString& field : {QStringLiteral("VatNum"), DocumentsListField::NetAmount, DocumentsListField::VatAmount,
                                     DocumentsListField::TotAmount}) {
            const int c = columnOf(*list, field);
            EXPECT_TRUE(ColumnReadsWhole(grid, c)) << field.toStdString();
            EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), grid->viewport()->width())
                << field.toStdString() << " is out of sight";
        }
        EXPECT_TRUE(ReadsFromItsStartAndWholeInItsTip({grid, row, name}, EightyCharacterName));
        EXPECT_EQ(header->length(), grid->viewport()->width()) << "the name takes the room left";
    }
    frame->mdiArea()->activeSubWindow()->showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(header->length(), grid->viewport()->width()) << "maximised again, the name takes the room gained";
}

// On a laptop, at the size the documents list opens at in the main window, a
// long name gives way to a column the user adds from the titles' menu: the
// MARK reads whole and in sight beside the amounts (it went behind the scroll
// bar, the name keeping the room it took). The choice is written when it is
// made: the program killed right after (the window never closed) opens the
// list with it. Tiled at half the width, the counters above the list read whole.
TEST_P(DocumentsWindows, AColumnAddedFromTheTitlesMenuTakesItsRoomFromTheNameAndIsKeptAtOnce)
{
    const QString longName = EightyCharacterName + QStringLiteral(" ΚΑΙ ΣΙΑ Ο.Ε.");
    const int longOne = SaveCustomer(db(), -1, [&](TCustomer& c) {
        FillDomesticCustomer(c);
        c.CustName = longName;
        c.VatNum = QStringLiteral("800000051");
    });
    const int invoice = issued(kInvoice, longOne, {{QStringLiteral("000004"), 1000}});
    {
        TfrMyDataSubmit submit(nullptr, false, db(), *main);
        submit.SearchDocuments();
        submit.tlbSendClick();
    }
    ASSERT_FALSE(db().scalar(QStringLiteral("SELECT MyData_invoiceMark FROM INVOICES WHERE InvID = ?"), {invoice})
                     .toString()
                     .isEmpty());

    QScreen* laptop = LaptopScreen();
    ASSERT_NE(laptop, nullptr);
    registry = std::make_unique<WindowRegistry>();
    registry->registerWorkWindow(QStringLiteral("TfrInvoices"),
                                 [this](const WorkWindowRequest&) { return new TfrInvoices(context()); });
    TfrMainSettings settings;
    settings.CompanyName = QStringLiteral("Ηλεκτρονικά Αθηνών Α.Ε.");
    const auto startOnTheLaptop = [&] {
        frame = std::make_unique<TfrMain>(*registry);
        frame->setScreen(laptop);
        frame->applySettings(settings);
        frame->show();
        QApplication::processEvents();
    };
    startOnTheLaptop();
    frame->action(QStringLiteral("showInvoices"))->trigger();
    QApplication::processEvents();
    auto* list = dynamic_cast<TfrInvoices*>(frame->workWindows().value(0));
    ASSERT_NE(list, nullptr);
    QTableView* grid = list->grid();
    QHeaderView* header = grid->horizontalHeader();
    const int markColumn = columnOf(*list, QStringLiteral("MyData_invoiceMark"));
    const int name = columnOf(*list, QStringLiteral("CustName"));
    ASSERT_TRUE(grid->isColumnHidden(markColumn));
    QMenu* menu = OpenTitlesMenu(header, 0);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(ClickMenuEntry(menu, QStringLiteral("Μ.Αρ.Κ.")));
    QApplication::processEvents();
    const auto inSight = [&](int c) {
        return header->sectionViewportPosition(c) >= 0
               && header->sectionViewportPosition(c) + header->sectionSize(c) <= grid->viewport()->width();
    };
    for (const QString& field : {QStringLiteral("MyData_invoiceMark"), QStringLiteral("VatNum"), DocumentsListField::NetAmount,
                                 DocumentsListField::VatAmount, DocumentsListField::TotAmount}) {
        const int c = columnOf(*list, field);
        EXPECT_TRUE(ColumnReadsWhole(grid, c)) << field.toStdString();
        EXPECT_TRUE(inSight(c)) << field.toStdString() << " is out of sight";
    }
    EXPECT_GE(header->sectionSize(name), ColumnMinimumWidth(grid, name));
    EXPECT_TRUE(ReadsFromItsStartAndWholeInItsTip({grid, list->list().indexOf(ListKey{invoice}).value_or(-1), name}, longName));

    // Killed now: the main window and the list go without closing.
    EXPECT_TRUE(QFile::exists(list->layoutFile()));
    frame.reset();
    TfrInvoices again(context());
    again.setAttribute(Qt::WA_DeleteOnClose, false);
    again.resize(LaptopWindowInside);
    again.show();
    QApplication::processEvents();
    EXPECT_FALSE(again.grid()->isColumnHidden(markColumn)) << "the MARK chosen is kept";
    again.close();

    // Two lists side by side in the main window: each one's counters read whole.
    startOnTheLaptop();
    for (int i = 0; i < 2; ++i)
        frame->action(QStringLiteral("showInvoices"))->trigger();
    frame->tileVertically();
    QApplication::processEvents();
    for (TChildBaseForm* tiled : frame->workWindows())
        for (const char* counter : {"lbNoMyDataCnt", "lbNotPrintedCnt"}) {
            auto* label = tiled->findChild<QLabel*>(QLatin1String(counter));
            ASSERT_NE(label, nullptr);
            const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->contentsRect().width(), 10000),
                                                                  Qt::TextWordWrap, label->text());
            EXPECT_LE(needed.width(), label->contentsRect().width()) << counter << ": " << label->text().toStdString();
            EXPECT_LE(needed.height(), label->contentsRect().height()) << counter << ": " << label->text().toStdString();
        }
}

QV_INSTANTIATE_ENGINES(DocumentsWindows);

} // namespace
} // namespace qv::test
