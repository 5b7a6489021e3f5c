/*
 * Exercises TNewExpnDM against a real company database: what it refuses to save, what a new or
 * copied charge starts with, and what it refuses to delete. A test opens the module on an id (-1
 * for a new charge), alters record() directly, calls fieldChanged() and then saves, comparing the
 * refused field and text with those expected. Rows that the module itself would not accept, or
 * that need a document around them, are inserted by SQL first. The last test reads the charges
 * back through the list's own columns.
 */
#include "masterdata/Charges.h"
#include "masterdata/MasterList.h"
#include "masterdata/ListExport.h"
#include "shell/core/DataChangedBus.h"
#include "tests/masterdata/MasterTestKit.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace qv;

namespace {

class ChargeChecksTest : public test::CompanyTest {
protected:
    // A charge that passes every check but the ones a case breaks.
    static void complete(TExpense& e)
    {
        // Type 4, category 39 and kind 3 belong together, so a case that alters one of them breaks
        // just that rule. The flags for active and for counting in the amount due are left as the
        // new record sets them.
        e.ExpName = QStringLiteral("Τέλος χαρτοσήμου");
        e.MyData_ExpType = 4;
        e.MyData_ExpCatId = 39;
        e.ExpVal = 1.2;
        e.ExpCalcMethod = TExpense::Percentage;
        e.ExpType = 3;
    }
    int chargeOnADocument(int expId)
    {
        // Writes invoice 1 with one charge line that names expId. The ids are fixed, and each test
        // that needs a document calls this once; DeleteRefusals later hangs an item line on the
        // same invoice 1.
        db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, LowVat) "
                                 "VALUES (1, 7202, 0, ?, 1, 0)"),
                  {QDate(2024, 5, 10)});
        db().exec(QStringLiteral("INSERT INTO EXPENSESANAL (ExpAnalLineID, InvId, ExpID, ExpVal, ExpType) VALUES (1, 1, ?, 1, 3)"),
                  {expId});
        return 1;
    }

    // Holds the replies given in advance through answer(), so that a deletion can go on without a
    // user.
    test::RecordingUserPrompt prompt;
};

} // namespace

// The checks before a charge is written, in their order, with their texts.
TEST_P(ChargeChecksTest, FieldChecksInOrder)
{
    // An empty field with an empty message means that the save must succeed. That holds for two
    // rows, the deduction and the last one; the counts after the loop rest on it.
    struct Case {
        const char* name;
        std::function<void(TExpense&)> change;
        const char* field;
        QString message;
    } cases[] = {
        {"no name", [](TExpense& e) { e.ExpName = QStringLiteral(" "); }, "ExpName", TNewExpnDM::NoName},
        {"nothing: the name first", [](TExpense& e) { e = TExpense{}; }, "ExpName", TNewExpnDM::NoName},
        {"no myDATA type", [](TExpense& e) { e.MyData_ExpType.reset(); }, "MyData_ExpType", TNewExpnDM::NoTaxType},
        {"no category", [](TExpense& e) { e.MyData_ExpCatId.reset(); }, "MyData_ExpCatId", TNewExpnDM::NoCategory},
        {"no amount", [](TExpense& e) { e.ExpVal.reset(); }, "ExpVal", TNewExpnDM::NoValue},
        {"no method", [](TExpense& e) { e.ExpCalcMethod.reset(); }, "ExpCalcMethod", TNewExpnDM::NoMethod},
        {"no kind", [](TExpense& e) { e.ExpType.reset(); }, "ExpType", TNewExpnDM::NoKind},
        {"a deduction needs no category",
         [](TExpense& e) { e.MyData_ExpType = TExpense::Deduction, e.MyData_ExpCatId.reset(), e.ExpType = 0; }, "", QString()},
        {"a category of another myDATA type", [](TExpense& e) { e.MyData_ExpType = 2; }, "MyData_ExpCatId",
         TNewExpnDM::CategoryOfOtherType},
        {"a kind its myDATA type has no total for", [](TExpense& e) { e.ExpType = 4; }, "ExpType",
         TNewExpnDM::KindOfOtherType.arg(QStringLiteral("«Χαρτόσημο»"))},
        {"the VAT is not checked; the amount takes the sign of its type",
         [](TExpense& e) { e.ExpVatCat = 4, e.ExpVal = -1.2; }, "", QString()},
    };
    // Set up before the first save, so that it catches the notice of each one.
    QSignalSpy told(&DataChangedBus::current(), &DataChangedBus::dataChanged);
    for (const Case& c : cases) {
        TNewExpnDM dm(db());
        dm.open(OpenMode::Edit, {-1});
        // The complete charge comes first and the case then spoils it; the other way round,
        // complete() would repair what the case broke.
        complete(dm.record());
        c.change(dm.record());
        dm.fieldChanged();
        // SaveRefusal gives the field and the text of the refusal, both empty when the charge was
        // saved.
        const auto [field, message] = test::SaveRefusal(dm);
        EXPECT_EQ(field, QLatin1String(c.field)) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }
    // Both accepted cases keep the name from complete(), hence 2; a higher count would mean that a
    // refused charge had been written all the same.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM EXPENSES WHERE ExpName = 'Τέλος χαρτοσήμου' "
                                         "AND ExpReducesAmount = 1 AND ExpIsActive = 1")).toInt(),
              2);
    // The deduction is stored as type 5, with its category left NULL rather than 0.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM EXPENSES WHERE MyData_ExpType = 5 AND MyData_ExpCatId IS NULL"))
                  .toInt(),
              1);
    // A deduction is taken from a document, stamp duty added to it.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ExpVal FROM EXPENSES WHERE MyData_ExpType = 5 AND MyData_ExpCatId IS NULL"))
                  .toDouble(),
              -1.2);
    // This case entered -1.2, and the type turned it into 1.2; the deduction above went the other
    // way, from 1.2 to -1.2. VAT category 4 picks out the row, since no other saved case sets it.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ExpVal FROM EXPENSES WHERE MyData_ExpType = 4 AND ExpVatCat = 4")).toDouble(),
              1.2);
    // One notice for each accepted save and none for the refusals. The size is asserted first
    // because first() needs a list that is not empty.
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told.first().first().toInt(), Msg::WM_REFRESH_EXPENSES);
}

// A charge kept from before the category and kind were checked, which
// documents carry (its type and kind locked in the window), is still saved as
// long as they stay as they are; changed, they are checked.
TEST_P(ChargeChecksTest, AChargeKeptFromBeforeIsSavedAsLongAsItsClassStays)
{
    // Category 39 goes with type 4 but is kept here under type 2, a pair the module refuses for a
    // new charge. Plain SQL gets it into the table past the checks.
    const int expId = db().scalar(QStringLiteral("INSERT INTO EXPENSES (ExpName, MyData_ExpType, MyData_ExpCatId, ExpVatCat, "
                                                 "ExpVal, ExpCalcMethod, ExpType, ExpIsActive) "
                                                 "VALUES ('Παλιά επιβάρυνση', 2, 39, 0, 1.5, 1, 3, 1) RETURNING ExpID"))
                          .toInt();
    chargeOnADocument(expId);
    TNewExpnDM dm(db());
    dm.open(OpenMode::Edit, {expId});
    // Only the name changes, so the mismatched pair is let through.
    dm.record().ExpName = QStringLiteral("Παλιά επιβάρυνση, νέο όνομα");
    dm.fieldChanged();
    EXPECT_EQ(test::SaveRefusal(dm).second, QString());
    // Moving the kind from 3 to 4 ends the exemption. The category is checked before the kind, so
    // its message is the one that comes back.
    dm.record().ExpType = 4;
    dm.fieldChanged();
    EXPECT_EQ(test::SaveRefusal(dm).second, TNewExpnDM::CategoryOfOtherType);
}

// A new charge starts typed on the document, counted in the amount due and
// active; a copy takes what it should and starts active.
TEST_P(ChargeChecksTest, NewAndCopiedCharges)
{
    TNewExpnDM fresh(db());
    fresh.open(OpenMode::Edit, {-1});
    EXPECT_EQ(fresh.record().ExpVal, 0.0);
    EXPECT_EQ(fresh.record().ExpCalcMethod, TExpense::TypedOnDocument);
    EXPECT_TRUE(fresh.record().ExpReducesAmount);
    EXPECT_TRUE(fresh.record().ExpIsActive);
    EXPECT_FALSE(fresh.CheckExpDelete());

    // Makes charge 1 differ from a fresh charge in both flags and the VAT category. The copy can
    // then be told from a new record: it keeps the cleared ExpReducesAmount, but not the cleared
    // ExpIsActive.
    db().exec(QStringLiteral("UPDATE EXPENSES SET ExpIsActive = 0, ExpReducesAmount = 0, ExpVatCat = 2 WHERE ExpID = 1"));
    TNewExpnDM copy(db());
    copy.open(OpenMode::Copy, {1});
    const TExpense& e = copy.record();
    // No id yet: the copy is a new charge until it is saved.
    EXPECT_EQ(e.ExpID, 0);
    EXPECT_EQ(e.ExpName, QStringLiteral("Παρακράτηση Φόρου 20%"));
    EXPECT_EQ(e.MyData_ExpType, 1);
    EXPECT_EQ(e.MyData_ExpCatId, 3);
    EXPECT_EQ(e.ExpVatCat, 2);
    EXPECT_EQ(e.ExpVal, -20);
    EXPECT_EQ(e.ExpCalcMethod, TExpense::Percentage);
    EXPECT_EQ(e.ExpType, 1);
    EXPECT_FALSE(e.ExpReducesAmount);
    EXPECT_TRUE(e.ExpIsActive);

    // A stored category of 0 stands for none, and the copy must carry it as an empty value, not as
    // category 0.
    db().exec(QStringLiteral("UPDATE EXPENSES SET MyData_ExpCatId = 0 WHERE ExpID = 1"));
    TNewExpnDM zero(db());
    zero.open(OpenMode::Copy, {1});
    EXPECT_FALSE(zero.record().MyData_ExpCatId);

    // Id 0 on a copy means that no row was selected, which has its own text; an id that is not in
    // the table is named in the message.
    EXPECT_EQ(test::errorOf([&] { TNewExpnDM(db()).open(OpenMode::Copy, {0}); }), TNewExpnDM::CopyWithoutSelection);
    EXPECT_EQ(test::errorOf([&] { TNewExpnDM(db()).open(OpenMode::Edit, {77}); }), TNewExpnDM::NotFound.arg(77));
    EXPECT_EQ(TNewExpnDM(db()).Categories(2).size(), 11);
    // Without a type nothing is filtered, so the whole category table comes back.
    EXPECT_EQ(TNewExpnDM(db()).Categories(std::nullopt).size(),
              db().scalar(QStringLiteral("SELECT COUNT(*) FROM AADE_EXPENSES_CATEGORIES")).toInt());
}

// A charge that documents carry, the system's own charge and a charge whose
// fee item documents name cannot be deleted; each says why.
TEST_P(ChargeChecksTest, DeleteRefusals)
{
    // Inserts a charge that differs from its siblings only in name and kind, and returns its id,
    // so that the refusals below come from what refers to each charge.
    const auto charge = [&](const char* name, int kind) {
        return db()
            .scalar(QStringLiteral("INSERT INTO EXPENSES (ExpName, MyData_ExpType, MyData_ExpCatId, ExpVatCat, ExpVal, "
                                   "ExpCalcMethod, ExpType, ExpIsActive) VALUES (?, 2, 23, 3, 0.07, 0, ?, 1) RETURNING ExpID"),
                    {QString::fromUtf8(name), kind})
            .toInt();
    };
    const int onDocument = charge("Στο παραστατικό", 4);
    // Looked up by its kind, 9999, so the test does not depend on the id the schema gave it.
    const int system = db().scalar(QStringLiteral("SELECT ExpID FROM EXPENSES WHERE ExpType = 9999")).toInt();
    const int withItem = charge("Με είδος", 5);
    const int free = charge("Ελεύθερη", 5);
    chargeOnADocument(onDocument);
    // The charge «Με είδος» is on no document itself. The invoice line below names this item, and
    // the item names the charge, so the refusal has to be found through the item.
    const int item = db()
                         .scalar(QStringLiteral("INSERT INTO MTRLS (Kind, MtrlCode, MtrlDesc, VatCat, MtrunitID, MtrType, ExpID) "
                                                "VALUES (1, 'ΣΑΚ', 'Σακούλα', 3, 1, 1, ?) RETURNING MtrlID"),
                                 {withItem})
                         .toInt();
    db().exec(QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, Qty, Price, Amount, VatCat) VALUES (1, 1, ?, 1, 0, 0, 3)"),
              {item});
    db().exec(QStringLiteral("INSERT INTO MTRLS (Kind, MtrlCode, MtrlDesc, VatCat, MtrunitID, MtrType, ExpID) "
                             "VALUES (1, 'ΣΑΚ-2', 'Σακούλα', 3, 1, 1, ?)"),
              {free});

    const struct {
        int id;
        QString message;
    } cases[] = {
        {onDocument, TNewExpnDM::OnDocuments},
        {system, TNewExpnDM::SystemChargeKept},
        {withItem, TNewExpnDM::ItemOnDocuments.arg(QStringLiteral("ΣΑΚ"))},
    };
    for (const auto& c : cases) {
        // With Yes ready as the answer, what stops the deletion is the rule and not a user who
        // declined.
        prompt.answer(PromptButton::Yes);
        TNewExpnDM dm(db());
        dm.open(OpenMode::Edit, {c.id});
        EXPECT_EQ(test::errorOf([&] { dm.remove(); }), c.message);
        // A refusal must leave the charge in its table.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM EXPENSES WHERE ExpID = ?"), {c.id}).toInt(), 1);
    }
    TNewExpnDM used(db());
    used.open(OpenMode::Edit, {onDocument});
    // True means that documents hold the charge; a new charge gives false in NewAndCopiedCharges.
    EXPECT_TRUE(used.CheckExpDelete());

    // A charge whose item no document names goes, and its item with it.
    prompt.answer(PromptButton::Yes);
    TNewExpnDM dm(db());
    dm.open(OpenMode::Edit, {free});
    EXPECT_TRUE(dm.remove());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM MTRLS WHERE MtrlCode = 'ΣΑΚ-2'")).toInt(), 0);
}

// The list names the myDATA type and the kind, and says whether a charge is
// active; the system's credit-VAT charge comes with the schema.
TEST_P(ChargeChecksTest, ListShowsTheTextsOfTheCodes)
{
    // With one charge inactive, the list has to show both texts, Ναί and Όχι, and the row must
    // still be listed.
    db().exec(QStringLiteral("UPDATE EXPENSES SET ExpIsActive = 0 WHERE ExpType = 9999"));
    MasterList list(db(), ExpensesListSpec());
    list.open();
    ASSERT_EQ(list.rowCount(), 2);
    QStringList rows;
    // Each row becomes one string of its cells as displayed, in the order of the list's columns,
    // so a code shown instead of its text, or a column out of place, fails the comparison. The
    // system charge has no type or category text, which leaves two empty cells between the bars.
    for (int i = 0; i < list.rowCount(); ++i) {
        QStringList cells;
        for (const ListColumn& c : list.spec().columns)
            cells << ListDisplayText(c, list.value(i, c.field));
        rows << cells.join(QLatin1Char('|'));
    }
    EXPECT_EQ(rows, (QStringList{"1|Παρακράτηση Φόρου 20%|Παρακρατούμενος Φόρος|Κράτηση Ελευθέριων Επαγγελμάτων|Ναί",
                                 "2|ΠΙΣΤΩΤΙΚΟ ΦΠΑ|||Όχι"}));
}

QV_INSTANTIATE_ENGINES(ChargeChecksTest);
