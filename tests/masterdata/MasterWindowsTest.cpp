/*
 * Drives the list and edit windows of the measurement units with keys, clicks and wheel turns,
 * then checks the widgets, the recorded prompts and the database. The fixture supplies the shared
 * state: prompt gives the prepared answers and records the questions, windows records opened
 * editors and requested export paths, and home holds the files written. An answer has to be
 * prepared before the action that raises its question, since the question comes up within that
 * action. The expected keys and row counts rest on eleven starting units.
 */
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/MtrlUnitWindows.h"
#include "shell/ui/ColumnChoice.h"
#include "shell/ui/ExternalLinks.h"
#include "shell/ui/HeaderLayout.h"
#include "tests/masterdata/MasterWindowsTestKit.h"
#include "tests/support/GridTexts.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// The pattern's windows, driven as a user would, with the measurement units.
class MasterWindowsTest : public test::MasterWindowsFixture {
protected:
    // The returned pointer owns the window. Delete-on-close is switched off because a window that
    // deleted itself on close() would be deleted a second time by the pointer.
    std::unique_ptr<TfrMtrlUnits> openList()
    {
        auto w = std::make_unique<TfrMtrlUnits>(db());
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        return w;
    }
    // A key of -1 opens a new record. The window is made active because Qt reports a focus widget
    // only for the active window, and several tests check where the focus is.
    std::unique_ptr<TfrNewUnit> openEditor(OpenMode mode, int key)
    {
        auto w = std::make_unique<TfrNewUnit>(db(), mode, ListKey{key});
        w->show();
        QApplication::setActiveWindow(w.get());
        return w;
    }
    // Finds the field by its object name and gives null when the window has no line edit of that
    // name.
    static QLineEdit* line(QWidget* w, const char* name) { return w->findChild<QLineEdit*>(QLatin1String(name)); }
    // Selects the old text first, so the first character typed replaces it. The line edit inserts
    // the text the event carries, so the key code can stay unknown. An empty text sends no key and
    // leaves the field unchanged.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        for (QChar c : text) { // typed key by key, Greek included
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }
    static QString headerTitle(TMasterListWindow& w, int column)
    {
        return w.model().headerData(column, Qt::Horizontal).toString();
    }
    // The sorted column is marked by the font the model gives for its title, so the test asks the
    // model and not the painted header.
    static bool bold(TMasterListWindow& w, int column)
    {
        return w.model().headerData(column, Qt::Horizontal, Qt::FontRole).value<QFont>().bold();
    }

};

} // namespace

TEST_P(MasterWindowsTest, ListShowsItsColumnsAndCommands)
{
    auto w = openList();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Μονάδες Μέτρησης"));
    ASSERT_EQ(w->model().columnCount(), 5);
    EXPECT_EQ(headerTitle(*w, 4), QStringLiteral("Κωδικός PEPPOL"));
    EXPECT_EQ(w->model().rowCount(), 11);
    EXPECT_EQ(w->refreshAction()->text(), QStringLiteral("Λίστα μον. μέτρησης"));
    EXPECT_EQ(w->newAction()->toolTip(), QStringLiteral("Εισαγωγή νέας μονάδας μέτρησης"));
    EXPECT_EQ(w->csvAction()->text(), QStringLiteral("Εξαγωγή σε CSV"));
    // A freshly opened list already has a current row, the first one.
    EXPECT_EQ(w->currentKey(), ListKey{1});
}

TEST_P(MasterWindowsTest, TitleClicksToggleTheSortAndRefreshDropsIt)
{
    auto w = openList();
    // Row 2 is the unit with key 3. Sorting moves it elsewhere, so the key check below tells
    // whether the selection follows the unit or stays at the row number.
    w->selectRow(2); // ΛΙΤΡΑ
    w->titleClick(2);
    EXPECT_TRUE(bold(*w, 2));
    EXPECT_FALSE(w->list().sortDescending());
    EXPECT_EQ(w->model().data(w->model().index(0, 2)).toString(), QStringLiteral("ΔΕΣΜΙΔΕΣ"));
    EXPECT_EQ(w->currentKey(), ListKey{3}); // the same unit stays current
    w->titleClick(2);
    EXPECT_TRUE(w->list().sortDescending());
    w->titleClick(2);
    EXPECT_FALSE(w->list().sortDescending());
    w->titleClick(1);
    EXPECT_TRUE(bold(*w, 1));
    EXPECT_FALSE(bold(*w, 2));
    EXPECT_FALSE(w->list().sortDescending());

    // Refreshing goes back to key order and clears the bold title, but the current unit is kept.
    w->refresh();
    EXPECT_TRUE(w->list().sortField().isEmpty());
    for (int c = 0; c < w->model().columnCount(); ++c)
        EXPECT_FALSE(bold(*w, c));
    EXPECT_EQ(w->model().data(w->model().index(0, 0)).toString(), QStringLiteral("1"));
    EXPECT_EQ(w->currentKey(), ListKey{3});
}

TEST_P(MasterWindowsTest, ASaveInAnEditWindowRefreshesEveryOpenList)
{
    auto first = openList();
    // Two lists are open so that a save that told only one of them would be noticed.
    auto second = openList();
    auto editor = openEditor(OpenMode::Edit, -1);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Νέα μονάδα μέτρησης"));
    // The new record proposes 12, the number after the eleven units. That field is read-only, so
    // the focus starts on the shortcut.
    EXPECT_EQ(line(editor.get(), "edMtrunitID")->text(), QStringLiteral("12"));
    EXPECT_TRUE(line(editor.get(), "edMtrunitID")->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), line(editor.get(), "edShortcut"));
    type(line(editor.get(), "edShortcut"), QStringLiteral("ΠΑΚ"));
    type(line(editor.get(), "edName"), QStringLiteral("ΠΑΚΕΤΟ"));
    QTest::keyClick(line(editor.get(), "edName"), Qt::Key_S, Qt::ControlModifier);
    // Any unexpected message is printed with the failure, which shows why the save was refused.
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    // Nothing here refreshes the lists: the new row can only come from the save itself.
    EXPECT_EQ(first->model().rowCount(), 12);
    EXPECT_EQ(second->model().rowCount(), 12);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM MTRUNITS WHERE MtrunitID = 12")).toString(), QStringLiteral("ΠΑΚΕΤΟ"));
}

TEST_P(MasterWindowsTest, SaveAndEscWaitForAChangeAndEscAsks)
{
    auto editor = openEditor(OpenMode::Edit, 2);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Μεταβολή μονάδας μέτρησης"));
    EXPECT_FALSE(editor->saveAction()->isEnabled());
    EXPECT_FALSE(editor->cancelAction()->isEnabled());
    // With nothing changed both keys do nothing: the window stays open and no question is asked.
    QTest::keyClick(line(editor.get(), "edName"), Qt::Key_Escape);
    QTest::keyClick(line(editor.get(), "edName"), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(prompt.texts().isEmpty());

    type(line(editor.get(), "edName"), QStringLiteral("ΚΙΛΟ"));
    EXPECT_TRUE(editor->saveAction()->isEnabled());
    // Answering No drops the change and closes the window, so the stored name is still the old
    // one.
    prompt.answer(PromptButton::No);
    QTest::keyClick(line(editor.get(), "edName"), Qt::Key_Escape);
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Καταχώριση αλλαγών ;")});
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM MTRUNITS WHERE MtrunitID = 2")).toString(), QStringLiteral("ΚΙΛΑ"));

    // Esc answered Yes stores the change.
    auto again = openEditor(OpenMode::Edit, 2);
    type(line(again.get(), "edName"), QStringLiteral("ΚΙΛΟ"));
    prompt.answer(PromptButton::Yes);
    QTest::keyClick(line(again.get(), "edName"), Qt::Key_Escape);
    EXPECT_FALSE(again->isVisible());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM MTRUNITS WHERE MtrunitID = 2")).toString(), QStringLiteral("ΚΙΛΟ"));
}

TEST_P(MasterWindowsTest, ClosingWithChangesAsksYesNoCancel)
{
    auto editor = openEditor(OpenMode::Edit, 4);
    editor->close(); // unchanged: no question
    EXPECT_TRUE(prompt.texts().isEmpty());
    EXPECT_FALSE(editor->isVisible());

    editor = openEditor(OpenMode::Edit, 4);
    type(line(editor.get(), "edInterCode"), QStringLiteral("TNE"));
    // Cancel keeps both the window and the typed text: the next close() must find the change still
    // there and ask again.
    prompt.answer(PromptButton::Cancel);
    editor->close();
    EXPECT_TRUE(editor->isVisible());
    // A single question so far confirms that closing the unchanged editor earlier asked nothing.
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().first().buttons,
              (QList<PromptButton>{PromptButton::Yes, PromptButton::No, PromptButton::Cancel}));
    prompt.answer(PromptButton::No);
    editor->close();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT InterCode FROM MTRUNITS WHERE MtrunitID = 4")).isNull());

    // Yes with a refused field keeps the window open with the focus on it.
    editor = openEditor(OpenMode::Edit, -1);
    // Only the name is typed. The empty shortcut makes the save fail, and the focus has to move
    // there from the name.
    type(line(editor.get(), "edName"), QStringLiteral("Νέα"));
    prompt.clear();
    prompt.answer(PromptButton::Yes);
    editor->close();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Παρακαλώ καταχωρήστε την σύντμηση της μονάδας μέτρησης."));
    EXPECT_EQ(QApplication::focusWidget(), line(editor.get(), "edShortcut"));
}

TEST_P(MasterWindowsTest, EnterMovesOnAndTheWheelAndDeleteWorkOnTheFocusedLookup)
{
    auto editor = openEditor(OpenMode::Edit, 5);
    QLineEdit* name = line(editor.get(), "edName");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), line(editor.get(), "edInterCode"));

    // The lookup is tied to the record: choosing an entry sets the field at once, before any save.
    auto* lookup = editor->findChild<QComboBox*>(QStringLiteral("edMyData_measurementUnit"));
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->currentText(), QStringLiteral("Τεμάχια"));
    // A delta of 120 is one notch of an ordinary wheel, and a negative one moves down the list.
    // The event goes straight to the lookup, so only the focus differs between the two turns.
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(5, 5), lookup->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(lookup, &e);
    };
    // If an unfocused lookup took the wheel, scrolling with the pointer over it would alter the
    // record unnoticed.
    wheel(-120); // not focused: nothing changes
    EXPECT_EQ(lookup->currentText(), QStringLiteral("Τεμάχια"));
    EXPECT_FALSE(editor->saveAction()->isEnabled());
    lookup->setFocus();
    wheel(-120);
    EXPECT_EQ(lookup->currentText(), QStringLiteral("Κιλά"));
    EXPECT_EQ(editor->Data().record().MyData_measurementUnit, 2);
    EXPECT_TRUE(editor->saveAction()->isEnabled());
    // Delete clears the choice: index -1 in the box, no value in the record, and NULL in the table
    // once saved.
    QTest::keyClick(lookup, Qt::Key_Delete);
    EXPECT_EQ(lookup->currentIndex(), -1);
    EXPECT_FALSE(editor->Data().record().MyData_measurementUnit.has_value());
    editor->saveRecord();
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT MyData_measurementUnit FROM MTRUNITS WHERE MtrunitID = 5")).isNull());
}

TEST_P(MasterWindowsTest, CtrlDDeletesAfterTheQuestionAndTheListFollows)
{
    auto list = openList();
    auto editor = openEditor(OpenMode::Edit, 11);
    // Yes confirms the deletion. The editor closes, and the open list drops from eleven rows to
    // ten without being refreshed by the test.
    prompt.answer(PromptButton::Yes);
    QTest::keyClick(line(editor.get(), "edName"), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Διαγραφή εγγραφής ;")});
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(list->model().rowCount(), 10);

    // A new record offers no delete.
    editor = openEditor(OpenMode::Edit, -1);
    // A record that was not stored yet has nothing to delete, so the command is disabled rather
    // than refused later.
    EXPECT_FALSE(editor->deleteAction()->isEnabled());
}

TEST_P(MasterWindowsTest, GridOpensTheCurrentRowAndCommandsGiveTheirKeys)
{
    auto w = openList();
    // In key order row 3 is unit 4, the key the opened editor must carry.
    w->selectRow(3);
    w->grid()->setFocus();
    QTest::keyClick(w->grid(), Qt::Key_Return);
    ASSERT_EQ(windows->editors.size(), 1);
    auto* unit = qobject_cast<TfrNewUnit*>(windows->editors.last().data());
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->Data().record().MtrunitID, 4);
    // A copy opens as a new record, as its title shows, yet brings the fields of the current unit
    // along.
    w->copyCurrent();
    ASSERT_EQ(windows->editors.size(), 2);
    EXPECT_EQ(windows->editors.last()->windowTitle(), QStringLiteral("Νέα μονάδα μέτρησης"));
    EXPECT_EQ(qobject_cast<TfrNewUnit*>(windows->editors.last().data())->Data().record().Shortcut, QStringLiteral("ΤΟΝ"));

    // With no rows left there is no current unit. Copying asks the user to choose one, editing
    // reports unit 0 as not found, and neither opens a further editor.
    db().exec(QStringLiteral("DELETE FROM MTRUNITS"));
    w->refresh();
    w->copyCurrent();
    w->editCurrent();
    EXPECT_EQ(windows->editors.size(), 2);
    EXPECT_EQ(prompt.texts(), (QStringList{QStringLiteral("Πρέπει να επιλέξετε κάποια μονάδα μέτρησης\r\nγια να κάνετε αντιγραφή."),
                                           QStringLiteral("Η μονάδα μέτρησης 0 δεν βρέθηκε.")}));
}

TEST_P(MasterWindowsTest, TheGridLayoutIsKeptBetweenRuns)
{
    auto w = openList();
    QHeaderView* header = w->grid()->horizontalHeader();
    // The edge is dragged by the difference from the present width, so the column ends at 311
    // whatever it started with.
    test::DragColumnEdge(header, 2, 311 - header->sectionSize(2));
    ASSERT_EQ(header->sectionSize(2), 311);
    // Closing writes the layout. The file name joins the names of the window and its grid, and the
    // next window of this kind reads it when it opens.
    w->close();
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("TfrMtrlUnits_dbgMtrlUnits.dat"))));
    auto again = openList();
    EXPECT_EQ(again->grid()->horizontalHeader()->sectionSize(2), 311);
}

// Every list's titles carry a menu of its columns: the user hides or shows
// any of them there (never the last one shown), and the choice is kept with
// the grid's layout; "Όλες οι στήλες" shows the hidden ones again.
TEST_P(MasterWindowsTest, AnyColumnIsHiddenOrShownFromTheTitlesMenuAndKept)
{
    auto w = openList();
    // Lets the events queued by show() run, so the header has its final geometry before the menu
    // is opened on it.
    QApplication::processEvents();
    QHeaderView* header = w->grid()->horizontalHeader();
    QStringList titles;
    for (int c = 0; c < w->model().columnCount(); ++c)
        titles << headerTitle(*w, c);
    // Builds the texts the menu should show: "[x] " for a shown column, "[ ] " for a hidden one,
    // and "(off) " before an entry that cannot be chosen. The argument alone names the last shown
    // column. The closing entry is off while no column is hidden, so with nothing hidden the list
    // is five "[x] " titles and one "(off) " caption.
    const auto entries = [&](const QStringList& hidden, const QString& alone = {}) {
        QStringList expected;
        for (const QString& title : titles)
            expected << (hidden.contains(title) ? QStringLiteral("[ ] ")
                                                : QStringLiteral("[x] ") + QString(title == alone ? "(off) " : ""))
                            + title;
        expected << (hidden.isEmpty() ? QStringLiteral("(off) ") : QString()) + AllColumnsCaption;
        return expected;
    };

    QMenu* menu = test::OpenTitlesMenu(header, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(test::MenuEntries(menu), entries({}));
    ASSERT_TRUE(test::ClickMenuEntry(menu, titles[4]));
    // Choosing an enabled entry closes the menu, so the steps below open it anew for each column.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(header->isSectionHidden(4));
    EXPECT_FALSE(header->isSectionHidden(3));
    EXPECT_TRUE(ColumnsArrangedByUser(w->grid()));

    // Down to one column: it cannot be hidden.
    for (int c : {0, 1, 2}) {
        // Opened over column 3 because it stays visible while the others disappear.
        menu = test::OpenTitlesMenu(header, 3);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(test::ClickMenuEntry(menu, titles[c]));
    }
    menu = test::OpenTitlesMenu(header, 3);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(test::MenuEntries(menu), entries({titles[0], titles[1], titles[2], titles[4]}, titles[3]));
    // The click helper also answers true for a disabled entry, so only the unchanged column shows
    // that the click had no effect.
    ASSERT_TRUE(test::ClickMenuEntry(menu, titles[3]));
    EXPECT_FALSE(header->isSectionHidden(3));
    ASSERT_EQ(QApplication::activePopupWidget(), menu); // a disabled entry leaves it open
    // Closed by hand, since the disabled entry left the menu up and the next one is opened on the
    // same header.
    menu->close();
    QApplication::processEvents();
    // Shown again, whole.
    menu = test::OpenTitlesMenu(header, 3);
    ASSERT_TRUE(test::ClickMenuEntry(menu, titles[1]));
    EXPECT_FALSE(header->isSectionHidden(1));
    EXPECT_TRUE(test::ColumnReadsWhole(w->grid(), 1));

    // Kept for the next window.
    w->close();
    auto again = openList();
    QApplication::processEvents();
    header = again->grid()->horizontalHeader();
    // Columns 1 and 3 were the shown ones at closing, so 0, 2 and 4 must come back hidden.
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(header->isSectionHidden(c), c == 0 || c == 2 || c == 4) << c;
    menu = test::OpenTitlesMenu(header, 1);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(test::ClickMenuEntry(menu, AllColumnsCaption));
    for (int c = 0; c < titles.size(); ++c) {
        EXPECT_FALSE(header->isSectionHidden(c)) << c;
        // QHeaderView gives a hidden section the size 0. A column shown again needs a real width,
        // or the user would still not see it.
        EXPECT_GT(header->sectionSize(c), 0) << c;
    }
}

TEST_P(MasterWindowsTest, ExportsGoWhereTheUserChoseAndACancelWritesNothing)
{
    auto w = openList();
    // This path has no extension, and the export must add ".csv" itself. The second path already
    // ends in ".xlsx" and is used as it stands.
    windows->exportPath = home.file(QStringLiteral("μονάδες"));
    w->exportToCsv();
    ASSERT_EQ(windows->chosen.size(), 1);
    // The recorded request joins the dialog title, the file filter and the suggested name, which
    // comes from the window's title.
    EXPECT_EQ(windows->chosen.first(), QStringLiteral("Επιλογή αρχείου|CSV files (*.csv)|Μονάδες Μέτρησης.csv"));
    EXPECT_TRUE(QFile::exists(windows->exportPath + QStringLiteral(".csv")));
    windows->exportPath = home.file(QStringLiteral("units.xlsx"));
    w->exportToExcel();
    EXPECT_TRUE(QFile::exists(windows->exportPath));
    // An empty path stands for a cancelled dialog. The request is still recorded as the third, but
    // the number of files stays at two.
    windows->exportPath.clear();
    w->exportToCsv();
    EXPECT_EQ(windows->chosen.size(), 3);
    // Counts only the two export types, so layout files in the same folder do not matter.
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("*.csv"), QStringLiteral("*.xlsx")}, QDir::Files).size(), 2);

    db().exec(QStringLiteral("DELETE FROM MTRUNITS"));
    w->refresh();
    w->exportToExcel(); // nothing to export: nothing asked
    EXPECT_EQ(windows->chosen.size(), 3);
    EXPECT_TRUE(prompt.texts().isEmpty());
}

TEST_P(MasterWindowsTest, HelpLinkOpensOnlyAllowedSchemes)
{
    QList<QUrl> opened;
    // Takes the place of the real opener, so that the test records the addresses and starts no
    // browser or mail program.
    SetExternalLinkOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    EXPECT_TRUE(OpenExternalLink(QUrl(TfrMtrlUnitUblInfo::CodeListUrl)));
    EXPECT_TRUE(OpenExternalLink(QUrl(QStringLiteral("mailto:info@example.gr"))));
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.gr/x", "http://", "smb://host/share"})
        EXPECT_FALSE(OpenExternalLink(QUrl(QString::fromLatin1(refused)))) << refused;
    EXPECT_EQ(opened.size(), 2);
    // The opener outlives the test unless it is reset, and its lambda refers to the local list,
    // which is gone after the return.
    SetExternalLinkOpener(nullptr);
}

// Parameterised tests run only through such an instantiation, here with the database engine as the
// parameter.
QV_INSTANTIATE_ENGINES(MasterWindowsTest);
