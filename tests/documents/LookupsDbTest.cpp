#include "shell/core/DataChangedBus.h"
#include "tests/documents/DocumentDbFixture.h"
#include "tests/support/ErrorOf.h"

using namespace qv;
using namespace qv::test;

class DbLookups : public DocumentDbTest {};

// The current rates, a series and the seeded charge, as the schema holds them.
TEST_P(DbLookups, RatesSeriesAndChargesComeFromTheSchema)
{
    QStringList rates;
    for (const TVatRate& r : lookups->CurrentVatRates())
        rates << QStringLiteral("%1:%2/%3").arg(r.VatID).arg(r.VatPercent).arg(r.VatLowPercent);
    EXPECT_EQ(rates, (QStringList{"0:0/0", "1:6/4", "2:13/9", "3:24/17", "4:0/0"}));

    const std::optional<TSeriesInfo> invoice = lookups->Series(kInvoice);
    ASSERT_TRUE(invoice);
    EXPECT_EQ(invoice->SeriesCode, QStringLiteral("ΤΙΠ"));
    EXPECT_EQ(invoice->PrintName, QStringLiteral("Τιμολόγιο Πώλησης"));
    EXPECT_EQ(invoice->SeriesType, 1);
    EXPECT_EQ(invoice->UsePrice, 1);
    EXPECT_EQ(invoice->SrSaleMv, 130);
    EXPECT_EQ(invoice->SrValMv, 1);
    EXPECT_EQ(invoice->MyData_invoiceTypeID, 1);
    EXPECT_EQ(invoice->CnSeries, kInvoiceCancellation);
    EXPECT_EQ(invoice->CancelDate, 1);
    EXPECT_EQ(invoice->MyData_sendDoc, 1);
    EXPECT_TRUE(invoice->IsActive);
    EXPECT_FALSE(invoice->IsManual);
    const std::optional<TSeriesInfo> retail = lookups->Series(kRetail);
    ASSERT_TRUE(retail);
    EXPECT_EQ(retail->UsePrice, 2);
    EXPECT_EQ(retail->RetailVatMode, 1);
    EXPECT_TRUE(retail->InvSigned);
    EXPECT_FALSE(lookups->Series(1));

    const std::optional<TChargeInfo> withholding = lookups->Charge(1);
    ASSERT_TRUE(withholding);
    EXPECT_EQ(withholding->ExpName, QStringLiteral("Παρακράτηση Φόρου 20%"));
    EXPECT_EQ(withholding->MyData_ExpType, 1);
    EXPECT_EQ(withholding->MyData_ExpCatId, 3);
    EXPECT_EQ(withholding->ExpVal, -20);
    EXPECT_EQ(withholding->ExpCalcMethod, 2);
    EXPECT_EQ(withholding->ExpType, 1);
    // Charges stored before the column existed keep counting in the amount due.
    EXPECT_TRUE(withholding->ExpReducesAmount);
    EXPECT_FALSE(lookups->Charge(99));
}

// A code finds any material, a barcode only an active one; codes compare
// without regard to case, as every text of the company database does.
TEST_P(DbLookups, MaterialByCodeOrActiveBarcode)
{
    const int active = addMaterial(QStringLiteral("ΛΑΜΠΑ"), 1, 3, 10.50, 12.40, std::nullopt, 0, 0, true,
                                   QStringLiteral("5200000000017"));
    const int inactive = addMaterial(QStringLiteral("OLD"), 1, 3, 5, 6.20, std::nullopt, 0, 0, false,
                                     QStringLiteral("5200000000024"));
    db().exec(QStringLiteral("UPDATE MTRLS SET Price03 = 9, PriceRet12 = 11 WHERE MtrlID = ?"), {active});

    struct Case {
        const char* text;
        int id; // 0: not found
    } cases[] = {
        {"ΛΑΜΠΑ", active}, {"λάμπα", 0}, {"λαμπα", active}, {"5200000000017", active},
        {"OLD", inactive}, {"5200000000024", 0}, {"NONE", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<TMaterialInfo> m = lookups->FindMaterial(QString::fromUtf8(c.text));
        EXPECT_EQ(m ? m->MtrlID : 0, c.id);
    }
    const TMaterialInfo lamp = *lookups->FindMaterial(QStringLiteral("ΛΑΜΠΑ"));
    EXPECT_EQ(lamp.Shortcut, QStringLiteral("ΤΕΜ"));
    EXPECT_EQ(lamp.Kind, 1);
    EXPECT_EQ(lamp.VatCat, 3);
    EXPECT_EQ(lamp.Price, 10.50);
    EXPECT_EQ(lamp.PriceRet, 12.40);
    EXPECT_EQ(lamp.PriceZone[2], 9);
    EXPECT_EQ(lamp.PriceZone[0], 0); // empty prices read as 0
    EXPECT_EQ(lamp.PriceRetZone[11], 11);
    EXPECT_TRUE(lamp.IsActive);
    EXPECT_FALSE(lookups->FindMaterial(QStringLiteral("OLD"))->IsActive);
}

// A customer is found only when its VAT number is the text given or is not
// NULL: one without VAT number cannot be chosen, one with an empty one can.
TEST_P(DbLookups, CustomerNeedsAVatNumberThatIsNotNull)
{
    db().exec(QStringLiteral("INSERT INTO CUSTOMERS (CustID, CustName, VatNum, LowVat, PaymentID, PriceCatg, CustAcnID) "
                             "VALUES (10, 'Χωρίς ΑΦΜ', NULL, 0, 1000, NULL, 1101), "
                             "(11, 'Κενό ΑΦΜ', '', 1, 2000, 103, 1101)"));
    EXPECT_FALSE(lookups->Customer(QString(), 10));
    EXPECT_FALSE(lookups->Customer(QStringLiteral("123"), 10));
    const std::optional<TCustomerInfo> empty = lookups->Customer(QStringLiteral("999"), 11);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->CustName, QStringLiteral("Κενό ΑΦΜ"));
    EXPECT_EQ(empty->LowVat, 1);
    EXPECT_EQ(empty->PaymentID, 2000);
    EXPECT_EQ(empty->PriceCatg, 103);
    const std::optional<TCustomerInfo> wholesale = lookups->Customer(QStringLiteral("0"), kWholesaleCustomer);
    ASSERT_TRUE(wholesale);
    EXPECT_EQ(wholesale->Address, QStringLiteral("Τσιμισκή 1"));
    EXPECT_EQ(wholesale->Zip, QStringLiteral("12345"));
    EXPECT_EQ(wholesale->City, QStringLiteral("Θεσσαλονίκη"));
    EXPECT_EQ(wholesale->MyData_branchCode, 0);
    EXPECT_EQ(wholesale->CustAcnID, 1101);
}

// The workstation's row, the company's seat and its active branches.
TEST_P(DbLookups, WorkstationCompanyAndBranches)
{
    EXPECT_EQ(lookups->Workstation().SeriesID, kDefaultSeries);
    EXPECT_FALSE(lookups->IsHotelWorkstation());
    EXPECT_EQ(lookups->CashierType(), -1);
    db().exec(QStringLiteral("UPDATE APPLPARAMS SET IsHotel = 1, DriverB = 7, AcmdnTaxSeriesID = 7107, "
                             "AcmdnTaxMtrlID = 5, RepeatedInv = 1"));
    BroadcastFormMessage(Msg::WM_REFRESH_APPLPARAMS); // as the parameters window does after saving
    EXPECT_TRUE(lookups->IsHotelWorkstation());
    EXPECT_EQ(lookups->CashierType(), 7);
    EXPECT_EQ(lookups->Workstation().AcmdnTaxSeriesID, 7107);
    EXPECT_EQ(lookups->Workstation().AcmdnTaxMtrlID, 5);
    EXPECT_TRUE(lookups->Workstation().RepeatedInv);
    db().exec(QStringLiteral("UPDATE APPLPARAMS SET DriverB = 6"));
    BroadcastFormMessage(Msg::WM_REFRESH_APPLPARAMS);
    EXPECT_EQ(lookups->CashierType(), -1);

    const TPlaceInfo seat = lookups->CompanyAddress();
    EXPECT_EQ(seat.Address, QStringLiteral("ΓΡ. ΛΑΜΠΡΑΚΗ 150"));
    EXPECT_EQ(seat.Zip, QStringLiteral("12345"));
    EXPECT_EQ(seat.City, QStringLiteral("ΘΕΣΣΑΛΟΝΙΚΗ"));
    EXPECT_EQ(seat.BranchCode, 0);

    db().exec(QStringLiteral("INSERT INTO BRANCH (BRANCHID, COMPANY, TITLE, MYDATA_BRANCHCODE, ADDRESS, STREETNUMBER, ZIP, "
                             "CITY, ISACTIVE) VALUES (1, 1, 'Αποθήκη', 2, 'Λαγκαδά', '12', '56430', 'Σταυρούπολη', 1), "
                             "(2, 1, 'Παλιά', 3, 'Εγνατίας', NULL, '54630', 'Θεσσαλονίκη', 0)"));
    const std::optional<TPlaceInfo> store = lookups->CompanyBranch(1);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->BranchCode, 2);
    EXPECT_EQ(store->StreetNumber, QStringLiteral("12"));
    EXPECT_FALSE(lookups->CompanyBranch(2));
}

// The program's editors share one lookups: an editor that opens reads
// materials and customers again, as another workstation may change them at
// any time; the company's settings stay until the message of their window.
TEST_P(DbLookups, AnEditorReadsMaterialsAndCustomersAgain)
{
    EXPECT_EQ(lookups->FindMaterial(QStringLiteral("000004"))->Price, 10);
    EXPECT_EQ(lookups->Customer(QStringLiteral("1"), kWholesaleCustomer)->City, QStringLiteral("Θεσσαλονίκη"));
    EXPECT_EQ(lookups->Series(kInvoice)->SeriesName, QStringLiteral("Τιμολόγιο Πώλησης"));
    EXPECT_EQ(lookups->CompanyAddress().Zip, QStringLiteral("12345"));
    EXPECT_EQ(lookups->Workstation().SeriesID, kDefaultSeries);
    EXPECT_EQ(lookups->CurrentVatRates().size(), 5);
    db().exec(QStringLiteral("UPDATE MTRLS SET Price = 12 WHERE MtrlCode = '000004'"));
    db().exec(QStringLiteral("UPDATE CUSTOMERS SET City = 'Σέρρες' WHERE CustID = 1"));
    db().exec(QStringLiteral("UPDATE SERIES SET SeriesName = 'Τιμολόγιο' WHERE SeriesID = 7202"));
    db().exec(QStringLiteral("UPDATE COMPANY SET ZIP = '54321'"));
    db().exec(QStringLiteral("UPDATE APPLPARAMS SET SeriesID = 7202"));

    lookups->StartEditor();
    db().countStatements(true);
    EXPECT_EQ(lookups->FindMaterial(QStringLiteral("000004"))->Price, 12);
    EXPECT_EQ(lookups->Customer(QStringLiteral("1"), kWholesaleCustomer)->City, QStringLiteral("Σέρρες"));
    EXPECT_EQ(lookups->Series(kInvoice)->SeriesName, QStringLiteral("Τιμολόγιο Πώλησης"));
    EXPECT_EQ(lookups->CompanyAddress().Zip, QStringLiteral("12345"));
    EXPECT_EQ(lookups->Workstation().SeriesID, kDefaultSeries);
    EXPECT_EQ(lookups->CurrentVatRates().size(), 5);
    // The material and the customer (SQLite asks the schema's version before a statement with a star).
    EXPECT_LE(db().statementCounts().executed, 3u);
    db().countStatements(false);

    for (int message : {Msg::WM_REFRESH_SERIES, Msg::WM_REFRESH_COMPANY, Msg::WM_REFRESH_APPLPARAMS})
        BroadcastFormMessage(message);
    EXPECT_EQ(lookups->Series(kInvoice)->SeriesName, QStringLiteral("Τιμολόγιο"));
    EXPECT_EQ(lookups->CompanyAddress().Zip, QStringLiteral("54321"));
    EXPECT_EQ(lookups->Workstation().SeriesID, kInvoice);
}

QV_INSTANTIATE_ENGINES(DbLookups);

// A workstation with a cash register sells through a signed retail series only
// the materials that name the register's department; read over the real lookups.
TEST_P(DbLookups, CashRegisterSellsMaterialsWithTheirDepartment)
{
    addMaterial(QStringLiteral("ΜΕ-ΤΜΗΜΑ"), 1, 3, 10, 12.40);
    addMaterial(QStringLiteral("ΧΩΡΙΣ-ΤΜΗΜΑ"), 1, 3, 10, 12.40);
    db().exec(QStringLiteral("UPDATE MTRLS SET Cashier_DeptNum = 2 WHERE MtrlCode = 'ΜΕ-ΤΜΗΜΑ'"));
    const std::optional<TMaterialInfo> found = lookups->FindMaterial(QStringLiteral("ΜΕ-ΤΜΗΜΑ"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Cashier_DeptNum, 2);

    const QString accepted = QStringLiteral("(no error)");
    const struct {
        int driver;
        int series;
        const char* code;
        QString error;
    } cases[] = {
        {7, kRetail, "ΜΕ-ΤΜΗΜΑ", accepted},
        {7, kRetail, "ΧΩΡΙΣ-ΤΜΗΜΑ", TDocumentCalculator::NoCashierDept},
        {7, kInvoice, "ΧΩΡΙΣ-ΤΜΗΜΑ", accepted}, // not a signed retail series
        {0, kRetail, "ΧΩΡΙΣ-ΤΜΗΜΑ", accepted},  // no cash register
    };
    for (const auto& c : cases) {
        db().exec(QStringLiteral("UPDATE APPLPARAMS SET DriverB = ? WHERE ClntSer = ?"), {c.driver, main->vClntVlSer});
        startNew(c.series, kRetailCustomer, QStringLiteral("000000000"));
        dm->doc().appendLine();
        EXPECT_EQ(errorOf([&] { dm->doc().setLineMtrlCode(QString::fromUtf8(c.code)); }), c.error)
            << c.driver << " " << c.series << " " << c.code;
    }
}
