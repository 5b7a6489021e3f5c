#pragma once

#include "documents/TDbDocumentLookups.h"
#include "documents/TDmNewInvDctr.h"
#include "shell/app/TDmMain.h"
#include "shell/db/Database.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace qv::test {

// A company of the doctors' edition (its own seed: the receipt series, the
// medical-services item "000001" at VAT category 0, the workstation's default
// series 7103 ΑΠΥ) with a few patients and services, the shared data module,
// the database lookups and a clock at 10 May 2024 10:20:30.
//   7103 ΑΠΥ receipt for services (retail, value +1, cancelled by 9403, myDATA 11.2),
//   7106 ΑΕΠΥ return of services (value -1), 7204 ΤΠΥ services invoice (wholesale prices);
//   patient 1 "Παπαδόπουλος Γιάννης" (VAT 123456789, cash), patient 2 "Νικολάου Μαρία"
//   (VAT 987654321, on credit 2000, reduced VAT), patient 3 "Χωρίς ΑΦΜ" (no VAT number);
//   services "Σ24" (VAT category 3, 50.00), "Σ06" (category 1, 30.00), "Ε01" goods (category 3, 10.00).
class DoctorsDbTest : public CompanyTest {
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
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        testDb().makeMain();
        main = std::make_unique<TDmMain>(db(), 0, 0, QStringLiteral("test"));
        main->vClntSrv = 0;
        main->vClntVlSer = QStringLiteral("TESTWS");
        db().exec(QStringLiteral("UPDATE APPLPARAMS SET ClntSer = ? WHERE IsClnt = 0"), {main->vClntVlSer});
        addPatient(kPatient, QStringLiteral("Παπαδόπουλος Γιάννης"), kPatientVat, 1000, 0);
        addPatient(kCreditPatient, QStringLiteral("Νικολάου Μαρία"), kCreditPatientVat, 2000, 1);
        addPatient(kNoVatPatient, QStringLiteral("Χωρίς ΑΦΜ"), QString(), 1000, 0);
        addItem(QStringLiteral("Σ24"), 2, 3, 50);
        addItem(QStringLiteral("Σ06"), 2, 1, 30);
        addItem(QStringLiteral("Ε01"), 1, 3, 10);
        lookups = std::make_unique<TDbDocumentLookups>(db(), *main);
    }

    void TearDown() override
    {
        dm.reset();
        lookups.reset();
        main.reset();
        CompanyTest::TearDown();
    }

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

    void save()
    {
        dm->doPost(false);
        dm->AddZeroInvNumAndDate();
        dm->doPost(true);
    }

    QVariant value(const QString& sql, const QVariantList& values = {}) { return db().scalar(sql, values); }
    // The ledger rows of a patient as "debit/credit/remark", in insertion order.
    QStringList takings(int custId)
    {
        QStringList rows;
        QSqlQuery q = db().exec(QStringLiteral("SELECT TkngsDebit, TkngsCredit, Remarks FROM TAKINGS WHERE CustID = ? "
                                               "ORDER BY TakingsId"),
                                {custId});
        while (q.next())
            rows << QStringLiteral("%1/%2/%3")
                        .arg(QString::number(q.value(0).toDouble(), 'f', 2), QString::number(q.value(1).toDouble(), 'f', 2),
                             q.value(2).toString());
        return rows;
    }

    TestHome home;
    RecordingUserPrompt prompt;
    FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(10, 20, 30))};
    std::unique_ptr<TDmMain> main;
    std::unique_ptr<TDbDocumentLookups> lookups;
    std::unique_ptr<TDmNewInvDctr> dm;
};

} // namespace qv::test
