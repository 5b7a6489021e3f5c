#pragma once

#include "documents/TDmNewInvDctr.h"
#include "tests/documents/CompanyDocumentsFixture.h"

namespace qv::test {

// A company of the doctors' edition (its own seed: the receipt series, the
// medical-services item "000001" at VAT category 0, the workstation's default
// series 7103 ΑΠΥ) with a few patients and services.
//   7103 ΑΠΥ receipt for services (retail, value +1, cancelled by 9403, myDATA 11.2),
//   7106 ΑΕΠΥ return of services (value -1), 7204 ΤΠΥ services invoice (wholesale prices);
//   patient 1 "Παπαδόπουλος Γιάννης" (VAT 123456789, cash), patient 2 "Νικολάου Μαρία"
//   (VAT 987654321, on credit 2000, reduced VAT), patient 3 "Χωρίς ΑΦΜ" (no VAT number);
//   services "Σ24" (VAT category 3, 50.00), "Σ06" (category 1, 30.00), "Ε01" goods (category 3, 10.00).
class DoctorsDbTest : public CompanyDocumentsTest {
protected:
    static constexpr int kReceipt = 7103;
    static constexpr int kReturn = 7106;
    static constexpr int kServicesInvoice = 7204;
    static constexpr int kReceiptCancellation = 9403;
    static constexpr int kPatient = 1;
    static constexpr int kCreditPatient = 2;
    static constexpr int kNoVatPatient = 3;
    static inline const QString kPatientVat = QStringLiteral("123456789");
    static inline const QString kCreditPatientVat = QStringLiteral("987654321");

    int programType() const override { return 1; }

    void SetUp() override
    {
        CompanyDocumentsTest::SetUp();
        if (IsSkipped())
            return;
        addPatient(kPatient, QStringLiteral("Παπαδόπουλος Γιάννης"), kPatientVat, 1000, 0);
        addPatient(kCreditPatient, QStringLiteral("Νικολάου Μαρία"), kCreditPatientVat, 2000, 1);
        addPatient(kNoVatPatient, QStringLiteral("Χωρίς ΑΦΜ"), QString(), 1000, 0);
        // A patient entered in its window takes a key after theirs.
        if (const QString reset = db().dialect().resetIdentity(QStringLiteral("CUSTOMERS"), QStringLiteral("CustID"));
            !reset.isEmpty())
            db().exec(reset);
        addItem(QStringLiteral("Σ24"), 2, 3, 50);
        addItem(QStringLiteral("Σ06"), 2, 1, 30);
        addItem(QStringLiteral("Ε01"), 1, 3, 10);
    }
    void releaseModule() override { dm.reset(); }

    void addPatient(int id, const QString& name, const QString& vat, int payment, int lowVat)
    {
        db().exec(QStringLiteral("INSERT INTO CUSTOMERS (CustID, CustName, VatNum, Address, City, Phone, Mobile, "
                                 "LowVat, PaymentID, CustAcnID, CountryID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1901, 1000)"),
                  {id, name, vat.isEmpty() ? QVariant() : QVariant(vat), QStringLiteral("Οδός %1").arg(id),
                   QStringLiteral("Θεσσαλονίκη"), QStringLiteral("231000000%1").arg(id),
                   QStringLiteral("69000000%1").arg(id), lowVat, payment});
    }

    void addItem(const QString& code, int kind, int vatCat, double price)
    {
        db().exec(QStringLiteral("INSERT INTO MTRLS (MtrlCode, MtrlDesc, Kind, VatCat, MtrunitID, Price, PriceRet, "
                                 "MtrType, IsActive) VALUES (?, ?, ?, ?, 1, ?, ?, 0, 1)"),
                  {code, QStringLiteral("Υπηρεσία ") + code, kind, vatCat, price, price});
    }

    std::unique_ptr<TDmNewInvDctr> module()
    {
        lookups->Refresh();
        auto m = std::make_unique<TDmNewInvDctr>(*lookups, db());
        m->initializeVars();
        return m;
    }

    // A new receipt for the patient, as the editor starts one: the patient
    // brings the first line with the medical-services item, quantity 1.
    void startReceipt(int patient = kPatient, int series = kReceipt)
    {
        dm = module();
        dm->NewInvoice(-1, tInvCmd::cmnewInvo);
        if (series != kReceipt)
            dm->doc().setSeriesID(series);
        dm->getCustDetails(patient == kPatient ? kPatientVat : kCreditPatientVat, patient);
    }

    // Prices the line being entered and posts it.
    void priceLine(double price)
    {
        dm->doc().setLinePrice(price);
        dm->doc().postLine();
    }

    void addLine(const QString& code, std::optional<double> price = std::nullopt)
    {
        dm->doc().appendLine();
        dm->doc().setLineMtrlCode(code);
        // The first line of a receipt comes without quantity.
        if (dm->doc().currentLine().Qty == 0)
            dm->doc().setLineQty(1);
        if (price)
            dm->doc().setLinePrice(*price);
        dm->doc().postLine();
    }

    void save() { saveDocument(*dm); }

    std::unique_ptr<TDmNewInvDctr> dm;
};

} // namespace qv::test
