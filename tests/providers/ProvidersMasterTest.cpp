/*
 * Tests how electronic invoicing providers are edited, from the data module alone, through the
 * list and edit windows, up to the main window's entry. The data module cases fill a record,
 * change it, announce the change with fieldChanged and then look at the refusal or at the row in
 * E_PROVIDERS. The window cases work on controls found by object name and check the stored row,
 * the messages shown and whether the program was asked to close. Messages go to a recording
 * prompt, and edit windows opened from the list are reached through a scope that SetUp creates
 * once the company database is ready.
 */
#include "masterdata/ui/MasterListModel.h"
#include "providers/ProvidersMaster.h"
#include "providers/ui/ProviderWindows.h"
#include "providers/ui/ProviderWindowsModule.h"
#include "shell/security/SecretBox.h"
#include "shell/ui/TfrMain.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/masterdata/MasterTestKit.h"
#include "tests/masterdata/MasterWindowsTestKit.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace qv;

namespace {

class ProvidersMasterTest : public test::CompanyTest {
protected:
    // The base set-up can skip the test. GoogleTest then leaves out the test body but still runs
    // TearDown, which is why windows is optional: it stays empty and resetting it does nothing.
    void SetUp() override
    {
        test::CompanyTest::SetUp();
        if (!IsSkipped())
            windows.emplace(home.path());
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so that no edit window held by the scope outlives
        // what the base class tears down.
        windows.reset();
        test::CompanyTest::TearDown();
    }

    // A provider that passes every check.
    static void fill(TProvider& p)
    {
        p.ProviderName = QStringLiteral("Πάροχος Δοκιμών");
        p.ProviderWebsite = QStringLiteral("www.paroxos.example");
        p.ProviderStartDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
        // Zero counts as a choice. The field is an optional, and it is the reset one, without a
        // value, that is refused as not chosen.
        p.ProviderSubmitType = 0;
    }
    QVariant stored(const char* column, int id)
    {
        // A column name cannot be a bound parameter, so it is put into the statement's text, while
        // the id is bound. Pass column names written in the tests, nothing else.
        return db().scalar(QStringLiteral("SELECT %1 FROM E_PROVIDERS WHERE ProviderId = ?").arg(QLatin1String(column)), {id});
    }
    int count(const char* sql) { return db().scalar(QString::fromUtf8(sql)).toInt(); }
    static void type(QLineEdit* edit, const QString& text)
    {
        // QLineEdit emits textEdited for a user's typing and not for setText, so the signal is
        // sent by hand. Without it a window that listens for edits would not learn of the new
        // text.
        edit->setText(text);
        Q_EMIT edit->textEdited(text);
    }

    test::TestHome home;
    test::RecordingUserPrompt prompt;
    std::optional<test::MasterWindowsScope> windows;
    // The fixed day decides what counts as a future start date: 1 January 2027, used by the window
    // test, lies after it.
    test::FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0))};
};

} // namespace

// Starts each case from a record that passes and changes what the case's name says, so the first
// refusal can be traced to that change. Three of the eight cases are accepted, and the row counts
// after the loop rely on that number.
TEST_P(ProvidersMasterTest, FieldChecksInOrder)
{
    struct Case {
        const char* name;
        // Runs after fill, so it can clear or replace what fill has set.
        std::function<void(TProvider&)> change;
        // The record field that the refusal points to. It is empty, like the message, where the
        // save is expected to go through.
        const char* field;
        const char* message;
    } cases[] = {
        {"no name nor web site: the name first",
         [](TProvider& p) { p.ProviderName.clear(), p.ProviderWebsite.clear(); }, "ProviderName",
         "Παρακαλώ καταχωρήστε το όνομα του πάροχου."},
        {"no web site", [](TProvider& p) { p.ProviderWebsite.clear(); }, "ProviderWebsite",
         "Παρακαλώ καταχωρήστε την ιστοσελίδα του πάροχου."},
        {"the maker's provider, active, without its server", [](TProvider& p) { p.ProviderName = QStringLiteral("ORVELIK"); },
         "ProviderSendUrl", "Παρακαλώ καταχωρήστε τον server Παροχου\r\nγια τον πάροχο ORVELIK!"},
        {"no start date, also inactive", [](TProvider& p) { p.ProviderStartDate = {}, p.ProviderIsActive = false; },
         "ProviderStartDate", "Εχετε ενεργοποιήσει τον πάροχο αλλά\r\nδεν επιλέξατε ημερομηνία έναρξης!"},
        {"no documents windows->chosen", [](TProvider& p) { p.ProviderSubmitType.reset(); }, "ProviderSubmitType",
         "Δεν επιλέξατε τα παραστατικά\r\nπου θα διαβιβάζονται μέσω παρόχου!"},
        {"the maker's provider inactive", [](TProvider& p) { p.ProviderName = QStringLiteral("ORVELIK"), p.ProviderIsActive = false; },
         "", ""},
        {"the name in other letter case is not checked", [](TProvider& p) { p.ProviderName = QStringLiteral("Orvelik"); }, "",
         ""},
        {"the maker's provider with its server",
         [](TProvider& p) { p.ProviderName = QStringLiteral("ORVELIK"), p.ProviderSendUrl = QStringLiteral("https://orv.example"); },
         "", ""},
    };
    for (const Case& c : cases) {
        // A module of its own for each case, so that no value or refusal carries over from the
        // case before.
        TNewProviderDM dm(db());
        dm.open(OpenMode::Edit, {-1});
        // A new record, opened with the key -1, is active before fill touches it. fill leaves the
        // flag alone, so a case that needs an inactive provider has to switch it off itself.
        EXPECT_TRUE(dm.record().ProviderIsActive) << c.name;
        fill(dm.record());
        c.change(dm.record());
        dm.fieldChanged();
        const auto [field, message] = test::SaveRefusal(dm);
        EXPECT_EQ(field, QLatin1String(c.field)) << c.name;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.name;
    }
    // The three accepted cases are the maker's provider inactive, its name in other letter case,
    // and the maker's provider with its server. A refused case that stored its row anyway would
    // raise the count.
    EXPECT_EQ(count("SELECT COUNT(*) FROM E_PROVIDERS"), 3);
    // Two stored rows bear the name in capitals, one inactive and one active with its server, so
    // the condition on ProviderIsActive leaves one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM E_PROVIDERS WHERE ProviderName = 'ORVELIK' AND ProviderIsActive = 0"), 1);

    TNewProviderDM dm(db());
    // Zero is not another way to ask for a new record, which is what -1 does. It is refused like
    // the unknown 77, with the id in the message.
    for (int id : {0, 77}) {
        try {
            dm.open(OpenMode::Edit, {id});
            ADD_FAILURE() << id;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Ο πάροχος με κωδικό %1 δεν βρέθηκε.").arg(id));
        }
    }
}

// Secrets are stored sealed and never read back into a field; a secret field
// left empty keeps what is stored; other texts left empty are stored as null.
TEST_P(ProvidersMasterTest, SecretsAreSealedAndEmptyTextsAreNull)
{
    // One module is kept through all four saves, so the test also covers a record that is edited
    // further after it was saved.
    TNewProviderDM dm(db());
    dm.open(OpenMode::Edit, {-1});
    fill(dm.record());
    dm.record().ProviderLogin = QStringLiteral("user@example.gr");
    dm.enteredPassword() = QStringLiteral("κωδικός-1");
    dm.enteredApiKey() = QStringLiteral("api-key-1");
    dm.fieldChanged();
    ASSERT_TRUE(dm.save());
    // The save replaces the -1 of the new record with the key the row received, and the later
    // queries depend on it.
    const int id = dm.record().ProviderId;
    ASSERT_GT(id, 0);
    EXPECT_TRUE(dm.enteredPassword().isEmpty()); // wiped once stored
    // The sealed text is kept as it stands in the column, so the comparison after the next save is
    // of the stored value itself and not of the password it opens to.
    const QString pass = stored("ProviderPass", id).toString();
    EXPECT_TRUE(SecretBox::isSealed(pass));
    EXPECT_EQ(OpenStoredSecret(pass), QStringLiteral("κωδικός-1"));
    EXPECT_EQ(OpenStoredSecret(stored("ProviderApiKey", id)), QStringLiteral("api-key-1"));
    // fill sets none of these four, so their empty texts must arrive as null and not as empty
    // strings.
    for (const char* column : {"ProviderLoginUrl", "ProviderSendUrl", "ProviderSendPort", "ParoxosTmplIdentifier"})
        EXPECT_TRUE(stored(column, id).isNull()) << column;

    dm.open(OpenMode::Edit, {id});
    // The field is empty after opening although a password is stored. That is why a save must read
    // an empty entry as "keep": otherwise changing the web site would wipe the password.
    EXPECT_TRUE(dm.enteredPassword().isEmpty());
    dm.record().ProviderWebsite = QStringLiteral("www.allo.example");
    dm.record().ProviderLogin.clear();
    dm.fieldChanged();
    ASSERT_TRUE(dm.save());
    EXPECT_EQ(stored("ProviderPass", id).toString(), pass); // untouched
    EXPECT_TRUE(stored("ProviderLogin", id).isNull());

    // The record is edited on without being opened again. Replacing the password must leave the
    // API key alone, since each secret is kept or replaced by itself.
    dm.enteredPassword() = QStringLiteral("κωδικός-2");
    dm.fieldChanged();
    ASSERT_TRUE(dm.save());
    EXPECT_EQ(OpenStoredSecret(stored("ProviderPass", id)), QStringLiteral("κωδικός-2"));
    EXPECT_EQ(OpenStoredSecret(stored("ProviderApiKey", id)), QStringLiteral("api-key-1"));

    // Any TCP port is stored whole, also above a small integer's range.
    dm.record().ProviderSendPort = 50443;
    dm.fieldChanged();
    ASSERT_TRUE(dm.save());
    // 50443 is above 32767, the top of a signed 16-bit column, and below 65535, the highest TCP
    // port.
    EXPECT_EQ(stored("ProviderSendPort", id).toInt(), 50443);
}

TEST_P(ProvidersMasterTest, TheListOpensANewProviderWhenEmptyAndASaveClosesTheProgram)
{
    TfrProvidersList w(db());
    // The window is a local variable. With this attribute on, closing it would make Qt delete an
    // object that lives on the stack.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Πάροχοι Ηλεκτρονικής Τιμολόγησης"));
    QStringList shown;
    // The actions are asked in a fixed order, and three of the six are expected to be both visible
    // and enabled, so the comparison also fails when a further one appears.
    for (QAction* a : {w.newAction(), w.editAction(), w.copyAction(), w.refreshAction(), w.excelAction(), w.csvAction()})
        if (a->isVisible() && a->isEnabled())
            shown << a->text();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Νέα εγγραφή"), QStringLiteral("Επεξεργασία"), QStringLiteral("Λίστα παρόχων")}));
    QStringList titles;
    for (int c = 0; c < w.model().columnCount(); ++c)
        titles << w.model().headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Κωδικός"), QStringLiteral("Τίτλος"), QStringLiteral("Website"),
                                   QStringLiteral("Ημ/νία έναρξης"), QStringLiteral("Ενεργός")}));

    int closes = 0;
    w.editCurrent(); // an empty list: a new provider
    ASSERT_NE(windows->lastEditor<TfrNewProvider>(), nullptr);
    EXPECT_EQ(windows->lastEditor<TfrNewProvider>()->windowTitle(), QStringLiteral("Νέος πάροχος ηλεκτρ. τιμολόγησης (ΥΠΑΗΕΣ)"));

    // Built by hand, apart from the window the list has opened, so that the callback given as its
    // last argument can count how often the program is asked to close.
    TfrNewProvider editor(db(), OpenMode::Edit, {-1}, nullptr, [&closes] { ++closes; });
    editor.show();
    EXPECT_TRUE(editor.findChild<QCheckBox*>(QStringLiteral("edProviderIsActive"))->isChecked());
    EXPECT_FALSE(editor.deleteAction()->isVisible());
    type(editor.findChild<QLineEdit*>(QStringLiteral("edProviderName")), QStringLiteral("Πάροχος Α"));
    type(editor.findChild<QLineEdit*>(QStringLiteral("edProviderWebsite")), QStringLiteral("www.a.example"));
    // A start date after today is kept, with a warning.
    editor.findChild<QDateEdit*>(QStringLiteral("edProviderStartDate"))->setDate(QDate(2027, 1, 1));
    // By the fixture's clock today is 14 December 2026, so the chosen date is 18 days ahead.
    EXPECT_EQ(prompt.texts(), QStringList{TfrNewProvider::FutureDateText});
    // The third entry, index 2, is read back below as the value 2 in ProviderSubmitType.
    editor.findChild<QComboBox*>(QStringLiteral("edProviderSubmitType"))->setCurrentIndex(2);
    QLineEdit* pass = editor.findChild<QLineEdit*>(QStringLiteral("edEnteredPassword"));
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
    type(pass, QStringLiteral("μυστικό"));
    // Drops the warning about the date, so that the check after the save sees what the save itself
    // said.
    prompt.clear();
    editor.saveRecord();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(prompt.texts(), QStringList{TfrNewProvider::RestartText});
    EXPECT_EQ(closes, 1);
    // No WHERE is needed: the edit window opened from the empty list was not saved, so the table
    // holds the one row stored here.
    EXPECT_EQ(count("SELECT ProviderSubmitType FROM E_PROVIDERS"), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ProviderStartDate FROM E_PROVIDERS")).toDate(), QDate(2027, 1, 1));
    // The open list heard of it.
    EXPECT_EQ(w.model().rowCount(), 1);

    // The stored provider: its secret is not shown; Cancel and close do not end the program.
    const int id = w.currentKey().value(0).toInt();
    // Shares the counter with the first edit window, so closes must still be 1 after this one is
    // cancelled.
    TfrNewProvider again(db(), OpenMode::Edit, {id}, nullptr, [&closes] { ++closes; });
    again.show();
    EXPECT_EQ(again.windowTitle(), QStringLiteral("Μεταβολή παρόχου ηλεκτρ. τιμολόγησης (ΥΠΑΗΕΣ)"));
    EXPECT_TRUE(again.findChild<QLineEdit*>(QStringLiteral("edEnteredPassword"))->text().isEmpty());
    EXPECT_EQ(again.findChild<QLineEdit*>(QStringLiteral("edEnteredPassword"))->placeholderText(),
              TfrNewProvider::StoredSecretHint);
    type(again.findChild<QLineEdit*>(QStringLiteral("edProviderName")), QStringLiteral("Πάροχος Β"));
    prompt.clear();
    prompt.answer(PromptButton::No); // Esc: store the changes? No.
    again.cancelRecord();
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ProviderName FROM E_PROVIDERS")).toString(), QStringLiteral("Πάροχος Α"));
}

// The main window's entry opens the list; a save in its edit window closes the main window.
TEST_P(ProvidersMasterTest, TheMainWindowsEntryOpensTheListAndASaveClosesIt)
{
    test::StartedOverDatabase started(db());
    // The list needs a row here: editCurrent then opens this provider. The test types just the web
    // site and leaves the other required fields to the stored values.
    db().exec(QStringLiteral("INSERT INTO E_PROVIDERS (ProviderName, ProviderWebsite, ProviderStartDate, ProviderSubmitType) "
                             "VALUES ('Πάροχος Α', 'www.a.example', ?, 0)"),
              {QDateTime(QDate(2025, 1, 1), QTime(0, 0))});
    WindowRegistry registry;
    TfrMain main(registry);
    ProviderWindowsModule().registerWindows(registry, started);
    QAction* entry = main.action(QStringLiteral("aShowProvidersList"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    main.show();
    entry->trigger();
    // An assertion and not an expectation, because first() on an empty list is not allowed.
    ASSERT_EQ(main.workWindows().size(), 1);
    auto* list = dynamic_cast<TfrProvidersList*>(main.workWindows().first());
    ASSERT_NE(list, nullptr);
    list->editCurrent();
    auto* editor = windows->lastEditor<TfrNewProvider>();
    ASSERT_NE(editor, nullptr);
    editor->show();
    type(editor->findChild<QLineEdit*>(QStringLiteral("edProviderWebsite")), QStringLiteral("www.b.example"));
    editor->saveRecord();
    // Runs what the save may have left in the event queue before the main window is looked at.
    QApplication::processEvents();
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(prompt.texts(), QStringList{TfrNewProvider::RestartText});
}

// A TEST_P body runs for the parameters its suite is instantiated with. Without this line none of
// the cases above would run.
QV_INSTANTIATE_ENGINES(ProvidersMasterTest);
