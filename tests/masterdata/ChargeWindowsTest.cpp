/*
 * Drives the charge list and its editor through their widgets, with the database as the final
 * witness. The first test goes from the list's new action to the editor, fills it in, saves by
 * keyboard and finds the list refreshed. It also switches the myDATA type back and forth to see
 * what happens to a category already chosen. The second opens charges that a document carries and
 * looks at which fields are still enabled.
 */
#include "masterdata/ui/ChargeWindows.h"
#include "masterdata/ui/MasterListModel.h"
#include "shell/core/AppHome.h"
#include "tests/masterdata/MasterWindowsTestKit.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"
#include "tests/support/Typing.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// The charges' windows driven as a user would.
class ChargeWindowsTest : public test::MasterWindowsFixture {
protected:
    static QStringList items(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    static void pick(QComboBox* box, const QString& text)
    {
        // Taking the focus first means that the field typed in before is left, as when a user
        // moves on. A text the box does not have gives index -1, which clears the choice.
        box->setFocus();
        box->setCurrentIndex(box->findText(text));
    }

};

} // namespace

// A new charge typed in: the categories follow the chosen myDATA type, the
// list refreshes on the save, and shows the texts of its codes.
TEST_P(ChargeWindowsTest, NewChargeWithItsCategoriesAndTheListRefreshed)
{
    std::unique_ptr<TMasterListWindow> list(CreateExpenseList(db()));
    // The unique_ptr owns the window; if closing deleted it too, it would be destroyed twice.
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    list->show();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Επιβαρύνσεις"));
    EXPECT_EQ(list->refreshAction()->text(), QStringLiteral("Ανανέωση"));
    // The seeded charge in row 0 shows the text of its category in column 3 and of its active flag
    // in column 4, not the stored codes.
    EXPECT_EQ(list->model().data(list->model().index(0, 3)).toString(), QStringLiteral("Κράτηση Ελευθέριων Επαγγελμάτων"));
    EXPECT_EQ(list->model().data(list->model().index(0, 4)).toString(), QStringLiteral("Ναί"));

    list->newAction()->trigger();
    // The editor is reached through the fixture's windows, as the action returns nothing.
    auto* editor = windows->lastEditor<TfrNewExpn>();
    ASSERT_NE(editor, nullptr);
    editor->show();
    // Without an active window QApplication::focusWidget() would be null, and the check that the
    // name has the focus could not hold.
    QApplication::setActiveWindow(editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Νέα επιβάρυνση"));
    EXPECT_EQ(QApplication::focusWidget(), editor->fieldWidget(QStringLiteral("ExpName")));
    auto* type = qobject_cast<QComboBox*>(editor->fieldWidget(QStringLiteral("MyData_ExpType")));
    auto* category = qobject_cast<QComboBox*>(editor->fieldWidget(QStringLiteral("MyData_ExpCatId")));
    test::TypeText(editor->fieldWidget(QStringLiteral("ExpName")), QStringLiteral("Χαρτόσημο 3,6%"));
    // The type comes before the category, because choosing it is what fills the category box.
    pick(type, QStringLiteral("Χαρτόσημο"));
    EXPECT_EQ(items(category), (QStringList{"Συντελεστής 1,2 %", "Συντελεστής 2,4 %", "Συντελεστής 3,6 %",
                                            "Λοιπές περιπτώσεις Χαρτοσήμου"}));
    pick(category, QStringLiteral("Συντελεστής 3,6 %"));
    auto* value = qobject_cast<QLineEdit*>(editor->fieldWidget(QStringLiteral("ExpVal")));
    EXPECT_EQ(value->text(), QStringLiteral("0"));
    value->setFocus();
    // A new charge already shows 0; selecting it lets the typed 3,6 replace it instead of being
    // added to it.
    value->selectAll();
    test::TypeText(value, QStringLiteral("3,6"));
    pick(qobject_cast<QComboBox*>(editor->fieldWidget(QStringLiteral("ExpCalcMethod"))), QStringLiteral("Ποσοστό επιβάρυνσης"));
    pick(qobject_cast<QComboBox*>(editor->fieldWidget(QStringLiteral("ExpType"))), QStringLiteral("Χαρτόσημο"));
    // Beside the amount: the sign it is kept with, by the type.
    auto* sign = editor->findChild<QLabel*>(QStringLiteral("lblExpSign"));
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->text(), TNewExpnDM::Added);
    // Another type narrows the categories; the one chosen stays until another is.
    pick(type, QStringLiteral("Τέλη"));
    EXPECT_EQ(category->count(), 11);
    // None of the 11 categories on offer is the chosen one, so the box shows no selection while
    // the record still holds 41. The empty box must not be written back, or the choice would be
    // lost.
    EXPECT_EQ(category->currentIndex(), -1);
    EXPECT_EQ(editor->Data().record().MyData_ExpCatId, 41);
    pick(type, QStringLiteral("Παρακρατούμενος Φόρος"));
    // The sign follows the myDATA type at once, before any save; the amount itself is not typed
    // again.
    EXPECT_EQ(sign->text(), TNewExpnDM::Subtracted);
    pick(type, QStringLiteral("Χαρτόσημο"));
    EXPECT_EQ(sign->text(), TNewExpnDM::Added);
    // Back under the first type, the box finds 41 among its items again and shows it, without a
    // new pick.
    EXPECT_EQ(category->currentText(), QStringLiteral("Συντελεστής 3,6 %"));
    test::SaveScreenshot(editor, QStringLiteral("charge-edit"));
    // The shortcut is sent to the amount field, so the save has to work while the user is still in
    // it.
    QTest::keyClick(value, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(editor->isVisible());
    // The list was not told to refresh here; the new row arrives because of the save.
    ASSERT_EQ(list->model().rowCount(), 3); // the seeded one, the system's credit VAT and this
    test::SaveScreenshot(list.get(), QStringLiteral("charges-list"));
    // The comma typed in the window is the decimal separator, so 3,6 is stored as 3.6. The
    // conditions check that the texts picked in the boxes were stored as their codes.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ExpVal FROM EXPENSES WHERE ExpName = 'Χαρτόσημο 3,6%' AND MyData_ExpCatId = 41 "
                                         "AND ExpCalcMethod = 2 AND ExpType = 3 AND ExpReducesAmount = 1"))
                  .toDouble(),
              3.6);
}

// A charge that a document carries keeps its type and kind; of other taxes
// the category may still change.
TEST_P(ChargeWindowsTest, AChargeOnDocumentsKeepsItsTypeAndKind)
{
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, LowVat) VALUES (1, 7202, 0, ?, 1, 0)"),
              {QDate(2024, 5, 10)});
    // Type 3 is the one whose category may still change on a document; charge 1, of type 1, is the
    // contrast.
    const int otherTax = db().scalar(QStringLiteral("INSERT INTO EXPENSES (ExpName, MyData_ExpType, MyData_ExpCatId, ExpVal, "
                                                    "ExpCalcMethod, ExpType, ExpIsActive) VALUES ('Φόρος', 3, 48, 0, 0, 2, 1) "
                                                    "RETURNING ExpID"))
                             .toInt();
    // Both charges go on the same invoice, and each line borrows its charge's id as its own, which
    // keeps the two line ids apart.
    for (int expId : {1, otherTax})
        db().exec(QStringLiteral("INSERT INTO EXPENSESANAL (ExpAnalLineID, InvId, ExpID, ExpVal, ExpType) VALUES (?, 1, ?, 1, 1)"),
                  {expId, expId});
    const struct {
        int expId;
        bool categoryOpen;
    } cases[] = {{1, false}, {otherTax, true}};
    for (const auto& c : cases) {
        TfrNewExpn editor(db(), OpenMode::Edit, {c.expId});
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Μεταβολή επιβάρυνσης"));
        EXPECT_FALSE(editor.fieldWidget(QStringLiteral("MyData_ExpType"))->isEnabled());
        EXPECT_FALSE(editor.fieldWidget(QStringLiteral("ExpType"))->isEnabled());
        // The category alone differs between the two cases; type and kind are locked in both, and
        // the name stays open.
        EXPECT_EQ(editor.fieldWidget(QStringLiteral("MyData_ExpCatId"))->isEnabled(), c.categoryOpen);
        EXPECT_TRUE(editor.fieldWidget(QStringLiteral("ExpName"))->isEnabled());
        EXPECT_TRUE(editor.deleteAction()->shortcut().isEmpty());
    }
}

QV_INSTANTIATE_ENGINES(ChargeWindowsTest);
