/*
 * Runs the payment provider and terminal masters against the test database through both their data
 * modules and their real windows. The module tests start from a record that passes the checks,
 * spoil one thing and compare the refused field and message, then read the stored row back. The
 * window tests type, click and press keys, with questions going to a recording prompt and edit
 * windows reached through a scope that keeps them open. Provider and bank calls go to local fakes,
 * whose address must be written to the provider's row before a check or a pairing is asked for.
 */
#include "masterdata/ui/MasterListModel.h"
#include "payments/PosMasters.h"
#include "payments/ui/PosMasterWindows.h"
#include "shell/app/TDmMain.h"
#include "shell/core/StandardQuestions.h"
#include "shell/security/SecretBox.h"
#include "tests/masterdata/MasterTestKit.h"
#include "tests/masterdata/MasterWindowsTestKit.h"
#include "tests/payments/PosFixture.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeCloudTerminal.h"
#include "tests/support/FakeCooperativeBank.h"
#include "tests/support/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace qv;

namespace {

// The POS masters on a company with the seeded providers (1 Mellon: API key,
// Mellon type; 4 Viva; 10 the middleware), the user's answers recorded and
// the edit windows kept open instead of run modally.
class PosMastersTest : public test::PosDbTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the window scope is built from its home path. It may
        // also skip the test, and the scope then stays empty: returning from a skipped base SetUp
        // does not by itself leave this method, hence the explicit question.
        test::PosDbTest::SetUp();
        if (!IsSkipped())
            windows.emplace(home.path());
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so the scope ends while the base fixture it was
        // built on still stands. On a skipped test the optional is empty and the reset does
        // nothing.
        windows.reset();
        test::PosDbTest::TearDown();
    }

    QVariant stored(const char* table, const char* key, const char* column, int id)
    {
        // The placeholders take column, table and key, which is not the order of the parameters.
        // Names cannot be bound as SQL values, so they are spliced into the text and must be
        // literals from the tests; only the id is bound.
        return db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                               .arg(QLatin1String(column), QLatin1String(table), QLatin1String(key)),
                           {id});
    }
    // Puts text in a field the way a keyboard would, as far as listeners can tell.
    // QLineEdit::setText emits textChanged but not textEdited, which Qt keeps for edits by the
    // user, so that signal is emitted by hand; without it, code that listens for user edits would
    // not notice the new text.
    static void type(QWidget* w, const QString& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(w);
        // Catches a field that was not found or is not a line edit. The assertion returns from
        // this helper only, so the calling test goes on after the failure is reported.
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
        Q_EMIT edit->textEdited(text);
    }
    // Looks the widget up by its object name, "ed" followed by the field's name, so "BaseURL"
    // finds "edBaseURL". The result is null when the name is unknown or when the widget is of
    // another class than W.
    template <class W>
    static W* field(QWidget& window, const char* name)
    {
        return window.findChild<W*>(QStringLiteral("ed") + QLatin1String(name));
    }
    // A provider that passes every check.
    static void fill(TPOSProvider& p, TNewPOSProviderDM& dm)
    {
        p.Name = QStringLiteral("Τράπεζα Δοκιμών");
        p.BaseURL = QStringLiteral("https://pos.example");
        p.AuthURL = QStringLiteral("https://pos.example/auth");
        p.UserName = QStringLiteral("merchant");
        // The typed password lives in the module and not in the record, which is why this helper
        // needs both. The cases that clear it do so through the module too.
        dm.enteredPassword() = QStringLiteral("μυστικό");
        p.ProviderID = QStringLiteral("2");
        p.nspCode = QStringLiteral("NSP1");
        p.ProviderType = PosProviderType::Viva;
    }
    // Gives the texts of the usable commands in the fixed order of the list below, whatever their
    // order on the toolbar. Visibility here is the action's own property, so the answer holds even
    // before the window is shown.
    static QStringList shownCommands(TMasterListWindow& w)
    {
        QStringList shown;
        for (QAction* a : {w.newAction(), w.editAction(), w.copyAction(), w.refreshAction(), w.searchAction(),
                           w.deleteAction(), w.excelAction(), w.csvAction()})
            if (a->isVisible() && a->isEnabled())
                shown << a->text();
        return shown;
    }
    static QStringList titles(TMasterListWindow& w)
    {
        QStringList t;
        for (int c = 0; c < w.model().columnCount(); ++c)
            t << w.model().headerData(c, Qt::Horizontal).toString();
        return t;
    }

    test::RecordingUserPrompt prompt;
    // Optional because it can be built only in SetUp, once the home path exists. It is declared
    // after the prompt and is therefore destroyed before it.
    std::optional<test::MasterWindowsScope> windows;
};

} // namespace

// The provider's checks in their order, each on its field; a type of 0 is
// refused; an empty company code is stored as null, the password sealed.
TEST_P(PosMastersTest, ProviderChecksInOrder)
{
    // Each row spoils the valid provider in one way. An empty field and message mean that the save
    // must succeed. The first row breaks two things at once, which proves the order: with both
    // name and base address missing, the name is the one reported. The comma operator lets a
    // lambda make both changes in one expression.
    struct Case {
        const char* name;
        std::function<void(TPOSProvider&, TNewPOSProviderDM&)> change;
        const char* field;
        QString message;
    } cases[] = {
        {"no name, no addresses: the name first", [](TPOSProvider& p, auto&) { p.Name.clear(), p.BaseURL.clear(); },
         "Name", TNewPOSProviderDM::NoName},
        {"no base address", [](TPOSProvider& p, auto&) { p.BaseURL = QStringLiteral("  "); }, "BaseURL",
         TNewPOSProviderDM::NoBaseUrl},
        {"no login address", [](TPOSProvider& p, auto&) { p.AuthURL.clear(); }, "AuthURL", TNewPOSProviderDM::NoAuthUrl},
        {"no user", [](TPOSProvider& p, auto&) { p.UserName.clear(); }, "UserName", TNewPOSProviderDM::NoUserName},
        {"no password typed nor stored", [](TPOSProvider&, TNewPOSProviderDM& dm) { dm.enteredPassword().clear(); },
         "EnteredPassword", TNewPOSProviderDM::NoPassword},
        {"no tax authority's code, no nspCode", [](TPOSProvider& p, auto&) { p.ProviderID.clear(), p.nspCode.clear(); },
         "ProviderID", TNewPOSProviderDM::NoProviderId},
        {"no nspCode", [](TPOSProvider& p, auto&) { p.nspCode.clear(); }, "nspCode", TNewPOSProviderDM::NoNspCode},
        {"type 0 (Επιλέξτε)", [](TPOSProvider& p, auto&) { p.ProviderType = 0; }, "ProviderType", TNewPOSProviderDM::NoType},
        {"no type", [](TPOSProvider& p, auto&) { p.ProviderType.reset(); }, "ProviderType", TNewPOSProviderDM::NoType},
        {"the redemption address and company code are not required", [](TPOSProvider& p, auto&) { p.RedeemURL.clear(); },
         "", {}},
    };
    for (const Case& c : cases) {
        TNewPOSProviderDM dm(db());
        // The id -1 opens a new record, and the three expectations after it pin its defaults
        // before they are overwritten: active, no API key, type 0. A fresh module per case keeps
        // one case's changes out of the next.
        dm.open(OpenMode::Edit, {-1});
        EXPECT_TRUE(dm.record().IsActive) << c.name;
        EXPECT_FALSE(dm.record().NeedsAPIKey) << c.name;
        EXPECT_EQ(dm.record().ProviderType, 0) << c.name;
        fill(dm.record(), dm);
        c.change(dm.record(), dm);
        // The record was written directly, with no window in between to notice, so the module is
        // told of the change by hand before the save.
        dm.fieldChanged();
        const auto [field, message] = test::SaveRefusal(dm);
        EXPECT_EQ(field, QLatin1String(c.field)) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }
    // The one stored: stamped, the company code null, the password sealed.
    const int id = db().scalar(QStringLiteral("SELECT MAX(POSProviderId) FROM POSProviders")).toInt();
    // The seeded providers end at 10, so 11 is the row of the single accepted case. The nine
    // refused ones must have left nothing behind.
    EXPECT_EQ(id, 11);
    EXPECT_TRUE(stored("POSProviders", "POSProviderId", "CompanyID", id).isNull());
    EXPECT_EQ(StoredDateTime(stored("POSProviders", "POSProviderId", "InsDate", id)), clock.now());
    const QString pass = stored("POSProviders", "POSProviderId", "Pass", id).toString();
    EXPECT_TRUE(SecretBox::isSealed(pass));
    EXPECT_EQ(OpenStoredSecret(pass), QStringLiteral("μυστικό"));

    TNewPOSProviderDM dm(db());
    // One module serves both ids, so a failed open must leave it fit for another attempt. The
    // failure line is reached only if the open does not throw.
    for (int missing : {0, 77}) {
        try {
            dm.open(OpenMode::Edit, {missing});
            ADD_FAILURE() << missing;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Ο πάροχος με κωδικό %1 δεν βρέθηκε.").arg(missing));
        }
    }
}

// The list of the seeded providers, edited as a user does: the type drives
// "Χρήση API Key", a missing field is refused with its message and focused,
// the stored password is kept when its field stays empty, Esc over an
// unchanged provider still asks.
TEST_P(PosMastersTest, AUserEditsAProviderFromTheList)
{
    TfrPOSProviders w(db());
    // The window is a local variable. With delete-on-close set, closing it would make Qt delete an
    // object that was never allocated with new.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Πάροχοι πληρωμών μέσω POS"));
    EXPECT_EQ(shownCommands(w), (QStringList{QStringLiteral("Επεξεργασία"), QStringLiteral("Λίστα παρόχων")}));
    EXPECT_EQ(titles(w), (QStringList{QStringLiteral("Κωδικός"), QStringLiteral("Όνομα παρόχου"), QStringLiteral("BaseURL"),
                                      QStringLiteral("Καταχωρήθηκε"), QStringLiteral("Ενεργός")}));
    // An assertion and not an expectation, because the lines that follow read and select row 0.
    ASSERT_EQ(w.list().rowCount(), 10);
    EXPECT_EQ(w.model().index(0, 1).data().toString(), QStringLiteral("Mellon"));
    EXPECT_EQ(w.model().index(0, 4).data().toString(), QStringLiteral("Όχι"));

    w.resize(760, 320);
    test::SaveScreenshot(&w, QStringLiteral("pos-providers-list"));
    w.selectRow(0);
    QTest::keyClick(w.grid(), Qt::Key_Return);
    auto* editor = windows->lastEditor<TfrNewPOSProvider>();
    ASSERT_NE(editor, nullptr);
    editor->show();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Μεταβολή παρόχου πληρωμών μέσω POS"));
    EXPECT_FALSE(editor->deleteAction()->isVisible());
    auto* kind = field<QComboBox>(*editor, "ProviderType");
    auto* needsKey = field<QCheckBox>(*editor, "NeedsAPIKey");
    EXPECT_EQ(kind->currentText(), QStringLiteral("Mellon"));
    EXPECT_TRUE(needsKey->isChecked());
    // The type's value doubles as the index in the combo box, with index 0 left for the "Επιλέξτε"
    // entry. Choosing Viva must untick the API key box and going back to Mellon must tick it
    // again, so the box follows both ways.
    kind->setCurrentIndex(PosProviderType::Viva);
    EXPECT_FALSE(needsKey->isChecked());
    kind->setCurrentIndex(PosProviderType::Mellon);
    EXPECT_TRUE(needsKey->isChecked());

    // The seeded provider has no addresses yet: the first missing one is named.
    editor->saveRecord();
    // The seeded name passes, so the base address is the first check to fail, although the login
    // address, user and password are missing as well. One save gives one message, and the window
    // stays open for the corrections.
    EXPECT_EQ(prompt.texts(), QStringList{TNewPOSProviderDM::NoBaseUrl});
    EXPECT_TRUE(editor->isVisible());
    type(field<QLineEdit>(*editor, "BaseURL"), QStringLiteral("https://mellon.example/api"));
    type(field<QLineEdit>(*editor, "AuthURL"), QStringLiteral("https://mellon.example/auth"));
    type(field<QLineEdit>(*editor, "UserName"), QStringLiteral("merchant"));
    auto* pass = field<QLineEdit>(*editor, "EnteredPassword");
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
    type(pass, QStringLiteral("s3cret"));
    type(field<QLineEdit>(*editor, "ProviderID"), QStringLiteral("2"));
    type(field<QLineEdit>(*editor, "nspCode"), QStringLiteral("NSP1"));
    // Forgets the refusal above, so that whatever is recorded from here on comes from the second
    // save.
    prompt.clear();
    editor->saveRecord();
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(stored("POSProviders", "POSProviderId", "BaseURL", 1).toString(), QStringLiteral("https://mellon.example/api"));
    EXPECT_EQ(StoredDateTime(stored("POSProviders", "POSProviderId", "UpdDate", 1)), clock.now());
    EXPECT_TRUE(stored("POSProviders", "POSProviderId", "InsDate", 1).isNull()); // a seeded row
    // Kept in its sealed form for the comparison after the second window closes: an untouched
    // password field must leave the column's text exactly as it was, not merely a text that opens
    // to the same password.
    const QString sealed = stored("POSProviders", "POSProviderId", "Pass", 1).toString();
    EXPECT_EQ(OpenStoredSecret(sealed), QStringLiteral("s3cret"));
    EXPECT_EQ(w.model().index(0, 2).data().toString(), QStringLiteral("https://mellon.example/api")); // the list refreshed

    // Again: the password field starts empty and, left so, keeps the stored one;
    // Esc over the unchanged provider asks, and Yes closes it.
    TfrNewPOSProvider again(db(), OpenMode::Edit, {1});
    again.show();
    // Qt matches window shortcuts against the active window, so this one is made active before a
    // key is sent to it.
    QApplication::setActiveWindow(&again);
    EXPECT_TRUE(field<QLineEdit>(again, "EnteredPassword")->text().isEmpty());
    EXPECT_EQ(field<QLineEdit>(again, "EnteredPassword")->placeholderText(), TMasterEditWindow::StoredSecretHint);
    EXPECT_EQ(field<QLineEdit>(again, "UpdDate")->text(), clock.now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    prompt.clear();
    // The answer has to be waiting before the key is pressed, because the question is raised and
    // answered inside the key click.
    prompt.answer(PromptButton::Yes);
    QTest::keyClick(field<QLineEdit>(again, "Name"), Qt::Key_Escape);
    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmSave});
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(stored("POSProviders", "POSProviderId", "Pass", 1).toString(), sealed);

    // A provider that does not exist: the window does not open.
    prompt.clear();
    // With its list closed the window has no current row, and the edit command then asks for id 0,
    // which is the number in the message.
    w.list().close();
    w.editCurrent();
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Ο πάροχος με κωδικό 0 δεν βρέθηκε.")});
}

// The terminal's checks in their order; a Mellon-type provider with API keys
// needs one; empty texts are stored as null; the key is sealed.
TEST_P(PosMastersTest, TerminalChecksInOrder)
{
    // The changes take the whole module here, because the typed API key is held outside the
    // record. Provider 1 is of the Mellon type and uses API keys, so clearing the key is refused;
    // the same clearing under provider 4, Viva, is accepted.
    struct Case {
        const char* name;
        std::function<void(TNewPOSTerminalDM&)> change;
        const char* field;
        QString message;
    } cases[] = {
        {"no provider, no name", [](auto& dm) { dm.record().POSProviderId.reset(), dm.record().POSName.clear(); },
         "POSProviderId", TNewPOSTerminalDM::NoProvider},
        {"no name", [](auto& dm) { dm.record().POSName = QStringLiteral(" "); }, "POSName", TNewPOSTerminalDM::NoName},
        {"no terminal id", [](auto& dm) { dm.record().POSTerminalID.clear(); }, "POSTerminalID",
         TNewPOSTerminalDM::NoTerminalId},
        {"a Mellon provider with API keys, none paired", [](auto& dm) { dm.enteredApiKey().clear(); }, "EnteredApiKey",
         TNewPOSTerminalDM::NoApiKey},
        {"Viva needs no key", [](auto& dm) { dm.record().POSProviderId = 4, dm.enteredApiKey().clear(); }, "", {}},
        {"a Mellon provider with a key", [](auto&) {}, "", {}},
    };
    for (const Case& c : cases) {
        TNewPOSTerminalDM dm(db(), TMyDataRec());
        dm.open(OpenMode::Edit, {-1});
        EXPECT_TRUE(dm.record().IsActive) << c.name;
        dm.record().POSProviderId = 1;
        dm.record().POSName = QStringLiteral("Ταμείο 1");
        dm.record().POSTerminalID = QStringLiteral("T-1");
        dm.enteredApiKey() = QStringLiteral("KEY-1");
        c.change(dm);
        dm.fieldChanged();
        const auto [field, message] = test::SaveRefusal(dm);
        EXPECT_EQ(field, QLatin1String(c.field)) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }
    // Two of the six cases are accepted, one under Viva and one under Mellon, so there are two
    // rows and the provider's id alone is enough to find each of them below.
    EXPECT_EQ(count(QStringLiteral("PosTerminals")), 2);
    const int viva = db().scalar(QStringLiteral("SELECT POSID FROM PosTerminals WHERE POSProviderId = 4")).toInt();
    // The Viva case cleared its key and no case sets the URL code. Both must be stored as null and
    // not as empty text.
    for (const char* column : {"POSAPIKey", "POSIDURL"})
        EXPECT_TRUE(stored("PosTerminals", "POSID", column, viva).isNull()) << column;
    const int mellon = db().scalar(QStringLiteral("SELECT POSID FROM PosTerminals WHERE POSProviderId = 1")).toInt();
    EXPECT_EQ(OpenStoredSecret(stored("PosTerminals", "POSID", "POSAPIKey", mellon)), QStringLiteral("KEY-1"));
    EXPECT_EQ(StoredDateTime(stored("PosTerminals", "POSID", "InsDate", mellon)), clock.now());

    TNewPOSTerminalDM dm(db(), TMyDataRec());
    try {
        dm.open(OpenMode::Edit, {0});
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Το τερματικό με κωδικό 0 δεν βρέθηκε."));
    }
}

// A new terminal from the list, typed in as a user does; the pairing controls
// follow the provider; the window stays open after the save; the check refuses
// a terminal with unsaved changes and asks the provider for a stored one.
TEST_P(PosMastersTest, AUserAddsATerminalAndChecksIt)
{
    test::FakeCloudTerminal fake(test::FakeCloudTerminal::Api::MellonGroup);
    // Provider 1 is pointed at the fake before the windows are built, so the later check talks to
    // the fake's own address.
    configureProvider(1, fake.baseUrl());
    TfrPOSTerminals w(db(), TMyDataRec());
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Τερματικά POS"));
    EXPECT_EQ(shownCommands(w), (QStringList{QStringLiteral("Νέα εγγραφή"), QStringLiteral("Επεξεργασία"),
                                              QStringLiteral("Λίστα τερματικών")}));
    EXPECT_EQ(titles(w), (QStringList{QStringLiteral("Κωδικός"), QStringLiteral("Ονομασία"), QStringLiteral("Πάροχος"),
                                      QStringLiteral("TerminalID"), QStringLiteral("Ενεργό")}));
    // Edit on an empty list names terminal 0.
    w.editCurrent();
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Το τερματικό με κωδικό 0 δεν βρέθηκε.")});

    w.newRecord();
    auto* editor = windows->lastEditor<TfrNewPOSTerminal>();
    ASSERT_NE(editor, nullptr);
    editor->show();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Νέο τερματικό POS"));
    QWidget* apiKey = editor->fieldWidget(QStringLiteral("EnteredApiKey"));
    QWidget* idUrl = editor->fieldWidget(QStringLiteral("POSIDURL"));
    // No provider has been chosen yet, so the pairing controls are off. Viva leaves them off and
    // Mellon turns them on, which the steps below go through in that order.
    EXPECT_FALSE(apiKey->isEnabled());
    EXPECT_FALSE(idUrl->isEnabled());
    EXPECT_FALSE(editor->authorizationCodeEdit()->isEnabled());
    EXPECT_FALSE(editor->pairingButton()->isVisible());
    EXPECT_EQ(editor->pairingButton()->toolTip(), TNewPOSTerminalDM::PairingHint);

    type(field<QLineEdit>(*editor, "POSName"), QStringLiteral("Ταμείο 1"));
    auto* provider = field<QComboBox>(*editor, "POSProviderId");
    // Chosen by name, since the position of a provider in the combo box need not equal its id.
    provider->setCurrentIndex(provider->findText(QStringLiteral("Viva")));
    EXPECT_FALSE(apiKey->isEnabled());
    EXPECT_FALSE(idUrl->isEnabled());
    provider->setCurrentIndex(provider->findText(QStringLiteral("Mellon")));
    EXPECT_TRUE(apiKey->isEnabled());
    EXPECT_TRUE(idUrl->isEnabled());
    EXPECT_TRUE(editor->authorizationCodeEdit()->isEnabled());
    EXPECT_TRUE(editor->pairingButton()->isVisible());
    type(field<QLineEdit>(*editor, "POSTerminalID"), QLatin1String(test::FakeCloudTerminal::TerminalId));

    // The check refuses a terminal not stored yet.
    prompt.clear();
    editor->checkButton()->click();
    EXPECT_EQ(prompt.texts(), QStringList{TNewPOSTerminalDM::SaveBeforeCheck});

    // Without a key the Mellon terminal cannot be saved; typed in, it can.
    editor->saveRecord();
    // The prompt was not cleared after the refused check, so it holds two messages by now and the
    // newest is taken.
    EXPECT_EQ(prompt.texts().last(), TNewPOSTerminalDM::NoApiKey);
    type(apiKey, QLatin1String(test::FakeCloudTerminal::ApiKey));
    prompt.clear();
    editor->saveRecord();
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(editor->isVisible()); // a terminal's window stays open
    EXPECT_FALSE(editor->pairingButton()->isVisible()); // a key is stored
    EXPECT_EQ(qobject_cast<QLineEdit*>(apiKey)->placeholderText(), TMasterEditWindow::StoredSecretHint);
    ASSERT_EQ(count(QStringLiteral("PosTerminals")), 1);
    // The id is read from the module after the save, because a new record gets it only then.
    const int posId = editor->Data().record().POSID;
    EXPECT_TRUE(qobject_cast<QLineEdit*>(apiKey)->text().isEmpty()); // never shown back
    EXPECT_FALSE(field<QLineEdit>(*editor, "InsDate")->text().isEmpty());
    ASSERT_EQ(w.list().rowCount(), 1);
    EXPECT_EQ(w.model().index(0, 2).data().toString(), QStringLiteral("Mellon"));
    test::SaveScreenshot(editor, QStringLiteral("pos-terminal-edit"));
    w.resize(640, 240);
    test::SaveScreenshot(&w, QStringLiteral("pos-terminals-list"));

    // Stored: the provider lists the terminal; then one it does not list.
    editor->checkButton()->click();
    // Nothing has cleared the prompt since before the save. A single message therefore also shows
    // that the save and the refresh of the list stayed silent.
    EXPECT_EQ(prompt.texts(), QStringList{TNewPOSTerminalDM::Active});
    // Changing the terminal id makes the open record differ from the stored one, so the check is
    // refused until it is saved. Once stored, T-99 reaches the provider, whose list lacks it, and
    // the answer turns from active to not active.
    type(field<QLineEdit>(*editor, "POSTerminalID"), QStringLiteral("T-99"));
    prompt.clear();
    editor->checkButton()->click();
    EXPECT_EQ(prompt.texts(), QStringList{TNewPOSTerminalDM::SaveBeforeCheck});
    editor->saveRecord();
    prompt.clear();
    editor->checkButton()->click();
    EXPECT_EQ(prompt.texts(), QStringList{TNewPOSTerminalDM::NotActive});
    // The second save was made with the key field empty, so this shows that an empty field keeps
    // the stored key instead of clearing it.
    EXPECT_EQ(OpenStoredSecret(stored("PosTerminals", "POSID", "POSAPIKey", posId)),
              QLatin1String(test::FakeCloudTerminal::ApiKey));

    // A terminal without its id cannot be checked.
    db().exec(QStringLiteral("UPDATE PosTerminals SET POSTerminalID = NULL WHERE POSID = ?"), {posId});
    // A save refuses an empty terminal id, so the row was emptied by SQL. A new module is opened
    // afterwards because the window's own module still holds the record with its id.
    TNewPOSTerminalDM bare(db(), TMyDataRec());
    bare.open(OpenMode::Edit, {posId});
    EXPECT_EQ(test::errorOf([&] { bare.CheckTerminal(); }), TNewPOSTerminalDM::CheckWithoutTerminalId);
}

// Pairing turns the code a terminal shows into its API key and, for a
// terminal without its URL code, looks that up in the provider's list.
TEST_P(PosMastersTest, PairingATerminal)
{
    // The rows trace the outcomes. Code " 123456 " with T-77 gives API-KEY-77 and looks up
    // term-77, so blanks around the code do no harm. T-99 gets the key but finds no URL code. A
    // URL code of "mine" stays even though the list holds term-77 for that terminal.
    struct Case {
        const char* name;
        test::FakeCloudTerminal::Api api;
        int providerId;
        QString code;
        QString terminalId;
        QString idUrl;
        TNewPOSTerminalDM::Pairing outcome;
        QString key;      // the key waiting in the record
        QString urlAfter; // the URL code after the pairing
    } cases[] = {
        {"a code of blanks changes nothing", test::FakeCloudTerminal::Api::MellonGroup, 1, QStringLiteral("   "),
         QStringLiteral("T-77"), {}, TNewPOSTerminalDM::Pairing::NoCode, {}, {}},
        {"a code the provider refuses", test::FakeCloudTerminal::Api::MellonGroup, 1, QStringLiteral("999999"),
         QStringLiteral("T-77"), {}, TNewPOSTerminalDM::Pairing::NoKey, {}, {}},
        {"paired, the URL code looked up", test::FakeCloudTerminal::Api::MellonGroup, 1, QStringLiteral(" 123456 "),
         QStringLiteral("T-77"), {}, TNewPOSTerminalDM::Pairing::Paired, QStringLiteral("API-KEY-77"),
         QStringLiteral("term-77")},
        {"paired, the terminal not in the provider's list", test::FakeCloudTerminal::Api::MellonGroup, 1,
         QStringLiteral("123456"), QStringLiteral("T-99"), {}, TNewPOSTerminalDM::Pairing::PairedWithoutUrl,
         QStringLiteral("API-KEY-77"), {}},
        {"paired, a URL code already set is kept", test::FakeCloudTerminal::Api::MellonGroup, 1,
         QStringLiteral("123456"), QStringLiteral("T-77"), QStringLiteral("mine"), TNewPOSTerminalDM::Pairing::Paired,
         QStringLiteral("API-KEY-77"), QStringLiteral("mine")},
        {"the middleware's own list and names", test::FakeCloudTerminal::Api::Middleware, 10, QStringLiteral("123456"),
         QStringLiteral("T-77"), {}, TNewPOSTerminalDM::Pairing::Paired, QStringLiteral("API-KEY-77"),
         QStringLiteral("term-77")},
    };
    for (const Case& c : cases) {
        test::FakeCloudTerminal fake(c.api);
        // Each case has its own fake, so the provider's address is written again every time,
        // before the pairing uses it.
        configureProvider(c.providerId, fake.baseUrl());
        TNewPOSTerminalDM dm(db(), TMyDataRec());
        dm.open(OpenMode::Edit, {-1});
        dm.record().POSProviderId = c.providerId;
        dm.record().POSName = QStringLiteral("Ταμείο");
        dm.record().POSTerminalID = c.terminalId;
        dm.record().POSIDURL = c.idUrl;
        EXPECT_EQ(dm.CreateApiKey(c.code), c.outcome) << c.name;
        EXPECT_EQ(dm.enteredApiKey(), c.key) << c.name;
        EXPECT_EQ(dm.record().POSIDURL, c.urlAfter) << c.name;
        // The two cases without a key stop here: a Mellon terminal with no key would be refused by
        // the save.
        if (c.key.isEmpty())
            continue;
        // Pairing only leaves the key waiting in the module; it is the save that seals it into the
        // row. This must also work when the URL code was not found.
        ASSERT_TRUE(dm.save()) << c.name;
        EXPECT_EQ(OpenStoredSecret(stored("PosTerminals", "POSID", "POSAPIKey", dm.record().POSID)), c.key) << c.name;
    }
    // The middleware's terminals were written to the log as they were looked at.
    EXPECT_TRUE(snapshot(TNewPOSTerminalDM::TerminalLogName(QStringLiteral("T-77"))).contains("\"TerminalId\": \"T-78\""));
}

// The check of a terminal at a cooperative bank logs in with the company's
// VAT number as it stands at the check: the terminals' window (the company
// read at the program's start) stays open while another workstation mends the
// company's VAT number, and the next check goes with the mended one.
TEST_P(PosMastersTest, ATerminalsCheckGoesByTheCompanysVatNumberAsItStandsThen)
{
    test::FakeCooperativeBank bank;
    configureProvider(9, bank.baseUrl(), QLatin1String(test::FakeCooperativeBank::User),
                      QLatin1String(test::FakeCooperativeBank::Password));
    const int posId = addTerminal(9, QStringLiteral("Ταμείο 1"), QLatin1String(test::FakeCooperativeBank::TerminalId),
                                  QString(), QString());
    // Must come before the company is read two lines down, so that the value read at the start is
    // the one the bank does not know.
    db().exec(QStringLiteral("UPDATE COMPANY SET AFM = '094019245'"));
    TDmMain main(db(), 0, 0, QStringLiteral("test"));
    main.GetMyDataRec(); // read at the start
    // The module is given the main data module itself and not a copy of the company's data, which
    // leaves it a way to the present values at each check.
    TNewPOSTerminalDM terminal(db(), main); // the window opens
    terminal.open(OpenMode::Edit, {posId});
    EXPECT_FALSE(terminal.CheckTerminal()) << "a VAT number the bank does not know";
    // Written over a second connection, as another workstation would do it, so this program's own
    // objects get no word of the change.
    testDb().openAnother()->exec(
        QStringLiteral("UPDATE COMPANY SET AFM = ?"), {QLatin1String(test::FakeCooperativeBank::VatNumber)});
    // The same open module succeeds, with no reopening and no new reading of the company by the
    // test. The single login counted next belongs to this check, so the refused attempt is not
    // counted as one.
    EXPECT_TRUE(terminal.CheckTerminal());
    EXPECT_EQ(bank.logins(), 1);
}

// The window reports the pairing's outcomes as information and keeps the key
// for the save.
TEST_P(PosMastersTest, AUserPairsATerminalInItsWindow)
{
    test::FakeCloudTerminal fake(test::FakeCloudTerminal::Api::MellonGroup);
    configureProvider(1, fake.baseUrl());
    const int posId = addTerminal(1, QStringLiteral("Ταμείο 2"), QStringLiteral("T-99"), QString(), QString());
    // The pairing button is shown only while no key is stored, so the key is emptied here, before
    // the window reads the row.
    db().exec(QStringLiteral("UPDATE PosTerminals SET POSAPIKey = NULL WHERE POSID = ?"), {posId});
    TfrNewPOSTerminal editor(db(), TMyDataRec(), OpenMode::Edit, {posId});
    editor.show();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Μεταβολή τερματικού POS"));
    EXPECT_TRUE(editor.pairingButton()->isVisible());
    EXPECT_TRUE(editor.authorizationCodeEdit()->isEnabled());
    editor.authorizationCodeEdit()->setText(QStringLiteral("  "));
    editor.pairingButton()->click();
    EXPECT_EQ(prompt.texts(), QStringList{TNewPOSTerminalDM::NoAuthorizationCode});
    EXPECT_FALSE(editor.saveAction()->isEnabled()); // nothing changed

    prompt.clear();
    editor.authorizationCodeEdit()->setText(QLatin1String(test::FakeCloudTerminal::ActivationCode));
    editor.pairingButton()->click();
    // T-99 is not in the fake's list, so the pairing yields a key but no URL code, and the window
    // reports exactly that. The key counts as a change all the same: the save command becomes
    // enabled, and the save stores the key with the URL code left null.
    EXPECT_EQ(prompt.texts(), QStringList{TNewPOSTerminalDM::NoTerminalUrl});
    EXPECT_TRUE(editor.saveAction()->isEnabled());
    editor.saveRecord();
    EXPECT_EQ(OpenStoredSecret(stored("PosTerminals", "POSID", "POSAPIKey", posId)),
              QLatin1String(test::FakeCloudTerminal::ApiKey));
    EXPECT_TRUE(stored("PosTerminals", "POSID", "POSIDURL", posId).isNull());
}

QV_INSTANTIATE_ENGINES(PosMastersTest);
