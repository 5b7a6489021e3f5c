/*
 * Sends issued documents to a cash register and to a signature device through PrintToCashier and
 * printDoc, with fake drivers that answer by files in an exchange folder. The drivers are polled
 * from the sleep hook of the fake clock, so a device normally answers only while the code being
 * tested is waiting. After an exchange the tests compare the command lines the driver took, the
 * columns or signatures stored for the document, the daily log and the printed report. A document
 * has to be saved and then numbered by printInvoice before it can go to the register. Both suites
 * are parameterised and instantiated at the end.
 */
#include "devices/CashRegisterPrint.h"
#include "devices/DeviceFiles.h"
#include "devices/TDatecsCashier.h"
#include "devices/TSboxDevice.h"
#include "documents/TDocumentCalculator.h"
#include "printing/QrMatrix.h"
#include "printing/ReportPainter.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/core/PrivateFiles.h"
#include "tests/documents/PrintFixture.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeFiscalDevices.h"

#include <QElapsedTimer>
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

namespace qv::test {
namespace {

// A retail workstation with the cash register (fiscal device mode 7): its
// materials carry register departments, cash is the register's payment type
// 1 and cards 2; the register's driver answers in the home's FText folder
// whenever the program waits on the fake clock.
class CashRegister : public PrintDbTest {
protected:
    void SetUp() override
    {
        PrintDbTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so without this check
        // the statements below would still run.
        if (IsSkipped())
            return;
        setParams(QStringLiteral("DriverB = 7, PrintCopies = 1"));
        // In this mode a material without a department is refused when it is put on a line, so the
        // two materials that receipt() sells get department 2 here.
        db().exec(QStringLiteral("UPDATE MTRLS SET Cashier_DeptNum = 2 WHERE MtrlCode IN ('000004', '000003')"));
        db().exec(QStringLiteral("UPDATE PAYMENT SET CashierPaymentType = 1 WHERE PaymentID = 1000"));
        db().exec(QStringLiteral("UPDATE PAYMENT SET CashierPaymentType = 2 WHERE PaymentID = 1001"));
        // The hook reads registerOn at each sleep, so a test can switch the register off after
        // SetUp has run.
        clock.setOnSleep([this](int ms) {
            if (registerOn)
                driver.poll(ms);
        });
    }

    // Builds, saves and issues a receipt of two lines, 2 at 12.40 and 1 at 5.00, without sending
    // it to the register. The document stays loaded in dm, so a second call replaces what
    // dm->doc() gives, and callers keep the returned id. EXPECT is used because the ASSERT macros
    // return without a value and do not compile in a function that returns one.
    int receipt(int seriesId = kRetail)
    {
        startNew(seriesId, kRetailCustomer, QStringLiteral("000000000"));
        addLine(QStringLiteral("000004"), 2, 12.40);
        addLine(QStringLiteral("000003"), 1, 5.00);
        save();
        EXPECT_TRUE(dm->printInvoice());
        return dm->doc().header().InvID;
    }
    int numberOf(int invId) { return value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {invId}).toInt(); }
    // Folds the register's three columns into one text, Z number, receipt number and QR address,
    // with a dash for NULL. A document the register has not numbered therefore reads "-/-/-", and
    // one comparison shows that nothing was stored.
    QString stored(int invId)
    {
        const QVariant z = value(QStringLiteral("SELECT Cashier_ZetaNum FROM INVOICES WHERE InvID = ?"), {invId});
        const QVariant r = value(QStringLiteral("SELECT Cashier_ReceiptNum FROM INVOICES WHERE InvID = ?"), {invId});
        const QVariant q = value(QStringLiteral("SELECT Cashier_qrCodeUrl FROM INVOICES WHERE InvID = ?"), {invId});
        // The form of arg with several arguments fills the places in one pass. With chained calls
        // a "%2F" inside a stored address could be taken for place 2.
        return QStringLiteral("%1/%2/%3").arg(z.isNull() ? "-" : z.toString(), r.isNull() ? "-" : r.toString(),
                                             q.isNull() ? "-" : q.toString());
    }
    // Keeps the driver's list in a member so that the returned reference outlives the call; it
    // holds until the next call. At least one file must have been taken, since back() needs an
    // element.
    const FakeDeviceDriver::Taken& lastTaken() { return taken = driver.taken(), taken.back(); }
    // Reads the log of the fake clock's current day, so after a test moves the clock it sees only
    // the new day's file. A log that cannot be opened reads as empty, which makes the contains
    // checks fail.
    QString generalLog() const
    {
        QFile f(DailyLogPath(LogCategory::General, clock.now().date()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    FakeCashRegisterDriver driver{devices::CashRegisterFolder()};
    std::vector<FakeDeviceDriver::Taken> taken;
    // When false, the driver is not polled during waits, and command files stay where the program
    // wrote them.
    bool registerOn = true;
};

TEST_P(CashRegister, AReceiptIsPrintedOnTheRegisterWhichNumbersItAndItsQrAddressIsPrinted)
{
    const int invId = receipt();
    // The remark holds the character that separates the fields of a register line. It has to go
    // out as a slash, as the MCMT line below expects, or it would split the remark into two
    // fields.
    db().exec(QStringLiteral("UPDATE INVOICES SET Remarks = ? WHERE InvID = ?"), {QStringLiteral("Παράδοση | αύριο"), invId});
    PrintToCashier(db(), invId, false);

    const int number = numberOf(invId);
    EXPECT_EQ(lastTaken().file, QStringLiteral("%1.txt").arg(number));
    // Quantities go out with three decimals and prices with two, so 2 at 12.40 becomes
    // "2.000|12.40". The last field of a sale is the department set in SetUp, and PAY ends with
    // the payment type 1 given to payment 1000.
    EXPECT_EQ(lastTaken().lines, (QStringList{"S|ΕΜΠΟΡΕΥΜΑ 24%|2.000|12.40||2", "S|ΕΜΠΟΡΕΥΜΑ 13%|1.000|5.00||2",
                                              "MCMT|Παράδοση / αύριο|||0", "PAY||1"}));
    // The fake register answers with Z number 37 and receipt 1. The same pair must turn up in the
    // address, in the stored row and in the log.
    const QString qr = FakeCashRegisterDriver::qrAddressOf(37, 1);
    EXPECT_EQ(stored(invId), QStringLiteral("37/1/") + qr);
    EXPECT_TRUE(generalLog().contains(
        QStringLiteral("Request: recType: receipt - InvID: %1 - DayID: 37 - DayReceipt: 1").arg(invId)));
    EXPECT_FALSE(IsCashierReprint(db(), receipt())); // another one, not on the register yet
    EXPECT_TRUE(IsCashierReprint(db(), invId));

    // The paper copy of the transmitted receipt carries the register's QR address.
    transmit(invId);
    printDoc(invId);
    // PrintCopies = 1 gives a single entry. The assertion ends the test here because the lines
    // below index entries[0].
    ASSERT_EQ(output.entries.size(), 1u);
    const auto codes = output.entries[0].report.itemsNamed(QStringLiteral("qrCodeUrl"));
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0]->qr, QrMatrix::encode(qr));
    // The matrix above proves what was encoded; decoding the rendered page proves that the painted
    // code can also be read.
    EXPECT_EQ(DecodeQrCodes(ReportPainter::renderPage(output.entries[0].report.pages[0], 300)), QStringList{qr});
}

TEST_P(CashRegister, AReprintNamesTheRegistersNumbersAndStoresNothing)
{
    const int invId = receipt();
    PrintToCashier(db(), invId, false);
    // If the reprint were taken for a new receipt, the row would change to number 90. It must
    // still show 37/1 afterwards.
    driver.nextReceipt = 90;
    PrintToCashier(db(), invId, IsCashierReprint(db(), invId));
    EXPECT_EQ(lastTaken().file, QStringLiteral("%1_rp.txt").arg(numberOf(invId)));
    EXPECT_EQ(lastTaken().lines, QStringList{QStringLiteral("DOC_REPRINT||1")});
    EXPECT_EQ(stored(invId), QStringLiteral("37/1/") + FakeCashRegisterDriver::qrAddressOf(37, 1));

    // On the day of the receipt the Z field stays empty, "DOC_REPRINT||1". A day later the receipt
    // number alone no longer identifies it, so the stored Z number goes along, "DOC_REPRINT|37|1".
    clock.set(clock.now().addDays(1));
    PrintToCashier(db(), invId, true);
    EXPECT_EQ(lastTaken().lines, QStringList{QStringLiteral("DOC_REPRINT|37|1")});

    // Without the register's numbers there is nothing to print again.
    const int other = receipt();
    // The object is built here, instead of calling PrintToCashier, because the test needs its
    // lastAnswer() after the failure.
    TDatecsCashier cashier(db(), QStringLiteral("result.res"), true);
    EXPECT_EQ(errorOf([&] { cashier.DatecsPrintToCashier(other); }), TDatecsCashier::NoRegisterNumbers);
    const nlohmann::json answer = nlohmann::json::parse(cashier.lastAnswer().toStdString());
    EXPECT_EQ(answer["error"]["errorName"], "Exception");
    // The parser turns the escapes back into letters, so the description equals the Greek text
    // although the raw answer is ASCII.
    EXPECT_EQ(QString::fromStdString(answer["error"]["errorDescr"].get<std::string>()), TDatecsCashier::NoRegisterNumbers);
    EXPECT_FALSE(cashier.lastAnswer().contains(QChar(u'Δ'))); // ASCII, the rest escaped
    EXPECT_TRUE(generalLog().contains(QStringLiteral("errorName: Exception - errorDescr: ") + TDatecsCashier::NoRegisterNumbers));
}

TEST_P(CashRegister, ACreditReceiptAndACancellationOfTodaysReceipt)
{
    const int credit = receipt(7104); // return receipt, myDATA 11.4
    PrintToCashier(db(), credit, false);
    EXPECT_EQ(lastTaken().file, QStringLiteral("%1_cr.txt").arg(numberOf(credit)));
    EXPECT_EQ(lastTaken().lines.first(), QStringLiteral("INV_SET|3"));
    // The four lines are INV_SET, the two sales and the payment. receipt() sets no remarks, so
    // there is no MCMT line.
    EXPECT_EQ(lastTaken().lines.size(), 4);
    EXPECT_EQ(stored(credit), QStringLiteral("37/1/") + FakeCashRegisterDriver::qrAddressOf(37, 1));

    // The credit receipt took number 1, so this sale becomes 2 and the cancellation further down
    // 3. That is where DOC_CANCEL|2 and the stored 37/3 come from.
    const int sold = receipt();
    PrintToCashier(db(), sold, false);
    dm = module();
    // Loads a document that cancels the sale. It is a new row with an id and number of its own, so
    // it has to be saved and issued before it can be sent.
    dm->pCancelInvo(sold, tInvCmd::cmcancelInvo);
    save();
    ASSERT_TRUE(dm->printInvoice());
    const int cancellation = dm->doc().header().InvID;
    // A remark of 230 letters is longer than the register line takes; the expected command carries
    // the first 200.
    db().exec(QStringLiteral("UPDATE INVOICES SET Remarks = ? WHERE InvID = ?"),
              {QString(230, QChar(u'Ρ')), cancellation});
    PrintToCashier(db(), cancellation, false);
    EXPECT_EQ(lastTaken().file, QStringLiteral("%1_cn.txt").arg(numberOf(cancellation)));
    EXPECT_EQ(lastTaken().lines, QStringList{QStringLiteral("DOC_CANCEL|2|") + QString(200, QChar(u'Ρ'))});
    EXPECT_EQ(stored(cancellation), QStringLiteral("37/3/") + FakeCashRegisterDriver::qrAddressOf(37, 3));
}

// Walks one cancellation through three refusals by changing the cancelled receipt's row and the
// date between the calls. The expected errors also fix part of the order of the checks.
TEST_P(CashRegister, OnlyTodaysReceiptsPrintedOnTheRegisterCanBeCancelledThere)
{
    const int sold = receipt();
    dm = module();
    dm->pCancelInvo(sold, tInvCmd::cmcancelInvo);
    save();
    ASSERT_TRUE(dm->printInvoice());
    const int cancellation = dm->doc().header().InvID;
    EXPECT_EQ(errorOf([&] { PrintToCashier(db(), cancellation, false); }), TDatecsCashier::CancelledNotOnRegister);
    // Stands in for a print on the register, so that the date is what remains to be refused.
    db().exec(QStringLiteral("UPDATE INVOICES SET Cashier_ZetaNum = 37 WHERE InvID = ?"), {sold});
    clock.set(clock.now().addDays(1));
    EXPECT_EQ(errorOf([&] { PrintToCashier(db(), cancellation, false); }), TDatecsCashier::CancelledNotToday);
    // The receipt is still a day old at this point, yet the error is CancelledNotFound. The search
    // for the cancelled receipt therefore comes before the check of its date.
    db().exec(QStringLiteral("UPDATE INVOICES SET IsCancel = 0 WHERE InvID = ?"), {sold});
    EXPECT_EQ(errorOf([&] { PrintToCashier(db(), cancellation, false); }), TDatecsCashier::CancelledNotFound);
    // None of the three refusals may have written a command file or touched the cancellation's
    // row.
    EXPECT_TRUE(driver.taken().empty());
    EXPECT_EQ(stored(cancellation), QStringLiteral("-/-/-"));
}

TEST_P(CashRegister, ARegisterErrorVoidsTheReceiptAndLeavesTheDocumentAsItWas)
{
    const int invId = receipt();
    driver.failWith(QStringLiteral("1029"), QStringLiteral("Τέλος χαρτιού"));
    // The message is made of the register's code, its description and the command line it stopped
    // at, here the first sale.
    EXPECT_EQ(errorOf([&] { PrintToCashier(db(), invId, false); }),
              TDatecsCashier::RegisterError.arg(QStringLiteral("1029"), QStringLiteral("Τέλος χαρτιού"),
                                                QStringLiteral("S|ΕΜΠΟΡΕΥΜΑ 24%|2.000|12.40||2")));
    EXPECT_EQ(stored(invId), QStringLiteral("-/-/-"));
    // The void goes to the file named by the document's id, the receipt to its number.
    registerOn = true;
    // The driver sees the folder only when polled. This call lets it take the void even if the
    // program did not wait after writing it.
    driver.poll(0);
    ASSERT_EQ(driver.taken().size(), 2u);
    EXPECT_EQ(driver.taken()[0].file, QStringLiteral("%1.txt").arg(numberOf(invId)));
    EXPECT_EQ(driver.taken()[1].file, QStringLiteral("%1.txt").arg(invId));
    EXPECT_EQ(driver.taken()[1].lines, QStringList{QStringLiteral("VOID_DOCUMENT")});
    EXPECT_TRUE(generalLog().contains(
        QStringLiteral("There was an error in document with ID:%1and we have send VOID command").arg(invId)));
    EXPECT_TRUE(generalLog().contains(QStringLiteral("Code: 1029 - Error: Τέλος χαρτιού - Command: S|")));
}

TEST_P(CashRegister, AnAnswerTheProgramCannotUseStoresNothing)
{
    const int invId = receipt();
    // The first field of an answer tells success, 0, from failure, and so how many fields it must
    // have: 7 for a success and 4 for a failure. An answer of 3 fields starting with 0 gives
    // ShortResult with 3 and 7, and "1", "12" gives it with 2 and 4. In a success, fields two,
    // three and seven are the Z number, the receipt number and the address, so "Z37" fails as a
    // number. "(no error)" is what errorOf returns when nothing is thrown.
    struct Case {
        QStringList answer;
        QString error;
        QString stored;
    } cases[] = {
        {{"0", "37", "5"}, TDatecsCashier::ShortResult.arg(3).arg(7), "-/-/-"},
        {{"1", "12"}, TDatecsCashier::ShortResult.arg(2).arg(4), "-/-/-"},
        {{"0", "Z37", "5", "", "", "", "https://receipts.example.gr/q"}, CashRegisterTexts::NoData, "-/-/-"},
        // Numbers are kept; an address that is not a web address is not.
        {{"0", "37", "5", "", "", "", "javascript:alert(document.cookie)"}, "(no error)", "37/5/-"},
    };
    // The cases share one receipt, so the case that stores numbers has to stay last; before it the
    // row must still read "-/-/-".
    for (const Case& c : cases) {
        driver.scriptAnswer(c.answer);
        EXPECT_EQ(errorOf([&] { PrintToCashier(db(), invId, false); }), c.error) << c.answer.join('|').toStdString();
        EXPECT_EQ(stored(invId), c.stored) << c.answer.join('|').toStdString();
    }
}

TEST_P(CashRegister, ARegisterThatNeverAnswersEndsAtTheLimitOfThePaymentType)
{
    const int cash = receipt();
    driver.setMode(FakeDeviceDriver::Mode::Silent);
    // slept() adds up over the whole test, so each wait is measured as a difference. On the fake
    // clock the limit is met to the millisecond, which allows an exact comparison.
    qint64 before = clock.slept();
    EXPECT_EQ(errorOf([&] { PrintToCashier(db(), cash, false); }), TDatecsCashier::NoAccess);
    EXPECT_EQ(clock.slept() - before, TDatecsCashier::kLimitMs);

    const int card = receipt();
    // Payment 1001 has register payment type 2 from SetUp, and this alone moves the wait from
    // kLimitMs to kCardLimitMs.
    db().exec(QStringLiteral("UPDATE INVOICES SET PaymentID = 1001 WHERE InvID = ?"), {card});
    before = clock.slept();
    EXPECT_EQ(errorOf([&] { PrintToCashier(db(), card, false); }), TDatecsCashier::NoAccess);
    EXPECT_EQ(clock.slept() - before, TDatecsCashier::kCardLimitMs);
    EXPECT_EQ(stored(cash), QStringLiteral("-/-/-"));
    EXPECT_EQ(stored(card), QStringLiteral("-/-/-"));
}

TEST_P(CashRegister, AnOldAnswerIsClearedFirstAndOneHeldForeverEndsAtTheLimit)
{
    const int invId = receipt();
    // Nothing has been sent yet, so the test makes the exchange folder itself before it puts an
    // old answer there.
    MakePrivateFolder(devices::CashRegisterFolder());
    // Used only for the path of the result file; the printing below goes through PrintToCashier.
    TDatecsCashier cashier(db(), QStringLiteral("result.res"), false);
    QFile old(cashier.resultFile());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // A complete failure answer of four lines with code 99. If it were read as the answer to the
    // new receipt, the print would fail and not store 37/1.
    old.write("1\r\n99\r\nOld failure\r\nS|x\r\n");
    old.close();
    PrintToCashier(db(), invId, false);
    EXPECT_EQ(stored(invId), QStringLiteral("37/1/") + FakeCashRegisterDriver::qrAddressOf(37, 1));

    // The driver never lets go of the last answer: nothing is sent.
    const int fd = ::open(QFile::encodeName(cashier.resultFile()).constData(), O_RDWR);
    ::flock(fd, LOCK_EX);
    // A flock belongs to the open descriptor, so it also shuts out other opens of the file within
    // this process, until the close below.
    const qint64 before = clock.slept();
    const size_t sent = driver.taken().size();
    EXPECT_EQ(errorOf([&] { PrintToCashier(db(), receipt(), false); }), TDatecsCashier::NoAccess);
    // Waiting for an old answer to be released has a limit of its own, kReleaseLimitMs, which ends
    // the call before a command is written.
    EXPECT_EQ(clock.slept() - before, TDatecsCashier::kReleaseLimitMs);
    EXPECT_EQ(driver.taken().size(), sent);
    ::close(fd);
}

// The real limit of a cash payment, with no driver at all: thirty seconds of
// the real clock, so it runs only when asked (QV_REAL_DEVICE_LIMITS=1).
TEST_P(CashRegister, ASilentRegisterEndsAtTheRealLimit)
{
    if (qEnvironmentVariableIntValue("QV_REAL_DEVICE_LIMITS") != 1)
        GTEST_SKIP() << "set QV_REAL_DEVICE_LIMITS=1 to wait the real thirty seconds";
    const int invId = receipt();
    // The receipt is made before the switch, so that only the wait is timed. The driver hangs on
    // the fake clock's sleep hook, so on the real clock nothing polls it.
    Clock::install(nullptr);
    QElapsedTimer timer;
    timer.start();
    const QString error = errorOf([&] { PrintToCashier(db(), invId, false); });
    const qint64 elapsed = timer.elapsed();
    // The fake clock goes back in before the checks, so a failed one cannot leave the real clock
    // installed.
    Clock::install(&clock);
    std::printf("cash register limit reached after %lld ms\n", static_cast<long long>(elapsed));
    EXPECT_EQ(error, TDatecsCashier::NoAccess);
    EXPECT_GE(elapsed, TDatecsCashier::kLimitMs);
    // The five seconds above the limit leave room for a slow machine; the lower bound is the exact
    // limit.
    EXPECT_LT(elapsed, TDatecsCashier::kLimitMs + 5000);
    EXPECT_EQ(stored(invId), QStringLiteral("-/-/-"));
}

TEST_P(CashRegister, WhatCannotGoToTheRegisterIsRefusedBeforeAnythingIsWritten)
{
    // With the driver off, a command file written by mistake would stay in the folder and be found
    // by the last check.
    registerOn = false;
    EXPECT_EQ(errorOf([&] { PrintToCashier(db(), 999999, false); }), TDatecsCashier::NotFound);
    // Saved but not passed through printInvoice, so it has no number yet.
    startNew(kRetail, kRetailCustomer, QStringLiteral("000000000"));
    addLine(QStringLiteral("000004"), 1);
    save();
    EXPECT_EQ(errorOf([&] { PrintToCashier(db(), dm->doc().header().InvID, false); }), TDatecsCashier::NotNumbered);
    // The register mode is switched off to issue an invoice, and the refusal still comes, so it
    // rests on the kind of document and not on the workstation's mode.
    setParams(QStringLiteral("DriverB = 0"));
    const int invoice = issuedInvoice();
    EXPECT_EQ(errorOf([&] { PrintToCashier(db(), invoice, false); }), TDatecsCashier::NotRetail);
    // A folder that does not exist lists as empty too, so this holds whether or not the folder was
    // created.
    EXPECT_TRUE(QDir(devices::CashRegisterFolder()).entryList(QDir::Files).isEmpty());
}

TEST_P(CashRegister, TheRegisterDepartmentOfAMaterialComesFromItsRow)
{
    // A workstation with the register refuses a signed receipt's material without a department.
    startNew(kRetail, kRetailCustomer, QStringLiteral("000000000"));
    dm->doc().appendLine();
    // 000001 is not among the materials given a department in SetUp. Any error will do here; its
    // text is not fixed by this test.
    EXPECT_NE(errorOf([&] { dm->doc().setLineMtrlCode(QStringLiteral("000001")); }), QStringLiteral("(no error)"));
    EXPECT_EQ(lookups->FindMaterial(QStringLiteral("000004"))->Cashier_DeptNum, 2);
    // A missing department is an empty optional, kept apart from a department numbered 0.
    EXPECT_FALSE(lookups->FindMaterial(QStringLiteral("000001"))->Cashier_DeptNum.has_value());
}

// Covers the three results: 1 for the fake's normal answer, -1 for an error answer, which is
// logged and not thrown, and 0 for a lone status of 3.
TEST_P(CashRegister, TheRegistersStatusQuery)
{
    TDatecsCashier cashier(db(), QStringLiteral("result.res"), false);
    EXPECT_EQ(cashier.DatecsGetStatus(), 1);
    EXPECT_EQ(lastTaken().file, QStringLiteral("GetStatus.txt"));
    // The query names its own result file, chrstatus.res, ahead of the command, so its answer does
    // not land in the result.res given to the constructor.
    EXPECT_EQ(lastTaken().lines, (QStringList{QStringLiteral("RESULT_FILENAME|") + devices::CashRegisterFolder() +
                                                  QStringLiteral("/chrstatus.res"),
                                              QStringLiteral("STATUS")}));
    driver.scriptAnswer({QStringLiteral("16"), QStringLiteral("Busy"), QStringLiteral("STATUS")});
    EXPECT_EQ(cashier.DatecsGetStatus(), -1);
    EXPECT_TRUE(generalLog().contains(QStringLiteral("Get Status - Code: 16 - Error: Busy - Command: STATUS")));
    driver.scriptAnswer({QStringLiteral("3")});
    EXPECT_EQ(cashier.DatecsGetStatus(), 0);
}

// A workstation with the signature device (mode 2): the device's printer
// captures each copy into copyinv.txt (played by the recording printer) and
// its driver signs it.
class SignatureDevicePrinting : public PrintDbTest {
protected:
    void SetUp() override
    {
        PrintDbTest::SetUp();
        if (IsSkipped())
            return;
        setParams(QStringLiteral("DriverB = 2, PrintCopies = 2"));
        print->setSignatureDevice(&device);
        clock.setOnSleep([this](int ms) { driver.poll(ms); });
        // Only jobs for the printer Sbox leave a captured text; the paper copies pass through. The
        // running counter makes the captured text differ from copy to copy.
        output.onPrint = [this](const PrintJob& job) {
            if (job.printer != QLatin1String("Sbox"))
                return;
            QFile f(QDir(device.folder()).filePath(QStringLiteral("copyinv.txt")));
            if (f.open(QIODevice::WriteOnly))
                f.write(QStringLiteral("ΑΛΠ %1 ΑΝΤΙΤΥΠΟ %2").arg(++copies).arg(output.entries.size()).toUtf8());
        };
    }
    // Declared before the driver, whose initialiser asks this object for the folder.
    TSboxDevice device;
    FakeSignatureDriver driver{device.folder()};
    int copies = 0;
};

TEST_P(SignatureDevicePrinting, EachCopyIsSignedByTheDeviceAndTheSignaturesAreStored)
{
    startNew(kRetail, kRetailCustomer, QStringLiteral("000000000"));
    addLine(QStringLiteral("000004"), 2, 10.0);
    save();
    ASSERT_TRUE(dm->printInvoice());
    const int invId = dm->doc().header().InvID;
    printDoc(invId);

    QStringList stored;
    QSqlQuery q = db().exec(QStringLiteral("SELECT CopyNum, Signature FROM INVSIGNATURES WHERE InvID = ? ORDER BY CopyNum"),
                            {invId});
    while (q.next())
        stored << q.value(1).toString();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1], driver.lastSignature());
    EXPECT_EQ(driver.signedContents().size(), 2);
    // Each copy makes two print jobs, the capture for the device and then the paper. With two
    // copies the paper ones are entries 1 and 3, and each carries the signature stored for its
    // copy.
    EXPECT_EQ(output.text(1, QStringLiteral("digiSign")), stored[0]);
    EXPECT_EQ(output.text(3, QStringLiteral("digiSign")), stored[1]);
    QStringList commands;
    for (const auto& t : driver.taken())
        commands << t.lines.value(0);
    // Each copy is a full exchange of its own: a status query, then the signing command.
    EXPECT_EQ(commands, (QStringList{"COMMAND=?", "COMMAND=I", "COMMAND=?", "COMMAND=I"}));
    EXPECT_FALSE(QFile::exists(device.resultFile()));

    // A device error while signing reaches the user; the copies signed before stay.
    startNew(kRetail, kRetailCustomer, QStringLiteral("000000000"));
    addLine(QStringLiteral("000004"), 1, 10.0);
    save();
    ASSERT_TRUE(dm->printInvoice());
    // Scripted answers are used up in order. The first lets the status query pass, the second
    // makes the signing fail with code 12.
    driver.scriptAnswer({QStringLiteral("ReturnCode = 0"), QStringLiteral("Command = ?")});
    driver.scriptAnswer({QStringLiteral("ReturnCode = 12"), QStringLiteral("Command = I")});
    EXPECT_EQ(errorOf([&] { printDoc(dm->doc().header().InvID); }),
              TSboxDevice::DeviceError.arg(12).arg(TSboxDevice::ReturnCodeText(12)));
    // The failure came on the first copy, so no signature was stored for this document.
    EXPECT_EQ(count(QStringLiteral("INVSIGNATURES"), QStringLiteral("InvID = ?"), {dm->doc().header().InvID}), 0);
}

// TEST_P bodies run only through an instantiation, so a new parameterised fixture in this file
// needs a line here as well.
QV_INSTANTIATE_ENGINES(CashRegister);
QV_INSTANTIATE_ENGINES(SignatureDevicePrinting);

} // namespace
} // namespace qv::test
