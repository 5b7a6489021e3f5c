/*
 * Drives the materials list, its editor, the search dialog and the Excel import window through
 * clicks, keystrokes and picked values, then checks both what the windows show and what the MTRLS
 * table holds. The fixture adds one inactive material to the test data, so the list starts with
 * six rows and that one comes last. Modal dialogs are handed to a runner function that a test
 * installs before the command opening them, and questions to the user are answered by a recording
 * prompt. Runner and file chooser are process-wide hooks, so they are set per test and cleared in
 * TearDown.
 */
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/MaterialWindows.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/core/AppHome.h"
#include "tests/masterdata/MasterWindowsTestKit.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"
#include "tests/support/Typing.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// The materials' windows driven as a user would.
class MaterialWindowsTest : public test::MasterWindowsFixture {
protected:
    // Replaces the import window's file chooser and adds the material ΣΑΚ-01. It is inactive, has
    // VAT category 3 and names charge 1, which the grey row, the search and the refused delete
    // rely on.
    void SetUp() override
    {
        MasterWindowsFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so it must be asked about here
        // before the database is touched.
        if (IsSkipped())
            return;
        // The path is read when the chooser is called, not when it is installed, so a test can
        // change importPath between two clicks.
        TfrExcelImp::setFileChooser([this](QWidget*, const QString&, const QString&) { return importPath; });
        db().exec(QStringLiteral("INSERT INTO MTRLS (Kind, MtrlCode, MtrlDesc, VatCat, MtrunitID, Price, PriceRet, MtrType, "
                                 "ExpID, IsActive, Barcode) VALUES (1, 'ΣΑΚ-01', 'Σακούλα μεταφοράς', 3, 1, 0, 0, 1, 1, 0, "
                                 "'5200000000017')"));
    }
    // The hooks go first, because the chooser captures this fixture and a runner may capture a
    // test's locals; neither may be called once those are gone.
    void TearDown() override
    {
        SetModalDialogRunner(nullptr);
        TfrExcelImp::setFileChooser(nullptr);
        MasterWindowsFixture::TearDown();
    }

    // Opens the list as a visible window owned by the caller. Program type 0 gives the materials
    // and 1 the services.
    std::unique_ptr<TfrMtrls> openList(int programType = 0)
    {
        auto w = std::make_unique<TfrMtrls>(db(), programType);
        // The unique_ptr owns the window; deleting itself on close as well would free it twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(900, 360);
        w->show();
        return w;
    }
    // The dialog the list opened last, shown as its modal run would.
    template <class W>
    W* last() const
    {
        // The result may be null when no such editor was opened, so callers check it before use.
        W* dialog = windows->lastEditor<W>();
        if (dialog)
            dialog->show();
        return dialog;
    }
    static QString cell(TMasterListWindow& w, int row, int column)
    {
        return w.model().data(w.model().index(row, column)).toString();
    }
    // Replaces the whole text of a line edit found by its object name. It is static so that dialog
    // runners without captures can call it. A missing field ends only this helper, with a fatal
    // failure recorded; the calling test runs on.
    static void type(QWidget* w, const char* name, const QString& text)
    {
        auto* edit = w->findChild<QLineEdit*>(QLatin1String(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->setFocus();
        // Selecting everything makes the typed text replace the old value instead of being added
        // to it.
        edit->selectAll();
        test::TypeText(edit, text);
    }
    // Chooses a combo box entry by its exact text, so a test names what the user reads and not the
    // key behind it.
    static void pick(QWidget* w, const char* name, const QString& text)
    {
        auto* box = w->findChild<QComboBox*>(QLatin1String(name));
        ASSERT_NE(box, nullptr) << name;
        // findText gives -1 when no entry matches, and setting that index would silently clear the
        // choice.
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setFocus();
        box->setCurrentIndex(index);
    }
    // A column name cannot be a bound parameter, so it is put into the statement text and must be
    // a literal from the tests; the code itself is bound.
    QString stored(const char* column, const QString& code)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM MTRLS WHERE MtrlCode = ?").arg(QLatin1String(column)), {code}).toString();
    }

    QString importPath;
};

} // namespace

// The list in code order with its columns, commands and the drop-down of the
// Excel export and import; an inactive material is grey.
TEST_P(MaterialWindowsTest, ListShowsMaterialsAndCommands)
{
    auto w = openList();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Είδη"));
    QStringList titles;
    for (int c = 0; c < w->model().columnCount(); ++c)
        titles << w->model().headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Κωδικός", "Περιγραφή", "Τύπος", "Λογ. κατηγορία", "Κύρια Μ.Μ.", "Τιμή Χονδρικής",
                                   "Τιμή Λιανικής", "Φ.Π.Α.", "Barcode", "Ενεργό"}));
    // Five numbered materials from the test data and the one added in SetUp, whose Greek code
    // sorts after the digits and so takes row 5.
    ASSERT_EQ(w->model().rowCount(), 6);
    EXPECT_EQ(cell(*w, 0, 0), QStringLiteral("000001"));
    // The comma is the decimal separator: this is one hundred with three decimals, as 24,0 below
    // is a rate with one.
    EXPECT_EQ(cell(*w, 4, 5), QStringLiteral("100,000"));
    EXPECT_EQ(cell(*w, 3, 7), QStringLiteral("24,0"));
    EXPECT_EQ(cell(*w, 5, 0), QStringLiteral("ΣΑΚ-01"));
    EXPECT_EQ(w->model().data(w->model().index(5, 1), Qt::ForegroundRole).value<QColor>(), QColor(131, 131, 131));
    // An active material gives no colour at all, which leaves the view to its default one.
    EXPECT_FALSE(w->model().data(w->model().index(0, 1), Qt::ForegroundRole).isValid());

    QStringList toolbar;
    // Hidden actions are left out, while a visible one without a text still counts as an empty
    // string, like the last entry expected.
    for (QAction* a : w->findChild<QToolBar*>(QStringLiteral("tbList"))->actions())
        if (a->isVisible())
            toolbar << a->text();
    EXPECT_EQ(toolbar, (QStringList{"Νέα εγγραφή", "Επεξεργασία", "Αντιγραφή", "Αναζήτηση", "Διαγραφή", "Λίστα ειδών", ""}));
    auto* importExport = w->findChild<QToolButton*>(QStringLiteral("btnImpExp"));
    ASSERT_NE(importExport, nullptr);
    EXPECT_EQ(importExport->text(), QStringLiteral("Εισαγ. - Εξαγ."));
    // The menu must hold the very same action objects as the window's accessors, since pointers
    // are compared here and not texts.
    EXPECT_EQ(importExport->menu()->actions(), (QList<QAction*>{w->excelAction(), w->importAction()}));
    EXPECT_EQ(w->searchAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(w->newAction()->shortcut(), QKeySequence(Qt::Key_Insert));
    EXPECT_FALSE(w->csvAction()->isVisible());
    test::SaveScreenshot(w.get(), QStringLiteral("materials-list"));

    // The same window class with program type 1 changes its title, refresh text and tool tips to
    // services.
    auto doctors = openList(1);
    EXPECT_EQ(doctors->windowTitle(), QStringLiteral("Υπηρεσίες"));
    EXPECT_EQ(doctors->refreshAction()->text(), QStringLiteral("Λίστα υπηρεσιών"));
    EXPECT_EQ(doctors->deleteAction()->toolTip(), QStringLiteral("Διαγραφή υπηρεσίας"));
}

// A new material typed in: "*" draws the next code, the tabs keep the
// accounting fields and price zones, and the list shows it after a refresh.
TEST_P(MaterialWindowsTest, NewMaterialWithAnAutomaticCode)
{
    auto w = openList();
    w->newAction()->trigger();
    auto* editor = last<TfrNewMtrl>();
    ASSERT_NE(editor, nullptr);
    // Focus is only reported for the active window, so the focus checks below need this.
    QApplication::setActiveWindow(editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Νέο είδος"));
    QStringList tabs;
    auto* pages = editor->findChild<QTabWidget*>();
    for (int i = 0; i < pages->count(); ++i)
        tabs << pages->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Γενικά", "Λογιστικά", "Τιμές", "Λοιπά Στοιχεία"}));
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), editor->fieldWidget(QStringLiteral("MtrlCode")));

    // Saved without a description: refused, the focus on the description.
    type(editor, "edMtrlCode", QStringLiteral("*"));
    // The code is already typed, so the missing description is what stops the save; the editor
    // stays open and the test goes on filling it.
    editor->saveRecord();
    EXPECT_EQ(prompt.texts(), QStringList{TNewMtrlDM::NoDescription});
    EXPECT_EQ(QApplication::focusWidget(), editor->fieldWidget(QStringLiteral("MtrlDesc")));

    type(editor, "edMtrlDesc", QStringLiteral("Λάμπα LED 9W"));
    pick(editor, "edMtrunitID", QStringLiteral("ΤΕΜΑΧΙΑ"));
    pick(editor, "edVatCat", QStringLiteral("ΦΠΑ 24%"));
    // Typed with a decimal comma and expected below as the number 4.96.
    type(editor, "edPriceRet", QStringLiteral("4,96"));
    type(editor, "edCashier_DeptNum", QStringLiteral("2"));
    type(editor, "edBarcode", QStringLiteral("5201234567890"));
    test::SaveScreenshot(editor, QStringLiteral("material-edit"));
    pages->setCurrentIndex(1);
    // Index 1 is the second radio button, which is stored as Kind 2.
    editor->findChild<QGroupBox*>(QStringLiteral("edKind"))->findChildren<QRadioButton*>().at(1)->click();
    pick(editor, "edMtrlSpecialType", QStringLiteral("Πιστωτικό έκπτωσης Φ.Π.Α."));
    pages->setCurrentIndex(2);
    type(editor, "edPriceRet03", QStringLiteral("4,50"));
    pages->setCurrentIndex(3);
    pick(editor, "edMyData_discountOption", QStringLiteral("Με Δικαίωμα Έκπτωσης"));
    type(editor, "edCPVCode", QStringLiteral("31500000-1"));
    // Drops the earlier refusal, so that the check after the save sees only what the save itself
    // asked or reported.
    prompt.clear();
    // The shortcut is sent to a field on the last tab, so it has to work from inside the pages and
    // save the values of all of them.
    QTest::keyClick(editor->fieldWidget(QStringLiteral("CPVCode")), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(editor->isVisible());

    // The star has become the number after the five existing ones; ΣΑΚ-01 has no part in the count
    // although it sorts last.
    const QString code = QStringLiteral("000006");
    EXPECT_EQ(stored("MtrlDesc", code), QStringLiteral("Λάμπα LED 9W"));
    EXPECT_EQ(stored("Kind", code), QStringLiteral("2"));
    // Combo boxes store the key behind the chosen text: ΦΠΑ 24% becomes 3 here.
    EXPECT_EQ(stored("VatCat", code), QStringLiteral("3"));
    EXPECT_EQ(stored("PriceRet", code).toDouble(), 4.96);
    EXPECT_EQ(stored("PriceRet03", code).toDouble(), 4.5);
    EXPECT_EQ(stored("Cashier_DeptNum", code), QStringLiteral("2"));
    EXPECT_EQ(stored("MtrlSpecialType", code), QStringLiteral("3"));
    EXPECT_EQ(stored("MyData_discountOption", code), QStringLiteral("1"));
    EXPECT_EQ(stored("CPVCode", code), QStringLiteral("31500000-1"));
    EXPECT_EQ(stored("Barcode", code), QStringLiteral("5201234567890"));

    QApplication::setActiveWindow(w.get());
    QTest::keyClick(w->grid(), Qt::Key_F5);
    EXPECT_EQ(w->model().rowCount(), 7);
    // The list stays in code order, so 000006 lands at row 5 and pushes ΣΑΚ-01 to row 6.
    EXPECT_EQ(cell(*w, 5, 1), QStringLiteral("Λάμπα LED 9W"));
}

// The search narrows the list to what the dialog asks; the refresh shows all again.
TEST_P(MaterialWindowsTest, SearchAndRefresh)
{
    auto w = openList();
    // The runner stands in for the modal run: it gets the dialog, works it and returns its result.
    // It returns a value, so only EXPECT checks fit directly in it; ASSERT needs a void function.
    SetModalDialogRunner([](QDialog& d) {
        auto& search = dynamic_cast<TfrSearchMtrl&>(d);
        search.show();
        EXPECT_EQ(search.windowTitle(), QStringLiteral("Αναζήτηση Είδους"));
        auto* active = search.findChild<QCheckBox*>(QStringLiteral("chkActive"));
        EXPECT_EQ(active->text(), QStringLiteral("Ναί"));
        // The box starts at yes; one click turns the search to inactive materials, of which ΣΑΚ-01
        // is the match.
        active->click();
        EXPECT_EQ(active->text(), QStringLiteral("Όχι"));
        // Lower case and only the first word, yet it must find Σακούλα μεταφοράς.
        type(&search, "eMtrlDesc", QStringLiteral("σακούλα"));
        search.findChild<QPushButton*>(QStringLiteral("btnSearch"))->click();
        return search.result();
    });
    QApplication::setActiveWindow(w.get());
    QTest::keyClick(w->grid(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(w->model().rowCount(), 1);
    EXPECT_EQ(cell(*w, 0, 0), QStringLiteral("ΣΑΚ-01"));

    SetModalDialogRunner([](QDialog& d) {
        pick(&d, "cbVat", QStringLiteral("13%"));
        d.findChild<QPushButton*>(QStringLiteral("btnSearch"))->click();
        return d.result();
    });
    w->searchAction()->trigger();
    ASSERT_EQ(w->model().rowCount(), 1);
    // This row was not in the first result, so a new search replaces the earlier one and does not
    // narrow it further.
    EXPECT_EQ(cell(*w, 0, 0), QStringLiteral("000003"));
    EXPECT_FALSE(w->search().isEmpty());

    // A cancelled search leaves the list as it was.
    SetModalDialogRunner([](QDialog& d) {
        d.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        return d.result();
    });
    w->searchAction()->trigger();
    EXPECT_EQ(w->model().rowCount(), 1);

    w->refreshAction()->trigger();
    EXPECT_EQ(w->model().rowCount(), 6);
    // Refresh also forgets the search conditions; it does not just read the same selection again.
    EXPECT_TRUE(w->search().isEmpty());
}

// The list's delete asks first and refuses a fee item that names its charge;
// a free material goes.
TEST_P(MaterialWindowsTest, DeleteFromTheList)
{
    auto w = openList();
    w->selectRow(5);
    // The prompt answers during the trigger, so the answer has to be set before it.
    prompt.answer(PromptButton::Yes);
    w->deleteAction()->trigger();
    EXPECT_EQ(prompt.texts(),
              (QStringList{QStringLiteral("Διαγραφή εγγραφής ;"), TNewMtrlDM::TiedToCharge.arg(QStringLiteral("ΣΑΚ-01"))}));
    EXPECT_EQ(w->model().rowCount(), 6);

    w->selectRow(0);
    prompt.clear();
    prompt.answer(PromptButton::No);
    w->deleteAction()->trigger();
    EXPECT_EQ(w->model().rowCount(), 6);
    prompt.answer(PromptButton::Yes);
    w->deleteAction()->trigger();
    EXPECT_EQ(w->model().rowCount(), 5);
    EXPECT_EQ(cell(*w, 0, 0), QStringLiteral("000002"));
}

// The Excel export from the drop-down, then the import window over that file:
// the report, and the list refreshed when the window closes.
TEST_P(MaterialWindowsTest, ExportThenImportThroughTheWindows)
{
    auto w = openList();
    const QString exportPath = home.file(QStringLiteral("είδη.xlsx"));
    // Stands for the file the user would choose in the save dialog.
    windows->exportPath = exportPath;
    w->excelAction()->trigger();
    ASSERT_TRUE(QFile::exists(exportPath));
    // Each entry joins title, filter and proposed name with bars; the proposed name differs from
    // the path actually used.
    EXPECT_EQ(windows->chosen, QStringList{QStringLiteral("Επιλογή αρχείου|Excel files (*.xlsx)|Είδη.xlsx")});

    // Changed after the export, so the import has something to put back.
    db().exec(QStringLiteral("UPDATE MTRLS SET MtrlDesc = 'άλλη' WHERE MtrlCode = '000001'"));
    // Shows that the runner was reached. It is only compared with null later, as the window may no
    // longer exist.
    TfrExcelImp* seen = nullptr;
    SetModalDialogRunner([&](QDialog& d) {
        auto& import = dynamic_cast<TfrExcelImp&>(d);
        seen = &import;
        import.show();
        EXPECT_EQ(import.windowTitle(), QStringLiteral("Εισαγωγή από Excel"));
        // Another kind of file is refused before anything is read.
        importPath = home.file(QStringLiteral("είδη.xls"));
        import.findChild<QPushButton*>(QStringLiteral("bSelectBckFile"))->click();
        import.findChild<QPushButton*>(QStringLiteral("btnImp"))->click();
        EXPECT_EQ(prompt.texts(), QStringList{TfrExcelImp::OnlyXlsx});
        EXPECT_TRUE(import.isVisible());

        prompt.clear();
        importPath = exportPath;
        import.findChild<QPushButton*>(QStringLiteral("bSelectBckFile"))->click();
        EXPECT_EQ(import.findChild<QLineEdit*>(QStringLiteral("edFileName"))->text(), exportPath);
        test::SaveScreenshot(&import, QStringLiteral("material-import"));
        import.findChild<QPushButton*>(QStringLiteral("btnImp"))->click();
        // All six exported rows match an existing code and count as updated, although only the
        // description of 000001 differs.
        EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("0 νέες εγγραφές\r\n\r\n6 εγγραφές ενημερώθηκαν")});
        EXPECT_FALSE(import.isVisible());
        // A finished import hides the window and disables its button, so the same run cannot be
        // started twice.
        EXPECT_FALSE(import.findChild<QPushButton*>(QStringLiteral("btnImp"))->isEnabled());
        return import.result();
    });
    w->importAction()->trigger();
    EXPECT_NE(seen, nullptr);
    // The list is read again once the window is gone.
    EXPECT_EQ(cell(*w, 0, 1), QStringLiteral("ΕΜΠΟΡΕΥΜΑ 0%"));
}

// Supplies the engines as parameters; without them the TEST_P bodies would not run.
QV_INSTANTIATE_ENGINES(MaterialWindowsTest);
