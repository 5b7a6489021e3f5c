/*
 * Prepares the database rows, settings file and fake register that the register tests start from.
 * SetUp runs the company fixture first, then points the company's row at the fake's address and
 * adds branches and documents. It adds no service, so a test that needs one calls addService
 * itself. Tests then check the effects through the recorded prompts, the fake's requests and the
 * correlation count.
 */
#pragma once

#include "clientregister/RegisterClients.h"
#include "shell/security/SecretBox.h"
#include "tests/support/FakeClientRegister.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

namespace qv::test {

// A company with access to the fake register middleware: its address, the
// company's register user (sealed) and branch code 3, the super user in
// cSr.dat, two branches, and documents to correlate: 801 a retail receipt
// (myDATA type 20) and 802 an invoice (type 1), both with a MARK, and 803
// without one.
class RegisterTest : public CompanyTest {
protected:
    static constexpr int Branch = 3;
    static constexpr int RetailDoc = 801;
    static constexpr int InvoiceDoc = 802;
    static constexpr int UnsentDoc = 803;
    static inline const QString RetailMark = QStringLiteral("400001000801");
    static inline const QString InvoiceMark = QStringLiteral("400001000802");

    void SetUp() override
    {
        CompanyTest::SetUp();
        // A skip in the base SetUp only returns from that call, so it is checked again before the
        // database is used.
        if (IsSkipped())
            return;
        home.write(QStringLiteral("cSr.dat"), FakeClientRegister::superUserSettings());
        // Branch is the MYDATA_BRANCHCODE of the second branch below, not its BRANCHID, which is
        // 2.
        db().exec(QStringLiteral("UPDATE COMPANY SET AFM = '094014201', MyData_AADE_UserId = 'demo-user', ePelatesSrvUrl = ?, "
                                 "ePelatesPass = ?, MyData_branchCode = ?"),
                  {reg.url(), SealForStorage(QLatin1String(FakeClientRegister::UserId)), Branch});
        db().exec(QStringLiteral("INSERT INTO BRANCH (BRANCHID, COMPANY, TITLE, MYDATA_BRANCHCODE, ADDRESS, ZIP, CITY) VALUES "
                                 "(1, 1, 'Κεντρικό', 0, 'Εγνατίας 1', '54630', 'Θεσσαλονίκη'), "
                                 "(2, 1, 'Πλυντήριο Καλαμαριάς', 3, 'Κομνηνών 12', '55131', 'Καλαμαριά')"));
        // The outer spaces and the hyphen make this plate differ from the plain IKA1234 of the
        // other two documents.
        addDocument(RetailDoc, 7101, RetailMark, QStringLiteral(" ΙΚΑ-1234 "));
        addDocument(InvoiceDoc, 7202, InvoiceMark, QStringLiteral("IKA1234"));
        addDocument(UnsentDoc, 7202, {}, QStringLiteral("IKA1234"));
    }

    void addDocument(int invId, int seriesId, const QString& mark, const QString& plate)
    {
        // An empty mark is bound as NULL, which is how 803 ends up without one.
        db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat, "
                                 "MyData_invoiceMark, TruckNo) VALUES (?, ?, ?, ?, 1, 1000, 0, ?, ?)"),
                  {invId, seriesId, invId, QDate(2026, 12, 14), mark.isEmpty() ? QVariant() : QVariant(mark), plate});
    }
    void addService(int srvcId)
    {
        db().exec(QStringLiteral("INSERT INTO COMPANYePelatesServices (COMPANY, SrvcID, SrvcName) VALUES (1, ?, ?)"),
                  {srvcId, QStringLiteral("Υπηρεσία %1").arg(srvcId)});
    }
    // Counts the rows of all documents, so zero proves that nothing was recorded anywhere.
    int correlations() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ePelatesCorrelated")).toInt(); }

    TestHome home;
    RecordingUserPrompt prompt;
    FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0))};
    FakeClientRegister reg;
};

} // namespace qv::test
