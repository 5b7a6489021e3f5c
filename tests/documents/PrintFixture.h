#pragma once

#include "documents/print/TPrintInvDM.h"
#include "tests/documents/DocumentDbFixture.h"
#include "tests/printing/PrintTestKit.h"

#include <QDir>

namespace qv::test {

// The company's name, seat and registry login as printed documents show them.
inline void SetUpPrintingCompany(Database& db)
{
    db.exec(QStringLiteral("UPDATE COMPANY SET ISACTIVE = 1, NAME = ?, TITLE = ?, ACTIVITY = ?, AFM = '094019245', "
                           "DOYDATA = 1101, ADDRESS = ?, CITY = ?, ZIP = '54625', PHONE1 = '2310 555 123', "
                           "EMAIL = 'info@example.gr', CountryID = 1000, GemiNum = '123456701000', "
                           "CHKAFMUSRNAME = 'registry-user', CHKAFMPASSWD = 'registry-secret'"),
            {QStringLiteral("Αφοί Παπαδόπουλοι Ο.Ε."), QStringLiteral("ΠΑΠΑΔΟΠΟΥΛΟΙ"),
             QStringLiteral("Χονδρικό εμπόριο ειδών οικιακής χρήσης"), QStringLiteral("Εγνατίας 112"),
             QStringLiteral("Θεσσαλονίκη")});
}

// The company printed for, and its workstation printing unsigned documents on
// "Laser", one copy, A4 portrait, without a signature device.
inline void SetUpPrinting(Database& db, bool customerBalance)
{
    SetUpPrintingCompany(db);
    db.exec(QStringLiteral("UPDATE APPLPARAMS SET PrinterNoSig = 'Laser', PrintCopiesNoSig = 1, PrintForm = 'A4P', "
                           "DriverB = 0, PrintCustBalance = ? WHERE IsClnt = 0"),
            {customerBalance ? 1 : 0});
}

// A print module of the workstation printing into a recording output.
struct PrintModule {
    PrintModule(Database& db, const QString& workstation, const QString& home)
        : print(db, TPrintWorkstation{0, workstation}, output)
    {
        print.setRootPath(home);
    }
    RecordingReportOutput output;
    TPrintInvDM print;
};

// The document fixture with a company to print for, the workstation's print
// settings (unsigned documents on "Laser", one copy, A4 portrait, no signature
// device) and a recording printer.
class PrintDbTest : public DocumentDbTest {
protected:
    static inline const QString kQrUrl =
        QStringLiteral("https://mydataapidev.aade.gr/TimologioQR/QRInfo?q=Yx7l%2BBvT7VU2P%2FxQY5aK6g%3D%3D");

    void SetUp() override
    {
        DocumentDbTest::SetUp();
        if (IsSkipped())
            return;
        SetUpPrintingCompany(db());
        setParams(QStringLiteral("PrinterNoSig = 'Laser', PrintCopiesNoSig = 1, Printer = 'Sbox', PrintCopies = 1, "
                                 "PrintForm = 'A4P', DriverB = 0, ProgramType = 0, PrintCustBalance = 0, "
                                 "PrintInvTime = 0, FooterMessageEng = 'Goods travel at the buyer''s risk.', "
                                 "FooterMessage = 'Τα εμπορεύματα ταξιδεύουν για λογαριασμό και με ευθύνη του αγοραστή.'"));
        print = std::make_unique<TPrintInvDM>(db(), TPrintWorkstation{0, main->vClntVlSer}, output);
        print->setRootPath(home.path());
    }

    void TearDown() override
    {
        print.reset();
        DocumentDbTest::TearDown();
    }

    void setParams(const QString& assignments)
    {
        db().exec(QStringLiteral("UPDATE APPLPARAMS SET %1 WHERE IsClnt = 0").arg(assignments));
    }
    void setSeries(int seriesId, const QString& assignments)
    {
        db().exec(QStringLiteral("UPDATE SERIES SET %1 WHERE SeriesID = ?").arg(assignments), {seriesId});
    }
    // What the transmission stores for a document before it is printed.
    void transmit(int invId, const QString& mark = QStringLiteral("400001923874561"))
    {
        db().exec(QStringLiteral("UPDATE INVOICES SET MyData_invoiceMark = ?, MyData_invoiceUid = ?, "
                                 "MyData_qrCodeUrl = ?, MyData_authenticationCode = ? WHERE InvID = ?"),
                  {mark, QStringLiteral("6A1F0C3B9E8D47A2B5C4D3E2F1A0B9C8D7E6F5A4"), kQrUrl, QVariant(), invId});
    }

    // A saved and issued document of the series with the given lines (code, quantity).
    int issued(int seriesId, int custId, const QList<QPair<QString, double>>& lines)
    {
        startNew(seriesId, custId, custId == kRetailCustomer ? QStringLiteral("000000000") : vatOf(custId));
        for (const auto& [code, qty] : lines)
            addLine(code, qty);
        save();
        EXPECT_TRUE(dm->printInvoice());
        return dm->doc().header().InvID;
    }
    QString vatOf(int custId) { return value(QStringLiteral("SELECT VatNum FROM CUSTOMERS WHERE CustID = ?"), {custId}).toString(); }

    int addCustomer(const QString& name, const QString& vat, int countryId = 1000, const QString& email = {})
    {
        return db()
            .scalar(QStringLiteral("INSERT INTO CUSTOMERS (CustName, VatNum, Address, Zip, City, JobType, DOYDATA, LowVat, "
                                   "PaymentID, MyData_branchCode, CustAcnID, CountryID, Email) "
                                   "VALUES (?, ?, 'Λεωφόρος Κηφισίας 44', '15125', 'Μαρούσι', 'Εμπόριο ηλεκτρικών ειδών', "
                                   "1101, 0, 2001, 0, 1101, ?, ?) RETURNING CustID"),
                    {name, vat, countryId, email.isEmpty() ? QVariant() : QVariant(email)})
            .toInt();
    }

    // Prints and ends the print, as the editor does.
    void printDoc(int invId, bool rePrint = false, bool preview = false)
    {
        try {
            print->PrintInvoice(invId, rePrint, preview);
        } catch (...) {
            print->EndPrintInvoice();
            throw;
        }
        print->EndPrintInvoice();
    }

    QString pdfFolder() const { return QDir(home.path()).filePath(QStringLiteral("Pdf")); }
    QStringList pdfFiles() const { return QDir(pdfFolder()).entryList(QDir::Files, QDir::Name); }

    RecordingReportOutput output;
    std::unique_ptr<TPrintInvDM> print;
};

} // namespace qv::test
