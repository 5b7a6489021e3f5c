#pragma once

#include "documents/TDmNewInv.h"
#include "documents/TTranformDocsService.h"
#include "tests/documents/CompanyDocumentsFixture.h"

namespace qv::test {

// A company database with its seed rows, the shared data module on this
// workstation's row, the database lookups and a clock that stands at
// 10 May 2024 10:20:30.400. Series, customers and the payment methods are the
// seeded ones:
//   7202 ΤΙΠ invoice (goods, wholesale prices, value +1, cancelled by 9405),
//   7201 ΔΑΠ delivery note (no value movement), 7301 ΠΤΔΑ credit note (value -1),
//   7102 ΑΛΠ retail receipt (prices with VAT), 7204 ΤΠΥ services invoice,
//   9405 ΑΤΙΠ cancellation of invoices (cancellation on the same day),
//   7203 ΤΔΑ the workstation's default series;
//   customer 1 "Πελάτης Χονδρικής" (VAT "1", paid on credit 2001),
//   customer 2 "Πελάτης Λιανικής" (VAT "000000000", paid in cash 1000, retail category 1901);
//   materials 000001..000004 goods at 10.00 with VAT categories 0..3, 000005 a service at 100.00.
class DocumentDbTest : public CompanyDocumentsTest {
protected:
    static constexpr int kInvoice = 7202;
    static constexpr int kDeliveryNote = 7201;
    static constexpr int kCreditNote = 7301;
    static constexpr int kRetail = 7102;
    static constexpr int kServicesInvoice = 7204;
    static constexpr int kInvoiceCancellation = 9405;
    static constexpr int kDefaultSeries = 7203;
    static constexpr int kWholesaleCustomer = 1;
    static constexpr int kRetailCustomer = 2;

    void SetUp() override
    {
        CompanyDocumentsTest::SetUp();
        if (IsSkipped())
            return;
        // The shop of these tests has a signature device: its retail series
        // are fiscally signed and their receipts do not go to myDATA from
        // here, as in companies made before a new one came without devices.
        db().exec(QStringLiteral("UPDATE SERIES SET InvSigned = 1 "
                                 "WHERE SeriesID IN (7101, 7102, 7104, 7105, 9401, 9402, 9412, 9413)"));
        db().exec(QStringLiteral("UPDATE SERIES SET MyData_sendDoc = 0 WHERE SeriesID IN (7101, 7102, 7104, 7105)"));
        db().exec(QStringLiteral("UPDATE APPLPARAMS SET UseRcmndCustm = 0, RcmndCustmId = NULL"));
    }
    void releaseModule() override { dm.reset(); }

    // A new module, as each editor has its own: the series and charges are read afresh.
    std::unique_ptr<TDmNewInv> module()
    {
        lookups->Refresh();
        auto m = std::make_unique<TDmNewInv>(*lookups, db());
        m->initializeVars();
        return m;
    }

    // A new document of the series for the customer, as the editor starts one.
    void startNew(int seriesId, int custId, const QString& vatNum)
    {
        dm = module();
        dm->NewInvoice(-1, tInvCmd::cmnewInvo);
        dm->doc().setSeriesID(seriesId);
        dm->doc().getCustDetails(vatNum, custId);
    }
    void startInvoice(int custId = kRetailCustomer)
    {
        startNew(kInvoice, custId, custId == kRetailCustomer ? QStringLiteral("000000000") : QStringLiteral("1"));
    }

    void addLine(const QString& code, double qty, std::optional<double> price = std::nullopt)
    {
        dm->doc().appendLine();
        dm->doc().setLineMtrlCode(code);
        dm->doc().setLineQty(qty);
        if (price)
            dm->doc().setLinePrice(*price);
        dm->doc().postLine();
    }

    // The editor's save of an automatically numbered document.
    void save() { saveDocument(*dm); }

    // A saved and issued invoice of 124.00 (10 × 10.00 at 24 %); its id.
    int issuedInvoice(int custId = kRetailCustomer)
    {
        startInvoice(custId);
        addLine(QStringLiteral("000004"), 10);
        save();
        EXPECT_TRUE(dm->printInvoice());
        return dm->doc().header().InvID;
    }

    int addMaterial(const QString& code, int kind, int vatCat, double price, double priceRet = 0,
                    std::optional<int> expId = std::nullopt, int mtrType = 0, double mtrExpVal = 0,
                    bool active = true, const QString& barcode = {})
    {
        return db()
            .scalar(QStringLiteral("INSERT INTO MTRLS (MtrlCode, MtrlDesc, Kind, VatCat, MtrunitID, Price, PriceRet, "
                                   "ExpID, MtrType, MtrExpVal, IsActive, Barcode) VALUES (?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?) "
                                   "RETURNING MtrlID"),
                    {code, QStringLiteral("Περιγραφή ") + code, kind, vatCat, price, priceRet,
                     expId ? QVariant(*expId) : QVariant(), mtrType, mtrExpVal, active,
                     barcode.isEmpty() ? QVariant() : QVariant(barcode)})
            .toInt();
    }

    int addCharge(const QString& name, int myDataType, std::optional<int> category, int vatCat, double value,
                  int method, int type, bool reduces)
    {
        return db()
            .scalar(QStringLiteral("INSERT INTO EXPENSES (ExpName, MyData_ExpType, MyData_ExpCatId, ExpVatCat, ExpVal, "
                                   "ExpCalcMethod, ExpType, ExpIsActive, ExpReducesAmount) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?) "
                                   "RETURNING ExpID"),
                    {name, myDataType, category ? QVariant(*category) : QVariant(), vatCat, value, method, type,
                     reduces})
            .toInt();
    }

    // The invoice of the series the delivery notes' window opens for the
    // notes chosen there, saved.
    static void saveInvoiceFromNotes(TDmNewInv& module, const QList<int>& notes, int seriesId = kInvoice)
    {
        TTranformDocsService& service = TTranformDocsService::GetInstance();
        service.ClearFields();
        for (int note : notes)
            service.AddIdToList(note);
        module.pTransformDaToInvo(seriesId, tInvCmd::cmtransDaToInvo);
        service.ClearFields();
        saveDocument(module);
    }
    // The document's series code and number, as refusals name it: "ΤΙΠ-3".
    QString codeOf(int invId)
    {
        return value(QStringLiteral("SELECT s.SeriesCode || '-' || CAST(i.InvNum AS VARCHAR(12)) FROM INVOICES i "
                                    "JOIN SERIES s ON s.SeriesID = i.SeriesID WHERE i.InvID = ?"),
                     {invId})
            .toString();
    }

    int count(const QString& table, const QString& where = QStringLiteral("1 = 1"), const QVariantList& values = {})
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), values).toInt();
    }
    std::unique_ptr<TDmNewInv> dm;
};

} // namespace qv::test
