/*
 * Exercises the settings of the company and its branches down to the stored columns, and the
 * creation of a register user over HTTP. Tests open a data module, change its record directly and
 * save through saveResult(), which turns a refusal into text; stored() then reads the column past
 * the module. RegisterUserTest adds a local fake register and prepares the settings file and the
 * company row before the module is opened, because the values sent come from there. Secrets are
 * checked both ways: sealed in the column, and equal to the typed text once opened.
 */
#include "clientregister/TeCustomer.h"
#include "settings/Branches.h"
#include "settings/Company.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/net/ServiceEndpoints.h"
#include "shell/security/SecretBox.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/FakeClientRegister.h"
#include "tests/support/FakePeer.h"
#include "tests/support/FakeSmtpServer.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace qv;

namespace {

class CompanySettingsTest : public test::SettingsTest {
protected:
    // The refusal of a save: "field|text", or "saved".
    QString saveResult(TCompanyDM& company)
    {
        try {
            // The tests write to record() directly, so the change has to be announced before
            // save().
            company.fieldChanged();
            // "nothing" is a save() that returned false without refusing. Errors other than
            // FieldError pass through and fail the test.
            return company.save() ? QStringLiteral("saved") : QStringLiteral("nothing");
        } catch (const FieldError& e) {
            return e.field() + QLatin1Char('|') + e.message();
        }
    }
    QVariant stored(const char* column)
    {
        // Reads the row itself, not the module's record, so a value that was set but not written
        // shows up. The column name goes into the SQL as it stands and has to be a literal.
        return db().scalar(QStringLiteral("SELECT %1 FROM COMPANY WHERE COMPANY = 1").arg(QLatin1String(column)));
    }
};

} // namespace

TEST_P(CompanySettingsTest, TheSeededCompanyOpensAndItsChecksRefuseInOrder)
{
    // The dates are tied to the fixture's clock, which has to stand on 14 December 2026: provider
    // 5 then starts today and may be used, while provider 7 starts tomorrow and may not. Provider
    // 6 has long started, so only its inactive flag can refuse it.
    addProvider(5, true, QDate(2026, 12, 14));
    addProvider(6, false, QDate(2024, 1, 1), QStringLiteral("Ανενεργός"));
    addProvider(7, true, QDate(2026, 12, 15), QStringLiteral("Αργότερα"));
    using C = TCompany;
    // The expected text names the first check that fails: with both VAT number and name cleared
    // the answer is AFM. A name of two blanks counts as no name. The provider is looked at only
    // while provider transmission is on, and the tax office only while COMPANYCHECKAFM is on.
    const struct {
        const char* name;
        std::function<void(C&)> change;
        QString expected;
    } cases[] = {
        {"valid as seeded", [](C&) {}, QStringLiteral("saved")},
        {"no VAT number", [](C& c) { c.AFM.clear(); }, QStringLiteral("AFM|") + TCompanyDM::InvalidAfm},
        {"the VAT number before the name", [](C& c) { c.AFM.clear(), c.NAME.clear(); },
         QStringLiteral("AFM|") + TCompanyDM::InvalidAfm},
        {"no name", [](C& c) { c.NAME = QStringLiteral("  "); }, QStringLiteral("NAME|") + TCompanyDM::NoName},
        {"no activity", [](C& c) { c.ACTIVITY.clear(); }, QStringLiteral("ACTIVITY|") + TCompanyDM::NoActivity},
        {"no tax office with the check on", [](C& c) { c.DOYDATA.reset(); },
         QStringLiteral("DOYDATA|") + TCompanyDM::NoTaxOffice},
        {"no tax office with the check off", [](C& c) { c.DOYDATA.reset(), c.COMPANYCHECKAFM = false; },
         QStringLiteral("saved")},
        {"no address", [](C& c) { c.ADDRESS.clear(); }, QStringLiteral("ADDRESS|") + TCompanyDM::NoAddress},
        {"no city", [](C& c) { c.CITY.clear(); }, QStringLiteral("CITY|") + TCompanyDM::NoCity},
        {"no country", [](C& c) { c.CountryID.reset(); }, QStringLiteral("CountryID|") + TCompanyDM::NoCountry},
        {"no installation number", [](C& c) { c.MyData_branchCode.reset(); },
         QStringLiteral("MyData_branchCode|") + TCompanyDM::NoBranchCode},
        {"provider transmission without a provider", [](C& c) { c.MyData_paroxosSubmit = true, c.ProviderId.reset(); },
         QStringLiteral("ProviderId|") + TCompanyDM::NoProvider},
        {"an inactive provider", [](C& c) { c.MyData_paroxosSubmit = true, c.ProviderId = 6; },
         QStringLiteral("ProviderId|") + TCompanyDM::ProviderInactive},
        {"a provider starting tomorrow", [](C& c) { c.MyData_paroxosSubmit = true, c.ProviderId = 7; },
         QStringLiteral("ProviderId|") + TCompanyDM::ProviderStartsLater},
        {"a provider starting today", [](C& c) { c.MyData_paroxosSubmit = true, c.ProviderId = 5; },
         QStringLiteral("saved")},
        {"an inactive provider while transmission is off", [](C& c) { c.MyData_paroxosSubmit = false, c.ProviderId = 6; }, QStringLiteral("saved")},
    };
    // The cases share one database, and a saved case stays for those after it. Once the case with
    // the check off is saved, the row has no tax office and no check, which is why the later cases
    // get past that point. A new case that expects the tax office refusal belongs before it, or
    // has to turn the check on again.
    for (const auto& c : cases) {
        TCompanyDM company(db());
        company.openCompany();
        ASSERT_EQ(company.record().COMPANY, 1);
        // Also shows that an earlier refusal wrote nothing: after the case with the blank name the
        // seeded name is still there.
        ASSERT_EQ(company.record().NAME, QStringLiteral("Εταιρεία προς επίδειξη"));
        c.change(company.record());
        EXPECT_EQ(saveResult(company), c.expected) << c.name;
        if (c.expected != QLatin1String("saved")) {
            // A refused save leaves the record in editing, so the user can correct the field and
            // save again.
            EXPECT_TRUE(company.isEditing()) << c.name;
        }
    }
}

TEST_P(CompanySettingsTest, ASaveWritesWhatChangedAndBlankTextsAsNull)
{
    TCompanyDM company(db());
    company.openCompany();
    company.record().TITLE.clear();
    company.record().GemiNum = QStringLiteral("123456789000");
    company.record().STREETNUMBERENG = QStringLiteral("150A");
    // Qt takes midnight when the date is valid and the time is not, so this is the start of 1
    // March.
    company.record().MyData_StartDateDiak = QDateTime(QDate(2025, 3, 1), QTime());
    EXPECT_EQ(saveResult(company), QStringLiteral("saved"));
    EXPECT_TRUE(stored("TITLE").isNull());
    EXPECT_EQ(stored("GemiNum").toString(), QStringLiteral("123456789000"));
    EXPECT_EQ(stored("STREETNUMBERENG").toString(), QStringLiteral("150A"));
    EXPECT_EQ(StoredDateTime(stored("MyData_StartDateDiak")).date(), QDate(2025, 3, 1));
    // The name was not touched and has to survive a save that changed other columns.
    EXPECT_EQ(stored("NAME").toString(), QStringLiteral("Εταιρεία προς επίδειξη"));
}

TEST_P(CompanySettingsTest, SecretsTypedAreStoredSealedAndAnEmptyFieldKeepsThem)
{
    const QString key = QStringLiteral("sub-key-Ωμέγα-42");
    const QString password = QStringLiteral("gsis-κωδικός");
    {
        // The module lives only in this block; what follows works on the database and on a newly
        // opened one.
        TCompanyDM company(db());
        company.openCompany();
        company.enteredSubscriptionKey() = key;
        company.enteredChkAfmPassword() = password;
        EXPECT_EQ(saveResult(company), QStringLiteral("saved"));
        // The typed text is emptied once stored, so a second save of the same module has no secret
        // to write.
        EXPECT_TRUE(company.enteredSubscriptionKey().isEmpty());
    }
    for (const auto& [column, clear] : {std::pair{"MyData_SubscriptionKey", key}, std::pair{"CHKAFMPASSWD", password}}) {
        const QString held = stored(column).toString();
        EXPECT_TRUE(SecretBox::isSealed(held)) << column;
        // Being marked as sealed is not enough: the typed text must not be readable inside the
        // stored one either.
        EXPECT_FALSE(held.contains(clear)) << column;
        EXPECT_EQ(OpenStoredSecret(held), clear) << column;
    }
    const QString sealedKey = stored("MyData_SubscriptionKey").toString();
    TCompanyDM again(db());
    again.openCompany();
    again.record().PHONE2 = QStringLiteral("2310111111");
    EXPECT_EQ(saveResult(again), QStringLiteral("saved"));
    // Compares the sealed text itself, not what it opens to: a save with the field left empty must
    // not touch the column at all.
    EXPECT_EQ(stored("MyData_SubscriptionKey").toString(), sealedKey);
    EXPECT_EQ(OpenStoredSecret(stored("CHKAFMPASSWD")), password);
}

TEST_P(CompanySettingsTest, TheVatNumberWarningWhileTyping)
{
    // The ninth digit of the number is a check digit. For 09401420 the digits weighted 256, 128,
    // 64 down to 2 add up to 1464, and 1464 mod 11 = 1, so 094014201 passes and 094014202 warns.
    // An empty number does not warn while typing, though a save refuses it, and with the check off
    // even "0" is let through.
    const struct {
        const char* afm;
        bool check;
        bool warns;
    } cases[] = {
        {"0", true, true},          {"09401420A", true, true}, {"094014202", true, true},
        {"094014201", true, false}, {"", true, false},         {"0", false, false},
    };
    TCompanyDM company(db());
    company.openCompany();
    for (const auto& c : cases) {
        // One module serves all the cases, so both fields are set each time and the warning has to
        // follow the record as it now stands.
        company.record().AFM = QString::fromLatin1(c.afm);
        company.record().COMPANYCHECKAFM = c.check;
        EXPECT_EQ(company.AfmWarning(), c.warns) << c.afm << " check " << c.check;
    }
}

TEST_P(CompanySettingsTest, PickersAndTheChosenProvider)
{
    addProvider(5, true, QDate(2025, 2, 1));
    TCompanyDM company(db());
    company.openCompany();
    // The office is switched off after the company was opened and must still be missing below, so
    // the list cannot be one kept from the opening.
    db().exec(QStringLiteral("UPDATE DOYDATA SET ISACTIVE = 0 WHERE DOYDATA = 4216"));
    const QList<LookupItem> offices = company.TaxOffices();
    EXPECT_EQ(offices.size(), count(QStringLiteral("DOYDATA"), QStringLiteral("ISACTIVE = 1")));
    EXPECT_TRUE(std::none_of(offices.begin(), offices.end(), [](const LookupItem& i) { return i.key.toInt() == 4216; }));
    const QList<LookupItem> countries = CountryLookup(db());
    ASSERT_FALSE(countries.isEmpty());
    // The text of a country begins with its own key, as "key - name".
    EXPECT_TRUE(countries.first().text.startsWith(countries.first().key.toString() + QStringLiteral(" - ")));
    EXPECT_FALSE(company.CountryNameEng(1000).isEmpty());
    // Without a country there is no name, and below, without a provider id or with an unknown one,
    // no provider; neither is an error.
    EXPECT_TRUE(company.CountryNameEng(std::nullopt).isEmpty());

    const std::optional<TProviderInfo> provider = company.Provider(5);
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->ProviderName, QStringLiteral("Πάροχος Α"));
    EXPECT_TRUE(provider->ProviderIsActive);
    EXPECT_EQ(provider->ProviderStartDate.date(), QDate(2025, 2, 1));
    EXPECT_EQ(ProviderSubmitTypeText(provider->ProviderSubmitType), QStringLiteral("Μόνο χονδρική"));
    EXPECT_FALSE(company.Provider(99));
    EXPECT_FALSE(company.Provider(std::nullopt));
}

TEST_P(CompanySettingsTest, RegisterServicesAreListedAndDeletedOneByOne)
{
    db().exec(QStringLiteral("INSERT INTO COMPANYePelatesServices (COMPANY, SrvcID, SrvcName) VALUES "
                             "(1, 10, 'Ενοικίαση'), (1, 20, 'Πάρκινγκ')"));
    TCompanyDM company(db());
    company.openCompany();
    ASSERT_EQ(company.RegisterServices().size(), 2);
    EXPECT_EQ(company.RegisterServices().first().SrvcName, QStringLiteral("Ενοικίαση"));
    // The arguments are the service first, then the company. The result tells whether a row went:
    // deleting 10 twice gives false the second time, and so does 20 under company 2, which does
    // not own it.
    EXPECT_TRUE(company.DeleteePlatesService(10, 1));
    EXPECT_FALSE(company.DeleteePlatesService(10, 1));
    EXPECT_FALSE(company.DeleteePlatesService(20, 2));
    ASSERT_EQ(company.RegisterServices().size(), 1);
    EXPECT_EQ(company.RegisterServices().first().SrvcID, 20);

    // A failing statement is rolled back and written to the daily log.
    db().execRaw(QStringLiteral("ALTER TABLE COMPANYePelatesServices RENAME TO COMPANYePelatesServicesOld"));
    EXPECT_FALSE(company.DeleteePlatesService(20, 1));
    // The log is named by category and day, and the day comes from the fixture's clock, not from
    // the computer's date.
    QFile log(DailyLogPath(LogCategory::General, clock.now().date()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains(QStringLiteral("Error deleting service with SrvcID=20 from COMPANYePelatesServices - "
                                             "EDatabaseError - ")));
}

// The register's user creation against the fake register middleware on 127.0.0.1.
class RegisterUserTest : public CompanySettingsTest {
protected:
    static inline const QString SubscriptionKey = QStringLiteral("κλειδί-συνδρομής");

    void SetUp() override
    {
        CompanySettingsTest::SetUp();
        // A skip in the base SetUp() only returns from that function, so it has to be asked for
        // here; otherwise the lines below would go on with a fixture that was not set up.
        if (IsSkipped())
            return;
        home.write(QStringLiteral("cSr.dat"), test::FakeClientRegister::superUserSettings());
        // The key is stored sealed, as a save would leave it, and has to be opened again before it
        // is sent. The address carries a trailing slash, and the request must still arrive at the
        // register's own path.
        db().exec(QStringLiteral("UPDATE COMPANY SET AFM = '094014201', MyData_AADE_UserId = 'demo-user', "
                                 "MyData_SubscriptionKey = ?, ePelatesSrvUrl = ?"),
                  {SealForStorage(SubscriptionKey), reg.url() + QStringLiteral("/")});
    }
    TCompanyDM::RegisterUserResult createUser()
    {
        // The module is opened only now, so a test has to change the COMPANY row or the settings
        // file before calling this.
        TCompanyDM company(db());
        company.openCompany();
        return company.CreateRegisterUser();
    }

    // Created anew with the fixture of each test, and before SetUp() runs, which needs its
    // address.
    test::FakeClientRegister reg;
};

TEST_P(RegisterUserTest, TheUserIdIsStoredSealedAndItsReplyKeptMasked)
{
    const TCompanyDM::RegisterUserResult result = createUser();
    EXPECT_TRUE(result.stored);
    EXPECT_EQ(result.message, TCompanyDM::RegisterUserStored);

    const test::FakeRequest request = reg.requests(test::FakeClientRegister::CreateUser).last();
    // Two pairs of credentials travel in one request: the super user from the settings file in the
    // Authorization header, and the user to be created in the body, whose password is the opened
    // subscription key.
    EXPECT_EQ(request.header("Authorization"),
              "Basic " + (QByteArray(test::FakeClientRegister::SuperUser) + ':' + test::FakeClientRegister::SuperPassword).toBase64());
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    const auto body = request.json();
    EXPECT_EQ(body["username"], "demo-user");
    EXPECT_EQ(body["password"], SubscriptionKey.toStdString());
    EXPECT_EQ(body["afm"], "094014201");

    const QString held = stored("ePelatesPass").toString();
    EXPECT_TRUE(SecretBox::isSealed(held));
    // What is kept is the user id out of the reply, not the password that was sent.
    EXPECT_EQ(OpenStoredSecret(held), QLatin1String(test::FakeClientRegister::UserId));
    // The reply is written to a file named after the VAT number. The field's name remains in it,
    // but the id itself must not, since the column holds it sealed.
    const QString reply = home.read(QStringLiteral("log/094014201 UserData Response.json"));
    EXPECT_TRUE(reply.contains(QStringLiteral("aaedeUserId")));
    EXPECT_FALSE(reply.contains(QLatin1String(test::FakeClientRegister::UserId)));
}

TEST_P(RegisterUserTest, ARefusalStoresNothing)
{
    // The first two replies carry a user id on purpose of the check: status 500 and apiError each
    // have to win over an id that could be stored. The other two have none to offer, an empty
    // object and a text that is not JSON.
    const struct {
        const char* name;
        test::FakeReply reply;
    } cases[] = {
        {"a server error", test::FakeReply::json(500, {{"response", {{"aaedeUserId", "U-1"}}}})},
        {"an api error", test::FakeReply::json(200, {{"response", {{"apiError", "exists"}, {"aaedeUserId", "U-1"}}}})},
        {"no user id", test::FakeReply::json(200, {{"response", nlohmann::json::object()}})},
        {"not JSON", test::FakeReply::text(200, "<html/>")},
    };
    for (const auto& c : cases) {
        // The prepared reply answers the next request only, so it is set again for each case.
        reg.failNext(test::FakeClientRegister::CreateUser, c.reply);
        const TCompanyDM::RegisterUserResult result = createUser();
        EXPECT_FALSE(result.stored) << c.name;
        EXPECT_EQ(result.message, TCompanyDM::RegisterUserFailed) << c.name;
        // The column starts out null and is looked at after each case, so a case that did store
        // something is named.
        EXPECT_TRUE(stored("ePelatesPass").isNull()) << c.name;
    }
}

TEST_P(RegisterUserTest, AVatNumberThatIsNotDigitsNamesNoFile)
{
    // The VAT number becomes part of the reply's file name, so anything but digits is refused.
    // That happens before the call: the register has seen no request.
    db().exec(QStringLiteral("UPDATE COMPANY SET AFM = '../../x'"));
    const TCompanyDM::RegisterUserResult result = createUser();
    EXPECT_FALSE(result.stored);
    EXPECT_EQ(result.message, TCompanyDM::ErrorPrefix + QStringLiteral("Exception - ") + TeCustomer::InvalidAfm);
    EXPECT_TRUE(reg.peer().requests().isEmpty());
}

TEST_P(RegisterUserTest, WithoutTheSuperUserSettingNothingIsSent)
{
    // Overwrites the file from SetUp() with one that names the super user but gives no password;
    // half a setting counts as none.
    home.write(QStringLiteral("cSr.dat"), QStringLiteral("[ClientRegister]\nSuperUser=pspel-admin\n"));
    const TCompanyDM::RegisterUserResult result = createUser();
    EXPECT_FALSE(result.stored);
    EXPECT_EQ(result.message,
              TCompanyDM::ErrorPrefix + QStringLiteral("Exception - ") + RegisterSuperUser::NotConfigured);
    EXPECT_TRUE(reg.peer().requests().isEmpty());
}

TEST_P(RegisterUserTest, AnUnreachableRegisterShowsTheFailure)
{
    // Nothing listens on the port, so the connection itself fails and no reply is ever read.
    db().exec(QStringLiteral("UPDATE COMPANY SET ePelatesSrvUrl = ?"),
              {QStringLiteral("https://127.0.0.1:%1").arg(test::UnusedLocalPort())});
    const TCompanyDM::RegisterUserResult result = createUser();
    EXPECT_FALSE(result.stored);
    // Only the beginning is compared, the prefix and the kind of error; the rest is the
    // transport's own wording.
    EXPECT_TRUE(result.message.startsWith(TCompanyDM::ErrorPrefix + QStringLiteral("EHttpTransportError - ")))
        << result.message.toStdString();
    EXPECT_TRUE(stored("ePelatesPass").isNull());
}

// Branches.
class BranchTest : public test::SettingsTest {
protected:
    QString saveResult(TNewBranchDM& branch)
    {
        try {
            branch.fieldChanged();
            return branch.save() ? QStringLiteral("saved") : QStringLiteral("nothing");
        } catch (const FieldError& e) {
            return e.field() + QLatin1Char('|') + e.message();
        }
    }
    // Sets the fields that the save checks ask for, so a test can spoil one of them and know which
    // refusal to expect.
    static void fill(TBranch& b)
    {
        b.TITLE = QStringLiteral("Κατάστημα Καλαμαριάς");
        b.MYDATA_BRANCHCODE = 1;
        b.ADDRESS = QStringLiteral("Κομνηνών");
        b.ZIP = QStringLiteral("55131");
        b.CITY = QStringLiteral("Καλαμαριά");
    }
};

TEST_P(BranchTest, ChecksInOrderAndTheIdDrawnOnceKeptThroughARefusal)
{
    TNewBranchDM branch(db());
    // An id of -1 starts a new branch of company 1; another id opens the branch that has it.
    branch.NewBranch(1, -1);
    EXPECT_EQ(branch.record().COMPANY, 1);
    EXPECT_TRUE(branch.record().ISACTIVE);
    EXPECT_FALSE(branch.record().ISWHOUSE);
    EXPECT_EQ(saveResult(branch), QStringLiteral("TITLE|") + TNewBranchDM::NoTitle);
    // The id is already drawn although the save was refused for its title. It has to stay with the
    // record, or each further attempt would use up another one.
    const int drawn = branch.record().BRANCHID;
    EXPECT_GT(drawn, 0);

    using B = TBranch;
    const struct {
        std::function<void(B&)> change;
        QString expected;
    } cases[] = {
        {[](B& b) { b.MYDATA_BRANCHCODE.reset(); }, QStringLiteral("MYDATA_BRANCHCODE|") + TNewBranchDM::NoBranchCode},
        {[](B& b) { b.ADDRESS.clear(); }, QStringLiteral("ADDRESS|") + TNewBranchDM::NoAddress},
        {[](B& b) { b.ZIP.clear(); }, QStringLiteral("ZIP|") + TNewBranchDM::NoZip},
        {[](B& b) { b.CITY.clear(); }, QStringLiteral("CITY|") + TNewBranchDM::NoCity},
    };
    for (const auto& c : cases) {
        // Fills the record again each time, which restores the field the case before had cleared.
        fill(branch.record());
        c.change(branch.record());
        EXPECT_EQ(saveResult(branch), c.expected);
    }
    fill(branch.record());
    branch.record().PHONE1.clear();
    EXPECT_EQ(saveResult(branch), QStringLiteral("saved"));
    EXPECT_EQ(branch.record().BRANCHID, drawn);
    // One row after five refusals and one save: the refused attempts wrote nothing.
    EXPECT_EQ(count(QStringLiteral("BRANCH")), 1);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT PHONE1 FROM BRANCH WHERE BRANCHID = ?"), {drawn}).isNull());

    // Saved again: the same branch.
    branch.record().CITY = QStringLiteral("Θεσσαλονίκη");
    // After the first save the module has to update the row it wrote; a second insert would show
    // in the count.
    EXPECT_EQ(saveResult(branch), QStringLiteral("saved"));
    EXPECT_EQ(count(QStringLiteral("BRANCH")), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CITY FROM BRANCH WHERE BRANCHID = ?"), {drawn}).toString(),
              QStringLiteral("Θεσσαλονίκη"));

    TNewBranchDM second(db());
    second.NewBranch(1, -1);
    fill(second.record());
    EXPECT_EQ(saveResult(second), QStringLiteral("saved"));
    // A new module draws its own id, above the one already used.
    EXPECT_GT(second.record().BRANCHID, drawn);
}

TEST_P(BranchTest, AMissingBranchIsNamed)
{
    TNewBranchDM branch(db());
    try {
        branch.NewBranch(1, 321);
        // Reached only if the missing branch was opened without an error.
        FAIL() << "opened";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Το υποκατάστημα με κωδικό 321 δεν βρέθηκε."));
    }
}

// The last test of CompanySettingsTest is defined below this line and is still run: gtest pairs
// tests with their parameters when it starts, not in the order of the source.
QV_INSTANTIATE_ENGINES(CompanySettingsTest);
QV_INSTANTIATE_ENGINES(RegisterUserTest);
QV_INSTANTIATE_ENGINES(BranchTest);

// A company starts in myDATA's test environment: the seeded one, and a row
// made in the window when there is none.
TEST_P(CompanySettingsTest, ANewCompanyStartsInTheTestEnvironment)
{
    // Has to be read before the DELETE, which takes away the row that stored() looks for.
    EXPECT_EQ(stored("MyData_IsProdUrl").toInt(), 0);
    db().exec(QStringLiteral("DELETE FROM COMPANY"));
    TCompanyDM company(db());
    company.openCompany();
    // With no row to edit, openCompany() begins a new record, and the flag checked next is that
    // record's initial value.
    EXPECT_EQ(company.state(), EditState::Insert);
    EXPECT_FALSE(company.record().MyData_IsProdUrl);
}
