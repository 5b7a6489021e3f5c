/*
 * Creates the charges (EXPENSES) and items (MTRLS) that the bag fee, the climate fee and the
 * credit VAT need. Each Add method opens a transaction, takes the shared lock, returns false if
 * its record is already there, and otherwise inserts and commits. Items store the ExpID of their
 * charge, so the charge has to exist first: the bag and climate charges are added here, while the
 * credit VAT charge must already be in the table. A missing requirement is thrown as an Error
 * before anything is written.
 */
#include "masterdata/FeeSetup.h"

#include "masterdata/Charges.h"
#include "masterdata/Materials.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"

namespace qv {

namespace {
constexpr int BagCategory = 23;     // myDATA fee category of the bag fee
constexpr int FeeKind = 5;          // ExpType "Τέλος Πλαστικής Σακούλας"
constexpr int TaxKind = 2;          // ExpType "Φόρος"
constexpr int OtherTaxesType = 3;   // MyData_ExpType of the climate fee
constexpr int VatCat24 = 3;
constexpr int OtherIncomeAcn = 995; // "Λοιπά Πληροφοριακά Στοιχεία Εσόδων"
} // namespace

void TFeeSetup::lock()
{
    // Locks the DBVersion row, which makes it a common gate: a second workstation running the same
    // setup waits here until the first one's transaction ends. It must therefore be called inside
    // a transaction and before the existence test, or both could find nothing and insert twice.
    m_db.exec(QStringLiteral("SELECT VersionId FROM DBVersion") + m_db.dialect().forUpdate()).finish();
}

int TFeeSetup::count(const QString& sql, const QVariantList& values) { return m_db.scalar(sql, values).toInt(); }

bool TFeeSetup::itemExists(const QString& description)
{
    // The description is all that identifies the item, so one that has been renamed counts as
    // missing.
    return count(QStringLiteral("SELECT COUNT(*) AS MtrlCnt FROM MTRLS WHERE MtrlDesc = ?"), {description}) > 0;
}

// Inserts an active charge and returns the ExpID the database gave it. It opens no transaction of
// its own and relies on the caller's, with the lock held. An empty categoryId is stored as NULL.
int TFeeSetup::insertCharge(const QString& name, int myDataType, std::optional<int> categoryId, int vatCat, double value,
                            int kind)
{
    return m_db
        .scalar(QStringLiteral("INSERT INTO EXPENSES (ExpName, MyData_ExpType, MyData_ExpCatId, ExpVatCat, ExpVal, "
                               "ExpCalcMethod, ExpType, ExpIsActive, ExpReducesAmount) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1) "
                               "RETURNING ExpID"),
                {name, myDataType, categoryId ? QVariant(*categoryId) : QVariant(), vatCat, RoundValue(value, -2),
                 TExpense::TypedOnDocument, kind})
        .toInt();
}

// ---- the bag fee -------------------------------------------------------------------

bool TFeeSetup::BagChargeExists()
{
    // Tests the same name, category and kind that AddBagItem searches by, so a charge found here
    // is also found there.
    return count(QStringLiteral("SELECT COUNT(*) AS ExpnCnt FROM EXPENSES WHERE ExpName = ? AND MyData_ExpCatId = ? "
                                "AND ExpType = ?"),
                 {BagChargeName, BagCategory, FeeKind})
           > 0;
}

bool TFeeSetup::BagItemExists() { return itemExists(BagItemName); }

bool TFeeSetup::AddBagCharge()
{
    Transaction tx(m_db);
    lock();
    // Leaving without a commit drops the transaction and with it the lock; nothing has been
    // written at this point.
    if (BagChargeExists())
        return false;
    // The 0.07 is written again as MtrExpVal in AddBagItem, which does not read it from the
    // charge, so the two amounts have to be changed together.
    insertCharge(BagChargeName, 2, BagCategory, VatCat24, 0.07, FeeKind);
    tx.commit();
    return true;
}

bool TFeeSetup::AddBagItem()
{
    Transaction tx(m_db);
    lock();
    if (BagItemExists())
        return false;
    // If several charges match, the order makes the item take the one with the lowest ExpID.
    const DbRow charge = FirstRow(m_db.exec(
        QStringLiteral("SELECT ExpID FROM EXPENSES WHERE ExpName = ? AND MyData_ExpCatId = ? AND ExpType = ? ORDER BY ExpID"),
        {BagChargeName, BagCategory, FeeKind}));
    if (!charge.found())
        throw Error(ChargeFirst);
    // The item's own prices are 0 and its amount sits in MtrExpVal. The next code is worked out
    // while the lock is held, so two setups running at once don't arrive at the same one.
    m_db.exec(QStringLiteral("INSERT INTO MTRLS (Kind, MtrlCode, MtrlDesc, VatCat, MtrunitID, Price, PriceRet, MtrType, "
                             "ExpID, MtrExpVal) VALUES (?, ?, ?, ?, 1, 0, 0, ?, ?, 0.07)"),
              {TMaterial::Goods, NextMaterialCode(m_db), BagItemName, VatCat24, TMaterial::BagFee, charge.integer("ExpID")});
    tx.commit();
    return true;
}

// ---- the climate-resilience fee ----------------------------------------------------

const QList<TFeeSetup::Category>& TFeeSetup::ClimateCategories()
{
    // The number beside each text is what the Add methods expect, not the position in the list:
    // the summer three-star hotel is passed as 65. The amounts in the texts are for reading only;
    // the stored one comes from ClimateCategoryAmount.
    static const QList<Category> categories{
        {QStringLiteral("(ΧΕΙΜ) Ξενοδοχεία 1-2 αστέρων 0,50 €"), 30},
        {QStringLiteral("(ΧΕΙΜ) Ξενοδοχεία 3 αστέρων 1,50 €"), 31},
        {QStringLiteral("(ΧΕΙΜ) Ξενοδοχεία 4 αστέρων 3,00 €"), 32},
        {QStringLiteral("(ΧΕΙΜ) Ξενοδοχεία 5 αστέρων 4,00 €"), 33},
        {QStringLiteral("(ΧΕΙΜ) Ενοικιαζόμενα δωμάτια - διαμερίσματα 0,50 €"), 34},
        {QStringLiteral("(ΧΕΙΜ) Ακίνητα βραχυχρόνιας μίσθωσης 0,50€"), 72},
        {QStringLiteral("(ΧΕΙΜ) Ακίνητα βραχυχρόνιας μίσθωσης μονοκατοικίες άνω των 80 τ.μ. 4,00€"), 73},
        {QStringLiteral("(ΧΕΙΜ) Αυτοεξυπηρετούμενα καταλύματα – τουριστικές επιπλωμένες επαύλεις (βίλες) 4,00€"), 74},
        {QStringLiteral("(ΘΕΡ) Ξενοδοχεία 1-2 αστέρων 1,50€ (ανά Δωμ./Διαμ.)"), 64},
        {QStringLiteral("(ΘΕΡ) Ξενοδοχεία 3 αστέρων 3,00€ (ανά Δωμ./Διαμ.)"), 65},
        {QStringLiteral("(ΘΕΡ) Ξενοδοχεία 4 αστέρων 7,00€ (ανά Δωμ./Διαμ.)"), 66},
        {QStringLiteral("(ΘΕΡ) Ξενοδοχεία 5 αστέρων 10,00€ (ανά Δωμ./Διαμ.)"), 67},
        {QStringLiteral("(ΘΕΡ) Ενοικιαζόμενα επιπλωμένα δωμάτια – διαμερίσματα 1,50€ (ανά Δωμ./Διαμ.)€"), 68},
        {QStringLiteral("(ΘΕΡ) Ακίνητα βραχυχρόνιας μίσθωσης 1,50€"), 69},
        {QStringLiteral("(ΘΕΡ) Ακίνητα βραχυχρόνιας μίσθωσης μονοκατοικίες άνω των 80 τ.μ. 10,00€"), 70},
        {QStringLiteral("(ΘΕΡ) Αυτοεξυπηρετούμενα καταλύματα – τουριστικές επιπλωμένες επαύλεις (βίλες) 10,00€"), 71},
    };
    return categories;
}

// Reads the amount from the category table; a category without a row there gives 0, as a null
// value converts to 0.
double TFeeSetup::ClimateCategoryAmount(int categoryId)
{
    return m_db
        .scalar(QStringLiteral("SELECT MyData_ExpValue FROM AADE_EXPENSES_CATEGORIES WHERE MyData_ExpType = ? "
                               "AND MyData_ExpCatId = ?"),
                {OtherTaxesType, categoryId})
        .toDouble();
}

bool TFeeSetup::ClimateChargeExists()
{
    // The category is left out of this test, so there is one climate charge at most from this
    // setup: once it exists with category 31, asking for 32 adds nothing.
    return count(QStringLiteral("SELECT COUNT(*) AS ExpnCnt FROM EXPENSES WHERE ExpName = ? AND ExpType = ?"),
                 {TDmMain::ClimateFeeName, TaxKind})
           > 0;
}

bool TFeeSetup::ClimateItemExists() { return itemExists(TDmMain::ClimateFeeName); }

bool TFeeSetup::AddClimateCharge(std::optional<int> categoryId)
{
    Transaction tx(m_db);
    lock();
    if (ClimateChargeExists())
        return false;
    // Tested after the existence check, so a repeated call returns false even when no category was
    // chosen.
    if (!categoryId)
        throw Error(ChooseCategory);
    insertCharge(TDmMain::ClimateFeeName, OtherTaxesType, *categoryId, 0, ClimateCategoryAmount(*categoryId), TaxKind);
    tx.commit();
    return true;
}

// The checks run from the general to the particular: item already there, no charge at all, no
// category chosen, charge of another category. With a charge stored under 31, passing 32 ends in
// WrongCategory, while 31 creates the item.
bool TFeeSetup::AddClimateItem(std::optional<int> categoryId)
{
    Transaction tx(m_db);
    lock();
    if (ClimateItemExists())
        return false;
    if (!ClimateChargeExists())
        throw Error(ChargeFirst);
    if (!categoryId)
        throw Error(ChooseCategory);
    const DbRow charge = FirstRow(m_db.exec(QStringLiteral("SELECT ExpID, ExpVal FROM EXPENSES WHERE ExpName = ? AND "
                                                           "MyData_ExpCatId = ? AND ExpType = ? ORDER BY ExpID"),
                                            {TDmMain::ClimateFeeName, *categoryId, TaxKind}));
    if (!charge.found())
        throw Error(WrongCategory);
    // Unlike the bag item, this one copies its amount from the charge, as it was when the item was
    // made. It is entered as a service with VAT category 0, the same category its charge has.
    m_db.exec(QStringLiteral("INSERT INTO MTRLS (Kind, MtrlCode, MtrlDesc, VatCat, MtrunitID, Price, PriceRet, MtrType, "
                             "ExpID, MtrExpVal, MtrlAcnID) VALUES (?, ?, ?, 0, 1, 0, 0, ?, ?, ?, ?)"),
              {TMaterial::Service, NextMaterialCode(m_db), TDmMain::ClimateFeeName, TMaterial::ClimateFee, charge.integer("ExpID"),
               RoundValue(charge.number("ExpVal"), -2), OtherIncomeAcn});
    tx.commit();
    return true;
}

// ---- the credit VAT ----------------------------------------------------------------

bool TFeeSetup::CreditVatItemsExist() { return itemExists(CreditVatName); }

// Adds two items under one description, one for goods and one for services. They share a
// transaction, so both are stored or neither is, and finding either one later is enough for the
// existence test.
bool TFeeSetup::AddCreditVatItems()
{
    Transaction tx(m_db);
    lock();
    if (CreditVatItemsExist())
        return false;
    // Only an active system charge will do; this method never creates one and throws when there is
    // none.
    const DbRow charge = FirstRow(m_db.exec(QStringLiteral("SELECT ExpID FROM EXPENSES WHERE ExpName = ? AND ExpType = ? "
                                                           "AND ExpIsActive = 1 ORDER BY ExpID"),
                                            {CreditVatName, TExpense::SystemCharge}));
    if (!charge.found())
        throw Error(NoCreditVatCharge);
    // The next code is asked for again on each pass, after the previous item has been inserted.
    for (int kind : {TMaterial::Goods, TMaterial::Service})
        m_db.exec(QStringLiteral("INSERT INTO MTRLS (Kind, MtrlCode, MtrlDesc, VatCat, MtrunitID, Price, PriceRet, MtrType, "
                                 "ExpID, MtrlAcnID, IsActive, MtrlSpecialType) VALUES (?, ?, ?, ?, 1, 0, 0, 0, ?, ?, 1, 3)"),
                  {kind, NextMaterialCode(m_db), CreditVatName, VatCat24, charge.integer("ExpID"), OtherIncomeAcn});
    tx.commit();
    return true;
}

} // namespace qv
