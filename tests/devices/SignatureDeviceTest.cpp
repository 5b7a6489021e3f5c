/*
 * Tests the file exchange with the signature device: a command file is written, the driver's
 * result file is awaited, read into names and values, and deleted. The tests cover the bytes and
 * permissions of the files, the meaning of the answers, and results that are stale, locked or
 * absent. Most of them share a fixture whose fake clock polls the driver at each sleep, so limits
 * can be compared exactly. IssueFiscalReport is tested on top of this as two exchanges, a status
 * query and then the report. The last two tests leave that setup, one for a driver on its own
 * thread and one for the real clock.
 */
#include "devices/DeviceFiles.h"
#include "devices/FiscalReports.h"
#include "devices/TSboxDevice.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeFiscalDevices.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::test {
namespace {

using Command = TSignatureDevice::Command;

// A file that cannot be opened gives the same empty result as an empty file, so a comparison with
// expected bytes fails for both.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keeps only the permission bits. A path that cannot be examined gives -1, which equals no mode,
// so a missing folder fails the check too.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The device in the home's exchange folder, its driver answering whenever the
// program waits on the fake clock.
class SignatureDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.setOnSleep([this](int ms) {
            if (driverOn)
                driver.poll(ms);
        });
    }
    // The usual exchange: no conversion line, and the device's own result file, which has to lie
    // in the exchange folder to be accepted.
    QMap<QString, QString> run(Command command, const QString& dataFile = {})
    {
        return device.SboxExecute(command, dataFile, false, device.resultFile());
    }
    QString timedOut() const { return TSboxDevice::TimedOut.arg(TSboxDevice::ReturnCodeText(14)); }

    TestHome home;
    FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(23, 55))};
    TSboxDevice device;
    FakeSignatureDriver driver{device.folder()};
    // When false, the command file stays in place and the program runs into its time-out.
    bool driverOn = true;
};

TEST_F(SignatureDeviceTest, TheExchangeFoldersAreTheUsersAlone)
{
    // Run for its side effect: the first exchange creates the folders whose modes are checked
    // below.
    run(Command::Status);
    EXPECT_EQ(device.folder(), home.file(QStringLiteral("devices/SBOX/EXEC")));
    // Each level is checked, since a parent folder created with the default mode would be open to
    // other users.
    for (const char* folder : {"devices", "devices/SBOX", "devices/SBOX/EXEC"})
        EXPECT_EQ(modeOf(home.file(QLatin1String(folder))), 0700) << folder;

    const QString fresh = home.file(QStringLiteral("devices/FText"));
    devices::MakeExchangeFolder(fresh);
    EXPECT_EQ(modeOf(fresh), 0700);
    EXPECT_EQ(modeOf(home.file(QStringLiteral("devices/FText"))), 0700);
}

TEST_F(SignatureDeviceTest, TheCommandFilesAreWrittenInTheGreekCodePageWithTheirLinesInOrder)
{
    // Nobody answers: the command stays where the program wrote it.
    const QString folder = home.file(QStringLiteral("Συσκευή/SBOX/EXEC"));
    TSboxDevice greek(folder);
    const QString result = greek.resultFile();
    driverOn = false;
    // The optional lines have fixed places. DATAFILE appears only when a data file is given and
    // stands before RESULTFILE; CONVERT_TO_928 appears only when asked for and comes last.
    struct Case {
        Command command;
        QString dataFile;
        bool convert;
        QStringList lines;
    } cases[] = {
        {Command::ZReport, {}, false, {"COMMAND=Z", "RESULTFILE=" + result}},
        {Command::XReport, {}, false, {"COMMAND=X", "RESULTFILE=" + result}},
        {Command::Status, {}, true, {"COMMAND=?", "RESULTFILE=" + result, "CONVERT_TO_928=1"}},
        {Command::Sign, folder + "/copyinv.txt", false,
         {"COMMAND=I", "DATAFILE=" + folder + "/copyinv.txt", "RESULTFILE=" + result}},
    };
    // The cases write to the same command file one after the other. With no driver to take it,
    // each call times out and leaves its own command there to be read.
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { greek.SboxExecute(c.command, c.dataFile, c.convert, result); }), timedOut());
        QByteArray expected;
        // Every line ends with CR LF, the last one included.
        for (const QString& line : c.lines)
            expected += FakeDeviceDriver::ansi(line) + "\r\n";
        EXPECT_EQ(readBytes(greek.commandFile()), expected) << c.lines.first().toStdString();
    }
    // The Greek folder name went out as one byte a letter.
    EXPECT_TRUE(readBytes(greek.commandFile()).contains("\xD3\xF5\xF3\xEA\xE5\xF5\xDE"));
    // The command file is readable and writable by its owner alone, as the folders are.
    EXPECT_EQ(modeOf(greek.commandFile()), 0600);
}

TEST_F(SignatureDeviceTest, AStatusQuerySigningAndReportsAreAnsweredByName)
{
    const QMap<QString, QString> status = run(Command::Status);
    EXPECT_EQ(status.value(QStringLiteral("Command")), QStringLiteral("?"));
    EXPECT_EQ(status.value(QStringLiteral("ReturnCode")), QStringLiteral("0"));
    EXPECT_TRUE(DeviceReady(status));

    const QString data = QDir(device.folder()).filePath(QStringLiteral("copyinv.txt"));
    QFile f(data);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ 57 ΣΥΝΟΛΟ 20,00");
    f.close();
    const QMap<QString, QString> signature = run(Command::Sign, data);
    // The signature is read back by its name in the answer and must be the very text the driver
    // made, blanks included.
    EXPECT_EQ(signature.value(QStringLiteral("SlipSignature")), driver.lastSignature());
    EXPECT_TRUE(driver.lastSignature().contains(QLatin1Char(' '))); // the value keeps its blanks
    EXPECT_EQ(driver.signedContents(), QStringList{QStringLiteral("ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ 57 ΣΥΝΟΛΟ 20,00")});
    ASSERT_EQ(driver.taken().size(), 2u);
    EXPECT_EQ(driver.taken()[1].lines[1], QStringLiteral("DATAFILE=") + data);
    // Every exchange ends with its result file deleted.
    EXPECT_FALSE(QFile::exists(device.resultFile()));
}

TEST_F(SignatureDeviceTest, TheDevicesReturnCodesRaiseTheirTexts)
{
    // "Return Code" with a blank counts as ReturnCode. A Comment in the answer replaces the
    // built-in text, as for code 6, and code 17 has no text and leaves the description empty. A
    // code that is missing or not a number gives NoReturnCode, so it cannot pass for 0, success.
    struct Case {
        QStringList answer;
        QString error;
    } cases[] = {
        {{"Return Code = 3", "Command = ?"}, TSboxDevice::DeviceError.arg(3).arg(TSboxDevice::ReturnCodeText(3))},
        {{"ReturnCode=1"}, TSboxDevice::DeviceError.arg(1).arg(QStringLiteral("Ο Driver Β είναι απασχολημένος"))},
        {{"ReturnCode = 6", "Comment = Η ταινία ελέγχου τελείωσε"},
         TSboxDevice::DeviceComment.arg(6).arg(QStringLiteral("Η ταινία ελέγχου τελείωσε"))},
        {{"ReturnCode = 16"}, TSboxDevice::DeviceError.arg(16).arg(QStringLiteral("Υπάρχει εκτέλεση σε εξέλιξη"))},
        {{"ReturnCode = 17"}, TSboxDevice::DeviceError.arg(17).arg(QString())},
        {{"Command = ?"}, TSboxDevice::NoReturnCode},
        {{"ReturnCode = OK"}, TSboxDevice::NoReturnCode},
    };
    for (const Case& c : cases) {
        driver.scriptAnswer(c.answer);
        EXPECT_EQ(errorOf([&] { run(Command::Status); }), c.error) << c.answer.first().toStdString();
        // The result file is deleted even when the answer raises an error, so the next case starts
        // without it.
        EXPECT_FALSE(QFile::exists(device.resultFile()));
    }
    EXPECT_EQ(TSboxDevice::DeviceError.arg(3).arg(QStringLiteral("x")),
              QStringLiteral("Παρουσιάστηκε λάθος με κωδικό: 3\r\n και περιγραφή:\r\nx"));
}

TEST(SignatureDeviceValues, NamesLoseTheirBlanksAndValuesKeepTheirOwn)
{
    // A line is split at its first equals sign, so "Formula = a=b" keeps "a=b" as its value. Of
    // the six lines, "Return Code" falls together with ReturnCode and loses to the earlier one,
    // and the line without a separator is dropped, which leaves four values.
    const QMap<QString, QString> values = TSboxDevice::ReadValues(
        {QStringLiteral("ReturnCode   = 0"), QStringLiteral("Return Code = 3"), QStringLiteral("Comment = Χαρτί  έξω"),
         QStringLiteral("SlipSignature=AB CD EF 0001 12345678901234567890"), QStringLiteral("no separator"),
         QStringLiteral("Formula = a=b")});
    EXPECT_EQ(values.value(QStringLiteral("ReturnCode")), QStringLiteral("0")); // the first one counts
    EXPECT_EQ(values.value(QStringLiteral("Comment")), QStringLiteral("Χαρτί  έξω"));
    EXPECT_EQ(values.value(QStringLiteral("SlipSignature")), QStringLiteral("AB CD EF 0001 12345678901234567890"));
    EXPECT_EQ(values.value(QStringLiteral("Formula")), QStringLiteral("a=b"));
    EXPECT_EQ(values.size(), 4);
}

TEST_F(SignatureDeviceTest, AResultStillHeldByTheDriverIsReadOnlyOnceReleased)
{
    // The answer exists at once but stays locked for 1200 ms. Reading it as soon as it appears
    // would meet a file the driver still holds.
    driver.setHoldResultMs(1200);
    const qint64 before = clock.slept();
    // The wait must cover the first step as well as the hold, and still end within the limit.
    EXPECT_TRUE(DeviceReady(run(Command::Status)));
    // It was there after the first step, and read only once the driver let it go.
    EXPECT_GE(clock.slept() - before, 1200 + TSboxDevice::kStepMs);
    EXPECT_LT(clock.slept() - before, TSboxDevice::kLimitMs);
}

TEST_F(SignatureDeviceTest, ADeviceThatNeverAnswersEndsAtTheLimitAndTheNextExchangeStartsClean)
{
    driver.setMode(FakeDeviceDriver::Mode::Silent);
    const qint64 before = clock.slept();
    EXPECT_EQ(errorOf([&] { run(Command::XReport); }), timedOut());
    EXPECT_EQ(clock.slept() - before, TSboxDevice::kLimitMs);

    // An answer that stays locked past the limit is a time-out as well, and
    // it is deleted at the end all the same.
    driver.setMode(FakeDeviceDriver::Mode::Answer);
    // Held for ten times the limit, so the release cannot come while the program is still waiting.
    driver.setHoldResultMs(10 * TSboxDevice::kLimitMs);
    // If this answer were read, code 5 would raise the device error; the time-out below shows that
    // it was not.
    driver.scriptAnswer({QStringLiteral("ReturnCode = 5"), QStringLiteral("Command = X")});
    EXPECT_EQ(errorOf([&] { run(Command::XReport); }), timedOut());
    EXPECT_FALSE(QFile::exists(device.resultFile()));

    // A normal exchange right after the two failures shows that neither left a command or an
    // answer behind to disturb it.
    driver.setHoldResultMs(0);
    EXPECT_TRUE(DeviceReady(run(Command::Status)));
}

TEST_F(SignatureDeviceTest, AnAnswerLeftFromAnEarlierExchangeIsNeverTakenForTheNewOne)
{
    QFile stale(device.resultFile());
    // No exchange has run yet, so the folder has to be made before the old answer can be written
    // there.
    QDir().mkpath(device.folder());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // Code 5 would raise an error if this were taken for the answer, so a ready status proves it
    // was removed first.
    stale.write("ReturnCode=5\r\nCommand=Z\r\n");
    stale.close();
    EXPECT_TRUE(DeviceReady(run(Command::Status)));

    // A stale answer the driver never lets go: the device is taken for silent.
    const int fd = ::open(QFile::encodeName(device.resultFile()).constData(), O_RDWR | O_CREAT, 0600);
    ::flock(fd, LOCK_EX);
    // The lock taken above is held by this test's descriptor until it is closed, so the program
    // cannot get hold of the old answer.
    const qint64 before = clock.slept();
    EXPECT_EQ(errorOf([&] { run(Command::Status); }), timedOut());
    EXPECT_EQ(clock.slept() - before, TSboxDevice::kLimitMs);
    // The one command counted is the status query from the first half of the test.
    EXPECT_EQ(driver.taken().size(), 1u); // no command went out
    ::close(fd);
}

TEST_F(SignatureDeviceTest, OnlyAResultFileInTheExchangeFolderIsRead)
{
    // The second and third paths begin with the exchange folder's own name, so a check of the
    // prefix alone would accept them. One climbs out with "..", the other goes down into a
    // subfolder.
    for (const QString& outside : {home.file(QStringLiteral("secret.key")), device.folder() + "/../result.txt",
                                   device.folder() + "/sub/result.txt"})
        EXPECT_EQ(errorOf([&] { device.SboxExecute(Command::Status, {}, false, outside); }),
                  TSboxDevice::ResultOutsideFolder)
            << outside.toStdString();
    // The path is refused before a command is written, so the driver has nothing to take.
    EXPECT_TRUE(driver.taken().empty());
}

TEST_F(SignatureDeviceTest, TheReportsGoOutOnlyAfterTheDeviceSaysItIsReady)
{
    EXPECT_TRUE(IssueFiscalReport(device, Command::ZReport, device.resultFile()));
    ASSERT_EQ(driver.taken().size(), 2u);
    EXPECT_EQ(driver.taken()[0].lines.first(), QStringLiteral("COMMAND=?"));
    EXPECT_EQ(driver.taken()[1].lines,
              (QStringList{QStringLiteral("COMMAND=Z"), QStringLiteral("RESULTFILE=") + device.resultFile()}));

    // A status query answered for another command: nothing more is sent.
    driver.scriptAnswer({QStringLiteral("ReturnCode = 0"), QStringLiteral("Command = Z")});
    // A device that is not ready gives false and no error, unlike the busy device below, which
    // throws.
    EXPECT_FALSE(IssueFiscalReport(device, Command::XReport, device.resultFile()));
    // Two commands from the first report and one status query make three; the X command is missing
    // as intended. The busy device below adds one more query and brings the total to four.
    EXPECT_EQ(driver.taken().size(), 3u);

    // A device that is busy raises its text, and nothing more is sent.
    driver.scriptAnswer({QStringLiteral("ReturnCode = 1"), QStringLiteral("Command = ?")});
    EXPECT_EQ(errorOf([&] { IssueFiscalReport(device, Command::XReport, device.resultFile()); }),
              TSboxDevice::DeviceError.arg(1).arg(TSboxDevice::ReturnCodeText(1)));
    EXPECT_EQ(driver.taken().size(), 4u);
}

// The driver on a thread of its own, beside the program: each of the
// program's steps of 50 ms lasts until the driver has looked at the folder
// once more, so the exchange takes the steps the driver needs (one a command
// at most), however slow the machine.
TEST(SignatureDeviceBesideADriverThread, ADriverRunningBesideTheProgramAnswers)
{
    TestHome home;
    FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(23, 55))};
    TSboxDevice device;
    FakeSignatureDriver driver(device.folder());
    FakeDriverThread watcher(driver);
    // Each fake sleep blocks until the driver thread has looked at the folder again, so the count
    // of steps does not depend on thread scheduling.
    clock.setOnSleep([&](int) { EXPECT_TRUE(watcher.awaitFreshLook()); });
    EXPECT_TRUE(IssueFiscalReport(device, Command::XReport, device.resultFile()));
    // The report is two commands, status and X, at one step each at most, which with steps of 50
    // ms makes 100 ms.
    EXPECT_LE(clock.slept(), 2 * TSboxDevice::kStepMs);
    EXPECT_EQ(driver.taken().size(), 2u);
    // The hook refers to watcher, which is destroyed before the clock because it was declared
    // later. Clearing the hook keeps the clock from holding a dangling reference.
    clock.setOnSleep({});
}

// The real limit, with no driver at all: fifteen seconds of the real clock,
// so it runs only when asked (QV_REAL_DEVICE_LIMITS=1).
TEST(SignatureDeviceOnTheRealClock, ASilentDeviceEndsAtTheRealLimit)
{
    if (qEnvironmentVariableIntValue("QV_REAL_DEVICE_LIMITS") != 1)
        GTEST_SKIP() << "set QV_REAL_DEVICE_LIMITS=1 to wait the real fifteen seconds";
    TestHome home;
    // No fake clock is created in this test, so the device waits in real time.
    TSboxDevice device;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(errorOf([&] { device.SboxExecute(Command::Status, {}, false, device.resultFile()); }),
              TSboxDevice::TimedOut.arg(TSboxDevice::ReturnCodeText(14)));
    const qint64 elapsed = timer.elapsed();
    std::printf("signature device limit reached after %lld ms\n", static_cast<long long>(elapsed));
    EXPECT_GE(elapsed, TSboxDevice::kLimitMs);
    // The upper bound allows five seconds for a slow machine, while the lower one admits no early
    // end.
    EXPECT_LT(elapsed, TSboxDevice::kLimitMs + 5000);
}

} // namespace
} // namespace qv::test
