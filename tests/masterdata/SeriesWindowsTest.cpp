/*
 * Drives the series list, the series editor and the mark prompt through their own widgets and
 * actions, then checks both what the windows show and what the SERIES and SERIES_TRFTO tables
 * hold. A test queues its answers before the action that needs them: prompt.answer for the
 * questions, codes for the administrator code. Afterwards prompt.texts() and codeAsked tell what
 * was really asked, so a missing or repeated question fails the test. Series IDs such as 7001 and
 * 7202, and the expected row counts, rest on the series the fixture's database starts with.
 */
#include "masterdata/ui/MasterDataModule.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/SeriesWindows.h"
#include "shell/security/AdminCode.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/masterdata/MasterWindowsTestKit.h"
#include "shell/core/StandardQuestions.h"
#include "shell/db/StoredValues.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"
#include "tests/support/Typing.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// The series' windows driven as a user would.
class SeriesWindowsTest : public test::MasterWindowsFixture {
protected:
    // The caller owns the window. It is shown at once because ListAndActivation clicks a row by
    // its place in the viewport, which needs a laid out, visible grid.
    std::unique_ptr<TfrSeriesList> openList()
    {
        auto w = std::make_unique<TfrSeriesList>(db(), asker());
        // The unique_ptr deletes the window, so a close must not delete it as well.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(980, 420);
        w->show();
        return w;
    }
    // The administrator code as the user types it, one answer per question.
    AdminCodeAsker asker()
    {
        // The count goes up before the answer is taken, so a question nobody queued an answer for
        // is still counted. With the queue empty it answers as a cancelled question does. The
        // lambda holds the fixture's pointer, so a window using it must not outlive the test.
        return [this](QWidget*) -> std::optional<QString> {
            ++codeAsked;
            return codes.isEmpty() ? std::nullopt : codes.takeFirst();
        };
    }
    // The cast to TMasterEditWindow is unchecked, so w must be such a window. The result is null
    // when the field's widget is not a combo box.
    static QComboBox* combo(QWidget* w, const char* field)
    {
        return qobject_cast<QComboBox*>(static_cast<TMasterEditWindow*>(w)->fieldWidget(QLatin1String(field)));
    }
    // A column name cannot be a bound parameter, so it is put into the SQL text and has to be a
    // plain column of SERIES; the ID is bound.
    QVariant stored(const char* column, int seriesId)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM SERIES WHERE SeriesID = ?").arg(QLatin1String(column)), {seriesId});
    }

    // Answers are taken from the front. No value stands for a cancelled question, an empty string
    // for one confirmed with nothing typed.
    QList<std::optional<QString>> codes;
    int codeAsked = 0;
};

} // namespace

// The list with its texts, grey inactive series, and the activation of the
// selected series and of all of them, each after its question.
TEST_P(SeriesWindowsTest, ListAndActivation)
{
    auto w = openList();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Σειρές Παραστατικών"));
    EXPECT_EQ(w->copyAction()->text(), QStringLiteral("Αντιγραφή σειράς"));
    EXPECT_EQ(w->refreshAction()->text(), QStringLiteral("Λίστα σειρών"));
    EXPECT_EQ(w->deactivateAllAction()->text(), QStringLiteral("Aπενεργοποίηση Όλων !"));
    // NewSeriesWithTargetsAndPrintForms expects 49 after adding one series, so a change to the
    // starting series touches both counts.
    ASSERT_EQ(w->model().rowCount(), 48);
    EXPECT_EQ(w->model().data(w->model().index(0, 4)).toString(), QStringLiteral("Εμπορεύματα"));
    EXPECT_EQ(w->model().data(w->model().index(0, 6)).toString(), QStringLiteral("Ναι"));
    // A new company signs nothing: a signed series waits for a device to be set up.
    EXPECT_EQ(w->model().data(w->model().index(2, 7)).toString(), QStringLiteral("Όχι"));
    test::SaveScreenshot(w.get(), QStringLiteral("series-list"));

    // Two series selected together, made inactive; Cancel changes nothing.
    w->grid()->selectionModel()->clearSelection();
    // selectRow picks row 0 alone and the Ctrl+click adds row 1 to it. These rows are series 7001
    // and 7002, as the checks on the stored values below show; 7101 is outside the selection and
    // must stay active.
    w->grid()->selectRow(0);
    QTest::mouseClick(w->grid()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      w->grid()->visualRect(w->model().index(1, 0)).center());
    // Cancel leaves the two rows selected, so the second trigger asks the same question again and
    // the recorder holds the text twice.
    prompt.answer(PromptButton::Cancel);
    w->deactivateAction()->trigger();
    EXPECT_TRUE(stored("IsActive", 7001).toBool());
    prompt.answer(PromptButton::Ok);
    w->deactivateAction()->trigger();
    EXPECT_EQ(prompt.texts(), (QStringList{TfrSeriesList::AskSelected + TfrSeriesList::Inactive,
                                           TfrSeriesList::AskSelected + TfrSeriesList::Inactive}));
    EXPECT_FALSE(stored("IsActive", 7001).toBool());
    EXPECT_FALSE(stored("IsActive", 7002).toBool());
    EXPECT_TRUE(stored("IsActive", 7101).toBool());
    // The grey comes from the model's foreground role, so this also shows that the list has taken
    // in the change without being refreshed by the test.
    EXPECT_EQ(w->model().data(w->model().index(0, 1), Qt::ForegroundRole).value<QColor>(), QColor(131, 131, 131));

    prompt.clear();
    prompt.answer(PromptButton::Ok);
    w->deactivateAllAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{TfrSeriesList::AskAll + TfrSeriesList::Inactive});
    // 23 series are still active after this action, so it does not reach every series, while the
    // activation below leaves none inactive.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SERIES WHERE IsActive = 1")).toInt(), 23);
    prompt.answer(PromptButton::Ok);
    w->activateAllAction()->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SERIES WHERE IsActive = 0")).toInt(), 0);
    EXPECT_EQ(w->model().data(w->model().index(0, 6)).toString(), QStringLiteral("Ναι"));
}

// The advanced tab shows its fields only after the administrator code, on
// every visit; a wrong, empty or cancelled code returns to the tab shown before.
TEST_P(SeriesWindowsTest, TheAdvancedTabAsksTheCodeOnEveryVisit)
{
    AdminCode(db()).change({}, QStringLiteral("ΚΩΔ-2026"));
    TfrNewSeries editor(db(), OpenMode::Edit, {7202}, asker());
    editor.show();
    auto* tabs = editor.findChild<QTabWidget*>();
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->tabText(i);
    EXPECT_EQ(captions, (QStringList{"Γενικά στοιχεία", "Διακίνηση", "Ειδικά στοιχεία", "Εκτύπωση", "Εμπορικά",
                                     "Μετασχηματισμός", "Advanced"}));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Μεταβολή σειράς - Τιμολόγιο Πώλησης"));
    test::SaveScreenshot(&editor, QStringLiteral("series-edit"));

    // The right code comes twice in a row to show that an accepted code is not remembered for the
    // next visit.
    const struct {
        const char* name;
        std::optional<QString> code;
        bool shown;
    } visits[] = {
        {"cancelled", std::nullopt, false},
        {"empty", QString(), false},
        {"wrong", QStringLiteral("1234"), false},
        {"right", QStringLiteral("ΚΩΔ-2026"), true},
        {"right again after leaving", QStringLiteral("ΚΩΔ-2026"), true},
    };
    int asked = 0;
    for (const auto& v : visits) {
        // Each visit starts from tab 4 rather than tab 0, so a refused code has to return to the
        // tab really shown before and not merely to the first one. For the last visit this step
        // also leaves the advanced tab.
        tabs->setCurrentIndex(4);
        codes = {v.code};
        tabs->setCurrentIndex(TfrNewSeries::AdvancedTab);
        // One question per visit: the way back to tab 4 after a refusal must not ask again. After
        // the third visit, for example, both counts are 3.
        EXPECT_EQ(codeAsked, ++asked) << v.name;
        EXPECT_EQ(editor.advancedShown(), v.shown) << v.name;
        EXPECT_EQ(tabs->currentIndex(), v.shown ? TfrNewSeries::AdvancedTab : 4) << v.name;
    }
    // Of the three refused visits only the wrong code is told to the user; the cancelled and the
    // empty one return silently.
    EXPECT_EQ(prompt.texts(), QStringList{AdminCode::WrongCode});
    EXPECT_EQ(combo(&editor, "SrSaleMv")->currentText(), QStringLiteral("Τιμολόγιο"));
    tabs->setCurrentIndex(0);
    EXPECT_FALSE(editor.advancedShown());
}

// A series with documents shows its stored pricing again when a change is refused.
TEST_P(SeriesWindowsTest, ARefusedChangeShowsTheStoredValueAgain)
{
    // The invoice is what makes series 7102 one with documents, and so what makes the change of
    // its VAT mode refused.
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, LowVat) VALUES (1, 7102, 0, ?, 2, 0)"),
              {QDate(2024, 5, 10)});
    TfrNewSeries editor(db(), OpenMode::Edit, {7102}, asker());
    editor.show();
    // Qt reports a focus widget only for the active window, so the focus check at the end needs
    // this.
    QApplication::setActiveWindow(&editor);
    editor.findChild<QTabWidget*>()->setCurrentIndex(4);
    QComboBox* vatMode = combo(&editor, "RetailVatMode");
    EXPECT_EQ(vatMode->currentText(), QStringLiteral("Με ΦΠΑ"));
    vatMode->setFocus();
    // Setting the index changes the window's field alone. The save then has to refuse it with one
    // message, put the stored entry back, leave the focus on that field and keep the window open.
    vatMode->setCurrentIndex(0);
    editor.saveRecord();
    EXPECT_EQ(prompt.texts(), QStringList{TNewSeriesDM::RetailVatModeKept});
    EXPECT_EQ(vatMode->currentText(), QStringLiteral("Με ΦΠΑ"));
    EXPECT_EQ(QApplication::focusWidget(), vatMode);
    EXPECT_TRUE(editor.isVisible());
}

// A new series typed in, then its transformation targets added and removed
// on its tab; the print form follows its switch.
TEST_P(SeriesWindowsTest, NewSeriesWithTargetsAndPrintForms)
{
    auto list = openList();
    list->newAction()->trigger();
    // The list opens the editor by itself, so the test gets hold of it through the fixture's
    // record of opened windows.
    auto* editor = windows->lastEditor<TfrNewSeries>();
    ASSERT_NE(editor, nullptr);
    editor->show();
    QApplication::setActiveWindow(editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Νέα σειρά"));
    // Each field takes the focus before its text, so the field before it loses the focus as it
    // does when a user moves on.
    const auto type = [&](const char* field, const QString& text) {
        QWidget* w = editor->fieldWidget(QLatin1String(field));
        w->setFocus();
        test::TypeText(w, text);
    };
    type("SeriesID", QStringLiteral("7500"));
    type("SeriesCode", QStringLiteral("ΤΠΛ"));
    type("SeriesName", QStringLiteral("Τιμολόγιο Πώλησης Β"));
    type("PrintName", QStringLiteral("Τιμολόγιο"));
    auto* tabs = editor->findChild<QTabWidget*>();
    // Targets wait for the series to be stored.
    tabs->setCurrentIndex(5);
    auto* candidates = editor->findChild<QComboBox*>(QStringLiteral("cbTrfSeries"));
    // The entry is found by the series ID it carries, not by its position or caption.
    candidates->setCurrentIndex(candidates->findData(7202));
    editor->findChild<QPushButton*>(QStringLiteral("btnAddTrf"))->click();
    EXPECT_EQ(prompt.texts(), QStringList{TNewSeriesDM::SaveBeforeTargets});

    tabs->setCurrentIndex(3);
    QComboBox* useForm = combo(editor, "UseSrForm");
    QComboBox* form = combo(editor, "SrPrintForm");
    EXPECT_FALSE(form->isEnabled());
    // The print form can be chosen only while this switch says "Ναί", so the order of the two
    // choices matters.
    useForm->setCurrentIndex(useForm->findText(QStringLiteral("Ναί")));
    EXPECT_TRUE(form->isEnabled());
    form->setCurrentIndex(form->findText(QStringLiteral("ΔΕΛΤΙΟ ΑΠΟΣΤΟΛΗΣ")));
    // The refusal about the targets is dropped here, so that the check after Ctrl+S sees the
    // messages of the save alone.
    prompt.clear();
    // The key goes to the form's combo box, which shows that the save shortcut works from within a
    // field. A save that succeeds also closes the window.
    QTest::keyClick(form, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(stored("SrPrintForm", 7500).toInt(), 1);
    EXPECT_EQ(list->model().rowCount(), 49); // refreshed on the series' message

    TfrNewSeries again(db(), OpenMode::Edit, {7500}, asker());
    again.show();
    // Once stored, the ID can no longer be edited.
    EXPECT_TRUE(again.fieldWidget(QStringLiteral("SeriesID"))->property("readOnly").toBool());
    auto* targetCombo = again.findChild<QComboBox*>(QStringLiteral("cbTrfSeries"));
    auto* grid = again.findChild<QTableWidget*>(QStringLiteral("dbgTrfTo"));
    // The last target repeats the first. It must add no row and give one message, hence two rows
    // and a single TargetTaken below.
    for (int target : {7202, 7203, 7202}) {
        targetCombo->setCurrentIndex(targetCombo->findData(target));
        again.findChild<QPushButton*>(QStringLiteral("btnAddTrf"))->click();
    }
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("ΤΔΑ"));
    EXPECT_EQ(prompt.texts(), QStringList{TNewSeriesDM::TargetTaken});
    // The delete action works on the current row. Row 0 is 7202, so 7203 moves up to row 0.
    grid->setCurrentCell(0, 0);
    grid->actions().first()->trigger();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("7203"));

    // The switch off empties the form.
    QComboBox* againUse = combo(&again, "UseSrForm");
    againUse->setCurrentIndex(againUse->findText(QStringLiteral("Όχι")));
    EXPECT_EQ(combo(&again, "SrPrintForm")->currentIndex(), -1);
    // The record behind the fields is emptied at once, before anything is saved.
    EXPECT_FALSE(again.Data().record().SrPrintForm);
}

// The buttons say what can be done after every action of the transformation
// tab: a target added or deleted is stored at once, so "Καταχώρηση" is offered
// and ends the window with it (it stayed greyed, as if the addition had not
// been kept); "Άκυρο" follows the fields alone, which it drops, the targets
// staying; a row is deleted only when one is chosen.
TEST_P(SeriesWindowsTest, TheButtonsFollowWhatCanBeDoneAfterEveryActionOfTheTransformationTab)
{
    struct Buttons {
        bool save, cancel, deleteRow;
        bool operator==(const Buttons&) const = default;
    };
    // Read from the table and not from the grid, which proves that each action was stored at once.
    // The order is by ID, so adding 7203 and then 7201 gives 7201, 7203.
    const auto targets = [&] {
        QList<int> ids;
        for (const DbRow& r : AllRows(db().exec(
                 QStringLiteral("SELECT SeriesTrfTo FROM SERIES_TRFTO WHERE SeriesID = 7202 ORDER BY SeriesTrfTo"))))
            ids << r.integer("SeriesTrfTo");
        return ids;
    };
    const struct {
        const char* name;
        bool typeFirst;   // a field of the series changed before the tab's actions
        bool endWithSave; // "Καταχώρηση" (Ctrl+S), else "Άκυρο" (Esc) answered "Όχι"
    } cases[] = {
        {"targets alone, ended with Καταχώρηση", false, true},
        {"a field changed too, ended with Άκυρο", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same database and each leaves 7201 behind; without this the second
        // would find its target already taken.
        db().exec(QStringLiteral("DELETE FROM SERIES_TRFTO WHERE SeriesID = 7202"));
        prompt.clear();
        TfrNewSeries editor(db(), OpenMode::Edit, {7202}, asker());
        editor.show();
        QApplication::setActiveWindow(&editor);
        // It opens whole on a laptop's screen.
        EXPECT_LE(editor.frameGeometry().height(), test::LaptopWorkArea.height());
        EXPECT_LE(editor.frameGeometry().width(), test::LaptopWorkArea.width());
        auto* grid = editor.findChild<QTableWidget*>(QStringLiteral("dbgTrfTo"));
        auto* candidates = editor.findChild<QComboBox*>(QStringLiteral("cbTrfSeries"));
        auto* add = editor.findChild<QPushButton*>(QStringLiteral("btnAddTrf"));
        QAction* deleteRow = grid->actions().first();
        // Reads the three states afresh at each call, so one comparison covers all the buttons
        // after each action.
        const auto buttons = [&] {
            return Buttons{editor.saveAction()->isEnabled(), editor.cancelAction()->isEnabled(), deleteRow->isEnabled()};
        };
        const bool typed = c.typeFirst;
        if (typed) {
            QWidget* name = editor.fieldWidget(QStringLiteral("SeriesName"));
            name->setFocus();
            test::TypeText(name, QStringLiteral(" Β"));
        }
        // With nothing typed both buttons start disabled; a changed field enables both.
        EXPECT_EQ(buttons(), (Buttons{typed, typed, false})) << "opened";

        editor.findChild<QTabWidget*>()->setCurrentIndex(5);
        for (int target : {7203, 7201}) {
            candidates->setCurrentIndex(candidates->findData(target));
            add->click();
        }
        EXPECT_EQ(targets(), (QList<int>{7201, 7203}));
        EXPECT_EQ(buttons(), (Buttons{true, typed, false})) << "two targets added";
        if (!typed)
            test::SaveScreenshot(&editor, QStringLiteral("series-edit-targets"));

        add->click(); // 7201 again
        EXPECT_EQ(prompt.texts(), QStringList{TNewSeriesDM::TargetTaken});
        EXPECT_EQ(buttons(), (Buttons{true, typed, false})) << "refused as added already";

        // Row 1 is 7203 although it was added first, since its deletion leaves 7201.
        grid->setCurrentCell(1, 0);
        EXPECT_EQ(buttons(), (Buttons{true, typed, true})) << "a row chosen";
        deleteRow->trigger();
        EXPECT_EQ(targets(), QList<int>{7201});
        EXPECT_EQ(buttons().save, true) << "a row deleted";

        prompt.clear();
        // With only targets changed, Ctrl+S ends the window without a question. With a field
        // changed, Esc asks whether to save, and "Όχι" closes the window as rejected.
        if (c.endWithSave) {
            QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(editor.result(), QDialog::Accepted);
        } else {
            prompt.answer(PromptButton::No);
            QTest::keyClick(grid, Qt::Key_Escape);
            EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmSave});
            EXPECT_EQ(editor.result(), QDialog::Rejected);
        }
        EXPECT_FALSE(editor.isVisible());
        // The same name is expected in both cases: the first never touched it, the second typed "
        // Β" and then dropped it.
        EXPECT_EQ(stored("SeriesName", 7202).toString(), QStringLiteral("Τιμολόγιο Πώλησης"));
        EXPECT_EQ(targets(), QList<int>{7201}) << "the targets stay as stored";
    }
}

// The main window's series initialisation asks the mark through the series prompt.
TEST_P(SeriesWindowsTest, TheMarkPromptIsTheMainWindows)
{
    WindowRegistry registry;
    test::StartedOverDatabase started(db());
    MasterDataModule().registerWindows(registry, started);
    EXPECT_TRUE(registry.hasSeriesMarkPrompt());
    EXPECT_TRUE(registry.hasWorkWindow(QStringLiteral("TfrSeriesList")));

    // From here on prompt is this window and hides the fixture's recorder of the same name.
    TfrSetSeriesSr prompt;
    prompt.show();
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Αρχικοποίηση Σειρών"));
    // An empty field gives no mark at all, and typed text comes back without the spaces around it.
    EXPECT_FALSE(prompt.xSeriesSr());
    test::TypeText(prompt.findChild<QLineEdit*>(QStringLiteral("edSeriesSr")), QStringLiteral(" Α1 "));
    EXPECT_EQ(prompt.xSeriesSr(), QStringLiteral("Α1"));
}

// GoogleTest runs TEST_P tests only for a suite that is instantiated, so without this line none of
// the tests above would run.
QV_INSTANTIATE_ENGINES(SeriesWindowsTest);

