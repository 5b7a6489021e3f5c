/*
 * Checks how register services, accounts, clients and document correlations are stored, and how a
 * correlation runs from the plate search to the recorded row. The store tests call the database
 * functions directly and read the rows back. The vehicle tests put entries into the fake register,
 * search them through TVehicleMarkDM and register a document's MARK on a row. They then compare
 * three traces: the texts shown to the user, the requests the fake received and the rows in the
 * correlation table. A search has to come before RegisterMark, which takes an index into the rows
 * found.
 */
#include "clientregister/RegisterCorrelations.h"
#include "clientregister/RegisterServices.h"
#include "clientregister/VehicleMark.h"
#include "shell/core/IniFiles.h"
#include "tests/clientregister/RegisterFixture.h"
#include "tests/support/ErrorOf.h"

using namespace qv;
using json = nlohmann::ordered_json;

namespace {

// Adds nothing to the fixture; it gives the store tests a suite name of their own to be
// instantiated under.
class RegisterStoreTest : public test::RegisterTest {};

// The correlation of a document with a vehicle's entry, as the dialog and the
// editor's tab run it, against the fake register.
class VehicleMarkTest : public test::RegisterTest {
protected:
    void SetUp() override
    {
        test::RegisterTest::SetUp();
        if (IsSkipped())
            return;
        // The company has no service until this row; type 20 is also the one the client is made
        // for.
        addService(20);
        client = clients.GetCustomer(20, TRegisterAccount::ofCompany(db()));
        ASSERT_TRUE(client);
    }
    // Goes through the same start checks as the program, so it raises for a document without a
    // MARK or a company without a service.
    TRegisterDocument document(int invId) { return TRegisterCorrelationStart::ofDocument(db(), invId).document; }
    // Returns the id the fake gave the entry. The defaults describe one that fits the retail
    // document: kind 1 and no correlated marks, so a plain search lists it.
    qint64 entry(int state, std::optional<int> kind = 1, QList<qint64> marks = {})
    {
        return reg.add({.branch = Branch, .plate = QStringLiteral("IKA1234"), .state = state, .invoiceKind = kind,
                        .correlatedMarks = std::move(marks)});
    }
    // The dialog's search of the document's plate and a MARK for the only row.
    void correlate(TVehicleMarkDM& dm)
    {
        dm.Search(dm.PlateNumber());
        // A failed ASSERT leaves only this helper: RegisterMark is skipped, but the calling test
        // goes on with its own checks.
        ASSERT_EQ(dm.rows().size(), 1);
        dm.RegisterMark(0);
    }

    TRegisterClients clients;
    // Borrowed from clients, which hands out the same pointer for a type until that type is
    // removed.
    TeCustomer* client = nullptr;
};

} // namespace

TEST_P(RegisterStoreTest, AServiceIsAddedOnceUnderItsDescription)
{
    AddRegisterService(db(), 1, 21);
    // The repeat raises nothing and adds no row, which the size of 2 below confirms.
    AddRegisterService(db(), 1, 21);
    AddRegisterService(db(), 1, 10);
    AddRegisterService(db(), 2, 30);
    // 11 is not an offered service, so it is refused with a text instead of being stored without a
    // name.
    EXPECT_EQ(test::errorOf([&] { AddRegisterService(db(), 1, 11); }), RegisterServiceTexts::ChooseService);

    const QList<TRegisterService> own = CompanyRegisterServices(db(), 1);
    ASSERT_EQ(own.size(), 2);
    // 10 was added after 21 but comes first, so the rows are ordered by SrvcID and not by
    // insertion.
    EXPECT_EQ(own[0].SrvcID, 10);
    EXPECT_EQ(own[0].SrvcName, QStringLiteral("Υπηρεσίες ενοικίασης αυτοκινήτων"));
    EXPECT_EQ(own[1].SrvcName, QStringLiteral("Υπηρεσίες πλυντηρίου αυτοκινήτων"));
    // The add dialog lists every company's rows.
    EXPECT_EQ(AllRegisterServices(db()).size(), 3);
    EXPECT_EQ(RegisterServiceLines(own),
              (QStringList{QStringLiteral("10=Υπηρεσίες ενοικίασης αυτοκινήτων"), QStringLiteral("21=Υπηρεσίες πλυντηρίου αυτοκινήτων")}));

    // Of the four items, x is not a number and is dropped. 99 is a number without a known
    // description, so it stays with an empty name, giving 20, 99 and 30 in the order of the file.
    home.write(QStringLiteral("services.ini"), QStringLiteral("[Customer]\nServiceTypes=20, x,99,30\n"));
    const QList<TRegisterService> fromIni = RegisterServicesFromIni(IniFile(home.file(QStringLiteral("services.ini"))));
    ASSERT_EQ(fromIni.size(), 3);
    EXPECT_EQ(fromIni[0].SrvcName, QStringLiteral("Υπηρεσίες πάρκινγκ"));
    EXPECT_EQ(fromIni[1].SrvcID, 99);
    EXPECT_TRUE(fromIni[1].SrvcName.isEmpty());
    EXPECT_EQ(fromIni[2].SrvcName, QStringLiteral("Συνεργεία αυτοκινήτων"));
}

TEST_P(RegisterStoreTest, ACorrelationIsRecordedOnce)
{
    TRegisterCorrelations store(db());
    const QString id = QStringLiteral("900000000123");
    EXPECT_FALSE(store.CorrelationExists(RetailDoc, RetailMark, id, QStringLiteral("IKA1234")));
    store.AddToePelatesCorrelated(RetailDoc, RetailMark, id, QStringLiteral("IKA1234"));
    EXPECT_TRUE(prompt.texts().isEmpty());
    EXPECT_TRUE(store.CorrelationExists(RetailDoc, RetailMark, id, QStringLiteral("IKA1234")));
    // One different character in the plate makes it another correlation; the document, MARK and
    // entry id alone do not decide.
    EXPECT_FALSE(store.CorrelationExists(RetailDoc, RetailMark, id, QStringLiteral("IKA1235")));

    // The same four values again: one row, and the user is told nothing was added.
    store.AddToePelatesCorrelated(RetailDoc, RetailMark, id, QStringLiteral("IKA1234"));
    EXPECT_EQ(correlations(), 1);
    EXPECT_EQ(prompt.texts(), QStringList{TRegisterCorrelations::NotInserted});

    const QList<TCorrelatedVehicle> rows = store.CorrelatedVehicles(RetailDoc, RetailMark.toLongLong());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].IdDcl, id.toLongLong());
    EXPECT_EQ(rows[0].MARK, RetailMark.toLongLong());
    EXPECT_EQ(rows[0].PlateNumber, QStringLiteral("IKA1234"));
    EXPECT_TRUE(rows[0].InsDate.isValid()); // filled by the database
    // Both the document and the MARK have to match: the right document with MARK 1 finds nothing,
    // nor does the right MARK under another document.
    EXPECT_TRUE(store.CorrelatedVehicles(RetailDoc, 1).isEmpty());
    EXPECT_TRUE(store.CorrelatedVehicles(InvoiceDoc, RetailMark.toLongLong()).isEmpty());
}

TEST_P(RegisterStoreTest, ACorrelationThatCannotBeRecordedIsShownAndRaisesNothing)
{
    TRegisterCorrelations store(db());
    prompt.clear();
    // The conversion error is caught inside the call and shown with its prefix, so a caller cannot
    // learn of the failure from an exception. CorrelationExists below differs: it raises the same
    // text to its caller, and it refuses a negative id as well.
    store.AddToePelatesCorrelated(RetailDoc, QStringLiteral("4000x"), QStringLiteral("1"), QStringLiteral("IKA1234"));
    EXPECT_EQ(prompt.texts(), QStringList{TRegisterCorrelations::FailedPrefix + QStringLiteral("Exception - ")
                                          + TRegisterCorrelations::NotANumber});
    EXPECT_EQ(correlations(), 0);
    EXPECT_EQ(test::errorOf([&] { store.CorrelationExists(RetailDoc, QStringLiteral("1"), QStringLiteral("-1"), {}); }),
              TRegisterCorrelations::NotANumber);

    // A plate longer than the column keeps its first twenty characters.
    store.AddToePelatesCorrelated(RetailDoc, RetailMark, QStringLiteral("7"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    // The lookup shortens its plate in the same way. If it compared all 26 letters with the stored
    // A to T, it would miss the row and the same correlation could be tried again.
    EXPECT_TRUE(store.CorrelationExists(RetailDoc, RetailMark, QStringLiteral("7"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")));
    EXPECT_EQ(store.CorrelatedVehicles(RetailDoc, RetailMark.toLongLong()).first().PlateNumber,
              QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
}

TEST_P(RegisterStoreTest, TheCompanysAccessAndBranchesAreReadFromItsRows)
{
    const TRegisterAccount account = TRegisterAccount::ofCompany(db());
    EXPECT_TRUE(account.enabled());
    EXPECT_EQ(account.url, reg.url());
    EXPECT_EQ(account.userName, QStringLiteral("demo-user"));
    // The account carries the user id still sealed, as it was read from the row.
    EXPECT_TRUE(SecretBox::isSealed(account.aaedeUserId));
    EXPECT_EQ(account.afm, QStringLiteral("094014201"));
    EXPECT_EQ(account.branch, Branch);
    // BranchCode comes from MYDATA_BRANCHCODE, so the branch with ID 2 is listed with code 3.
    EXPECT_EQ(CompanyBranches(db(), account.company),
              json::parse(R"J({"Branches":[{"ID":1,"Name":"Κεντρικό","BranchCode":0},{"ID":2,"Name":"Πλυντήριο Καλαμαριάς","BranchCode":3}]})J"));

    // The address and user name are still there, so a missing ePelatesPass alone turns the
    // register off.
    db().exec(QStringLiteral("UPDATE COMPANY SET ePelatesPass = NULL"));
    EXPECT_FALSE(TRegisterAccount::ofCompany(db()).enabled());
}

TEST_P(RegisterStoreTest, TheClientsOfTheRunAreMadeOncePerServiceType)
{
    TRegisterClients clients;
    const TRegisterAccount account = TRegisterAccount::ofCompany(db());
    TeCustomer* parking = clients.GetCustomer(20, account);
    ASSERT_TRUE(parking);
    TRegisterAccount other = account;
    other.branch = 9;
    // The lookup goes by service type only. A changed account has no effect on a client that
    // already exists, so branch 9 is ignored here.
    EXPECT_EQ(clients.GetCustomer(20, other), parking); // the first arguments stay
    EXPECT_EQ(parking->Branch(), Branch);
    // Making a client sends one GetPredefines request and reusing it sends none, so this count
    // shows how many were made.
    EXPECT_EQ(reg.requests(test::FakeClientRegister::GetPredefines).size(), 1);
    EXPECT_NE(clients.GetCustomer(30, account), parking);
    EXPECT_EQ(clients.count(), 2);

    // A type without a client asks nothing.
    EXPECT_EQ(clients.GetCustomer(99, account), nullptr);
    EXPECT_EQ(clients.count(), 2);

    clients.RemoveCustomer(20);
    EXPECT_EQ(clients.count(), 1);
    // After the removal the type is made afresh from the account given now, so branch 9 holds,
    // even when the next line asks with branch 3. The requests add up to three: type 20, type 30
    // and type 20 again.
    EXPECT_TRUE(clients.GetCustomer(20, other));
    EXPECT_EQ(clients.GetCustomer(20, account)->Branch(), 9);
    EXPECT_EQ(reg.requests(test::FakeClientRegister::GetPredefines).size(), 3);
    clients.ClearCustomers();
    EXPECT_EQ(clients.count(), 0);
}

TEST_P(RegisterStoreTest, ADocumentIsCorrelatedOnlyWithTheRegisterOnAndAMark)
{
    // The refusals come in a fixed order: register off, no service, no MARK. Each step below
    // removes one cause so that the next one shows.
    const auto refusal = [&](int invId) { return test::errorOf([&] { TRegisterCorrelationStart::ofDocument(db(), invId); }); };
    db().exec(QStringLiteral("UPDATE COMPANY SET ePelatesPass = ''"));
    // At this point the company has no service either, so this text also proves that access is
    // checked first.
    EXPECT_EQ(refusal(RetailDoc), TRegisterCorrelationStart::NotEnabled);
    db().exec(QStringLiteral("UPDATE COMPANY SET ePelatesPass = ?"), {SealForStorage(QStringLiteral("U-1"))});
    EXPECT_EQ(refusal(RetailDoc), TRegisterCorrelationStart::NoService);
    addService(21);
    EXPECT_EQ(refusal(UnsentDoc), TRegisterCorrelationStart::NoMark);
    // A uid does not stand in for the MARK; the document is still refused.
    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_invoiceUid = 'ABC' WHERE InvID = ?"), {UnsentDoc});
    EXPECT_EQ(refusal(UnsentDoc), TRegisterCorrelationStart::NoMark);

    const TRegisterCorrelationStart start = TRegisterCorrelationStart::ofDocument(db(), RetailDoc);
    EXPECT_EQ(start.services.size(), 1);
    EXPECT_EQ(start.document.InvID, RetailDoc);
    EXPECT_EQ(start.document.Mark, RetailMark);
    EXPECT_EQ(start.document.InvoiceTypeID, 20); // the series' type
    EXPECT_EQ(start.document.TruckNo, QStringLiteral(" ΙΚΑ-1234 "));
    // A type on the document itself wins over that of its series, so 20 becomes 21.
    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_invoiceTypeID = 21 WHERE InvID = ?"), {RetailDoc});
    EXPECT_EQ(TRegisterCorrelationStart::ofDocument(db(), RetailDoc).document.InvoiceTypeID, 21);
}

TEST_P(VehicleMarkTest, ARetailReceiptIsCorrelatedRecordedAndStaysListed)
{
    const qint64 id = entry(2);
    entry(2, 1, {400000000001}); // correlated with another document already: not listed
    TVehicleMarkDM dm(db(), *client, document(RetailDoc));
    // The plate offered for the search loses its outer spaces but keeps the hyphen. The search
    // still finds the entry stored as IKA1234.
    EXPECT_EQ(dm.PlateNumber(), QStringLiteral("ΙΚΑ-1234"));
    correlate(dm);

    // The MARK is text in the document but goes out as a JSON number, and so does the entry's id.
    EXPECT_EQ(reg.bodies(test::FakeClientRegister::ClientCorrelation).last(),
              json::parse(QStringLiteral(R"J({"aaedeUserId":"U-7781","correlatedDCLids":%1,"mark":400001000801})J").arg(id).toStdString()));
    EXPECT_EQ(prompt.texts(), QStringList{TVehicleMarkDM::Correlated}); // state 2: no question of the exit
    // The recorded plate is the entry's IKA1234, not the document's own spelling.
    EXPECT_TRUE(TRegisterCorrelations(db()).CorrelationExists(RetailDoc, RetailMark, QString::number(id), QStringLiteral("IKA1234")));
    // Searched again with the correlated ones: both entries show.
    EXPECT_TRUE(dm.includeCorrelated());
    EXPECT_EQ(dm.rows().size(), 2);
    EXPECT_EQ(dm.rows()[0].id, quint64(id));
    EXPECT_EQ(dm.rows()[0].stateText, QStringLiteral("Ολοκληρώθηκε")); // the register completed it
    // One request is the search in correlate, the other the new search that RegisterMark makes
    // after its success.
    EXPECT_EQ(reg.requests(test::FakeClientRegister::ClientDocInfo).size(), 2);

    // The same document and entry again: said so, nothing sent.
    prompt.clear();
    dm.RegisterMark(0);
    EXPECT_EQ(prompt.texts(), QStringList{TVehicleMarkDM::AlreadyCorrelated(QString::number(id), RetailMark)});
    EXPECT_EQ(reg.requests(test::FakeClientRegister::ClientCorrelation).size(), 1);
    EXPECT_EQ(correlations(), 1);
}

TEST_P(VehicleMarkTest, TheEntrysDocumentKindMustFitTheDocument)
{
    // Kind 1 takes the retail document and kind 2 the invoice. Kind 3 takes neither and has its
    // own text, whichever document is tried.
    const struct {
        const char* name;
        int doc;
        std::optional<int> kind;
        QString shown;
    } cases[] = {
        {"a retail receipt for an invoice entry", RetailDoc, 2, TVehicleMarkDM::CheckDocument},
        {"an invoice for a retail entry", InvoiceDoc, 1, TVehicleMarkDM::CheckDocument},
        {"a fiscal register's receipt", RetailDoc, 3, TVehicleMarkDM::FiscalReceipt},
        {"a fiscal register's receipt for an invoice", InvoiceDoc, 3, TVehicleMarkDM::FiscalReceipt},
    };
    for (const auto& c : cases) {
        const qint64 id = entry(2, c.kind);
        TVehicleMarkDM dm(db(), *client, document(c.doc));
        dm.Search(QStringLiteral("IKA1234"));
        prompt.clear();
        // The row is found by the entry's id and not assumed to be the first.
        int row = -1;
        for (int i = 0; i < dm.rows().size(); ++i)
            if (dm.rows()[i].id == quint64(id))
                row = i;
        dm.RegisterMark(row);
        EXPECT_EQ(prompt.texts(), QStringList{c.shown}) << c.name;
        // correlate at the end of this test expects exactly one row, which holds only if these
        // entries no longer show up in a search.
        EXPECT_TRUE(client->Cancel(quint64(id))); // out of the way of the next case
    }
    // The kind is checked before anything is sent, so the four refusals reach neither the register
    // nor the table.
    EXPECT_TRUE(reg.requests(test::FakeClientRegister::ClientCorrelation).isEmpty());
    EXPECT_EQ(correlations(), 0);

    // An invoice fits an invoice entry.
    entry(2, 2);
    TVehicleMarkDM dm(db(), *client, document(InvoiceDoc));
    prompt.clear();
    correlate(dm);
    EXPECT_EQ(prompt.texts(), QStringList{TVehicleMarkDM::Correlated});
    EXPECT_EQ(correlations(), 1);
}

TEST_P(VehicleMarkTest, AnEntryAwaitingItsExitIsOfferedTheExit)
{
    // Correlating brings state 3 to 4 and leaves 4 as it is. Yes then completes the exit and gives
    // 5, while No leaves 4, so both starting states end alike.
    for (int state : {3, 4}) {
        for (PromptButton answer : {PromptButton::No, PromptButton::Yes}) {
            const qint64 id = entry(state);
            TVehicleMarkDM dm(db(), *client, document(RetailDoc));
            dm.Search(QStringLiteral("IKA1234"));
            ASSERT_FALSE(dm.rows().isEmpty());
            prompt.clear();
            // Answers are queued in the order of the prompts: Ok is for the Correlated message,
            // the second for the exit question.
            prompt.answer(PromptButton::Ok);
            prompt.answer(answer);
            // The entry just added is taken from the end of the list.
            dm.RegisterMark(int(dm.rows().size()) - 1);
            EXPECT_EQ(prompt.texts(), (QStringList{TVehicleMarkDM::Correlated, TVehicleMarkDM::AskExit})) << state;
            EXPECT_EQ(reg.entry(id).value("state", 0), answer == PromptButton::Yes ? 5 : 4) << state;
            client->Cancel(quint64(id));
        }
    }
    // The register refuses the exit.
    entry(3);
    TVehicleMarkDM dm(db(), *client, document(RetailDoc));
    dm.Search(QStringLiteral("IKA1234"));
    // The exit is sent as UpdateClient, after the correlation. Its failure therefore adds a third
    // message and does not take back the Correlated one.
    reg.failNext(test::FakeClientRegister::UpdateClient, test::FakeClientRegister::aaedeError(QStringLiteral("302"), QStringLiteral("Όχι")));
    prompt.clear();
    prompt.answer(PromptButton::Ok);
    prompt.answer(PromptButton::Yes);
    dm.RegisterMark(0);
    EXPECT_EQ(prompt.texts(), (QStringList{TVehicleMarkDM::Correlated, TVehicleMarkDM::AskExit, TVehicleMarkDM::ExitFailed}));
}

TEST_P(VehicleMarkTest, ARefusedCorrelationRecordsNothing)
{
    entry(2);
    TVehicleMarkDM dm(db(), *client, document(RetailDoc));
    // An error from the register, one from the API and a plain HTTP failure all have to end in the
    // same message.
    for (const test::FakeReply& refusal : {test::FakeClientRegister::aaedeError(QStringLiteral("228"), QStringLiteral("Διπλή")),
                                           test::FakeClientRegister::apiError(5, QStringLiteral("Όχι")),
                                           test::FakeReply::text(502, "Bad Gateway")}) {
        reg.failNext(test::FakeClientRegister::ClientCorrelation, refusal);
        prompt.clear();
        // Each round searches again and needs exactly one row, so a refused entry must stay
        // uncorrelated and listed.
        correlate(dm);
        EXPECT_EQ(prompt.texts(), QStringList{TVehicleMarkDM::CorrelationFailed});
        EXPECT_EQ(correlations(), 0);
        // Correlated entries are included only after a success; a refusal leaves the search as it
        // was.
        EXPECT_FALSE(dm.includeCorrelated());
    }
}

TEST_P(VehicleMarkTest, ASearchSaysWhatItFound)
{
    TVehicleMarkDM dm(db(), *client, document(RetailDoc));
    // A plate of spaces counts as empty and is raised as an error, not shown as a prompt. No
    // request is sent for it.
    EXPECT_EQ(test::errorOf([&] { dm.Search(QStringLiteral("   ")); }), TVehicleMarkDM::EmptyPlate);
    EXPECT_TRUE(reg.requests(test::FakeClientRegister::ClientDocInfo).isEmpty());

    dm.Search(QStringLiteral("IKA1234"));
    EXPECT_EQ(prompt.texts(), QStringList{TVehicleMarkDM::NothingToCorrelate});

    entry(2);
    // An entry exists now, but its page cannot be read. The user gets NoResults, which is kept
    // apart from NothingToCorrelate for a search that worked and found nothing.
    reg.failPage(1, test::FakeReply::text(500, "Internal Server Error"));
    prompt.clear();
    dm.Search(QStringLiteral("IKA1234"));
    EXPECT_EQ(prompt.texts(), QStringList{TVehicleMarkDM::NoResults});
    EXPECT_TRUE(dm.rows().isEmpty());
    // Row 0 does not exist after the failed search, so the index is refused before any row is
    // read.
    EXPECT_EQ(test::errorOf([&] { dm.RegisterMark(0); }), TVehicleMarkDM::NoVehicle);
}

// A TEST_P suite runs nothing until it is instantiated, so each of the two needs its own line.
QV_INSTANTIATE_ENGINES(RegisterStoreTest);
QV_INSTANTIATE_ENGINES(VehicleMarkTest);
