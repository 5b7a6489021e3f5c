/*
 * Runs the master data lists and their edit windows over a seeded test database, checking
 * captions, commands, row counts and what ends up stored. The first two tests go through the main
 * window's actions; the others build a list directly and open editors through its commands or on
 * their own by key. The fixture supplies the shared state: db() for the data, windows for the
 * editor opened last and the export path, and prompt for the messages shown. Several tests turn on
 * when a list refreshes: after a save elsewhere, after its own editor, or only on request. Edits
 * made in code must be announced as typing before a save.
 */
#include "masterdata/ui/CarrierWindows.h"
#include "masterdata/ui/MasterDataModule.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/SmallMasterWindows.h"
#include "shell/ui/ExternalLinks.h"
#include "shell/ui/TfrMain.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/masterdata/MasterWindowsTestKit.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Each member on the pattern: its list, commands and edit window.
class MemberWindowsTest : public test::MasterWindowsFixture {
protected:
    // Takes ownership of a list the factory returns. Delete-on-close is switched off first,
    // because a window that deleted itself on closing would leave the unique_ptr to delete it a
    // second time.
    std::unique_ptr<TMasterListWindow> list(TMasterListWindow* created)
    {
        created->setAttribute(Qt::WA_DeleteOnClose, false);
        created->show();
        return std::unique_ptr<TMasterListWindow>(created);
    }
    // Gives the texts of the commands a user could really trigger, so one that is hidden or greyed
    // out is left out. The result follows the order of the braces below, not the toolbar's, and
    // expected lists must be written in that order.
    static QStringList shownCommands(TMasterListWindow& w)
    {
        QStringList out;
        for (QAction* a : {w.newAction(), w.editAction(), w.copyAction(), w.refreshAction(), w.excelAction(), w.csvAction()})
            if (a->isVisible() && a->isEnabled())
                out << a->text();
        return out;
    }

};

} // namespace

// The main window's entries open the lists over the program's database.
TEST_P(MemberWindowsTest, TheMainWindowsEntriesOpenTheLists)
{
    test::StartedOverDatabase started(db());
    // Declared before the main window that is built on it, so it is destroyed after that window.
    // Keep the two in this order.
    WindowRegistry registry;
    TfrMain main(registry);
    MasterDataModule().registerWindows(registry, started);
    const struct {
        const char* action;
        const char* caption;
        int rows; // the seeded rows it lists
    } entries[] = {
        {"showMtrlUnits", "Μονάδες Μέτρησης", 11},
        {"showPayment", "Τρόποι Πληρωμής", 8},
        {"aShowVatCategs", "Κατηγορίες Φ.Π.Α.", 10},
        {"aShowVatExemptionsList", "Κατηγορίες Εξαίρεσης ΦΠΑ", 27},
        {"aShowCarriers", "Μεταφορείς", 0},
    };
    for (const auto& e : entries) {
        QAction* action = main.action(QLatin1String(e.action));
        ASSERT_NE(action, nullptr) << e.action;
        EXPECT_TRUE(action->isEnabled()) << e.action;
        action->trigger();
        // The windows stay open from one entry to the next, so the one just opened is looked for
        // at the end of the list. The cast then proves that it is a master list and not some other
        // kind of window.
        const QList<TChildBaseForm*> open = main.workWindows();
        ASSERT_FALSE(open.isEmpty()) << e.action;
        auto* list = dynamic_cast<TMasterListWindow*>(open.last());
        ASSERT_NE(list, nullptr) << e.action;
        EXPECT_EQ(list->windowTitle(), QString::fromUtf8(e.caption));
        EXPECT_EQ(list->model().rowCount(), e.rows) << e.action;
    }
    // Five entries must leave five windows: no entry replaced or reused the window of an earlier
    // one.
    EXPECT_EQ(main.workWindows().size(), int(std::size(entries)));
}

// A shop that issues delivery notes keeps its movement purposes: the tools
// menu's entry opens the seeded ones, and a purpose added there is listed.
TEST_P(MemberWindowsTest, TheMovementPurposesAreKeptFromTheToolsMenu)
{
    test::StartedOverDatabase started(db());
    WindowRegistry registry;
    TfrMain main(registry);
    MasterDataModule().registerWindows(registry, started);
    main.resize(900, 600);
    main.show();

    QMenu* tools = nullptr;
    // The menu is found by its caption and the action by its name. Checking that the one contains
    // the other proves that the entry really sits under that menu, not merely that the action
    // exists.
    for (QAction* entry : main.menuBar()->actions())
        if (entry->text() == QStringLiteral("Εργαλεία"))
            tools = entry->menu();
    // An ASSERT and not an EXPECT, since the pointer is used two lines further on and a null one
    // would crash the run instead of failing the test.
    ASSERT_NE(tools, nullptr);
    QAction* purposes = main.action(QStringLiteral("aShowShipKinds"));
    ASSERT_TRUE(tools->actions().contains(purposes));
    EXPECT_TRUE(purposes->isVisible());
    ASSERT_TRUE(purposes->isEnabled());
    purposes->trigger();
    ASSERT_EQ(main.workWindows().size(), 1);
    auto* w = dynamic_cast<TMasterListWindow*>(main.workWindows().first());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Σκοποί Διακίνησης"));
    EXPECT_EQ(w->model().rowCount(), 7);
    // Column 1 holds the name; the columns are counted from 0, so this is the second one of the
    // first row.
    EXPECT_EQ(w->model().data(w->model().index(0, 1)).toString(), QStringLiteral("Προς Πώληση"));

    w->newRecord();
    auto* editor = windows->lastEditor<TfrNewShipKind>();
    ASSERT_NE(editor, nullptr);
    editor->show();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Νέος σκοπός διακίνησης"));
    auto* name = qobject_cast<QLineEdit*>(editor->fieldWidget(QStringLiteral("ShipKindName")));
    auto* purpose = qobject_cast<QComboBox*>(editor->fieldWidget(QStringLiteral("MyData_movePerpose")));
    ASSERT_TRUE(name && purpose);
    name->setText(QStringLiteral("Προς Επισκευή"));
    // QLineEdit emits textEdited for typing only, not for setText, so the signal is sent by hand.
    // Without it an editor listening for it would not learn of the new name.
    Q_EMIT name->textEdited(name->text());
    // Chosen by the stored value 1 and not by its place in the box; the SELECT below expects the
    // same 1. A value that is not there would give index -1 and clear the choice.
    purpose->setCurrentIndex(purpose->findData(1));
    editor->saveRecord();
    // No message means that the save was not refused. If one did appear, its text is printed with
    // the failure.
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MyData_movePerpose FROM SHIPKINDS WHERE ShipKindName = ?"),
                          {QStringLiteral("Προς Επισκευή")}).toInt(),
              1);
    // The 7 seeded purposes and the new one. The test does not call refresh() in between, so the
    // list has to pick up the new row by itself.
    EXPECT_EQ(w->model().rowCount(), 8);
    w->resize(620, 360);
    test::SaveScreenshot(w, QStringLiteral("movement-purposes"));
}

TEST_P(MemberWindowsTest, PaymentsShowYesNoAndKeepTheirOrderOnAnotherWindowsSave)
{
    auto w = list(CreatePaymentList(db()));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Τρόποι Πληρωμής"));
    EXPECT_EQ(w->refreshAction()->text(), QStringLiteral("Λίστα τρ. πληρωμής"));
    EXPECT_EQ(w->model().headerData(2, Qt::Horizontal).toString(), QStringLiteral("Αυτόματη Εξόφληση"));
    EXPECT_EQ(w->model().data(w->model().index(0, 2)).toString(), QStringLiteral("Ναι"));
    // The first click sorts by the name column and the second turns the direction round.
    w->titleClick(1);
    w->titleClick(1); // names descending
    w->selectRow(1);
    // The key is remembered and not the row number, because a reload may move the record to
    // another row and the check is about the record.
    const ListKey current = w->currentKey();
    // Built directly and not through the list, so it stands for a window the list did not open.
    // Its save must leave the list's sort direction and current record alone.
    TfrNewPayment editor(db(), OpenMode::Edit, {2000});
    auto* name = editor.findChild<QLineEdit*>(QStringLiteral("edName"));
    name->setText(QStringLiteral("Επί Πιστώσει (γενικά)"));
    Q_EMIT name->textEdited(name->text());
    editor.saveRecord();
    EXPECT_TRUE(w->list().sortDescending());
    EXPECT_EQ(w->currentKey(), current);

    // A code retyped onto another method's is refused by the table's key: the
    // window shows the database's message and stays open, nothing is stored.
    TfrNewPayment renamed(db(), OpenMode::Edit, {3001});
    renamed.show();
    auto* code = renamed.findChild<QLineEdit*>(QStringLiteral("edPaymentID"));
    code->setText(QStringLiteral("3000"));
    Q_EMIT code->textEdited(code->text());
    prompt.clear();
    renamed.saveRecord();
    ASSERT_EQ(prompt.texts().size(), 1);
    EXPECT_FALSE(prompt.texts().first().isEmpty());
    EXPECT_TRUE(renamed.isVisible());
    // The refused edit is still pending, so the user can correct the code and save again.
    EXPECT_TRUE(renamed.saveAction()->isEnabled());
    // Both codes must still be there: a count of 1 would mean that the rename had gone through or
    // had replaced the other row.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT WHERE PaymentID IN (3000, 3001)")).toInt(), 2);

    // Cash opens read only.
    TfrNewPayment cash(db(), OpenMode::Edit, {1000});
    EXPECT_TRUE(cash.findChild<QLineEdit*>(QStringLiteral("edName"))->isReadOnly());
    EXPECT_FALSE(cash.deleteAction()->isEnabled());
    EXPECT_FALSE(cash.saveAction()->isEnabled());
}

TEST_P(MemberWindowsTest, ShipKindsOpenANewPurposeOnAnEmptyListAndRefreshAfterTheEditor)
{
    auto w = list(CreateShipKindList(db()));
    EXPECT_EQ(shownCommands(*w), (QStringList{QStringLiteral("Νέα εγγραφή"), QStringLiteral("Επεξεργασία"),
                                              QStringLiteral("Αντιγραφή"), QStringLiteral("Ανανέωση"),
                                              QStringLiteral("Εξαγωγή σε Excel"), QStringLiteral("Εξαγωγή σε CSV")}));
    // Emptied behind the list's back, hence the explicit refresh. With no row to edit,
    // editCurrent() then has to fall back to a new record, which the title and the hidden delete
    // command confirm.
    db().exec(QStringLiteral("DELETE FROM SHIPKINDS"));
    w->refresh();
    w->editCurrent();
    auto* editor = windows->lastEditor<TfrNewShipKind>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Νέος σκοπός διακίνησης"));
    // With the table empty the first number proposed is 1.
    EXPECT_EQ(editor->Data().record().ShipKindId, 1);
    EXPECT_FALSE(editor->deleteAction()->isVisible());
    // Another workstation adds one while the editor is open; closing it refreshes.
    db().exec(QStringLiteral("INSERT INTO SHIPKINDS (ShipKindId, ShipKindName, MyData_movePerpose) VALUES (5, 'Χ', 1)"));
    w->newRecord();
    // The one row is the purpose inserted by SQL as number 5; neither of the two new records was
    // saved, so they add nothing.
    EXPECT_EQ(w->model().rowCount(), 1);
}

TEST_P(MemberWindowsTest, VatCategoriesOfferOnlyEditAndRefreshAndPastRatesAreReadOnly)
{
    auto w = list(CreateVatCategList(db()));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Κατηγορίες Φ.Π.Α."));
    EXPECT_EQ(shownCommands(*w), (QStringList{QStringLiteral("Επεξεργασία"), QStringLiteral("Λίστα κατ.Φ.Π.Α.")}));
    // A rate period is keyed by category and rate together, so {3, 23.0} and {3, 24.0} are two
    // rows of category 3. A missing key becomes -1, which the ASSERT catches before the row is
    // selected.
    const int row = w->list().indexOf({3, 23.0}).value_or(-1);
    ASSERT_GE(row, 0);
    w->selectRow(row);
    w->editCurrent();
    auto* past = windows->lastEditor<TfrNewVatCateg>();
    ASSERT_NE(past, nullptr);
    EXPECT_TRUE(past->findChild<QLineEdit*>(QStringLiteral("edACNESEX"))->isReadOnly());

    // Category 3 again, but at the rate in force: here the account may be edited while the name
    // stays locked. The SELECT at the end finds this period by its empty EndDate.
    TfrNewVatCateg current(db(), OpenMode::Edit, {3, 24.0});
    EXPECT_EQ(current.windowTitle(), QStringLiteral("Μεταβολή κατηγορίας Φ.Π.Α."));
    EXPECT_FALSE(current.findChild<QLineEdit*>(QStringLiteral("edACNESEX"))->isReadOnly());
    EXPECT_TRUE(current.findChild<QLineEdit*>(QStringLiteral("edVatName"))->isReadOnly());
    auto* account = current.findChild<QLineEdit*>(QStringLiteral("edACNESEX"));
    account->setText(QStringLiteral("70.24"));
    Q_EMIT account->textEdited(account->text());
    current.saveRecord();
    EXPECT_FALSE(current.isVisible());
    // Refreshed on the message: the category's first rate period is current.
    EXPECT_EQ(w->currentKey(), (ListKey{3, 21.0}));
    EXPECT_EQ(w->model().data(w->model().index(w->list().currentRow(), 2)).toString(), QStringLiteral("21"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ACNESEX FROM VAT WHERE VatID = 3 AND EndDate IS NULL")).toString(),
              QStringLiteral("70.24"));
}

TEST_P(MemberWindowsTest, VatExemptionStaysOpenAfterSaving)
{
    auto w = list(CreateVatExemptionList(db()));
    EXPECT_EQ(shownCommands(*w), (QStringList{QStringLiteral("Επεξεργασία"), QStringLiteral("Λίστα κατηγοριών")}));
    TfrNewVatExemption editor(db(), OpenMode::Edit, {14});
    editor.show();
    // Another workstation adds a reason meanwhile: no message tells the list.
    db().exec(QStringLiteral("INSERT INTO AADE_VatExemptionCategory (MyData_vatExemptionCategory, "
                             "MyData_vatExemptionCategoryName, MyData_vatExemptionCategoryNum) VALUES (28, 'Νέα', '28')"));
    // A combo box reports a changed index even when code sets it, so unlike the line edits no
    // signal has to be sent by hand; the save command must become enabled from this alone.
    auto* ubl = editor.findChild<QComboBox*>(QStringLiteral("edVatExemptionUblId"));
    ubl->setCurrentIndex(ubl->findData(10));
    EXPECT_TRUE(editor.saveAction()->isEnabled());
    editor.saveRecord();
    // The list still has its 27 seeded rows although the table now has 28. A refresh set off by
    // the save would show up here as 28.
    EXPECT_EQ(w->model().rowCount(), 27); // not told
    w->refresh();
    EXPECT_EQ(w->model().rowCount(), 28);
    EXPECT_TRUE(editor.isVisible());
    // Both commands go grey because nothing is pending any more. For the same reason close() must
    // go through without a question, which the empty prompt checks.
    EXPECT_FALSE(editor.saveAction()->isEnabled());
    EXPECT_FALSE(editor.cancelAction()->isEnabled());
    editor.close();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(prompt.texts().isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT VatExemptionUblId FROM AADE_VatExemptionCategory "
                                         "WHERE MyData_vatExemptionCategory = 14")).toInt(), 10);
}

TEST_P(MemberWindowsTest, CarriersSortAscendingOnlyExportTheirFieldsAndOpenLinks)
{
    auto w = list(CreateCarrierList(db()));
    EXPECT_EQ(w->model().headerData(1, Qt::Horizontal).toString(), QStringLiteral("Επωνυμία"));
    EXPECT_TRUE(w->grid()->verticalHeader()->isVisible()); // the numbering column
    windows->exportPath = home.file(QStringLiteral("carriers.csv"));
    w->csvAction()->trigger();
    w->excelAction()->trigger();
    // One message for each of the two exports, and no file may be left behind for either the CSV
    // or the Excel command.
    EXPECT_EQ(prompt.texts(), QStringList(2, QStringLiteral("Δεν βρέθηκαν εγγραφές για εξαγωγή!")));
    EXPECT_FALSE(QFile::exists(windows->exportPath));
    w->editCurrent(); // an empty list opens a new carrier
    auto* editor = windows->lastEditor<TfrNewCarrier>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Νέος μεταφορέας"));
    // A new carrier starts on the first tab with branch 0, active, and with country 1000 already
    // chosen.
    EXPECT_EQ(editor->tabs()->currentIndex(), 0);
    EXPECT_EQ(editor->findChild<QLineEdit*>(QStringLiteral("edBranch"))->text(), QStringLiteral("0"));
    EXPECT_TRUE(editor->findChild<QCheckBox*>(QStringLiteral("edIsActive"))->isChecked());
    EXPECT_EQ(editor->findChild<QComboBox*>(QStringLiteral("edCountryID"))->currentData().toInt(), 1000);

    // Inserted against the alphabet, so Β gets number 1 and Α number 2. The list therefore has to
    // sort to show Α first, and the exported line beginning with 2 proves that the export follows
    // the list's order.
    for (const char* name : {"Β Μεταφορική", "Α Μεταφορική"})
        db().exec(QStringLiteral("INSERT INTO CARRIERS (Name, VatNumber, Branch, CountryID, Webpage) VALUES (?, '1', 0, 1000, ?)"),
                  {QString::fromUtf8(name), QStringLiteral("www.example.gr")});
    w->refresh();
    // A second click would turn the order round in the payments list; here it must stay ascending.
    w->titleClick(1);
    w->titleClick(1);
    EXPECT_FALSE(w->list().sortDescending());
    EXPECT_EQ(w->model().data(w->model().index(0, 1)).toString(), QStringLiteral("Α Μεταφορική"));
    prompt.clear();
    w->csvAction()->trigger();
    QFile csv(windows->exportPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Every field of the list, the names as titles, in the order the list reads them.
    EXPECT_EQ(QString::fromUtf8(csv.readLine()).remove(QChar(0xFEFF)).trimmed(),
              QStringLiteral("CarrierID;Name;VatNumber;IsActive;Branch;Address;StreetNumber;Zip;District;City;CountryID;"
                             "CountryName;Phone1;Phone2;Email1;Email2;Webpage;Remarks;CarrierType"));
    // After branch 0 come five empty fields, Address to City, and then country 1000. The true for
    // IsActive appears although the INSERT did not set it.
    EXPECT_TRUE(QString::fromUtf8(csv.readLine()).startsWith(QStringLiteral("2;Α Μεταφορική;1;true;0;;;;;;1000;")));

    QList<QUrl> opened;
    // The opener replaces the real one and keeps a reference to the local list. It must be reset
    // before this test returns, so put no ASSERT between here and the reset: a failing one would
    // return early and leave the reference dangling.
    SetExternalLinkOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    TfrNewCarrier stored(db(), OpenMode::Edit, w->currentKey());
    stored.aViewWebpageExecute();
    stored.aSendEmail1Execute(); // empty: nothing opens
    SetExternalLinkOpener(nullptr);
    // The page was stored without a scheme, and https is put in front before it is opened. The
    // single entry also shows that the empty e-mail address opened nothing.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.example.gr"))});
}

// TEST_P only defines the patterns; this line gives them the parameters they run with, so it has
// to name the fixture and follow the tests.
QV_INSTANTIATE_ENGINES(MemberWindowsTest);
