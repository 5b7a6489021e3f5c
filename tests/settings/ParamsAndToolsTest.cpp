/*
 * Exercises the workstation parameters, the accommodation initialisation, the yearly counter reset
 * and the registering of custom print forms without any window, and judges them by the rows they
 * leave. The fixture seeds a company and its workstation row before each body. A parameter test
 * then opens a TParamsDM on that row, changes the record in memory and saves it or runs
 * InitialiseHotel; the outcome is read back with separate SQL, so a value that merely stayed in
 * the object would not pass. The tests are value-parameterised and run through the instantiations
 * at the end.
 */
#include "settings/ApplParams.h"
#include "settings/PrintForms.h"
#include "settings/SeriesCounters.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/ErrorOf.h"

#include <gtest/gtest.h>

using namespace qv;
using test::errorOf;

namespace {

class ParamsTest : public test::SettingsTest {
protected:
    // Reads straight from the table, past TParamsDM. The column goes into the text because SQL
    // cannot bind an identifier, while the serial is bound. The QVariant is handed on unconverted
    // so that a caller can tell NULL from 0.
    QVariant param(const char* column, const QString& serial)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM APPLPARAMS WHERE ClntSer = ?").arg(QLatin1String(column)),
                           {serial});
    }
    // A second workstation's row.
    void addClientRow()
    {
        // The later checks lean on these values: SeriesID 7201 and IsHotel 0 are what this row
        // must still hold when it was not meant to change.
        db().exec(QStringLiteral("INSERT INTO APPLPARAMS (DriverB, PrintCopies, PrintForm, SeriesID, IsClnt, ClntSer, IsHotel) "
                                 "VALUES (0, 1, 'A5', 7201, 1, 'CLIENT01', 0)"));
    }
};

} // namespace

TEST_P(ParamsTest, TheWorkstationsRowIsEditedAndNoOtherOne)
{
    // Without a second row, a save that forgot to name its workstation would go unnoticed.
    addClientRow();
    TParamsDM params(db(), *dm);
    params.openWorkstation();
    EXPECT_EQ(params.record().PrintForm, QStringLiteral("A4P"));
    EXPECT_EQ(params.record().SeriesID, 7203);
    params.record().PrintForm = QStringLiteral("A5");
    params.record().FooterMessageEng = QStringLiteral("Goods travel at the buyer's risk.");
    params.record().EsExSepr = QStringLiteral(".");
    params.record().Printer.clear();
    // The record's members were assigned directly, not through a window's fields, so the test
    // itself reports the change before the save.
    params.fieldChanged();
    ASSERT_TRUE(params.save());
    EXPECT_EQ(param("PrintForm", dm->vClntVlSer).toString(), QStringLiteral("A5"));
    EXPECT_EQ(param("FooterMessageEng", dm->vClntVlSer).toString(), QStringLiteral("Goods travel at the buyer's risk."));
    EXPECT_EQ(param("EsExSepr", dm->vClntVlSer).toString(), QStringLiteral("."));
    EXPECT_EQ(param("PrintForm", QStringLiteral("CLIENT01")).toString(), QStringLiteral("A5"));
    // The edited record carries SeriesID 7203, so 7201 here shows that the save did not spill over
    // to the other row.
    EXPECT_EQ(param("SeriesID", QStringLiteral("CLIENT01")).toInt(), 7201);
    // The shared data module must give the new value at once, since its other users read the
    // parameters through it and not from the table.
    EXPECT_EQ(dm->Param(QStringLiteral("PrintForm")).toString(), QStringLiteral("A5"));
}

TEST_P(ParamsTest, CopiesAreTypedOnlyForTheDeviceOfMode2)
{
    TParamsDM params(db(), *dm);
    params.openWorkstation();
    // Stops the test when a mode is added or removed, because the loop covers exactly the indexes
    // 0 to 7.
    ASSERT_EQ(FiscalDeviceModeTexts().size(), 8);
    for (int mode = 0; mode < 8; ++mode) {
        params.record().DriverB = mode;
        EXPECT_EQ(params.copiesEditable(), mode == 2) << mode;
    }
}

TEST_P(ParamsTest, PickersOfferWhatThePartsAllow)
{
    TParamsDM params(db(), *dm);
    params.openWorkstation();
    const QList<LookupItem> series = params.Series();
    // The expected size comes from the same condition the picker has to apply, so it follows the
    // seed rows instead of a fixed number.
    EXPECT_EQ(series.size(), count(QStringLiteral("SERIES"), QStringLiteral("IsActive = 1 AND SrSaleMv <> 160")));
    EXPECT_TRUE(std::none_of(series.begin(), series.end(), [](const LookupItem& i) { return i.key.toInt() == 9401; }));
    EXPECT_TRUE(std::any_of(series.begin(), series.end(), [](const LookupItem& i) {
        return i.text == QStringLiteral("7103 - Απόδειξη Παροχής Υπηρεσίων");
    }));
    EXPECT_EQ(params.RetailCustomers().size(), count(QStringLiteral("CUSTOMERS"), QStringLiteral("CustAcnID = 1901")));
    EXPECT_EQ(params.SpecialMaterials().size(), count(QStringLiteral("MTRLS"), QStringLiteral("IsActive = 1 AND MtrType > 0")));
    EXPECT_EQ(AccommodationTaxCategories().size(), 16);
}

TEST_P(ParamsTest, TheAccommodationInitialisationRunsOnceForEveryWorkstation)
{
    addClientRow();
    // Gives category 31 a rate of its own, 1.5, which can then be followed into the charge's
    // ExpVal and the material's MtrExpVal.
    db().exec(QStringLiteral("UPDATE AADE_EXPENSES_CATEGORIES SET MyData_ExpValue = 1.5 WHERE MyData_ExpCatId = 31"));
    // Has to be read before the initialisation, which adds a material with the next code.
    const int maxCode = dm->MaxNumericMaterialCode();
    TParamsDM params(db(), *dm);
    params.openWorkstation();
    // A refused call must leave no trace: the next one still finds the initialisation not done.
    EXPECT_EQ(errorOf([&] { params.InitialiseHotel(-1); }), TParamsDM::NoTaxCategory);

    const TParamsDM::THotelInitialisation done = params.InitialiseHotel(31);
    ASSERT_FALSE(done.alreadyDone);
    EXPECT_TRUE(done.deactivatedSeries.contains(QStringLiteral("ΔΑΠ")));
    EXPECT_FALSE(done.deactivatedSeries.contains(QStringLiteral("ΑΠΥ")));
    EXPECT_TRUE(params.record().IsHotel);
    EXPECT_EQ(count(QStringLiteral("EXPENSES"), QStringLiteral("ExpType = 2 AND ExpName = '%1'").arg(TDmMain::ClimateFeeName)), 1);
    const DbRow expense = FirstRow(db().exec(QStringLiteral("SELECT ExpID, MyData_ExpType, MyData_ExpCatId, ExpVal, "
                                                            "ExpCalcMethod, ExpIsActive FROM EXPENSES WHERE ExpType = 2")));
    EXPECT_EQ(expense.integer("MyData_ExpType"), 3);
    EXPECT_EQ(expense.integer("MyData_ExpCatId"), 31);
    EXPECT_DOUBLE_EQ(expense.number("ExpVal"), 1.5);
    const DbRow material = FirstRow(db().exec(
        QStringLiteral("SELECT MtrlID, Kind, MtrlCode, MtrlDesc, MtrType, ExpID, MtrExpVal, MtrlAcnID, MtrunitID "
                       "FROM MTRLS WHERE ExpID = ?"),
        {expense.integer("ExpID")}));
    ASSERT_TRUE(material.found());
    // The new code is the highest plus one, padded with zeros to six digits: a highest code of 41
    // would give 000042.
    EXPECT_EQ(material.text("MtrlCode"), QStringLiteral("%1").arg(maxCode + 1, 6, 10, QLatin1Char('0')));
    EXPECT_EQ(material.integer("Kind"), 2);
    EXPECT_EQ(material.integer("MtrType"), 2);
    EXPECT_EQ(material.integer("MtrlAcnID"), 995);
    EXPECT_DOUBLE_EQ(material.number("MtrExpVal"), 1.5);
    // Although it was started from one workstation, the initialisation writes the same series, tax
    // material and retail customer to each row.
    for (const QString& serial : {dm->vClntVlSer, QStringLiteral("CLIENT01")}) {
        EXPECT_EQ(param("SeriesID", serial).toInt(), 7103);
        EXPECT_EQ(param("AcmdnTaxSeriesID", serial).toInt(), 7107);
        EXPECT_EQ(param("AcmdnTaxMtrlID", serial).toInt(), material.integer("MtrlID"));
        EXPECT_EQ(param("IsHotel", serial).toInt(), 1);
        EXPECT_EQ(param("RcmndCustmId", serial).toInt(), 2);
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT RetailVatMode FROM SERIES WHERE SeriesID = 7204")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SrPrintForm FROM SERIES WHERE SeriesID = 9415")).toInt(), 17);
    EXPECT_EQ(count(QStringLiteral("SERIES"), QStringLiteral("IsActive = 1 AND SeriesID = 7201")), 0);
    EXPECT_EQ(count(QStringLiteral("SERIES"), QStringLiteral("IsActive = 1 AND SeriesID = 9410")), 1);

    // Again: only the message.
    const int materials = count(QStringLiteral("MTRLS"));
    // A fresh object, so the answer that it was already done must come from what was stored and
    // not from the first object's memory.
    TParamsDM again(db(), *dm);
    again.openWorkstation();
    EXPECT_EQ(again.InitialiseHotel(31).text(), TParamsDM::HotelAlreadyDone);
    EXPECT_EQ(count(QStringLiteral("MTRLS")), materials);
}

TEST_P(ParamsTest, TheAccommodationBatchRollsBackWholeOnAFailure)
{
    addClientRow();
    const int expenses = count(QStringLiteral("EXPENSES"));
    const int materials = count(QStringLiteral("MTRLS"));
    // The batch's series statements now fail, after the charge, the material
    // and the workstations' rows were written.
    db().execRaw(QStringLiteral("ALTER TABLE SERIES RENAME TO SERIES_AWAY"));
    TParamsDM params(db(), *dm);
    params.openWorkstation();
    EXPECT_THROW(params.InitialiseHotel(30), DbError);
    // The charge and the material are written before the failing statement, so equal counts mean
    // that one transaction spans the whole batch.
    EXPECT_EQ(count(QStringLiteral("EXPENSES")), expenses);
    EXPECT_EQ(count(QStringLiteral("MTRLS")), materials);
    EXPECT_EQ(param("SeriesID", QStringLiteral("CLIENT01")).toInt(), 7201);
    EXPECT_EQ(param("IsHotel", QStringLiteral("CLIENT01")).toInt(), 0);
    // NULL, not 0: the workstation's own row must not point at a material that was rolled back.
    EXPECT_TRUE(param("AcmdnTaxMtrlID", dm->vClntVlSer).isNull());
}

// The small settings windows' work.
class ToolsTest : public test::SettingsTest {};

TEST_P(ToolsTest, TheCounterResetIsRefusedByAnyDocumentOfTheYear)
{
    // 41 marks the rows: any other number afterwards means that the reset touched them.
    db().exec(QStringLiteral("UPDATE SERIES SET SeriesNum = 41"));
    SeriesCounterReset reset(db(), *dm);
    // A cancelled document of last year does not count; one of this year does.
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat, IsCancel) "
                             "VALUES (900, 7202, 3, ?, 1, 2001, 0, 1)"),
              {QDate(2025, 12, 31)});
    // The clock stands in December 2026, so 31 December 2025 falls just outside the year and 1
    // January 2026, below, is its first day.
    EXPECT_FALSE(reset.refused());
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat, IsCancel) "
                             "VALUES (901, 7202, 4, ?, 1, 2001, 0, 1)"),
              {QDate(2026, 1, 1)});
    // The same object answered false a moment ago, so it has to look at the documents again on
    // each call.
    EXPECT_TRUE(reset.refused());
    // The reset checks for itself and does not rely on its caller having asked refused() first.
    EXPECT_FALSE(reset.reset());
    EXPECT_EQ(count(QStringLiteral("SERIES"), QStringLiteral("SeriesNum <> 41")), 0);

    db().exec(QStringLiteral("DELETE FROM INVOICES WHERE InvID = 901"));
    // The document of 2025 is still there and must not stand in the way.
    EXPECT_TRUE(reset.reset());
    EXPECT_EQ(count(QStringLiteral("SERIES"), QStringLiteral("SeriesNum <> 0")), 0);
}

TEST_P(ToolsTest, CustomPrintFormsAreCheckedAndTakeTheNextId)
{
    CustomPrintForms forms(db());
    // Each row breaks one rule. The third name has 15 characters, one more than the longest
    // accepted; the last is already taken without this test adding it.
    const struct {
        const char* label;
        const char* name;
        QString expected;
    } refusals[] = {
        {"", "form", CustomPrintForms::NoLabel},
        {"Ετικέτα", "", CustomPrintForms::NoName},
        {"Ετικέτα", "fifteen-chars-x", CustomPrintForms::NameTooLong},
        {"Ετικέτα", "da", CustomPrintForms::AlreadyThere},
    };
    for (const auto& r : refusals)
        EXPECT_EQ(errorOf([&] { forms.Register(QString::fromUtf8(r.label), QString::fromUtf8(r.name)); }), r.expected)
            << r.name;

    // Read just before the insert, because the form's id is the highest one in the table plus one.
    const int next = db().scalar(QStringLiteral("SELECT MAX(SrFormID) FROM SRPRINTFORMS")).toInt() + 1;
    forms.Register(QStringLiteral("Τιμολόγιο με λογότυπο"), QStringLiteral("fourteen-chars"));
    const DbRow row = FirstRow(db().exec(QStringLiteral("SELECT SrFormID, SrFileName, SrName FROM SRPRINTFORMS "
                                                        "WHERE SrFileName = '_fourteen-chars'")));
    ASSERT_TRUE(row.found());
    EXPECT_EQ(row.integer("SrFormID"), next);
    // The stored name gets a leading underscore, so 14 typed characters become 15.
    EXPECT_EQ(row.text("SrFileName").size(), 15);
    EXPECT_EQ(row.text("SrName"), QStringLiteral("Τιμολόγιο με λογότυπο"));
    // A different label does not help: it is the file name that must be unique, compared in the
    // form in which it was typed.
    EXPECT_EQ(errorOf([&] { forms.Register(QStringLiteral("Άλλη"), QStringLiteral("fourteen-chars")); }),
              CustomPrintForms::AlreadyThere);
}

// A TEST_P body runs only for the values given here, so a new fixture in this file needs a line of
// its own.
QV_INSTANTIATE_ENGINES(ParamsTest);
QV_INSTANTIATE_ENGINES(ToolsTest);
