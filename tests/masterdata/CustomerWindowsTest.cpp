/*
 * Drives the customer, branch, registry lookup and carrier windows with keys, clicks and direct
 * calls, then checks what they show, ask and store. The fixture fills a small company before each
 * test and puts recorders in place of modal dialogs, the wait panel, external links and user
 * prompts, with the clock fixed on 10 May 2024. A modal dialog is driven from inside its runner:
 * the key or click that opens it returns only when the runner has, so a runner must be set, and a
 * prompt's answer queued, before the action that needs them. Those hooks are global, and TearDown
 * takes them back.
 */
#include "masterdata/ui/CarrierWindows.h"
#include "masterdata/ui/CustomerWindows.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "masterdata/ui/TCustLedgerPanel.h"
#include "masterdata/ui/TMasterDetailGrid.h"
#include "masterdata/ui/TfrAfmGsis1.h"
#include "shell/core/AppHome.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/WaitMessage.h"
#include "shell/security/SecretBox.h"
#include "shell/ui/ExternalLinks.h"
#include "shell/ui/DateEdit.h"
#include "tests/support/FakeGsis.h"
#include "tests/support/GridTexts.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Keeps each message and counts the hides, so a test can tell that a wait panel was raised and
// also taken down.
class RecordingWaitIndicator : public WaitIndicator {
public:
    void show(const QString& message) override { shown << message; }
    void hide() override { ++hidden; }
    QStringList shown;
    int hidden = 0;
};

// The counterparty windows driven as a user would, with a small company.
class CustomerWindowsTest : public test::CompanyTest {
protected:
    // The base class may skip the test; the rest then has to be left out, as it needs the
    // database.
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        // Editors opened from a list are only collected here, not run, so no test blocks on one;
        // TearDown deletes them.
        TMasterListWindow::setModalRunner([this](QDialog* d) { editors << d; });
        WaitIndicator::install(&wait);
        SetExternalLinkOpener([this](const QUrl& url) {
            links << url.toString();
            return true;
        });
        // The password is stored sealed, the form in which the company's registry credentials are
        // kept.
        db().exec(QStringLiteral("UPDATE COMPANY SET AFM = '094019245', CHKAFMUSRNAME = 'registry', CHKAFMPASSWD = ?"),
                  {SealForStorage(QStringLiteral("secret"))});
        // Starts from no customers, so the tests can count rows exactly: three, plus whatever they
        // add.
        db().exec(QStringLiteral("DELETE FROM CUSTOMERS"));
        alpha = add(QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ"), QStringLiteral("094019245"));
        beta = add(QStringLiteral("ΒΗΤΑ ΠΡΟΜΗΘΕΥΤΙΚΗ"), QStringLiteral("090000045"));
        gamma = add(QStringLiteral("ΓΑΜΑ ΧΩΡΙΣ ΚΙΝΗΣΕΙΣ"), QStringLiteral("000000000"));
        // As customers, alpha owes 124 - 24 = 100 and beta 10; as a supplier beta stands at -50.
        // Gamma has no movement of either kind. Many expected texts below rest on these figures.
        move(alpha, 0, QDate(2024, 5, 2), 124, 0, QStringLiteral("Τιμολόγιο 1"));
        move(alpha, 0, QDate(2024, 5, 10), 0, 24, QStringLiteral("Είσπραξη"));
        move(beta, 1, QDate(2024, 5, 10), 0, 50, QStringLiteral("Αγορά"));
        move(beta, 0, QDate(2024, 4, 1), 10, 0, QStringLiteral("Πώληση"));
    }
    // Runs after a skipped SetUp too, when `editors` is still empty. The windows go before the
    // base class ends its part, since they were opened on its database.
    void TearDown() override
    {
        // A QPointer turns null when its dialog has already been destroyed, and deleting null does
        // nothing, so a dialog that deleted itself is not deleted twice.
        for (const QPointer<QDialog>& d : editors)
            delete d.data();
        TMasterListWindow::setModalRunner(nullptr);
        SetModalDialogRunner(nullptr);
        SetExternalLinkOpener(nullptr);
        WaitIndicator::install(nullptr);
        CompanyTest::TearDown();
    }

    // Inserts straight into the table, past the window's checks, and returns the new key. The
    // accounting category, payment method and country are filled in with fixed values.
    int add(const QString& name, const QString& vatNum)
    {
        return db().scalar(QStringLiteral("INSERT INTO CUSTOMERS (CustName, VatNum, Phone, LowVat, PaymentID, MyData_branchCode, "
                                          "CustAcnID, CountryID) VALUES (?, ?, '2310 000000', 0, 1000, 0, 1101, 1000) "
                                          "RETURNING CustID"),
                           {name, vatNum})
            .toInt();
    }
    // `kind` is 0 for a movement as a customer and 1 for one as a supplier. The time of day is
    // fixed at 9:30, so movements of one day share the same moment.
    void move(int custId, int kind, QDate day, double debit, double credit, const QString& remarks)
    {
        db().exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, Remarks, TypeKind) "
                                 "VALUES (?, ?, 1, ?, ?, ?, ?)"),
                  {custId, QDateTime(day, QTime(9, 30)), debit, credit, remarks, kind});
    }
    // Opens a list that the caller owns. Deleting on close is switched off, because the unique_ptr
    // would otherwise delete the window a second time after a test closes it. It is made the
    // active window so that focus and shortcuts work.
    std::unique_ptr<TfrCustomers> openList(int programType = 0)
    {
        auto w = std::make_unique<TfrCustomers>(db(), TCustomerSettings{programType, true});
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QApplication::setActiveWindow(w.get());
        return w;
    }
    // Key -1 opens the window for a new customer. `vatNum` is the number it starts with, and
    // `handOff` receives the saved customer's key and VAT number.
    std::unique_ptr<TfrCustNew> openCustomer(int custId, TLastAddedCustomer* handOff = nullptr, const QString& vatNum = {})
    {
        auto w = std::make_unique<TfrCustNew>(db(), TCustomerSettings{0, true}, custId, false, vatNum, handOff);
        w->show();
        QApplication::setActiveWindow(w.get());
        return w;
    }
    // The first column of the rows in the order shown, so a comparison checks the sorting as well
    // as the content.
    static QStringList names(TMasterListWindow& w)
    {
        QStringList out;
        for (int r = 0; r < w.model().rowCount(); ++r)
            out << w.model().data(w.model().index(r, 0)).toString();
        return out;
    }
    // Finds a control by its object name, a line edit unless another class is asked for. A wrong
    // name throws, which fails the test with that name in the message rather than crashing on a
    // null pointer.
    template <class W = QLineEdit>
    static W* child(QWidget* w, const QString& name)
    {
        W* found = w->findChild<W*>(name);
        if (!found)
            throw std::logic_error("no control " + name.toStdString());
        return found;
    }
    // Replaces the text by key events, so the field reacts as it does to a user's typing, which
    // setText would not bring about. The old text is selected and deleted first. Validation that
    // waits for the field to be left has not run yet when this returns.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        for (QChar c : text) {
            // QTest's own key clicks take plain ASCII characters; Greek letters are carried as the
            // event's text instead, under an unknown key.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }
    // Chooses by the key stored with the item, not by its text or position. A key that is not in
    // the box gives index -1, which leaves nothing chosen.
    static void pick(QComboBox* box, const QVariant& key)
    {
        box->setFocus();
        box->setCurrentIndex(box->findData(key));
    }
    // Reads the database, not the window, so it proves what was saved. The column's name goes into
    // the statement as text, as a parameter cannot stand for one. A deleted customer gives a null
    // value.
    QVariant stored(int custId, const char* column)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM CUSTOMERS WHERE CustID = ?").arg(QLatin1String(column)), {custId});
    }

    test::TestHome home;
    test::RecordingUserPrompt prompt;
    // This day is "today" for the ledger periods: the movements of 10 May fall in it and the
    // earlier ones are brought forward.
    test::FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(12, 0))};
    RecordingWaitIndicator wait;
    // Guarded pointers, as a dialog may be gone before TearDown reaches it.
    QList<QPointer<QDialog>> editors;
    QStringList links;
    int alpha = 0, beta = 0, gamma = 0;
};

} // namespace

TEST_P(CustomerWindowsTest, ListShowsEachKindWithItsBalance)
{
    auto w = openList();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Συναλλασσόμενοι"));
    ASSERT_EQ(w->model().columnCount(), 7);
    EXPECT_EQ(w->model().headerData(6, Qt::Horizontal).toString(), QStringLiteral("Υπόλοιπο"));
    EXPECT_EQ(w->refreshAction()->text(), QStringLiteral("Λίστα "));
    EXPECT_EQ(w->newAction()->shortcut(), QKeySequence(Qt::Key_Insert));
    EXPECT_TRUE(w->kindButton(CounterpartyKind::Customer)->isChecked());
    // Customers are shown by name. Beta is among them for its sale, and gamma although it has no
    // movements.
    EXPECT_EQ(names(*w), (QStringList{QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ"), QStringLiteral("ΒΗΤΑ ΠΡΟΜΗΘΕΥΤΙΚΗ"),
                                      QStringLiteral("ΓΑΜΑ ΧΩΡΙΣ ΚΙΝΗΣΕΙΣ")}));
    EXPECT_EQ(w->model().data(w->model().index(0, 6)).toString(), QStringLiteral("100,00"));
    // Without movements the balance is left blank, not written as 0,00.
    EXPECT_EQ(w->model().data(w->model().index(2, 6)).toString(), QString());

    QTest::mouseClick(w->kindButton(CounterpartyKind::Supplier), Qt::LeftButton);
    EXPECT_EQ(w->kind(), CounterpartyKind::Supplier);
    // Alpha drops out, as it has movements only as a customer. Gamma, with none at all, is listed
    // under both kinds.
    EXPECT_EQ(names(*w), (QStringList{QStringLiteral("ΒΗΤΑ ΠΡΟΜΗΘΕΥΤΙΚΗ"), QStringLiteral("ΓΑΜΑ ΧΩΡΙΣ ΚΙΝΗΣΕΙΣ")}));
    const QModelIndex balance = w->model().index(0, 6);
    // Beta's sale of 10 does not count here: the balance is that of the chosen kind alone, 0 - 50,
    // and a negative one is drawn in red.
    EXPECT_EQ(w->model().data(balance).toString(), QStringLiteral("-50,00"));
    EXPECT_EQ(w->model().data(balance, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));

    // Program type 1 changes the captions only as far as checked here: the title, the list command
    // and the first column's heading.
    auto doctors = openList(1);
    EXPECT_EQ(doctors->windowTitle(), QStringLiteral("Ασθενείς"));
    EXPECT_EQ(doctors->refreshAction()->text(), QStringLiteral("Λίστα ασθενών"));
    EXPECT_EQ(doctors->model().headerData(0, Qt::Horizontal).toString(), QStringLiteral("Ονοματεπώνυμο"));
}

TEST_P(CustomerWindowsTest, TheListOpensOnAScreenOfRowsWithColumnsFittingTheirContentUnlessALayoutWasKept)
{
    const QString longName = QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ ΚΑΙ ΒΙΟΜΗΧΑΝΙΚΗ ΑΝΩΝΥΜΗ ΕΤΑΙΡΕΙΑ ΔΟΜΙΚΩΝ ΥΛΙΚΩΝ");
    db().exec(QStringLiteral("UPDATE CUSTOMERS SET CustName = ? WHERE CustID = ?"), {longName, alpha});
    // Wider than its columns need, as the main window's frame may make it.
    auto w = std::make_unique<TfrCustomers>(db(), TCustomerSettings{0, true});
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // The extra 300 pixels give the columns room to spare, so the checks below can tell which
    // column takes it.
    w->resize(w->sizeHint() + QSize(300, 0));
    w->show();
    QApplication::processEvents();
    QTableView* grid = w->grid();
    QHeaderView* header = grid->horizontalHeader();
    // A screen of rows fits under the commands.
    EXPECT_GE(grid->viewport()->height(),
              TMasterListWindow::ScreenOfRows * grid->verticalHeader()->defaultSectionSize() - 2);
    // The name shows whole, the VAT number too; the room left goes to the name, not to the balance.
    const int nameColumn = 0;
    EXPECT_EQ(w->model().data(w->model().index(0, nameColumn)).toString(), longName);
    // Measured with the grid's own font, since the width needed depends on it.
    EXPECT_GE(header->sectionSize(nameColumn), grid->fontMetrics().horizontalAdvance(longName));
    for (int c = 0; c < header->count(); ++c) {
        if (!header->isSectionHidden(c)) {
            // The cast is needed because QTableView makes sizeHintForColumn protected, while its
            // base class has it public. One pixel of tolerance is allowed.
            EXPECT_GE(header->sectionSize(c), static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(c) - 1) << "column " << c << " is cut";
        }
    }
    const int last = header->count() - 1;
    // The last column may be as wide as its content or its heading, whichever is wider, and no
    // more: it must not stretch over the spare room.
    EXPECT_LE(header->sectionSize(last), std::max(static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(last), header->sectionSizeHint(last)) + 1);

    // A layout the user leaves behind wins the next time.
    test::DragColumnEdge(header, nameColumn, 90 - header->sectionSize(nameColumn));
    ASSERT_EQ(header->sectionSize(nameColumn), 90);
    // Closing is what writes the layout, so it must come before the second list is opened.
    w->close();
    auto again = openList();
    EXPECT_EQ(again->grid()->horizontalHeader()->sectionSize(nameColumn), 90);
}

TEST_P(CustomerWindowsTest, SearchStaysAcrossKindsAndRefreshDropsIt)
{
    auto w = openList();
    // Stands in for the dialog's own modal loop: it shows the dialog, types a name, presses the
    // search button and returns the result the list acts on. It stays set, so the second Ctrl+F
    // below goes through it as well.
    SetModalDialogRunner([this](QDialog& d) {
        auto& search = dynamic_cast<TfrSearchCust&>(d);
        search.show();
        QApplication::setActiveWindow(&search);
        EXPECT_EQ(search.windowTitle(), QStringLiteral("Αναζήτηση Πελάτη"));
        EXPECT_EQ(QApplication::focusWidget(), child(&search, QStringLiteral("eCustCode")));
        type(child(&search, QStringLiteral("eCustName")), QStringLiteral("βητα"));
        QTest::mouseClick(child<QPushButton>(&search, QStringLiteral("btnSearch")), Qt::LeftButton);
        return search.result();
    });
    QTest::keyClick(w->grid(), Qt::Key_F, Qt::ControlModifier);
    // The search dialog had become the active window; the list must be active again for the next
    // shortcut to reach it.
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(names(*w), QStringList{QStringLiteral("ΒΗΤΑ ΠΡΟΜΗΘΕΥΤΙΚΗ")});
    // Without the search, the suppliers would be beta and gamma; one row shows that the filter was
    // carried over.
    w->setKind(CounterpartyKind::Supplier);
    EXPECT_EQ(names(*w), QStringList{QStringLiteral("ΒΗΤΑ ΠΡΟΜΗΘΕΥΤΙΚΗ")}) << "the search stays";
    QTest::keyClick(w->grid(), Qt::Key_F5);
    EXPECT_EQ(names(*w).size(), 2) << "a refresh drops the search and keeps the kind";
    EXPECT_TRUE(w->search().isEmpty());

    // A change saved anywhere refreshes the list the same way.
    QTest::keyClick(w->grid(), Qt::Key_F, Qt::ControlModifier);
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(names(*w).size(), 1);
    // Sent as any saving window would send it. The count going from one to two shows that the
    // search was dropped and the suppliers kept.
    BroadcastFormMessage(Msg::WM_REFRESH_CUSTOMERS);
    EXPECT_EQ(names(*w).size(), 2);
}

// A search ignores Greek case and accents, final sigma too: what is typed with
// accents finds the capitals the registry gives, and the other way round.
TEST_P(CustomerWindowsTest, TheSearchIgnoresCaseAndAccentsAsGreeksType)
{
    const int accented = add(QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου"), QStringLiteral("800123456"));
    ASSERT_GT(accented, 0);
    auto w = openList();
    // The runner holds this by reference, so one runner serves all the cases: each sets the text
    // before it opens the dialog.
    QString typed;
    SetModalDialogRunner([&typed](QDialog& d) {
        auto& search = dynamic_cast<TfrSearchCust&>(d);
        search.show();
        QApplication::setActiveWindow(&search);
        type(child(&search, QStringLiteral("eCustName")), typed);
        QTest::mouseClick(child<QPushButton>(&search, QStringLiteral("btnSearch")), Qt::LeftButton);
        return search.result();
    });
    // The cases cross both ways: accented typing against stored capitals, and plain or differently
    // accented typing against a name stored with accents. The last one matches nothing and must
    // give an empty list.
    const struct {
        const char* typed;
        QStringList found;
    } cases[] = {
        {"χωρίς κινήσεις", {QStringLiteral("ΓΑΜΑ ΧΩΡΙΣ ΚΙΝΗΣΕΙΣ")}},
        {"ΒΉΤΑ", {QStringLiteral("ΒΗΤΑ ΠΡΟΜΗΘΕΥΤΙΚΗ")}},
        {"ηλεκτρικα ειδη", {QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου")}},
        {"ΜΑΡΟΥΣΙΟΥ", {QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου")}},
        {"μαρουσιού", {QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου")}},
        {"δέλτα", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        typed = QString::fromUtf8(c.typed);
        // Drops the search of the case before, so each starts from the whole list.
        QTest::keyClick(w->grid(), Qt::Key_F5);
        QTest::keyClick(w->grid(), Qt::Key_F, Qt::ControlModifier);
        QApplication::setActiveWindow(w.get());
        EXPECT_EQ(names(*w), c.found);
    }
}

TEST_P(CustomerWindowsTest, DeleteFromTheListAsksAndRefusesACustomerInDocuments)
{
    // One document is enough to make alpha undeletable.
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat) "
                             "VALUES (10, 7101, 5, ?, ?, 1000, 0)"),
              {QDate(2024, 3, 1), alpha});
    auto w = openList();
    // Rows are sorted by name: 0 is alpha, and 2 is gamma, which is in no document.
    w->selectRow(0);
    prompt.answer(PromptButton::Yes);
    w->deleteAction()->trigger();
    // Both texts are recorded in order: the question is asked first, and only after the Yes is the
    // customer found in a document and refused.
    EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmDelete,
                                           QStringLiteral("Ο πελάτης ΑΛΦΑ ΕΜΠΟΡΙΚΗ υπάρχει σε παραστατικά.\r\nΔεν είναι δυνατή η διαγραφή.")}));
    EXPECT_EQ(names(*w).size(), 3);
    prompt.clear();
    w->selectRow(2);
    prompt.answer(PromptButton::Yes);
    w->deleteAction()->trigger();
    EXPECT_EQ(names(*w).size(), 2);
    // The row is gone from the table too, not just from the list.
    EXPECT_TRUE(stored(gamma, "CustName").isNull());
}

TEST_P(CustomerWindowsTest, NewCustomerIsTypedCheckedAndHandedBack)
{
    // Opened before the customer is saved, to check at the end that a list already on screen is
    // told of it.
    auto list = openList();
    TLastAddedCustomer handOff;
    handOff.Pending = true;
    auto w = openCustomer(-1, &handOff, QStringLiteral("800123450"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Νέος πελάτης"));
    EXPECT_EQ(child(w.get(), QStringLiteral("edVatNum"))->text(), QStringLiteral("800123450"));
    // Tabs 4 and 5 are the customer's and the supplier's ledgers; a customer not yet stored has no
    // movements to show in them.
    EXPECT_FALSE(w->tabs()->isTabVisible(4));
    EXPECT_FALSE(w->tabs()->isTabVisible(5));
    EXPECT_EQ(QApplication::focusWidget(), child(w.get(), QStringLiteral("edCustName")));

    type(child(w.get(), QStringLiteral("edCustName")), QStringLiteral("ΔΕΛΤΑ Α.Ε."));
    // A VAT number with a wrong check digit is warned about and kept.
    type(child(w.get(), QStringLiteral("edVatNum")), QStringLiteral("800123451"));
    // Leaving the field is what sets off the check of the number, so the focus is moved elsewhere.
    // The expected single warning also shows that it is not repeated.
    child(w.get(), QStringLiteral("edCity"))->setFocus();
    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::InvalidAfm});
    prompt.clear();

    // Saved from another tab without an accounting category: its field is shown.
    w->tabs()->setCurrentIndex(2);
    w->saveAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{TCustNewDM::NoAccountCategory});
    EXPECT_EQ(w->tabs()->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), w->fieldWidget(QStringLiteral("CustAcnID")));
    prompt.clear();

    // Choosing category 1103 also sets the VAT exemption, here to 14; the test never picks the
    // exemption itself.
    pick(child<QComboBox>(w.get(), QStringLiteral("edCustAcnID")), 1103);
    EXPECT_EQ(child<QComboBox>(w.get(), QStringLiteral("edMyData_vatExemptionCategory"))->currentData().toInt(), 14);
    w->tabs()->setCurrentIndex(2);
    type(child(w.get(), QStringLiteral("edRFPaymentCode")), QStringLiteral("RF 12 34"));
    // The spaces are taken out when Tab leaves the field, not while typing: "RF 12 34" becomes
    // "RF1234".
    QTest::keyClick(child(w.get(), QStringLiteral("edRFPaymentCode")), Qt::Key_Tab);
    EXPECT_EQ(child(w.get(), QStringLiteral("edRFPaymentCode"))->text(), QStringLiteral("RF1234"));
    // The shortcut is pressed inside an ordinary field, to show that it saves from wherever the
    // focus is.
    QTest::keyClick(child(w.get(), QStringLiteral("edAAITCode")), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(w->isVisible());
    // The new key is known only through the hand-off, which the save filled in.
    const int saved = handOff.CustId;
    EXPECT_EQ(stored(saved, "CustName").toString(), QStringLiteral("ΔΕΛΤΑ Α.Ε."));
    // The number with the wrong check digit is stored as typed: the warning does not stop the
    // save.
    EXPECT_EQ(stored(saved, "VatNum").toString(), QStringLiteral("800123451"));
    EXPECT_EQ(stored(saved, "MyData_vatExemptionCategory").toInt(), 14);
    EXPECT_EQ(stored(saved, "RFPaymentCode").toString(), QStringLiteral("RF1234"));
    EXPECT_EQ(handOff.VatNum, QStringLiteral("800123451"));
    EXPECT_EQ(names(*list).size(), 4) << "the open list heard of it";
}

TEST_P(CustomerWindowsTest, BranchesOnlyForAStoredCounterparty)
{
    // A branch needs its customer's key, and a new customer has none until it is saved, so the
    // window asks for the save and opens no dialog.
    auto fresh = openCustomer(-1);
    fresh->newBranch();
    EXPECT_EQ(prompt.texts(), QStringList{TfrCustNew::SaveFirst});
    prompt.clear();

    auto w = openCustomer(alpha);
    w->tabs()->setCurrentIndex(3);
    // Alpha has no branches yet, so there is no row to edit and a message appears instead.
    w->editBranch();
    EXPECT_EQ(prompt.texts(), QStringList{TfrCustNew::NoBranch});
    prompt.clear();
    // Tries to save twice in one opening: first with a code only, which is refused and puts the
    // focus on the title, then with everything filled in.
    SetModalDialogRunner([this](QDialog& d) {
        auto& branch = dynamic_cast<TfrCustNewBranch&>(d);
        branch.show();
        QApplication::setActiveWindow(&branch);
        EXPECT_EQ(branch.windowTitle(), QStringLiteral("Καταχώρηση νέου υποκαταστήματος"));
        EXPECT_EQ(child<QLabel>(&branch, QStringLiteral("lblCustName"))->text(), QStringLiteral("[ΑΛΦΑ ΕΜΠΟΡΙΚΗ]"));
        EXPECT_FALSE(branch.deleteAction()->isEnabled());
        type(child(&branch, QStringLiteral("edCODE")), QStringLiteral("ΑΠ1"));
        branch.saveAction()->trigger(); // no title yet
        EXPECT_EQ(QApplication::focusWidget(), child(&branch, QStringLiteral("edTITLE")));
        type(child(&branch, QStringLiteral("edTITLE")), QStringLiteral("Αποθήκη Πειραιά"));
        type(child(&branch, QStringLiteral("edMYDATA_BRANCHCODE")), QStringLiteral("3"));
        type(child(&branch, QStringLiteral("edADDRESS")), QStringLiteral("Ακτή Μιαούλη"));
        type(child(&branch, QStringLiteral("edZIP")), QStringLiteral("18538"));
        type(child(&branch, QStringLiteral("edCITY")), QStringLiteral("Πειραιάς"));
        branch.saveAction()->trigger();
        return branch.result();
    });
    w->newBranch();
    // One text only: the refusal came from the first save, and the second raised nothing.
    EXPECT_EQ(prompt.texts(), QStringList{TCustNewBranchDM::NoTitle});
    ASSERT_EQ(w->branches()->model().rowCount(), 1) << "the grid heard of the new branch";
    EXPECT_EQ(w->branches()->model().data(w->branches()->model().index(0, 1)).toString(), QStringLiteral("Αποθήκη Πειραιά"));

    // Counts the openings: without it the checks inside the runner would pass unnoticed if Return
    // opened nothing.
    int opened = 0;
    SetModalDialogRunner([&opened](QDialog& d) {
        ++opened;
        auto& branch = dynamic_cast<TfrCustNewBranch&>(d);
        branch.show();
        QApplication::setActiveWindow(&branch);
        EXPECT_EQ(branch.windowTitle(), QStringLiteral("Προβολή - Μεταβολή υποκαταστήματος"));
        // The box is ticked for a new branch, so one press of the space bar clears it.
        child<QCheckBox>(&branch, QStringLiteral("edISACTIVE"))->setFocus();
        QTest::keyClick(child<QCheckBox>(&branch, QStringLiteral("edISACTIVE")), Qt::Key_Space);
        EXPECT_FALSE(child<QCheckBox>(&branch, QStringLiteral("edISACTIVE"))->isChecked());
        EXPECT_TRUE(branch.saveAction()->isEnabled());
        branch.saveAction()->trigger();
        return branch.result();
    });
    // Makes the customer's window active again after the branch dialog, so that the grid gets the
    // key.
    QApplication::setActiveWindow(w.get());
    QTest::keyClick(w->branches()->grid(), Qt::Key_Return);
    EXPECT_EQ(opened, 1);
    // Column 5 shows the active state as a tick; it changed without the window being opened again.
    EXPECT_EQ(w->branches()->model().data(w->branches()->model().index(0, 5), Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_P(CustomerWindowsTest, LedgerTabsFollowTheKindsOfMovements)
{
    // Alpha has movements only as a customer, so the supplier's tab stays hidden. Beta has both
    // kinds and shows both tabs.
    auto customerOnly = openCustomer(alpha);
    EXPECT_EQ(customerOnly->windowTitle(), QStringLiteral("Μεταβολή στοιχείων πελάτη"));
    EXPECT_TRUE(customerOnly->tabs()->isTabVisible(4));
    EXPECT_FALSE(customerOnly->tabs()->isTabVisible(5));

    auto both = openCustomer(beta);
    EXPECT_TRUE(both->tabs()->isTabVisible(4));
    EXPECT_TRUE(both->tabs()->isTabVisible(5));
    TCustLedgerPanel* supplier = both->ledger(CounterpartyKind::Supplier);
    both->tabs()->setCurrentIndex(5);
    EXPECT_EQ(supplier->chooser()->currentText(), QStringLiteral("Σήμερα"));
    EXPECT_FALSE(supplier->toEdit()->isVisible());
    // Row 0 is the balance brought forward and row 1 the day's purchase. Column 3 holds the
    // running balance and column 4 the remarks.
    ASSERT_EQ(supplier->grid()->rowCount(), 2);
    EXPECT_EQ(supplier->grid()->item(1, 4)->text(), QStringLiteral("Αγορά"));
    EXPECT_EQ(supplier->grid()->item(1, 3)->text(), QStringLiteral("-50,00"));

    TCustLedgerPanel* customer = customerOnly->ledger(CounterpartyKind::Customer);
    customerOnly->tabs()->setCurrentIndex(4);
    customer->chooser()->setFocus();
    QTest::keyClick(customer->chooser(), Qt::Key_Down); // Χθές: nothing that day
    // Emitted by hand, as the key only moves the choice; the panel is thus told that the user
    // chose.
    customer->chooser()->activated(customer->chooser()->currentIndex());
    // Still the two rows of today: the balance brought forward and the collection of 24.
    EXPECT_EQ(customer->grid()->rowCount(), 2) << "choosing does not load";
    QTest::mouseClick(customer->loadButton(), Qt::LeftButton);
    // Alpha had 124 from 2 May, yet no line brings it forward: that line appears only along with
    // movements of the period.
    EXPECT_EQ(customer->grid()->rowCount(), 0) << "a day without movements is empty, whatever came before";
    customer->choose(LedgerPeriod::ThisMonth);
    EXPECT_TRUE(customer->toEdit()->isVisible());
    EXPECT_TRUE(customer->fromEdit()->isReadOnly());
    // The period's first day comes from the fixed clock. The date can be seen but not typed over,
    // as the period sets it.
    EXPECT_EQ(customer->fromEdit()->date(), QDate(2024, 5, 1));
    QTest::mouseClick(customer->loadButton(), Qt::LeftButton);
    // The balance brought forward, then the movements of 2 and 10 May, which leave 124 - 24 = 100.
    ASSERT_EQ(customer->grid()->rowCount(), 3);
    EXPECT_EQ(customer->grid()->item(0, 4)->text(), QStringLiteral("Από μεταφορά"));
    EXPECT_EQ(customer->grid()->item(2, 3)->text(), QStringLiteral("100,00"));
    EXPECT_EQ(customer->footer(), (QStringList{QStringLiteral("124,00"), QStringLiteral("24,00"), QStringLiteral("100,00")}));
    // Only in a period of the user's own can the dates be typed.
    customer->choose(LedgerPeriod::Custom);
    EXPECT_FALSE(customer->fromEdit()->isReadOnly());
}

// The statements' tabs total in Greek figures, as their grids above: the
// decimal comma and the thousands grouped (they totalled "2879892.80").
TEST_P(CustomerWindowsTest, TheStatementTabsTotalInGreekFigures)
{
    // Gamma starts without movements, so the totals are these alone: 2467310.40 + 412582.40 =
    // 2879892.80, less 1234.56 leaves 2878658.24. As a supplier it is 0 - 987654.32.
    move(gamma, 0, QDate(2024, 5, 10), 2467310.40, 0, QStringLiteral("ΤΙΜ Α 101"));
    move(gamma, 0, QDate(2024, 5, 10), 412582.40, 0, QStringLiteral("ΤΙΜ Α 102"));
    move(gamma, 0, QDate(2024, 5, 10), 0, 1234.56, QStringLiteral("Είσπραξη"));
    move(gamma, 1, QDate(2024, 5, 10), 0, 987654.32, QStringLiteral("Αγορά"));
    auto w = openCustomer(gamma);
    const struct {
        CounterpartyKind kind;
        int tab;
        QStringList footer;
        QString firstBalance;
    } tabs[] = {
        {CounterpartyKind::Customer, 4, {QStringLiteral("2.879.892,80"), QStringLiteral("1.234,56"), QStringLiteral("2.878.658,24")},
         QStringLiteral("2.467.310,40")},
        {CounterpartyKind::Supplier, 5, {QStringLiteral("0,00"), QStringLiteral("987.654,32"), QStringLiteral("-987.654,32")},
         QStringLiteral("-987.654,32")},
    };
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.tab);
        w->tabs()->setCurrentIndex(t.tab);
        TCustLedgerPanel* ledger = w->ledger(t.kind);
        // All four movements are dated on the fixed clock's day, so "today" takes them in.
        ledger->choose(LedgerPeriod::Today);
        QTest::mouseClick(ledger->loadButton(), Qt::LeftButton);
        EXPECT_EQ(ledger->footer(), t.footer);
        // What the user reads under the grid.
        QStringList shown;
        // Reads the labels as well as footer(), as the panel could return the right sums and still
        // draw others.
        for (const QLabel* label : ledger->findChildren<QLabel*>())
            shown << label->text();
        for (const QString& sum : t.footer)
            EXPECT_TRUE(shown.contains(sum)) << sum.toStdString();
        ASSERT_GE(ledger->grid()->rowCount(), 2); // after the balance brought forward
        // The first movement's balance, grouped as the totals are, so grid and footer are held to
        // the same format.
        EXPECT_EQ(ledger->grid()->item(1, 3)->text(), t.firstBalance);
    }
}

TEST_P(CustomerWindowsTest, LinksOpenOnlyAsMailOrWebAddresses)
{
    auto w = openCustomer(alpha);
    w->tabs()->setCurrentIndex(1);
    w->openLink(QStringLiteral("Email"));
    EXPECT_TRUE(links.isEmpty()) << "an empty field opens nothing";
    type(child(w.get(), QStringLiteral("edEmail")), QStringLiteral("info@alfa.gr"));
    type(child(w.get(), QStringLiteral("edWebpage")), QStringLiteral("www.alfa.gr"));
    w->openLink(QStringLiteral("Email"));
    w->openLink(QStringLiteral("Webpage"));
    type(child(w.get(), QStringLiteral("edWebpage")), QStringLiteral("https://alfa.gr/x"));
    w->openLink(QStringLiteral("Webpage"));
    EXPECT_EQ(links, (QStringList{QStringLiteral("mailto:info@alfa.gr"), QStringLiteral("http://www.alfa.gr"),
                                  QStringLiteral("https://alfa.gr/x")}));
}

TEST_P(CustomerWindowsTest, RegistryLookupFillsTheFieldsOnlyWhenAccepted)
{
    // Answers the lookups in place of the real registry, for as long as this object lives; `found`
    // sets the entry it gives back.
    test::FakeGsis registry;
    test::GsisEntry entry;
    entry.afm = QStringLiteral("800123456");
    entry.onomasia = QStringLiteral("ΕΨΙΛΟΝ ΜΟΝΟΠΡΟΣΩΠΗ ΙΚΕ");
    entry.doy = QStringLiteral("4234");
    entry.doyDescr = QStringLiteral("ΚΑΛΑΜΑΡΙΑΣ");
    entry.postalAddress = QStringLiteral("ΕΓΝΑΤΙΑΣ");
    entry.postalAddressNo = QStringLiteral("12");
    entry.postalZipCode = QStringLiteral("54630");
    entry.postalAreaDescription = QStringLiteral("ΘΕΣΣΑΛΟΝΙΚΗ");
    entry.registDate = QStringLiteral("2015-02-01");
    entry.activities = {{QStringLiteral("62010000"), QStringLiteral("ΠΡΟΓΡΑΜΜΑΤΙΣΜΟΣ"), QStringLiteral("1"), QStringLiteral("ΚΥΡΙΑ")}};
    registry.found(entry);

    auto w = openCustomer(gamma);
    type(child(w.get(), QStringLiteral("edVatNum")), QStringLiteral("800123456"));
    // Drives the lookup dialog from start to finish: the number typed in the window is already
    // there, Return asks the registry, and the button copies the entry back.
    SetModalDialogRunner([&](QDialog& d) {
        auto& dialog = dynamic_cast<TfrAfmGsis1&>(d);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Μητρώο μη φυσικών προσώπων"));
        EXPECT_EQ(child(&dialog, QStringLiteral("eAfm"))->text(), QStringLiteral("800123456"));
        QTest::keyClick(child(&dialog, QStringLiteral("eAfm")), Qt::Key_Return);
        EXPECT_EQ(child(&dialog, QStringLiteral("eName"))->text(), QStringLiteral("ΕΨΙΛΟΝ ΜΟΝΟΠΡΟΣΩΠΗ ΙΚΕ"));
        // Street and number arrive as separate values and are joined with a space.
        EXPECT_EQ(child(&dialog, QStringLiteral("eStreetName"))->text(), QStringLiteral("ΕΓΝΑΤΙΑΣ 12"));
        // The registry gives 2015-02-01, and the dialog shows it day first. With no stop date its
        // field stays empty.
        EXPECT_EQ(child(&dialog, QStringLiteral("eStartDate"))->text(), QStringLiteral("01/02/2015"));
        EXPECT_EQ(child(&dialog, QStringLiteral("eStopDate"))->text(), QString());
        EXPECT_EQ(child<QTableWidget>(&dialog, QStringLiteral("wwActsGrid"))->item(0, 3)->text(), QStringLiteral("ΠΡΟΓΡΑΜΜΑΤΙΣΜΟΣ"));
        // Queued before the click, because the button asks for confirmation before it returns.
        prompt.answer(PromptButton::Yes);
        QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("bUpdCust")), Qt::LeftButton);
        return dialog.result();
    });
    QTest::mouseClick(child<QPushButton>(w.get(), QStringLiteral("btnGetAfmGsis")), Qt::LeftButton);
    EXPECT_EQ(wait.shown, QStringList{TfrAfmGsis1::WaitText}) << "behind the wait panel";
    // Shown once and hidden once: the panel is not left up after the answer.
    EXPECT_EQ(wait.hidden, 1);
    EXPECT_EQ(prompt.texts(), QStringList{TAfmGsis1DM::AskCopy});
    EXPECT_EQ(child(w.get(), QStringLiteral("edCustName"))->text(), QStringLiteral("ΕΨΙΛΟΝ ΜΟΝΟΠΡΟΣΩΠΗ ΙΚΕ"));
    EXPECT_EQ(child(w.get(), QStringLiteral("edAddress"))->text(), QStringLiteral("ΕΓΝΑΤΙΑΣ 12"));
    EXPECT_EQ(child(w.get(), QStringLiteral("edZip"))->text(), QStringLiteral("54630"));
    EXPECT_EQ(child(w.get(), QStringLiteral("edCity"))->text(), QStringLiteral("ΘΕΣΣΑΛΟΝΙΚΗ"));
    EXPECT_EQ(child(w.get(), QStringLiteral("edJobType"))->text(), QStringLiteral("ΠΡΟΓΡΑΜΜΑΤΙΣΜΟΣ"));
    // The office arrives as the text "4234" and is matched to the list's key 4234.
    EXPECT_EQ(child<QComboBox>(w.get(), QStringLiteral("edDOYDATA"))->currentData().toInt(), 4234);
    // After an accepted entry the focus goes to the name; after a failed lookup, at the end of
    // this test, it goes back to the VAT number.
    EXPECT_EQ(w->focusWidget(), child(w.get(), QStringLiteral("edCustName")));
    EXPECT_TRUE(w->saveAction()->isEnabled());

    // A failure is shown in the dialog; the typed values stay as they were.
    prompt.clear();
    registry.notFound();
    type(child(w.get(), QStringLiteral("edCustName")), QStringLiteral("Όπως γράφτηκε"));
    SetModalDialogRunner([&](QDialog& d) {
        auto& dialog = dynamic_cast<TfrAfmGsis1&>(d);
        dialog.lookup();
        EXPECT_TRUE(child(&dialog, QStringLiteral("eName"))->text().isEmpty());
        // Pressed with nothing found: it must not ask to copy, so the only text recorded below is
        // the registry's.
        QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("bUpdCust")), Qt::LeftButton);
        return dialog.result();
    });
    QTest::mouseClick(child<QPushButton>(w.get(), QStringLiteral("btnGetAfmGsis")), Qt::LeftButton);
    EXPECT_EQ(prompt.texts(), QStringList{test::FakeGsis::NotFoundText});
    EXPECT_EQ(child(w.get(), QStringLiteral("edCustName"))->text(), QStringLiteral("Όπως γράφτηκε"));
    EXPECT_EQ(w->focusWidget(), child(w.get(), QStringLiteral("edVatNum")));
}

TEST_P(CustomerWindowsTest, ASilentRegistryEndsWithTheWindowAlive)
{
    // The registry stays silent until the window's events have gone on for
    // a few turns, then closes the connection without a reply.
    auto silence = std::make_shared<test::FakeGate>();
    test::FakeGsis registry;
    registry.neverAnswers(silence);
    TfrAfmGsis1 dialog(db());
    dialog.show();
    dialog.setCustAfm(QStringLiteral("800123456"));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Opens the gate on the fourth tick, about 20 ms on. The ticks come only if lookup() keeps
        // the event loop turning; a lookup that blocked it would never see the gate open.
        if (++ticks == 4)
            silence->open();
    });
    ticker.start(5);
    dialog.lookup();
    EXPECT_GT(ticks, 3) << "the event loop ran while the registry was silent";
    ASSERT_EQ(prompt.shown().size(), 1);
    // Only the beginning is compared, so that the text may go on with the details of the failure.
    EXPECT_TRUE(prompt.texts().first().startsWith(TAfmGsis1DM::InternetProblem));
    EXPECT_FALSE(dialog.found().has_value());
    // The wait panel is taken down after a failure as well.
    EXPECT_EQ(wait.hidden, 1);

    // A wrong check digit never reaches the registry.
    prompt.clear();
    // Counted beforehand, because the silent request may already be among them; what matters is
    // that the number does not grow.
    const int asked = int(registry.requests().size());
    dialog.setCustAfm(QStringLiteral("800123451"));
    dialog.lookup();
    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::InvalidAfm});
    EXPECT_EQ(QApplication::focusWidget(), child(&dialog, QStringLiteral("eAfm")));
    EXPECT_EQ(registry.requests().size(), asked);
}

TEST_P(CustomerWindowsTest, CarrierTakesTheRegistryEntry)
{
    test::FakeGsis registry;
    test::GsisEntry entry;
    entry.onomasia = QStringLiteral("ΜΕΤΑΦΟΡΙΚΗ ΒΟΡΕΙΟΥ ΕΛΛΑΔΟΣ Α.Ε.");
    entry.postalAddress = QStringLiteral("ΛΙΜΑΝΙ");
    entry.postalAddressNo = QStringLiteral("6");
    entry.postalZipCode = QStringLiteral("54625");
    entry.postalAreaDescription = QStringLiteral("ΘΕΣΣΑΛΟΝΙΚΗ");
    entry.activities = {{QStringLiteral("49410000"), QStringLiteral("ΟΔΙΚΕΣ ΜΕΤΑΦΟΡΕΣ"), QStringLiteral("1"), QStringLiteral("ΚΥΡΙΑ")}};
    registry.found(entry);
    // Key -1 stands for a carrier not yet stored.
    TfrNewCarrier w(db(), OpenMode::Edit, ListKey{-1});
    w.show();
    type(child(&w, QStringLiteral("edVatNumber")), QStringLiteral("800123456"));
    // Calls the dialog's methods directly, without showing it: the lookup, the queued Yes, then
    // the copy, which sets the result the carrier's window looks at.
    SetModalDialogRunner([this](QDialog& d) {
        auto& dialog = dynamic_cast<TfrAfmGsis1&>(d);
        EXPECT_EQ(dialog.afm(), QStringLiteral("800123456"));
        dialog.lookup();
        prompt.answer(PromptButton::Yes);
        dialog.update();
        return dialog.result();
    });
    QPushButton* button = child<QPushButton>(&w, QStringLiteral("btnGetAfmGsis"));
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(child(&w, QStringLiteral("edName"))->text(), QStringLiteral("ΜΕΤΑΦΟΡΙΚΗ ΒΟΡΕΙΟΥ ΕΛΛΑΔΟΣ Α.Ε."));
    EXPECT_EQ(child(&w, QStringLiteral("edAddress"))->text(), QStringLiteral("ΛΙΜΑΝΙ 6"));
    EXPECT_EQ(child(&w, QStringLiteral("edZip"))->text(), QStringLiteral("54625"));
    EXPECT_EQ(child(&w, QStringLiteral("edCity"))->text(), QStringLiteral("ΘΕΣΣΑΛΟΝΙΚΗ"));
    // The focus lands on the branch, which the registry did not fill in and the test types later.
    EXPECT_EQ(w.focusWidget(), child(&w, QStringLiteral("edBranch")));
    test::SaveScreenshot(&w, QStringLiteral("carrier-edit"));

    // Cancelled: the carrier keeps what was typed.
    SetModalDialogRunner([](QDialog& d) {
        // Leaves the dialog without a lookup, so the result is a refusal. The carrier keeps its
        // values and the focus returns to the VAT number.
        d.reject();
        return d.result();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(child(&w, QStringLiteral("edName"))->text(), QStringLiteral("ΜΕΤΑΦΟΡΙΚΗ ΒΟΡΕΙΟΥ ΕΛΛΑΔΟΣ Α.Ε."));
    EXPECT_EQ(w.focusWidget(), child(&w, QStringLiteral("edVatNumber")));

    // Its branch given and saved, it is listed.
    type(child(&w, QStringLiteral("edBranch")), QStringLiteral("0"));
    w.saveAction()->trigger();
    // The function returns a bare pointer that the unique_ptr takes over, so deleting on close is
    // switched off as it is in openList.
    std::unique_ptr<TMasterListWindow> list(CreateCarrierList(db()));
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    list->show();
    QApplication::processEvents();
    // A refused save would leave the list empty; the recorded prompts are printed then, to tell
    // why.
    EXPECT_EQ(list->list().rowCount(), 1) << prompt.texts().join(QLatin1Char('|')).toStdString();
    test::SaveScreenshot(list.get(), QStringLiteral("carriers-list"));
}

// On a laptop's screen the counterparties list reads every balance whole: a
// supplier's of seven digits when the list turns to the suppliers, a larger
// one after the user arranged the columns, and in the layout kept for the
// next time. A list the user did not arrange keeps no layout: it is fitted
// again at its next opening.
TEST_P(CustomerWindowsTest, OnALaptopEveryBalanceReadsWhole)
{
    // Added to the 50 already there, it makes beta's balance as a supplier -7396930.50.
    move(beta, 1, QDate(2024, 5, 9), 0, 7396880.50, QStringLiteral("Αγορές"));
    constexpr int balance = 6;
    // The file in which the list keeps its columns; whether it exists tells if a layout was saved.
    const QString layout = home.file(QStringLiteral("TfrCustomers_dbgCustm.dat"));
    const auto open = [&] {
        auto w = openList();
        // Resized after it is shown, so the columns, fitted once, have to be fitted again to the
        // laptop's width.
        w->resize(test::LaptopWindowInside);
        QApplication::processEvents();
        return w;
    };
    const auto suppliers = [](TfrCustomers& w) {
        QTest::mouseClick(w.kindButton(CounterpartyKind::Supplier), Qt::LeftButton);
        QApplication::processEvents();
    };

    auto w = open();
    EXPECT_TRUE(test::ColumnReadsWhole(w->grid(), balance));
    // Turning to the suppliers brings in a much wider balance than the customers' 100,00 and
    // 10,00, on which the first fit was made.
    suppliers(*w);
    ASSERT_EQ(w->model().data(w->model().index(0, balance)).toString(), QStringLiteral("-7.396.930,50"));
    EXPECT_TRUE(test::ColumnReadsWhole(w->grid(), balance));
    EXPECT_TRUE(test::ColumnReadsWhole(w->grid(), 0)); // the names too
    w->close();
    EXPECT_FALSE(QFile::exists(layout)) << "the program's own fit is not kept";

    // The user narrows the name; a larger balance then read stays whole.
    w = open();
    suppliers(*w);
    // Dragging the name's edge 60 pixels in marks the layout as the user's, so from here on it is
    // to be kept.
    test::DragColumnEdge(w->grid()->horizontalHeader(), 0, -60);
    // Gamma was among the suppliers with a blank balance; now it has the widest one,
    // -12.345.678,90, read only after the user arranged the columns.
    move(gamma, 1, QDate(2024, 5, 10), 0, 12345678.90, QStringLiteral("Αγορές"));
    w->refreshAction()->trigger();
    suppliers(*w);
    ASSERT_EQ(w->model().rowCount(), 2);
    EXPECT_TRUE(test::ColumnReadsWhole(w->grid(), balance));
    w->close();
    ASSERT_TRUE(QFile::exists(layout)) << "the user's layout is kept";

    // Kept, and the balances still whole in it.
    w = open();
    suppliers(*w);
    EXPECT_TRUE(test::ColumnReadsWhole(w->grid(), balance));
}

// Runs every test of the fixture on each database engine the macro lists.
QV_INSTANTIATE_ENGINES(CustomerWindowsTest);

