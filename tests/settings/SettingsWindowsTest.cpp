/*
 * Works the settings windows with key presses, clicks and their own handlers, and judges them by
 * what the user is shown and what the database then holds. Openings of the company window go
 * through openCompany, whose hooks count restarts, hand out a typed administrator code and insert
 * a service where the program would act for real. Questions land in the fixture's recorder: a test
 * queues an answer before the step that asks and reads the texts after it. The dialog runner, logo
 * chooser, printer source and link opener are global, so they are put back after each test.
 */
#include "masterdata/ui/ModalDialogs.h"
#include "masterdata/ui/TEditWorkWindow.h"
#include "masterdata/ui/TMasterDetailGrid.h"
#include "settings/PrintForms.h"
#include "settings/SeriesCounters.h"
#include "settings/ui/SettingsModule.h"
#include "settings/ui/SmallSettingsWindows.h"
#include "settings/ui/TfrCompany.h"
#include "settings/ui/TfrNewBranch.h"
#include "settings/ui/TfrParams.h"
#include "shell/core/IniFiles.h"
#include "shell/security/AdminCode.h"
#include "shell/security/SecretBox.h"
#include "shell/ui/ExternalLinks.h"
#include "shell/ui/GreekQtTexts.h"
#include "shell/ui/QtUserPrompt.h"
#include "shell/ui/TfrMain.h"
#include "shell/ui/VisualStyle.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/FakeClientRegister.h"
#include "tests/support/FakePeer.h"
#include "tests/support/ModalWindows.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Typing.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Written to the settings file by SetUp and typed by the provider test, so that both sides use the
// same code.
const QString AdminCodeText = QStringLiteral("4321");

// Adds an administrator code and a company window with replaceable hooks to the settings fixture.
// The window, the typed code and the restart counter live here so that the hooks can reach them
// through this.
class SettingsWindowsTest : public test::SettingsTest {
protected:
    void SetUp() override
    {
        test::SettingsTest::SetUp();
        // A skip in the base SetUp returns from that function only, so without this check the
        // lines below would work on a database that was never set up.
        if (IsSkipped())
            return;
        // The file must be in place before adoptInitialCode runs, because the code is taken over
        // from it.
        home.write(QStringLiteral("cSr.dat"), QStringLiteral("[Security]\nAdminCode=%1\n").arg(AdminCodeText));
        AdminCode(db()).adoptInitialCode();
    }
    void TearDown() override
    {
        // The tests install lambdas that capture their local variables by reference. Left in
        // place, they would be called by a later test after those variables are gone.
        SetModalDialogRunner(nullptr);
        TfrParams::setLogoChooser(nullptr);
        TfrParams::setPrinterSource(nullptr);
        SetExternalLinkOpener(nullptr);
        test::SettingsTest::TearDown();
    }

    // The company window as the main window shows it, inside its work window.
    TfrCompany* openCompany()
    {
        TfrCompany::Hooks hooks;
        // Only counts. A real restart would end the test program itself.
        hooks.restartProgram = [this](QWidget*) { ++programClosed; };
        // An empty typedCode stands for the user cancelling the question, which is not the same as
        // typing a wrong code.
        hooks.askAdminCode = [this](QWidget*) { return typedCode; };
        // Takes the place of the register's dialog: it stores service 20 for the company it is
        // given, and the window has to notice the new row by itself.
        hooks.addRegisterServices = [this](QWidget*, int company) {
            db().exec(QStringLiteral("INSERT INTO COMPANYePelatesServices (COMPANY, SrvcID, SrvcName) VALUES (?, 20, 'Πάρκινγκ')"),
                      {company});
        };
        // A second call destroys the window of the first, so pointers to the earlier window or its
        // fields must not be used afterwards.
        work.reset(new TEditWorkWindow(new TfrCompany(db(), hooks)));
        // The unique_ptr owns the window. If closing deleted it too, it would be freed twice, and
        // the tests could not ask whether it is still visible.
        work->setAttribute(Qt::WA_DeleteOnClose, false);
        work->show();
        // Focus is given only within the active window, and both save and the focus checks depend
        // on it.
        QApplication::setActiveWindow(work.get());
        return static_cast<TfrCompany*>(work->editor());
    }
    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. A missing
        // child is therefore reported by name but still returned as null.
        T* found = w->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Replaces a field's content the way a user would, so that the edit signals fire. An empty
    // text just clears the field.
    static void type(QWidget* w, const char* field, const QString& text)
    {
        auto* edit = child<QLineEdit>(w, field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        test::TypeText(edit, text);
    }
    // The shortcut goes to the focused widget, as it would from the keyboard, so edits still
    // pending in that field take part in the save. With no focus it goes to the given window.
    static void save(QWidget* w) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_S, Qt::ControlModifier); }
    QVariant stored(const char* column)
    {
        // Reads the company's row directly, so an unsaved value in the window cannot be mistaken
        // for a stored one.
        return db().scalar(QStringLiteral("SELECT %1 FROM COMPANY WHERE COMPANY = 1").arg(QLatin1String(column)));
    }

    // Replaced by each openCompany, which also frees the previous window and its editor.
    std::unique_ptr<TEditWorkWindow> work;
    std::optional<QString> typedCode;
    // Keeps adding up over the windows of one test, so a later check may expect 2, or the test
    // sets it back to 0 itself.
    int programClosed = 0;
};

} // namespace

TEST_P(SettingsWindowsTest, TheCompanyWindowShowsTheCompanyInItsTabs)
{
    db().exec(QStringLiteral("INSERT INTO BRANCH (BRANCHID, COMPANY, TITLE, MYDATA_BRANCHCODE, ADDRESS, ZIP, CITY) VALUES "
                             "(1, 1, 'Κατάστημα Καλαμαριάς', 1, 'Κομνηνών 12', '55131', 'Καλαμαριά')"));
    // The key is sealed before it is stored because the window takes the column's content as a
    // sealed secret. All of these rows must exist before the window opens and loads them.
    db().exec(QStringLiteral("UPDATE COMPANY SET GemiNum = '123456789000', MyData_AADE_UserId = 'demo-user', "
                             "MyData_StartDate = ?, MyData_SubscriptionKey = ?"),
              {QDateTime(QDate(2021, 1, 1), QTime()), SealForStorage(QStringLiteral("key"))});
    TfrCompany* w = openCompany();
    // The title joins the company's title and its name with a space.
    EXPECT_EQ(work->windowTitle(), QStringLiteral("DEMO Ο.Ε. Εταιρεία προς επίδειξη"));
    ASSERT_EQ(w->tabs()->count(), 6);
    // The order matters as well as the words, because other tests reach the tabs by index: 3 for
    // the branches, 4 for the web services.
    const QStringList captions{QStringLiteral("Γενικά στοιχεία"), QStringLiteral("Διεύθυνση / Επικοινωνία"),
                               QStringLiteral("Ξενόγλωσσα στοιχεία"), QStringLiteral("Υποκαταστήματα"),
                               QStringLiteral("Κωδικοί Web Services"), QStringLiteral("Πάροχος Ηλ.Τιμ.")};
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(w->tabs()->tabText(i), captions[i]);
    EXPECT_EQ(w->tabs()->currentIndex(), 0);
    EXPECT_EQ(child<QLineEdit>(w, "edNAME")->text(), QStringLiteral("Εταιρεία προς επίδειξη"));
    EXPECT_EQ(child<QLineEdit>(w, "edCITY")->text(), QStringLiteral("ΘΕΣΣΑΛΟΝΙΚΗ"));
    EXPECT_FALSE(child<QLineEdit>(w, "edCountryNameEng")->text().isEmpty());
    EXPECT_EQ(child<QLineEdit>(w, "edMyData_SubscriptionKey")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>(w, "edCHKAFMPASSWD")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(w->registerUserButton()->isEnabled());
    // Filling the fields while loading must not count as an edit.
    EXPECT_FALSE(w->saveAction()->isEnabled());
    ASSERT_EQ(w->branchesGrid()->grid()->model()->rowCount(), 1);
    // In this grid column 0 holds the branch's id, 1 its title and 2 its address.
    EXPECT_EQ(w->branchesGrid()->grid()->model()->index(0, 2).data().toString(), QStringLiteral("Κομνηνών 12"));

    work->resize(900, 600);
    test::SaveScreenshot(work.get(), QStringLiteral("company-window"));
    w->tabs()->setCurrentIndex(4);
    // The stored key is not put into the field, not even masked; the hint tells the user that
    // there is one.
    EXPECT_EQ(child<QLineEdit>(w, "edMyData_SubscriptionKey")->placeholderText(), TMasterEditWindow::StoredSecretHint);
    test::SaveScreenshot(work.get(), QStringLiteral("company-window-web-services"));
}

TEST_P(SettingsWindowsTest, ARefusedFieldIsShownOnItsTabWithItsText)
{
    TfrCompany* w = openCompany();
    // Each case empties one required field and names the tab on which the window must then stand.
    const struct {
        const char* field;
        int tab;
        QString text;
    } cases[] = {
        {"edNAME", 0, TCompanyDM::NoName},
        {"edCITY", 1, TCompanyDM::NoCity},
        {"edACTIVITY", 0, TCompanyDM::NoActivity},
    };
    for (const auto& c : cases) {
        // Tab 2 holds none of the tested fields, so landing on the case's tab can only be the
        // refusal's work.
        w->tabs()->setCurrentIndex(2);
        prompt.clear();
        // Kept so that it can be typed back at the end of the round. Otherwise the next case would
        // be refused for this field and not for its own.
        const QString before = child<QLineEdit>(w, c.field)->text();
        type(w, c.field, QString());
        save(w);
        // Exactly one text: a refused record must not also bring up the question about the
        // restart.
        EXPECT_EQ(prompt.texts(), QStringList{c.text}) << c.field;
        EXPECT_EQ(w->tabs()->currentIndex(), c.tab) << c.field;
        EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, c.field)) << c.field;
        EXPECT_TRUE(work->isVisible());
        type(w, c.field, before);
    }
    EXPECT_EQ(programClosed, 0);
}

TEST_P(SettingsWindowsTest, ASecretTypedIsStoredSealedAndNeverShownAgain)
{
    TfrCompany* w = openCompany();
    w->tabs()->setCurrentIndex(4);
    // The Greek letters make sure that sealing and opening keep text beyond ASCII intact.
    const QString key = QStringLiteral("my-subscription-κλειδί");
    type(w, "edMyData_SubscriptionKey", key);
    type(w, "edCHKAFMPASSWD", QStringLiteral("gsis-pass"));
    save(w);
    EXPECT_FALSE(work->isVisible());
    // Told before the save that the program starts again; nothing after.
    EXPECT_EQ(prompt.texts(), QStringList{TCompanyDM::RestartOnSave});
    EXPECT_EQ(programClosed, 1);
    // Taken as it lies in the column, so the checks below see the sealed form. That it opens to
    // the typed key shows that nothing was lost on the way.
    const QString held = stored("MyData_SubscriptionKey").toString();
    EXPECT_TRUE(SecretBox::isSealed(held));
    EXPECT_FALSE(held.contains(key));
    EXPECT_EQ(OpenStoredSecret(held), key);
    EXPECT_EQ(OpenStoredSecret(stored("CHKAFMPASSWD")), QStringLiteral("gsis-pass"));

    // Frees the first window, so w is no longer valid from here on. The new one has to recognise
    // the secret from the database alone.
    TfrCompany* again = openCompany();
    auto* field = child<QLineEdit>(again, "edMyData_SubscriptionKey");
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(field->placeholderText(), TMasterEditWindow::StoredSecretHint);
}

TEST_P(SettingsWindowsTest, TheProviderTabOpensOnlyWithTheAdministratorCode)
{
    // Must be stored before the window opens, so that the provider list can offer it.
    addProvider(5, true, QDate(2025, 1, 1));
    TfrCompany* w = openCompany();
    // A refused code has to lead back to the tab the user came from. Starting on 1 and not 0 tells
    // that apart from a jump to the first tab.
    w->tabs()->setCurrentIndex(1);

    typedCode = QStringLiteral("9999");
    w->tabs()->setCurrentIndex(TfrCompany::ProviderTab);
    EXPECT_EQ(w->tabs()->currentIndex(), 1);
    // The panel is checked as well as the tab, because its content must stay hidden while the code
    // has not been given.
    EXPECT_FALSE(w->providerPanel()->isVisible());
    EXPECT_EQ(prompt.texts(), QStringList{AdminCode::WrongCode});

    // Empties the record, so that the check below proves cancelling to be silent where a wrong
    // code gets a message.
    prompt.clear();
    typedCode.reset(); // cancelled
    w->tabs()->setCurrentIndex(TfrCompany::ProviderTab);
    EXPECT_EQ(w->tabs()->currentIndex(), 1);
    EXPECT_TRUE(prompt.texts().isEmpty());

    typedCode = AdminCodeText;
    w->tabs()->setCurrentIndex(TfrCompany::ProviderTab);
    EXPECT_EQ(w->tabs()->currentIndex(), TfrCompany::ProviderTab);
    EXPECT_TRUE(w->providerPanel()->isVisible());
    auto* provider = child<QComboBox>(w, "edProviderId");
    // Chosen by the provider's id, since the position in the list may change. The fields below
    // then follow from that row: its submit type 1 is shown as wholesale only.
    provider->setCurrentIndex(provider->findData(5));
    EXPECT_EQ(child<QLineEdit>(w, "edProviderSubmitType")->text(), QStringLiteral("Μόνο χονδρική"));
    EXPECT_EQ(child<QLineEdit>(w, "edProviderStart")->text(), QStringLiteral("01/01/2025"));
    EXPECT_TRUE(child<QCheckBox>(w, "chkProviderActive")->isChecked());

    w->tabs()->setCurrentIndex(0);
    // Leaving the tab hides the panel again, so its content is not left behind for the other tabs.
    EXPECT_FALSE(w->providerPanel()->isVisible());
}

TEST_P(SettingsWindowsTest, BranchesAreAddedAndChangedThroughTheBranchWindow)
{
    TfrCompany* w = openCompany();
    w->tabs()->setCurrentIndex(3);
    QString title;
    // Set before each opening of the branch window. The runner calls it without a check, and an
    // empty std::function would throw.
    std::function<void(TfrNewBranch&)> fill;
    // Stands in for the modal loop: it shows the dialog, lets fill type into it, saves with Ctrl+S
    // and hands back the dialog's own result. The calls below therefore return with the branch
    // already stored or refused.
    SetModalDialogRunner([&](QDialog& d) {
        // The cast to a reference throws when some other dialog comes up, so an unexpected window
        // cannot pass unseen.
        auto& branch = dynamic_cast<TfrNewBranch&>(d);
        branch.show();
        QApplication::setActiveWindow(&branch);
        title = branch.windowTitle();
        fill(branch);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        return branch.result();
    });

    prompt.clear();
    // No row is selected, so the handler must stop at its message. Fill is still empty here, and
    // reaching the runner would fail the test.
    w->EditBranchClick();
    EXPECT_EQ(prompt.texts(), QStringList{TNewBranchDM::NoneSelected});

    fill = [&](TfrNewBranch& b) {
        EXPECT_EQ(child<QLabel>(&b, "lblCompany")->text(), QStringLiteral("[Εταιρεία προς επίδειξη]"));
        EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(&b, "edTITLE"));
        type(&b, "edTITLE", QStringLiteral("Κατάστημα Καλαμαριάς"));
        type(&b, "edMYDATA_BRANCHCODE", QStringLiteral("1"));
        type(&b, "edADDRESS", QStringLiteral("Κομνηνών 12"));
        type(&b, "edZIP", QStringLiteral("55131"));
        type(&b, "edCITY", QStringLiteral("Καλαμαριά"));
    };
    w->NewBranchClick();
    EXPECT_EQ(title, QStringLiteral("Καταχώρηση νέου υποκαταστήματος"));
    ASSERT_EQ(w->branchesGrid()->grid()->model()->rowCount(), 1);
    EXPECT_EQ(w->branchesGrid()->grid()->model()->index(0, 1).data().toString(), QStringLiteral("Κατάστημα Καλαμαριάς"));
    // Remembered so that the changes below are checked on this very branch and not on whichever
    // row comes first.
    const int id = w->branchesGrid()->grid()->model()->index(0, 0).data().toInt();
    EXPECT_GT(id, 0);

    // Changes the city alone; the other fields must come from the stored row for the save to be
    // accepted.
    fill = [&](TfrNewBranch& b) { type(&b, "edCITY", QStringLiteral("Θεσσαλονίκη")); };
    w->branchesGrid()->grid()->setFocus();
    w->branchesGrid()->selectRow(0);
    // Enter on a selected row has to open the same window as the edit button, this time with the
    // title for changing a branch.
    QTest::keyClick(w->branchesGrid()->grid(), Qt::Key_Return);
    EXPECT_EQ(title, QStringLiteral("Προβολή - Μεταβολή υποκαταστήματος"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CITY FROM BRANCH WHERE BRANCHID = ?"), {id}).toString(),
              QStringLiteral("Θεσσαλονίκη"));
    // Still one row: the save updated the branch instead of adding another.
    EXPECT_EQ(count(QStringLiteral("BRANCH")), 1);

    // A branch is never deleted: it is switched off.
    fill = [&](TfrNewBranch& b) {
        auto* active = child<QCheckBox>(&b, "edISACTIVE");
        active->setFocus();
        // Space toggles the box, so the 0 stored afterwards also shows that a new branch starts
        // out active.
        QTest::keyClick(active, Qt::Key_Space);
    };
    w->branchesGrid()->selectRow(0);
    // Goes through the button's handler, where the change before used the keyboard, so both ways
    // into the edit window are covered.
    w->EditBranchClick();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ISACTIVE FROM BRANCH WHERE BRANCHID = ?"), {id}).toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("BRANCH")), 1);
    // Branches are saved on their own: the company window has nothing to save.
    EXPECT_FALSE(w->saveAction()->isEnabled());
}

TEST_P(SettingsWindowsTest, OnlyASaveOrAChangeOfTheServicesEndsTheProgram)
{
    // Closed without changes.
    openCompany();
    // With nothing changed, closing must neither ask nor restart.
    work->close();
    EXPECT_FALSE(work->isVisible());
    EXPECT_EQ(programClosed, 0);
    EXPECT_TRUE(prompt.texts().isEmpty());

    // Closed with a change: Cancel keeps it open, No drops the change.
    TfrCompany* w = openCompany();
    type(w, "edPHONE2", QStringLiteral("2310999999"));
    // Answers the question about unsaved changes that close is about to ask, so it has to be
    // queued first.
    prompt.answer(PromptButton::Cancel);
    work->close();
    EXPECT_TRUE(work->isVisible());
    prompt.answer(PromptButton::No);
    work->close();
    EXPECT_FALSE(work->isVisible());
    // NULL is what the column held before, so even an empty string written by the dropped edit
    // would be caught.
    EXPECT_TRUE(stored("PHONE2").isNull());
    EXPECT_EQ(programClosed, 0);

    // Άκυρο drops the change without a question.
    w = openCompany();
    type(w, "edPHONE2", QStringLiteral("2310999999"));
    prompt.clear();
    // The action states the intention already, so the question that close asks would be one too
    // many here.
    w->cancelAction()->trigger();
    EXPECT_FALSE(work->isVisible());
    EXPECT_TRUE(prompt.texts().isEmpty());
    EXPECT_EQ(programClosed, 0);

    // Yes saves, then the program ends.
    w = openCompany();
    type(w, "edPHONE2", QStringLiteral("2310999999"));
    prompt.clear();
    // Closing asks about the changes first and about the restart after that, which is why only the
    // last text is compared below.
    prompt.answer(PromptButton::Yes);
    work->close();
    EXPECT_EQ(stored("PHONE2").toString(), QStringLiteral("2310999999"));
    EXPECT_EQ(prompt.texts().last(), TCompanyDM::RestartOnSave);
    EXPECT_EQ(programClosed, 1);

    // A register service deleted, then the window closed without other changes.
    db().exec(QStringLiteral("INSERT INTO COMPANYePelatesServices (COMPANY, SrvcID, SrvcName) VALUES (1, 10, 'Ενοικίαση')"));
    w = openCompany();
    ASSERT_EQ(w->servicesGrid()->rowCount(), 1);
    w->servicesGrid()->selectRow(0);
    prompt.clear();
    // The service is deleted in the database at once and not with the window's save. That is why
    // closing later has no changes to ask about but still calls for a restart.
    w->DeleteServiceClick();
    EXPECT_EQ(w->servicesGrid()->rowCount(), 0);
    work->close();
    EXPECT_EQ(prompt.texts(), (QStringList{TCompanyDM::ServiceDeleted, TCompanyDM::RestartProgram}));
    // One restart from the save above and one from the deleted service.
    EXPECT_EQ(programClosed, 2);

    // A service added through the register's dialog counts too.
    w = openCompany();
    // The fixture's hook inserts the row; the window must reload its grid afterwards and remember
    // that the services changed. The earlier service was deleted, so one row is right.
    w->AddServiceClick();
    EXPECT_EQ(w->servicesGrid()->rowCount(), 1);
    EXPECT_TRUE(w->servicesChanged());
}

// The save ends the program and starts it again: the user is asked before
// anything is stored; No stores nothing and keeps the window open.
TEST_P(SettingsWindowsTest, TheSaveAsksBeforeTheRestartAndNoKeepsTheChangesUnsaved)
{
    // Turned to text, so that a NULL and an empty value compare alike in the check after the
    // refusal.
    const QString before = stored("PHONE2").toString();
    TfrCompany* w = openCompany();
    type(w, "edPHONE2", QStringLiteral("2310999999"));
    prompt.clear();
    // A No to the restart question must abandon the save as a whole, since storing without the
    // restart would leave the running program on the old company data.
    prompt.answer(PromptButton::No);
    save(w);
    EXPECT_EQ(prompt.texts(), QStringList{TCompanyDM::RestartOnSave});
    EXPECT_TRUE(work->isVisible());
    EXPECT_EQ(stored("PHONE2").toString(), before);
    EXPECT_EQ(programClosed, 0);

    // A record the checks refuse is not asked about: the refusal says why.
    type(w, "edNAME", QString());
    // The phone change is still pending here. The record is checked before the question is asked,
    // so the user is not asked to agree to a save that cannot happen.
    prompt.clear();
    save(w);
    EXPECT_EQ(prompt.texts(), QStringList{TCompanyDM::NoName});
    type(w, "edNAME", QStringLiteral("Εταιρεία"));

    prompt.clear();
    prompt.answer(PromptButton::Yes);
    save(w);
    EXPECT_EQ(prompt.texts(), QStringList{TCompanyDM::RestartOnSave});
    // After the earlier No the same edits can still be saved: the phone typed at the start is the
    // one stored now.
    EXPECT_FALSE(work->isVisible());
    EXPECT_EQ(stored("PHONE2").toString(), QStringLiteral("2310999999"));
    EXPECT_EQ(programClosed, 1);
}

// A new company sends to myDATA's test environment; production is chosen
// only after the user confirms it.
TEST_P(SettingsWindowsTest, TheProductionEnvironmentIsChosenOnlyAfterConfirmation)
{
    // Makes sure of the starting point; a company already on production would turn the clicks
    // below around.
    EXPECT_EQ(stored("MyData_IsProdUrl").toInt(), 0);
    TfrCompany* w = openCompany();
    w->tabs()->setCurrentIndex(4);
    auto* production = child<QCheckBox>(w, "edMyData_IsProdUrl");
    ASSERT_NE(production, nullptr);
    EXPECT_FALSE(production->isChecked());

    // The question as the user sees it: "Όχι" is its default button, so
    // Enter keeps the test environment.
    {
        // Supplies the Greek button captions, without which the comparison with the default
        // button's text could not hold.
        TGreekQtTexts greek;
        QtUserPrompt boxes;
        // Puts real message boxes in place of the recorder until the block ends. It is declared
        // after boxes, so it is undone before the prompt it points to is destroyed.
        ScopedUserPrompt asking(boxes);
        QString defaultButton;
        // Has to be armed before the click, because the click does not return until the box it
        // opens has been answered.
        test::WhenModalShows<QMessageBox> enter([&](QMessageBox& box) {
            // The caption may carry an ampersand for its shortcut letter, which is taken out
            // before comparing. A box without a default button gives an empty text and fails the
            // check.
            defaultButton = box.defaultButton() ? box.defaultButton()->text().remove(QLatin1Char('&')) : QString();
            QTest::keyClick(&box, Qt::Key_Return);
        });
        // Clicks near the left edge at half height, on the box itself. The middle of a wide check
        // box may lie beyond its caption, where a click has no effect.
        QTest::mouseClick(production, Qt::LeftButton, {}, QPoint(4, production->height() / 2));
        EXPECT_TRUE(enter.answered());
        EXPECT_EQ(defaultButton, QStringLiteral("Όχι"));
        EXPECT_FALSE(production->isChecked());
        // The box and the record are checked separately: one reset without the other would show
        // one environment and save another.
        EXPECT_FALSE(w->Data().record().MyData_IsProdUrl);
    }
    // The window is the user's again once the box has gone.
    QApplication::setActiveWindow(w->window());
    // The message box took the focus with it, so it is given back before the next click.
    production->setFocus();

    prompt.clear();
    prompt.answer(PromptButton::No);
    QTest::mouseClick(production, Qt::LeftButton, {}, QPoint(4, production->height() / 2));
    EXPECT_EQ(prompt.texts(), QStringList{TCompanyDM::ConfirmProduction});
    // The recorder keeps the requested default button too, so the rule seen in the real box is
    // also checked on the question itself.
    EXPECT_EQ(prompt.shown().first().defaultButton, PromptButton::No);
    EXPECT_FALSE(production->isChecked());
    EXPECT_FALSE(w->Data().record().MyData_IsProdUrl);

    prompt.clear();
    prompt.answer(PromptButton::Yes);
    QTest::mouseClick(production, Qt::LeftButton, {}, QPoint(4, production->height() / 2));
    EXPECT_TRUE(production->isChecked());
    // A second Yes, this time for the restart question that the save asks.
    prompt.answer(PromptButton::Yes);
    save(w);
    EXPECT_EQ(stored("MyData_IsProdUrl").toInt(), 1);

    // Back to the test environment: nothing to confirm.
    w = openCompany();
    w->tabs()->setCurrentIndex(4);
    // Looked up again, because opening the new window freed the old one together with its check
    // box.
    production = child<QCheckBox>(w, "edMyData_IsProdUrl");
    prompt.clear();
    QTest::mouseClick(production, Qt::LeftButton, {}, QPoint(4, production->height() / 2));
    EXPECT_FALSE(production->isChecked());
    EXPECT_TRUE(prompt.texts().isEmpty());
}

TEST_P(SettingsWindowsTest, TheRegisterUserIsFetchedOnceAndEndsTheProgram)
{
    test::FakeClientRegister reg;
    // The register answers once the window has been looked at meanwhile.
    auto answer = std::make_shared<test::FakeGate>();
    // Used here to queue a prepared reply, not a failure: the register answers 200 with the user's
    // id, but only once the gate is opened.
    reg.failNext(test::FakeClientRegister::CreateUser,
                 test::FakeReply::json(200, {{"response", {{"aaedeUserId", "U-1"}}}}).heldBy(answer));
    // Both the settings file and the register's address are in place before the window opens and
    // the call is made.
    home.write(QStringLiteral("cSr.dat"), test::FakeClientRegister::superUserSettings());
    db().exec(QStringLiteral("UPDATE COMPANY SET ePelatesSrvUrl = ?, MyData_SubscriptionKey = ?"),
              {reg.url(), SealForStorage(QStringLiteral("k"))});
    TfrCompany* w = openCompany();
    test::RecordingWaitIndicator wait;
    // The call runs off the window's thread: the window's events go on while
    // the register answers, behind the wait panel.
    std::optional<bool> waitingMeanwhile;
    // Queued before the click and run by the event loop while the click is still being handled. If
    // the call blocked the window's thread, the gate would not be opened and the reply would not
    // come.
    QTimer::singleShot(0, w, [&] {
        waitingMeanwhile = wait.visible();
        answer->open();
    });
    QTest::mouseClick(w->registerUserButton(), Qt::LeftButton);
    // An empty optional would mean that the timer did not run during the call; false, that the
    // wait panel was not up.
    EXPECT_EQ(waitingMeanwhile, std::optional<bool>(true));
    EXPECT_EQ(wait.shown(), QStringList{TfrCompany::RegisterUserWait});
    EXPECT_FALSE(wait.visible());
    EXPECT_FALSE(w->registerUserButton()->isEnabled());
    EXPECT_EQ(prompt.texts(), (QStringList{TCompanyDM::RegisterUserStored, TCompanyDM::RestartProgram}));
    EXPECT_EQ(programClosed, 1);
    // The id from the reply is stored sealed, like the other secrets, so it has to be opened
    // before it can be compared.
    EXPECT_EQ(OpenStoredSecret(stored("ePelatesPass")), QStringLiteral("U-1"));

    // Stored: the button stays off.
    programClosed = 0;
    // A newly opened window knows nothing of the click, so the disabled button must follow from
    // the stored value.
    EXPECT_FALSE(openCompany()->registerUserButton()->isEnabled());
}

// The workstation's parameters.
TEST_P(SettingsWindowsTest, TheParametersWindowFollowsTheDeviceModeAndTheLogo)
{
    // A fixed list makes the count of two printers below independent of the machine that runs the
    // test.
    TfrParams::setPrinterSource([] { return QStringList{QStringLiteral("Laser-1"), QStringLiteral("Thermal-80")}; });
    QString chosenLogo;
    QString askedFolder;
    // Captures chosenLogo by reference, so that the test can change the file between clicks
    // without installing a new chooser.
    TfrParams::setLogoChooser([&](QWidget*, const QString& folder, const QString& filter) {
        askedFolder = folder;
        EXPECT_EQ(filter, TfrParams::LogoFilter);
        return chosenLogo;
    });
    TEditWorkWindow host(new TfrParams(db(), *dm));
    // The window lives on the stack, where being deleted on close would be an error.
    host.setAttribute(Qt::WA_DeleteOnClose, false);
    auto& params = *static_cast<TfrParams*>(host.editor());
    host.show();
    EXPECT_EQ(params.tabs()->count(), 5);
    host.resize(760, 560);
    test::SaveScreenshot(&host, QStringLiteral("params-window"));
    auto* copies = child<QLineEdit>(&params, "edPrintCopies");
    auto* mode = child<QComboBox>(&params, "edDriverB");
    EXPECT_EQ(mode->count(), 8);
    EXPECT_TRUE(copies->isReadOnly());
    // Mode 2 is the one in which the user types the copies. Choosing it gives no message, as the
    // empty prompt shows.
    mode->setCurrentIndex(2);
    EXPECT_FALSE(copies->isReadOnly());
    EXPECT_TRUE(prompt.texts().isEmpty());
    // The field has to lock again when the mode moves on, not just open once, and mode 4 brings
    // its warning with it.
    mode->setCurrentIndex(4);
    EXPECT_TRUE(copies->isReadOnly());
    EXPECT_EQ(prompt.texts(), QStringList{TParamsDM::Mode4Warning});
    EXPECT_EQ(child<QComboBox>(&params, "edPrinter")->count(), 2);

    chosenLogo = home.file(QStringLiteral("missing.png"));
    prompt.clear();
    params.LogoClick();
    EXPECT_EQ(askedFolder, home.file(QStringLiteral("Reports")));
    EXPECT_EQ(prompt.texts(), QStringList{TParamsDM::LogoMissing});
    // A file that is not there must not reach the record, or the save below would store its path.
    EXPECT_TRUE(params.Data().record().LogoPath.isEmpty());
    // The content is no real picture: the window accepts the path because the file exists.
    home.write(QStringLiteral("Reports/logo.png"), QStringLiteral("png"));
    chosenLogo = home.file(QStringLiteral("Reports/logo.png"));
    params.LogoClick();
    EXPECT_EQ(child<QLineEdit>(&params, "edLogoPath")->text(), chosenLogo);

    prompt.clear();
    // No tax category was chosen in this window, so the button must refuse before it changes
    // anything.
    params.InitHotelClick();
    EXPECT_EQ(prompt.texts(), QStringList{TParamsDM::NoTaxCategory});

    // Index 2 of the list is the form stored as A5, as the check after the save shows.
    child<QComboBox>(&params, "edPrintForm")->setCurrentIndex(2);
    params.saveAction()->trigger();
    EXPECT_FALSE(host.isVisible());
    // Read through the shared data module, which must know the saved values without being set up
    // again. The 4 is the mode chosen last.
    EXPECT_EQ(dm->Param(QStringLiteral("DriverB")).toInt(), 4);
    EXPECT_EQ(dm->Param(QStringLiteral("PrintForm")).toString(), QStringLiteral("A5"));
    EXPECT_EQ(dm->Param(QStringLiteral("LogoPath")).toString(), chosenLogo);
}

// "Αρχικοποίηση Hotel" says which series it deactivated and that the stay's
// fields come with the program's next start; a second click only that it was made.
TEST_P(SettingsWindowsTest, TheAccommodationInitialisationSaysWhatItDidAndThatTheProgramMustStartAgain)
{
    TEditWorkWindow host(new TfrParams(db(), *dm));
    host.setAttribute(Qt::WA_DeleteOnClose, false);
    auto& params = *static_cast<TfrParams*>(host.editor());
    host.show();
    // Lists the codes of the active series in the order of their ids. The message is expected to
    // name the series in that same order.
    const auto active = [this] {
        QStringList codes;
        for (const DbRow& r : AllRows(db().exec(QStringLiteral("SELECT SeriesCode FROM SERIES WHERE IsActive = 1 "
                                                                "ORDER BY SeriesID"))))
            codes << r.text("SeriesCode");
        return codes;
    };
    // Taken before the click; afterwards the deactivated ones can no longer be told from those
    // that were inactive all along.
    const QStringList before = active();
    auto* category = child<QComboBox>(&params, "cbTaxCategory");
    category->setCurrentIndex(category->findData(31));
    prompt.clear();
    child<QPushButton>(&params, "btnInitHotel")->click();

    // What was active before minus what is active now gives the deactivated series from the
    // database, independently of the message under test.
    QStringList deactivated = before;
    for (const QString& still : active())
        deactivated.removeAll(still);
    EXPECT_TRUE(deactivated.contains(QStringLiteral("ΔΑΠ")));
    EXPECT_TRUE(deactivated.contains(QStringLiteral("ΤΙΠ")));
    // One message in three parts with a blank line between them: that it is done, which series
    // were deactivated, and the need to start again.
    EXPECT_EQ(prompt.texts(), QStringList{TParamsDM::HotelDone + QStringLiteral("\r\n\r\n")
                                          + TParamsDM::HotelDeactivated.arg(deactivated.join(QStringLiteral(", ")))
                                          + QStringLiteral("\r\n\r\n") + TParamsDM::HotelRestart});
    prompt.clear();
    // The same window and category again: the user must not be told a second time that series were
    // deactivated.
    child<QPushButton>(&params, "btnInitHotel")->click();
    EXPECT_EQ(prompt.texts(), QStringList{TParamsDM::HotelAlreadyDone});
}

// The unsigned documents' printer can be left to the system again after one was chosen.
TEST_P(SettingsWindowsTest, TheUnsignedPrinterOffersTheSystemsDefault)
{
    TfrParams::setPrinterSource([] { return QStringList{QStringLiteral("Laser-1"), QStringLiteral("Thermal-80")}; });
    // What the window shows, then the printer chosen (none: nothing saved).
    const auto chooseAndSave = [&](const QString& text) {
        TEditWorkWindow host(new TfrParams(db(), *dm));
        host.setAttribute(Qt::WA_DeleteOnClose, false);
        auto& params = *static_cast<TfrParams*>(host.editor());
        host.show();
        auto* printer = child<QComboBox>(&params, "edPrinterNoSig");
        // Read before anything is chosen, so the result shows what an earlier round stored and not
        // what this one is about to pick.
        const QString shown = printer->currentText();
        // An empty text only looks: the window is destroyed at the end of the call without a save.
        if (!text.isEmpty()) {
            printer->setCurrentIndex(printer->findText(text));
            params.saveAction()->trigger();
            EXPECT_FALSE(host.isVisible());
        }
        return shown;
    };
    // A new workstation names none: the system's default is what it shows.
    EXPECT_EQ(chooseAndSave(QStringLiteral("Thermal-80")), TfrParams::SystemDefaultPrinter);
    EXPECT_EQ(dm->Param(QStringLiteral("PrinterNoSig")).toString(), QStringLiteral("Thermal-80"));
    EXPECT_EQ(chooseAndSave(TfrParams::SystemDefaultPrinter), QStringLiteral("Thermal-80"));
    // The system's default is stored as an empty name. Its caption must not get into the
    // parameter, where it would be taken for a printer.
    EXPECT_TRUE(dm->Param(QStringLiteral("PrinterNoSig")).toString().isEmpty());
    EXPECT_EQ(chooseAndSave(QString()), TfrParams::SystemDefaultPrinter);
}

// The print form's text is typed line by line: Enter starts a new line in it,
// Tab moves on; Enter in a one-line field still moves to the next field.
TEST_P(SettingsWindowsTest, TheFormsTextTakesANewLineFromEnter)
{
    TEditWorkWindow host(new TfrParams(db(), *dm));
    host.setAttribute(Qt::WA_DeleteOnClose, false);
    auto& params = *static_cast<TfrParams*>(host.editor());
    host.show();
    QApplication::setActiveWindow(&host);
    // A field on a hidden tab cannot take the focus, so the page is brought to the front first.
    params.tabs()->setCurrentWidget(params.findChild<QWidget*>(QStringLiteral("tsPrints")));
    auto* text = child<QPlainTextEdit>(&params, "edFooterMessage");
    auto* logo = child<QLineEdit>(&params, "edLogoPath");
    ASSERT_TRUE(text && logo);

    logo->setFocus();
    QTest::keyClick(logo, Qt::Key_Return);
    // The exception for the text box must not change one-line fields, where Enter still moves on.
    EXPECT_FALSE(logo->hasFocus());

    text->setFocus();
    test::TypeText(text, QStringLiteral("Ευχαριστούμε"));
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_TRUE(text->hasFocus());
    test::TypeText(text, QStringLiteral("για την προτίμηση"));
    // The keypad's Enter is a key of its own in Qt, apart from Return, and has to start a new line
    // too.
    QTest::keyClick(text, Qt::Key_Enter, Qt::KeypadModifier);
    test::TypeText(text, QStringLiteral("Καλή συνέχεια"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Ευχαριστούμε\nγια την προτίμηση\nΚαλή συνέχεια"));
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_FALSE(text->hasFocus());
    // Tab must move on without leaving a tab character in the printed text.
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Ευχαριστούμε\nγια την προτίμηση\nΚαλή συνέχεια"));

    params.saveAction()->trigger();
    EXPECT_FALSE(host.isVisible());
    // The line breaks have to survive the way through the database as well.
    EXPECT_EQ(dm->Param(QStringLiteral("FooterMessage")).toString(),
              QStringLiteral("Ευχαριστούμε\nγια την προτίμηση\nΚαλή συνέχεια"));
}

// The small settings windows.
TEST_P(SettingsWindowsTest, TheStyleChoiceAppliesAndSavesTheStyle)
{
    TfrSetStyle window;
    QComboBox* styles = window.styles();
    const QStringList names = VisualStyleNames();
    EXPECT_TRUE(names.contains(PlainVisualStyle));
    EXPECT_TRUE(names.contains(StartVisualStyle));
    EXPECT_EQ(styles->count(), names.size());
    EXPECT_EQ(styles->currentText(), PlainVisualStyle); // nothing saved yet
    // The plain style comes last, because the style applies to the whole application and would
    // otherwise stay changed for the tests that follow.
    for (const QString& name : {QStringLiteral("Carbon"), PlainVisualStyle}) {
        const int index = styles->findText(name);
        styles->setCurrentIndex(index);
        // QComboBox emits activated only for a choice the user makes, not for setCurrentIndex, so
        // the test sends the signal itself.
        Q_EMIT styles->activated(index);
        EXPECT_EQ(LoadSelectedTheme(), name);
        EXPECT_EQ(ActiveVisualStyle(), name);
    }
}

TEST_P(SettingsWindowsTest, TheCounterResetWindowOffersItsButtonOnlyWithoutDocumentsOfTheYear)
{
    // Gives the counters something to lose, so that the zeros after the click are the reset's
    // work.
    db().exec(QStringLiteral("UPDATE SERIES SET SeriesNum = 9"));
    {
        TFrmZeroSeriesYear window(db(), *dm);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Μηδενισμός Σειρών "));
        ASSERT_TRUE(window.resetButton()->isEnabled());
        QTest::mouseClick(window.resetButton(), Qt::LeftButton);
        EXPECT_EQ(prompt.texts(), QStringList{SeriesCounterReset::Done});
        EXPECT_EQ(count(QStringLiteral("SERIES"), QStringLiteral("SeriesNum <> 0")), 0);
    }
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat) "
                             "VALUES (77, 7202, 1, ?, 1, 2001, 0)"),
              {QDate(2026, 3, 3)});
    prompt.clear();
    // The window decides while it is being built: the message is there and the button is off
    // before anything is clicked.
    TFrmZeroSeriesYear window(db(), *dm);
    EXPECT_FALSE(window.resetButton()->isEnabled());
    EXPECT_EQ(prompt.texts(), QStringList{SeriesCounterReset::DocumentsPresent});
}

TEST_P(SettingsWindowsTest, ACustomFormIsRegisteredAndTheFieldsEmptied)
{
    TfrAddCustomForm window(db());
    window.show();
    // Needed for the focus check below, since only an active window has a focus widget.
    QApplication::setActiveWindow(&window);
    window.InsertClick();
    EXPECT_EQ(prompt.texts(), QStringList{CustomPrintForms::NoLabel});
    // After the refusal the user can type the missing label straight away.
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(&window, "edSrName"));
    type(&window, "edSrName", QStringLiteral("Τιμολόγιο Β"));
    type(&window, "edSrFileName", QStringLiteral("invoice-b"));
    prompt.clear();
    QTest::mouseClick(child<QPushButton>(&window, "btnInsert"), Qt::LeftButton);
    EXPECT_EQ(prompt.texts(), QStringList{CustomPrintForms::Inserted});
    // Both fields are emptied after a success, so that another form can be entered and a second
    // click does not send the same one again.
    EXPECT_TRUE(child<QLineEdit>(&window, "edSrName")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(&window, "edSrFileName")->text().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SRPRINTFORMS"), QStringLiteral("SrFileName = '_invoice-b'")), 1);
}

TEST_P(SettingsWindowsTest, TheAboutBoxOpensItsLinksThroughTheDesktop)
{
    QList<QUrl> opened;
    // Collects the addresses instead of starting a browser or mail program, and reports each as
    // opened.
    SetExternalLinkOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    TfrAbout about(QStringLiteral("1.3.1.545"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Σχετικά με την Κορβαντέλα"));
    EXPECT_EQ(child<QLabel>(&about, "lblVersion")->text(), QStringLiteral("Έκδοση 1.3.1.545"));
    for (const char* name : {"LinkLabel1", "LinkLabel2", "LinkLabel3"}) {
        auto* link = child<QLabel>(&about, name);
        // Sends the signal a click would send, with the link's real target: the part between the
        // first two quotation marks, so href="x" gives x.
        Q_EMIT link->linkActivated(link->text().section(QLatin1Char('"'), 1, 1));
    }
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(TfrAbout::WebPage), QUrl(TfrAbout::EMail), QUrl(TfrAbout::SupportPage)}));
}

// The main window's entries for these windows.
TEST_P(SettingsWindowsTest, TheMainWindowsEntriesAreEnabled)
{
    // The smallest SharedModules that will do: it hands the windows the fixture's database and
    // data module, which it only refers to and does not own.
    struct Started : SharedModules {
        Started(Database& db, TDmMain& dm) : m_db(db), m_dm(dm) {}
        Database& database() override { return m_db; }
        TDmMain& dmMain() override { return m_dm; }
        Database& m_db;
        TDmMain& m_dm;
    } shared(db(), *dm);
    WindowRegistry registry;
    TfrMain main(registry);
    SettingsModule module;
    // The main window already stands when the windows are registered, so its entries have to be
    // usable without it being built again.
    module.registerWindows(registry, shared);
    for (const char* name : {"showCompany", "showParams", "ShowZeroSeriesYear", "aAddNewPrintForm", "aShowSetStyle", "showAbout"})
        EXPECT_TRUE(main.action(QLatin1String(name))->isEnabled()) << name;
    // Goes by the registered name, so this also checks that the module builds the right window
    // under it, with the title taken from the company.
    TChildBaseForm* company = main.ShowChild(QStringLiteral("TfrCompany"));
    ASSERT_NE(company, nullptr);
    EXPECT_GE(company->sizeHint().height(), 560); // opens at the company window's own size
    EXPECT_EQ(company->windowTitle(), QStringLiteral("DEMO Ο.Ε. Εταιρεία προς επίδειξη"));
    TChildBaseForm* params = main.ShowChild(QStringLiteral("TfrParams"));
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->windowTitle(), QStringLiteral("Παράμετροι"));
}

// Runs each TEST_P above for the values the macro supplies; without it none of them would run.
QV_INSTANTIATE_ENGINES(SettingsWindowsTest);
