/*
 * Drives the material edit module TNewMtrlDM, the repository TMaterialRepository and the materials
 * list against a company database, and checks what they refuse, fill in, store, delete and find.
 * The edit cases share one path: open the module, change its record, call fieldChanged, then read
 * from test::SaveRefusal a pair of field and message, where two empty strings mean the save went
 * through. What reached the database is mostly read back with plain SQL, so the checks don't lean
 * on the module under test. Starting rows are also inserted with SQL and so bypass the module's
 * checks. Several expected values rest on the materials the company database starts with.
 */
#include "masterdata/MasterList.h"
#include "masterdata/Materials.h"
#include "shell/core/AmountBounds.h"
#include "tests/masterdata/MasterTestKit.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

class MaterialChecksTest : public test::CompanyTest {
protected:
    // The condition is pasted into the statement as it stands, while the values bind to its
    // question marks in order, so a caller passes one value for each mark.
    int count(const QString& where, const QVariantList& values = {})
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM MTRLS WHERE ") + where, values).toInt();
    }
    // Inserts straight into the table, past the checks of TNewMtrlDM. The fixed values matter to
    // the tests: the copy test expects VAT 3, unit 1 and price 5, and the delete and search tests
    // expect the description to be "Περιγραφή " followed by the code.
    int addMaterial(const QString& code, int mtrType = 0, std::optional<int> expId = std::nullopt, bool active = true)
    {
        // RETURNING gives the new key in the same statement. A missing charge is bound as an empty
        // QVariant and so becomes NULL; a plain 0 would be stored as a charge number.
        return db()
            .scalar(QStringLiteral("INSERT INTO MTRLS (Kind, MtrlCode, MtrlDesc, VatCat, MtrunitID, Price, MtrType, ExpID, "
                                   "IsActive) VALUES (1, ?, ?, 3, 1, 5, ?, ?, ?) RETURNING MtrlID"),
                    {code, QStringLiteral("Περιγραφή ") + code, mtrType, expId ? QVariant(*expId) : QVariant(), active})
            .toInt();
    }
    // A new material that passes every check but the ones a case breaks.
    static void complete(TMaterial& m)
    {
        // Two tests later count rows with this exact code to see whether a save went through, so a
        // change here must be made in their SQL too.
        m.MtrlCode = QStringLiteral("ΝΕΟ-1");
        m.MtrlDesc = QStringLiteral("Νέο είδος");
        m.VatCat = 3;
        m.MtrunitID = 1;
    }

    // The delete test gives this the answer Yes before each remove(), so that a refusal there
    // comes from the checks and not from a user who declined.
    test::RecordingUserPrompt prompt;
};

} // namespace

// The checks before a material is written, in their order, with their texts.
TEST_P(MaterialChecksTest, FieldChecksInOrder)
{
    // Stored in capitals, so that the case typing the same letters in lower case meets a taken
    // code.
    addMaterial(QStringLiteral("ΥΠΑΡΧΕΙ"));
    // An empty field with an empty message marks a case that must save. The case with a wholly
    // empty record breaks several checks at once and still has to answer with the code, which is
    // what pins the order. The saving case has to stay last: it stores ΝΕΟ-1, and a later case
    // that should save with that code would find it taken.
    struct Case {
        const char* name;
        std::function<void(TMaterial&)> change;
        const char* field;
        QString message;
    } cases[] = {
        {"no code", [](TMaterial& m) { m.MtrlCode.clear(); }, "MtrlCode", TNewMtrlDM::NoCode},
        {"blank code", [](TMaterial& m) { m.MtrlCode = QStringLiteral("  "); }, "MtrlCode", TNewMtrlDM::NoCode},
        {"nothing: the code first", [](TMaterial& m) { m = TMaterial{}; }, "MtrlCode", TNewMtrlDM::NoCode},
        {"no description", [](TMaterial& m) { m.MtrlDesc.clear(); }, "MtrlDesc", TNewMtrlDM::NoDescription},
        {"no VAT", [](TMaterial& m) { m.VatCat.reset(); }, "VatCat", TNewMtrlDM::NoVat},
        {"no unit", [](TMaterial& m) { m.MtrunitID.reset(); }, "MtrunitID", TNewMtrlDM::NoUnit},
        {"a taken code, other case", [](TMaterial& m) { m.MtrlCode = QStringLiteral("υπαρχει"); }, "MtrlCode",
         TNewMtrlDM::CodeTaken},
        {"a fee type without a charge", [](TMaterial& m) { m.MtrType = TMaterial::BagFee; }, "MtrType",
         TNewMtrlDM::TypeWithoutCharge},
        {"the climate fee without a charge", [](TMaterial& m) { m.MtrType = TMaterial::ClimateFee; }, "MtrType",
         TNewMtrlDM::TypeWithoutCharge},
        {"a fee type with its charge", [](TMaterial& m) { m.MtrType = TMaterial::BagFee, m.ExpID = 1; }, "", QString()},
    };
    for (const Case& c : cases) {
        TNewMtrlDM dm(db(), 0);
        // The id -1 opens a new material instead of loading a stored one.
        dm.open(OpenMode::Edit, {-1});
        // The record is completed first and broken afterwards. In the other order complete() would
        // repair the very field the case had emptied.
        complete(dm.record());
        c.change(dm.record());
        // The case wrote to the record directly, so the module is told of the change by hand
        // before the save.
        dm.fieldChanged();
        const auto [field, message] = test::SaveRefusal(dm);
        // Qt treats a null and an empty QString as equal, so the saving case matches whichever of
        // the two comes back. The expectations don't stop the loop, and the case name tells which
        // one failed.
        EXPECT_EQ(field, QLatin1String(c.field)) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }
    // The one stored: empty type and special handling stored as 0, blank texts as null.
    EXPECT_EQ(count(QStringLiteral("MtrlCode = 'ΝΕΟ-1' AND MtrType = 1 AND ExpID = 1 AND MtrlSpecialType = 0 "
                                   "AND Barcode IS NULL AND MtrlAcnID = 101 AND IsActive = 1")),
              1);
}

// A material's prices go into documents as typed ones do: one past what the
// program holds to the cent is refused at its field, one at the bound kept.
TEST_P(MaterialChecksTest, APricePastWhatTheProgramHoldsIsRefusedAtItsField)
{
    // The bound holds in both directions, as the negative retail price shows. Zone prices are
    // indexed from 0 but their fields are numbered from 1: PriceRetZone[11] is refused at
    // PriceRet12.
    struct Case {
        const char* name;
        std::function<void(TMaterial&)> change;
        const char* field;
        QString message;
    } cases[] = {
        {"a wholesale price", [](TMaterial& m) { m.Price = 1'000'000'000; }, "Price", TAmountBounds::PriceBeyond},
        {"a retail price", [](TMaterial& m) { m.PriceRet = -1'000'000'000; }, "PriceRet", TAmountBounds::PriceBeyond},
        {"a zone's price", [](TMaterial& m) { m.PriceRetZone[11] = 12'345'678'901'234; }, "PriceRet12",
         TAmountBounds::PriceBeyond},
        {"a fee per unit", [](TMaterial& m) { m.MtrExpVal = 1e15; }, "MtrExpVal", TAmountBounds::PriceBeyond},
        {"every price at the bound", [](TMaterial& m) {
             // One assignment puts the same bound into all four prices, so a check that refused
             // the bound itself would show at one of them. This case must stay last, because it
             // stores ΝΕΟ-1 while the cases before it expect no row with that code.
             m.Price = m.PriceRet = m.PriceZone[0] = m.PriceRetZone[0] = TAmountBounds::MaxAmount;
         }, "", QString()},
    };
    for (const Case& c : cases) {
        TNewMtrlDM dm(db(), 0);
        dm.open(OpenMode::Edit, {-1});
        complete(dm.record());
        c.change(dm.record());
        dm.fieldChanged();
        const auto [field, message] = test::SaveRefusal(dm);
        EXPECT_EQ(field, QLatin1String(c.field)) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        // A refusal must also leave nothing behind: no row when there is a message, exactly one
        // when there is none.
        EXPECT_EQ(count(QStringLiteral("MtrlCode = 'ΝΕΟ-1'")), c.message.isEmpty() ? 1 : 0) << c.name;
    }
}

// "*" takes the largest code that is a whole number, plus one, in six digits;
// a stored material typed "*" is renumbered too.
TEST_P(MaterialChecksTest, AutomaticCodes)
{
    db().exec(QStringLiteral("DELETE FROM MTRLS"));
    // In the second case A12 is no whole number and is passed over, 7 and 15 remain, and 15 + 1 is
    // padded to 000016. Spaces around a number don't hide it, so " 41 " leads to 000042. With -5
    // and 0 the largest is 0, which gives 000001. Six digits are a least width and not a limit:
    // 9999999 + 1 keeps its eight digits.
    struct Case {
        QStringList existing;
        const char* next;
    } cases[] = {
        {{}, "000001"},
        {{"000007", "A12", "15"}, "000016"},
        {{" 41 ", "ABC"}, "000042"},
        {{"-5", "0"}, "000001"},
        {{"9999999"}, "10000000"},
    };
    for (const Case& c : cases) {
        // Codes left in the table would count towards the largest. The starting materials run up
        // to 000005, so without this the empty case would get 000006 instead of 000001.
        db().exec(QStringLiteral("DELETE FROM MTRLS"));
        for (const QString& code : c.existing)
            addMaterial(code);
        TNewMtrlDM dm(db(), 0);
        dm.open(OpenMode::Edit, {-1});
        complete(dm.record());
        dm.record().MtrlCode = TNewMtrlDM::AutomaticCode;
        dm.fieldChanged();
        EXPECT_EQ(test::SaveRefusal(dm), (std::pair<QString, QString>{})) << c.next;
        // The star is replaced in the record itself, so the number given can be read from it after
        // the save.
        EXPECT_EQ(dm.record().MtrlCode, QLatin1String(c.next));
        EXPECT_EQ(count(QStringLiteral("MtrlCode = ?"), {QLatin1String(c.next)}), 1) << c.next;
    }

    // The largest whole number leaves no next code.
    db().exec(QStringLiteral("DELETE FROM MTRLS"));
    // This is the largest value of a signed 32-bit integer. One more would overflow, so the save
    // is refused at the code field instead of wrapping to a negative code.
    addMaterial(QStringLiteral("2147483647"));
    TNewMtrlDM full(db(), 0);
    full.open(OpenMode::Edit, {-1});
    complete(full.record());
    full.record().MtrlCode = TNewMtrlDM::AutomaticCode;
    full.fieldChanged();
    EXPECT_EQ(test::SaveRefusal(full), (std::pair<QString, QString>{QStringLiteral("MtrlCode"), TNewMtrlDM::NoAutomaticCode}));

    // Editing a stored one with "*" renumbers it.
    db().exec(QStringLiteral("DELETE FROM MTRLS"));
    const int id = addMaterial(QStringLiteral("ΠΑΛΙΟΣ"));
    TNewMtrlDM edit(db(), 0);
    edit.open(OpenMode::Edit, {id});
    edit.record().MtrlCode = TNewMtrlDM::AutomaticCode;
    edit.fieldChanged();
    EXPECT_EQ(test::SaveRefusal(edit), (std::pair<QString, QString>{}));
    // The only row left is the edited one, and its old code ΠΑΛΙΟΣ is no number, so the count
    // starts at 000001.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MtrlCode FROM MTRLS WHERE MtrlID = ?"), {id}).toString(),
              QStringLiteral("000001"));
}

// New materials start as goods (services in the doctors' edition); a copy
// keeps what it should and starts active with an empty code.
TEST_P(MaterialChecksTest, NewAndCopiedMaterials)
{
    // The second constructor argument chooses the edition: 0 starts a material as goods in
    // category 101, 1 as a service in category 201 with VAT and unit already filled.
    TNewMtrlDM goods(db(), 0);
    goods.open(OpenMode::Edit, {-1});
    EXPECT_EQ(goods.record().Kind, TMaterial::Goods);
    EXPECT_EQ(goods.record().MtrlAcnID, 101);
    EXPECT_EQ(goods.record().MtrType, 0);
    EXPECT_TRUE(goods.record().IsActive);
    // This asks whether the VAT position is unset, not whether it is 0. Position 0 is a real
    // value, the one a new service starts with below.
    EXPECT_FALSE(goods.record().VatCat);

    TNewMtrlDM service(db(), 1);
    service.open(OpenMode::Edit, {-1});
    EXPECT_EQ(service.record().Kind, TMaterial::Service);
    EXPECT_EQ(service.record().MtrlAcnID, 201);
    EXPECT_EQ(service.record().VatCat, 0);
    EXPECT_EQ(service.record().MtrunitID, 1);

    // The source is inactive, so an active copy shows that the flag was set anew and not carried
    // over.
    const int source = addMaterial(QStringLiteral("ΠΗΓΗ"), TMaterial::BagFee, 1, false);
    // Fills the columns that a copy drops as well as those it keeps. Without values in the source,
    // an empty field in the copy would prove nothing.
    db().exec(QStringLiteral("UPDATE MTRLS SET Barcode = '520', MtrlDesc2 = 'Source', Remarks = 'σχόλιο', MtrlSpecialType = 2, "
                             "MtrExpVal = 0.07, Cashier_DeptNum = 3, CPVCode = '3019', CPVName = 'Χαρτί', "
                             "MyData_discountOption = 1, Price05 = 4, PriceRet = 6.2, MtrlAcnID = 103 WHERE MtrlID = ?"),
              {source});
    TNewMtrlDM copy(db(), 0);
    copy.open(OpenMode::Copy, {source});
    const TMaterial& m = copy.record();
    // The copy is held as a new record, so saving it adds a row and leaves the source as it was.
    EXPECT_EQ(copy.state(), EditState::Insert);
    EXPECT_TRUE(m.MtrlCode.isEmpty());
    EXPECT_EQ(m.MtrlDesc, QStringLiteral("Περιγραφή ΠΗΓΗ"));
    EXPECT_EQ(m.Kind, 1);
    EXPECT_EQ(m.VatCat, 3);
    EXPECT_EQ(m.MtrunitID, 1);
    EXPECT_EQ(m.Price, 5);
    EXPECT_EQ(m.PriceRet, 6.2);
    EXPECT_EQ(m.Barcode, QStringLiteral("520"));
    EXPECT_EQ(m.MtrlAcnID, 103);
    EXPECT_EQ(m.Remarks, QStringLiteral("σχόλιο"));
    EXPECT_EQ(m.MtrType, TMaterial::BagFee);
    EXPECT_EQ(m.MtrlSpecialType, 2);
    EXPECT_EQ(m.ExpID, 1);
    EXPECT_TRUE(m.IsActive);
    // Not copied: the second description, zones, fee value, department, CPV, deduction right.
    EXPECT_TRUE(m.MtrlDesc2.isEmpty());
    // PriceZone[4] is the column Price05, which the source holds as 4.
    EXPECT_EQ(m.PriceZone[4], 0);
    EXPECT_EQ(m.MtrExpVal, 0);
    EXPECT_FALSE(m.Cashier_DeptNum);
    EXPECT_TRUE(m.CPVCode.isEmpty());
    EXPECT_FALSE(m.MyData_discountOption);

    // An id of 0 means that nothing was selected to copy and has its own text, while an id that
    // matches no row is named in the message.
    EXPECT_EQ(test::errorOf([&] { TNewMtrlDM(db(), 0).open(OpenMode::Copy, {0}); }), TNewMtrlDM::CopyWithoutSelection);
    EXPECT_EQ(test::errorOf([&] { TNewMtrlDM(db(), 0).open(OpenMode::Edit, {9999}); }),
              TNewMtrlDM::NotFound.arg(9999));
}

// Every column the window keeps is stored and read back, the new ones and a
// description of 4000 characters among them.
TEST_P(MaterialChecksTest, EveryColumnIsStored)
{
    TNewMtrlDM dm(db(), 0);
    dm.open(OpenMode::Edit, {-1});
    TMaterial& m = dm.record();
    complete(m);
    // The Greek letter takes two bytes in UTF-8, so this text is 8000 bytes long. A column whose
    // limit counted bytes would cut or refuse it, while the Latin text below would still fit in
    // 4000.
    m.MtrlDesc = QString(4000, QChar(u'Α'));
    m.MtrlDesc2 = QString(4000, QChar(u'b'));
    m.Cashier_DeptNum = 4;
    m.CPVCode = QStringLiteral("30192000-1");
    m.CPVName = QStringLiteral("Είδη γραφείου");
    m.MyData_discountOption = 0;
    m.MtrlSpecialType = 3;
    m.PriceRetZone[11] = 12.5;
    m.PriceZone[0] = 1.25;
    dm.fieldChanged();
    // Stops the test here on a refusal, since the rest needs the id of a stored row.
    ASSERT_EQ(test::SaveRefusal(dm), (std::pair<QString, QString>{}));
    // m refers to the module's own record, so after the save it holds the key that the insert
    // produced.
    const int id = m.MtrlID;
    ASSERT_GT(id, 0);

    // A second module loads the row from the database; asking the first would only show what was
    // typed into it.
    TNewMtrlDM again(db(), 0);
    again.open(OpenMode::Edit, {id});
    const TMaterial& r = again.record();
    EXPECT_EQ(r.MtrlDesc.size(), 4000);
    EXPECT_EQ(r.MtrlDesc2.size(), 4000);
    EXPECT_EQ(r.Cashier_DeptNum, 4);
    EXPECT_EQ(r.CPVCode, QStringLiteral("30192000-1"));
    EXPECT_EQ(r.CPVName, QStringLiteral("Είδη γραφείου"));
    // A stored 0 has to come back as 0 and not as an unset value.
    EXPECT_EQ(r.MyData_discountOption, 0);
    EXPECT_EQ(r.MtrlSpecialType, 3);
    EXPECT_EQ(r.PriceRetZone[11], 12.5);
    EXPECT_EQ(r.PriceZone[0], 1.25);
    // The list's view shows the procurement code.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CPVName FROM V_MTRLS WHERE MtrlID = ?"), {id}).toString(),
              QStringLiteral("Είδη γραφείου"));
}

// The edit window's delete and the list's delete refuse a material on
// documents and a bag-fee item that names its charge, each with its text.
TEST_P(MaterialChecksTest, DeleteRefusals)
{
    // The two free materials are alike, because each way of deleting needs a row of its own to
    // remove.
    const int used = addMaterial(QStringLiteral("ΣΕ-ΧΡΗΣΗ"));
    const int bag = addMaterial(QStringLiteral("ΣΑΚΟΥΛΑ"), TMaterial::BagFee, 1);
    const int free = addMaterial(QStringLiteral("ΕΛΕΥΘΕΡΟ"));
    const int freeToo = addMaterial(QStringLiteral("ΕΛΕΥΘΕΡΟ-2"));
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, LowVat) VALUES (1, 7202, 0, ?, 1, 0)"),
              {QDate(2024, 5, 10)});
    // This line is what puts the first material on a document. It names invoice 1, so the invoice
    // is inserted before it.
    db().exec(QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, Qty, Price, Amount, VatCat) "
                             "VALUES (1, 1, ?, 1, 5, 5, 3)"),
              {used});

    // For a material on documents the edit window names it by code and the list by description.
    // For the charge both give the same text with the code.
    const struct {
        int id;
        QString editText;
        QString listText;
    } cases[] = {
        {used, TNewMtrlDM::UsedOnDocuments.arg(QStringLiteral("ΣΕ-ΧΡΗΣΗ")),
         TMaterialRepository::OnDocuments.arg(QStringLiteral("Περιγραφή ΣΕ-ΧΡΗΣΗ"))},
        {bag, TNewMtrlDM::TiedToCharge.arg(QStringLiteral("ΣΑΚΟΥΛΑ")), TNewMtrlDM::TiedToCharge.arg(QStringLiteral("ΣΑΚΟΥΛΑ"))},
    };
    for (const auto& c : cases) {
        prompt.answer(PromptButton::Yes);
        TNewMtrlDM dm(db(), 0);
        dm.open(OpenMode::Edit, {c.id});
        EXPECT_EQ(test::errorOf([&] { dm.remove(); }), c.editText);
        EXPECT_EQ(test::errorOf([&] { TMaterialRepository(db()).DeleteMaterialWithValidation(c.id); }), c.listText);
        // The row must still be there after both attempts, so neither refusal came after the
        // delete.
        EXPECT_EQ(count(QStringLiteral("MtrlID = ?"), {c.id}), 1);
    }

    prompt.answer(PromptButton::Yes);
    TNewMtrlDM dm(db(), 0);
    dm.open(OpenMode::Edit, {free});
    EXPECT_TRUE(dm.remove());
    TMaterialRepository(db()).DeleteMaterialWithValidation(freeToo);
    EXPECT_EQ(count(QStringLiteral("MtrlID IN (?, ?)"), {free, freeToo}), 0);
    // The name is the description and not the code. An id that is no longer stored gives an empty
    // name, not an error.
    EXPECT_EQ(TMaterialRepository(db()).GetMaterialName(used), QStringLiteral("Περιγραφή ΣΕ-ΧΡΗΣΗ"));
    EXPECT_TRUE(TMaterialRepository(db()).GetMaterialName(free).isEmpty());
}

// The search always filters on the active flag; each filled field narrows it.
TEST_P(MaterialChecksTest, SearchNarrowsTheList)
{
    addMaterial(QStringLiteral("ΒΙΔΑ-10"));
    addMaterial(QStringLiteral("ΒΙΔΑ-20"), 0, std::nullopt, false);
    db().exec(QStringLiteral("UPDATE MTRLS SET Barcode = '5201%' WHERE MtrlCode = 'ΒΙΔΑ-10'"));
    MasterList list(db(), MaterialsListSpec());
    // One list serves every case, so setting a filter has to replace the one before it, and open()
    // reads the rows again. The codes are returned in the list's order, which the expected lists
    // therefore fix as well.
    const auto codes = [&](const MaterialSearch& s) {
        list.setFilter(MaterialSearchFilter(db(), s));
        list.open();
        QStringList out;
        for (int i = 0; i < list.rowCount(); ++i)
            out << list.value(i, QStringLiteral("MtrlCode")).toString();
        return out;
    };
    // A text matches anywhere in the field, whatever its case or accents: both βιδα and βίδα find
    // ΒΙΔΑ-10, while βιδώ differs in a letter and finds nothing. ΒΙΔΑ-20 matches the code too but
    // is inactive, so it shows only when inactive ones are asked for. The numbered codes are
    // starting materials; 000003 has VAT position 2 and 000005 category 201.
    struct Case {
        const char* name;
        std::function<void(MaterialSearch&)> fill;
        QStringList codes;
    } cases[] = {
        {"nothing filled: the active ones", [](MaterialSearch&) {}, {"000001", "000002", "000003", "000004", "000005", "ΒΙΔΑ-10"}},
        {"inactive", [](MaterialSearch& s) { s.active = false; }, {"ΒΙΔΑ-20"}},
        {"code, other case", [](MaterialSearch& s) { s.code = QStringLiteral("βιδα"); }, {"ΒΙΔΑ-10"}},
        {"code with an accent", [](MaterialSearch& s) { s.code = QStringLiteral("βίδα"); }, {"ΒΙΔΑ-10"}},
        {"code with another letter", [](MaterialSearch& s) { s.code = QStringLiteral("βιδώ"); }, {}},
        {"barcode with a literal %", [](MaterialSearch& s) { s.barcode = QStringLiteral("1%"); }, {"ΒΙΔΑ-10"}},
        {"description", [](MaterialSearch& s) { s.description = QStringLiteral("περιγραφή"); }, {"ΒΙΔΑ-10"}},
        {"a quote is only text", [](MaterialSearch& s) { s.description = QStringLiteral("' OR 1=1 --"); }, {}},
        {"VAT position", [](MaterialSearch& s) { s.vatCat = 2; }, {"000003"}},
        {"accounting category", [](MaterialSearch& s) { s.acnId = 201; }, {"000005"}},
    };
    for (const Case& c : cases) {
        // A new search asks for active materials by default, which is why the case that fills
        // nothing doesn't list ΒΙΔΑ-20.
        MaterialSearch search;
        c.fill(search);
        EXPECT_EQ(codes(search), c.codes) << c.name;
    }
}

// The tests above are parameterised with TEST_P, so their bodies run only for the engines
// instantiated here.
QV_INSTANTIATE_ENGINES(MaterialChecksTest);
