/*
 * Tests the settings files, the daily log and the choice of the home folder against real files.
 * Most tests take a home of their own, put raw text in it, go through the program's functions and
 * then compare the answers or the exact bytes left behind. The parser is also tested alone, on a
 * table of odd inputs and on random bytes. Where the day matters a fake clock sets it, since it
 * becomes part of the log's file name.
 */
#include "shell/core/AppHome.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv;

TEST(IniFiles, ReadsSectionsAndKeysWithoutRegardToCase)
{
    test::TestHome home;
    home.write(QStringLiteral("cSr.dat"),
               QStringLiteral("[dbconnect]\nserver=127.0.0.1\nDATABASE=Εταιρεία\nCLOUD=x1\n"
                              "[ProgramScheme]\nprogramtype=1\n"));
    EXPECT_EQ(ReadIniString(QStringLiteral("DbConnect"), QStringLiteral("SERVER"), SettingsFile::Connection, {}),
              QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ReadCsrInteger(QStringLiteral("PROGRAMSCHEME"), QStringLiteral("ProgramType"), -1), 1);
    // Not a whole number, or missing: the default.
    EXPECT_EQ(ReadCsrInteger(QStringLiteral("DbConnect"), QStringLiteral("CLOUD"), 7), 7);
    // The key is absent from a section that exists.
    EXPECT_EQ(ReadCsrInteger(QStringLiteral("DbConnect"), QStringLiteral("SSHDelay"), 0), 0);
    // Here the file itself does not exist, and the default is still the answer.
    EXPECT_EQ(ReadIniInteger(QStringLiteral("MainModule"), QStringLiteral("TClnt"), SettingsFile::Workstation, -1), -1);

    const auto pairs = ReadDbConnectSettings();
    ASSERT_TRUE(pairs.has_value());
    EXPECT_EQ(pairs->value(QStringLiteral("DATABASE")), QStringLiteral("Εταιρεία"));
    // The three pairs of [dbconnect] only; the key of the section after it is not mixed in.
    EXPECT_EQ(pairs->size(), 3);
}

TEST(IniFiles, MissingSectionAnswersNothingAndWritesRoundTrip)
{
    test::TestHome home;
    // A missing section is told apart from an empty one: there is no value at all, not an empty
    // map.
    EXPECT_FALSE(ReadDbConnectSettings().has_value());
    EXPECT_EQ(LoadSelectedTheme(), QStringLiteral("Windows"));

    // Neither file exists yet, so the first write to each must create it along with its section.
    EXPECT_TRUE(WriteIniInteger(QStringLiteral("MainModule"), QStringLiteral("TClnt"), SettingsFile::Workstation, 0));
    EXPECT_TRUE(SaveSelectedTheme(QStringLiteral("Fusion")));
    // A comma, a blank and Greek letters in one value: it must come back as one string, neither
    // split into a list nor escaped.
    EXPECT_TRUE(WriteIniString(QStringLiteral("Config"), QStringLiteral("QuorvBackupFolder"), SettingsFile::Config,
                               QStringLiteral("/var/backup/Αντίγραφα, παλιά")));
    EXPECT_EQ(ReadIniInteger(QStringLiteral("mainmodule"), QStringLiteral("tclnt"), SettingsFile::Workstation, -1), 0);
    EXPECT_EQ(LoadSelectedTheme(), QStringLiteral("Fusion"));
    EXPECT_EQ(ReadIniString(QStringLiteral("Config"), QStringLiteral("QuorvBackupFolder"), SettingsFile::Config, {}),
              QStringLiteral("/var/backup/Αντίγραφα, παλιά"));

    // An existing key is rewritten in place, whatever case the caller uses.
    EXPECT_TRUE(WriteIniInteger(QStringLiteral("MAINMODULE"), QStringLiteral("TCLNT"), SettingsFile::Workstation, 1));
    const QString text = home.read(QStringLiteral("RgRw.dat"));
    // The key is counted without regard to case, so a second line added as TCLNT would make 2.
    EXPECT_EQ(text.count(QStringLiteral("TClnt"), Qt::CaseInsensitive), 1) << text.toStdString();
    EXPECT_EQ(ReadIniInteger(QStringLiteral("MainModule"), QStringLiteral("TClnt"), SettingsFile::Workstation, -1), 1);
}

TEST(IniFiles, WriteFailureAnswersFalse)
{
    test::TestHome home;
    // A folder of that name cannot be opened as a file, which makes the write fail even for root,
    // whom file rights would not stop.
    QDir().mkpath(home.file(QStringLiteral("cfg.dat"))); // a folder where the file should be
    EXPECT_FALSE(SaveSelectedTheme(QStringLiteral("Fusion")));
}

TEST(IniFiles, ValuesAreKeptAsWritten)
{
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        // Without a value the key must not be found. QString() expects a key that is there with
        // nothing after the "=", since Qt compares a null string equal to an empty one.
        std::optional<QString> value;
    } cases[] = {
        {"[DbConnect]\nDATABASE=acme;prod\n", "DbConnect", "DATABASE", QStringLiteral("acme;prod")},
        {"[DbConnect]\nSERVER=db.example, 5433\n", "dbconnect", "server", QStringLiteral("db.example, 5433")},
        {"[A]\nX=@Variant(\\0\\0\\0\\x7f)\n", "A", "X", QStringLiteral("@Variant(\\0\\0\\0\\x7f)")},
        {"[A]\nX=\"quoted\"\n", "A", "X", QStringLiteral("\"quoted\"")},
        {"[Config]\nQuorvBackupFolder=C:\\Backupquorvantela\n", "Config", "QuorvBackupFolder",
         QStringLiteral("C:\\Backupquorvantela")},
        {"[A]\n  X  =  spaced value  \n", "A", "x", QStringLiteral("spaced value")},
        {"[A]\nX=\n", "A", "X", QString()},
        {"[A]\nX=a=b\n", "A", "X", QStringLiteral("a=b")},
        {"[A]\nX=first\nx=second\n[a]\nX=third\n", "A", "X", QStringLiteral("first")},
        {"[A]\n;X=commented\n#X=also\n", "A", "X", std::nullopt},
        {"X=before any section\n[A]\n", "A", "X", std::nullopt},
        {"[A]\nX=1\n[B]\n", "B", "X", std::nullopt},
        {"\xEF\xBB\xBF[A]\r\nX=Εταιρεία\r\n", "A", "X", QStringLiteral("Εταιρεία")},
        {"[A]\rX=old mac\r", "A", "X", QStringLiteral("old mac")},
        {"[ A ]\nX=blanks in the header\n", "a", "X", QStringLiteral("blanks in the header")},
    };
    // Values come back raw: quotes, backslashes, ";" and "," have no special meaning after the
    // first "=", and only the blanks around key and value are dropped. Of repeated keys or
    // sections the first wins, and a key counts only under its own header.
    for (const Case& c : cases)
        EXPECT_EQ(IniDocument::parse(c.file).value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.value)
            << c.file;

    const auto pairs = IniDocument::parse("[A]\nX=first\nY=2\nx=second\n").section(QStringLiteral("a"));
    ASSERT_TRUE(pairs);
    // X and x are one key, so the three lines make two pairs, and the first value is kept.
    EXPECT_EQ(pairs->size(), 2);
    EXPECT_EQ(pairs->value(QStringLiteral("X")), QStringLiteral("first"));
}

// Only the key's line changes: comments, order, other sections and the line
// ends the file was written with stay as they were.
TEST(IniFiles, AWriteChangesOnlyItsLine)
{
    test::TestHome home;
    home.write(QStringLiteral("cSr.dat"),
               QStringLiteral("; connection of the shop's server\r\n[DbConnect]\r\nSERVER=db.example, 5433\r\nDATABASE=acme;prod\r\n"
                              "\r\n[Network]\r\nTimeout=30\r\n"));
    IniFile csr(SettingsFile::Connection);
    EXPECT_TRUE(csr.write(QStringLiteral("dbconnect"), QStringLiteral("database"), QStringLiteral("acme;test")));
    // A new key goes after the last pair of its section, ahead of the blank line, so CLOUD lands
    // below DATABASE and not next to [Network].
    EXPECT_TRUE(csr.write(QStringLiteral("DbConnect"), QStringLiteral("CLOUD"), QStringLiteral("0")));
    // A section that does not exist is added at the end of the file, with the CRLF line ends
    // already in use.
    EXPECT_TRUE(csr.write(QStringLiteral("MyData"), QStringLiteral("AutoSync"), QStringLiteral("1")));
    // Only the pair goes; the header of the section it leaves empty stays.
    EXPECT_TRUE(csr.remove(QStringLiteral("NETWORK"), QStringLiteral("timeout")));
    EXPECT_EQ(home.read(QStringLiteral("cSr.dat")),
              QStringLiteral("; connection of the shop's server\r\n[DbConnect]\r\nSERVER=db.example, 5433\r\nDATABASE=acme;test\r\n"
                             "CLOUD=0\r\n\r\n[Network]\r\n[MyData]\r\nAutoSync=1\r\n"));

    // What a line cannot hold is refused and the file stays as it is.
    const QString before = home.read(QStringLiteral("cSr.dat"));
    // Written as it is, this value would end its line and start a new section.
    EXPECT_FALSE(csr.write(QStringLiteral("DbConnect"), QStringLiteral("SERVER"), QStringLiteral("a\r\n[Evil]")));
    // A key with "=" in it would be read back as key A with the value "B=1".
    EXPECT_FALSE(csr.write(QStringLiteral("DbConnect"), QStringLiteral("A=B"), QStringLiteral("1")));
    EXPECT_EQ(home.read(QStringLiteral("cSr.dat")), before);
}

// Another process (the updater) may rewrite a file within the same
// millisecond and at the same size: the next read sees the new content.
TEST(IniFiles, AFileChangedByAnotherProcessIsReadAfresh)
{
    test::TestHome home;
    const QString path = home.file(QStringLiteral("RgRw.dat"));
    // Both versions get this same time, and their contents differ in one digit only, so neither
    // time nor size can tell them apart.
    const QDateTime stamp = QDateTime::currentDateTime().addSecs(-5);
    // The ASSERTs here leave the lambda, not the test; the reads that follow then fail on the old
    // content.
    auto rewrite = [&](const QByteArray& content) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    };
    // One object serves both reads, so anything it remembered from the first would show in the
    // second.
    const IniFile rgrw(SettingsFile::Workstation);
    rewrite("[MainModule]\nUpdateInstalled=0\n");
    EXPECT_EQ(rgrw.readInteger(QStringLiteral("MainModule"), QStringLiteral("UpdateInstalled"), -1), 0);
    rewrite("[MainModule]\nUpdateInstalled=1\n");
    EXPECT_EQ(rgrw.readInteger(QStringLiteral("MainModule"), QStringLiteral("UpdateInstalled"), -1), 1);
}

TEST(IniFiles, AnOversizedFileIsNotReadAndANumberThatIsNotOneIsLogged)
{
    test::TestHome home;
    test::FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    const QString logFile = QStringLiteral("log/Quorvantela_20260302.log");

    home.write(QStringLiteral("cSr.dat"), QStringLiteral("[DbConnect]\nCLOUD=x1\nSSHDelay= 250 \n"));
    // The blanks around 250 are no fault: the number is taken and nothing goes to the log.
    EXPECT_EQ(ReadCsrInteger(QStringLiteral("DbConnect"), QStringLiteral("SSHDelay"), 0), 250);
    EXPECT_TRUE(home.read(logFile).isEmpty());
    // The default is the same as for a missing key, so the log line is what tells a bad value from
    // an absent one.
    EXPECT_EQ(ReadCsrInteger(QStringLiteral("DbConnect"), QStringLiteral("CLOUD"), -1), -1);
    EXPECT_TRUE(home.read(logFile).contains(QStringLiteral("\"x1\" του cSr.dat [DbConnect] CLOUD δεν είναι ακέραιος")))
        << home.read(logFile).toStdString();

    // The filler alone is MaxBytes long, so with the lines before it the file is over the limit.
    // It sits in a comment, which leaves size as the only reason not to find DATABASE.
    const QString big = QStringLiteral("[DbConnect]\nDATABASE=demo\n;") + QString(IniFile::MaxBytes, QLatin1Char('x'));
    home.write(QStringLiteral("cSr.dat"), big);
    EXPECT_FALSE(IniFile(SettingsFile::Connection).value(QStringLiteral("DbConnect"), QStringLiteral("DATABASE")));
    // Writing means reading the file and putting it back with one line changed, so a file that is
    // not read is not written either.
    EXPECT_FALSE(IniFile(SettingsFile::Connection).write(QStringLiteral("DbConnect"), QStringLiteral("CLOUD"), QStringLiteral("0")));
    EXPECT_EQ(home.read(QStringLiteral("cSr.dat")), big);
    EXPECT_TRUE(home.read(logFile).contains(QStringLiteral("δεν διαβάστηκε")));
}

// Byte-order marks at the start of a file, however many, are one mark: the
// file reads the same before and after a write of another key (a mark left in
// the first line made "[config]" a section only every other read).
TEST(IniFiles, LeadingByteOrderMarksReadTheSameAfterAWrite)
{
    test::TestHome home;
    const QByteArray mark = "\xEF\xBB\xBF";
    // From no mark to four, which covers odd and even counts, as a reader that drops one mark at a
    // time would behave differently on each.
    for (int marks = 0; marks <= 4; ++marks) {
        SCOPED_TRACE(marks);
        const QByteArray file = mark.repeated(marks) + "[config]\r\nAutoBackup=0\r\n";
        QFile out(home.file(QStringLiteral("cfg.dat")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(file);
        out.close();
        IniFile cfg(SettingsFile::Config);
        EXPECT_EQ(cfg.value(QStringLiteral("Config"), QStringLiteral("AutoBackup")), QStringLiteral("0"));
        // The first pass adds Theme and the second rewrites it, so the file is read again after
        // each kind of write.
        for (int write = 0; write < 2; ++write) {
            ASSERT_TRUE(cfg.write(QStringLiteral("Config"), QStringLiteral("Theme"), QStringLiteral("Fusion")));
            EXPECT_EQ(cfg.value(QStringLiteral("Config"), QStringLiteral("AutoBackup")), QStringLiteral("0"));
            EXPECT_EQ(cfg.value(QStringLiteral("Config"), QStringLiteral("Theme")), QStringLiteral("Fusion"));
        }
        // The file keeps one mark when it had any.
        const QByteArray written = [&] {
            // Reads the raw bytes, because the parser would hide the marks being counted.
            QFile in(home.file(QStringLiteral("cfg.dat")));
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        }();
        EXPECT_EQ(written.startsWith(mark), marks > 0);
        // A mark takes 3 bytes, so a second one would begin right here.
        EXPECT_FALSE(written.mid(3).startsWith(mark));
    }
}

// Whatever the bytes, what is read reads the same from the text written back:
// random files of marks (whole and cut), headers, pairs, comments, Greek and
// every kind of line end.
TEST(IniFiles, AnyFileReadsTheSameFromWhatItWritesBack)
{
    const QList<QByteArray> marks{"\xEF\xBB\xBF", "\xEF\xBB", "\xBF", "\xEF"};
    const QList<QByteArray> pieces{"\xEF\xBB\xBF", "[", "]", "config", "Κλειδί", "=", "0", " ", "\t", ";", "#", "\r\n",
                                   "\n", "\r", "AutoBackup", "\xFF", "\xE2\x80\x8B", "\xC2\xA0"};
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing
    // input comes up again on the next run.
    std::mt19937 random(20260302);
    for (int n = 0; n < 20000; ++n) {
        QByteArray bytes;
        // Puts 0 to 4 marks, whole or cut short, at the start, where they matter; up to 15 random
        // pieces follow.
        for (int i = int(random() % 5); i > 0; --i)
            bytes += marks[int(random() % marks.size())];
        const int count = int(random() % 16);
        for (int i = 0; i < count; ++i)
            bytes += pieces[int(random() % pieces.size())];
        const IniDocument read = IniDocument::parse(bytes);
        // Only the two readings are compared, not the bytes, so the writer is free to tidy the
        // text as long as its meaning stays.
        const IniDocument reread = IniDocument::parse(read.toBytes());
        for (const char* section : {"config", "Κλειδί", "", "0"}) {
            for (const char* key : {"AutoBackup", "Κλειδί", "0", "config"}) {
                const QString s = QString::fromUtf8(section);
                const QString k = QString::fromUtf8(key);
                // The input is shown in hex because it may hold line ends and bytes that are not
                // valid UTF-8.
                ASSERT_EQ(read.value(s, k), reread.value(s, k)) << bytes.toHex().toStdString();
                ASSERT_EQ(read.hasSection(s), reread.hasSection(s)) << bytes.toHex().toStdString();
            }
        }
    }
}

TEST(DailyLog, WritesOneUtf8LinePerCallIntoTheDaysFile)
{
    test::TestHome home;
    // Two seconds before midnight, so the 3000 ms added below lead to 00:00:01 of the next day and
    // to a new file.
    test::FakeClock clock(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 58)));
    WriteDailyLog(QStringLiteral("Σφάλμα σύνδεσης"), QStringLiteral("MyDATASubmissions"));
    clock.advanceMs(3000); // past midnight
    WriteDailyLog(QStringLiteral("next day"), QStringLiteral("MyDATASubmissions"));

    QFile first(home.file(QStringLiteral("log/MyDATASubmissions_20261214.log")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray bytes = first.readAll();
    // The bytes are checked first, since decoding could hide a byte-order mark.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(bytes), QStringLiteral("14/12/2026 23:59:58\tΣφάλμα σύνδεσης\r\n"));
    EXPECT_EQ(home.read(QStringLiteral("log/MyDATASubmissions_20261215.log")),
              QStringLiteral("15/12/2026 00:00:01\tnext day\r\n"));
}

TEST(DailyLog, TwoProcessesAppendingAtOnceLoseNoLine)
{
    test::TestHome home;
    constexpr int perProcess = 300;
    // The child inherits the home's path, so both processes append to the same file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    const QString who = child == 0 ? QStringLiteral("child") : QStringLiteral("parent");
    for (int i = 0; i < perProcess; ++i)
        WriteDailyLog(QStringLiteral("%1 line %2 %3").arg(who).arg(i).arg(QString(200, QLatin1Char('x'))),
                      QStringLiteral("Quorvantela"));
    // Ends the child at once, without running destructors or returning into the test runner, which
    // would otherwise carry on with the remaining tests in a second process.
    if (child == 0)
        _exit(0);
    int status = 0;
    // Waits for the child's last line to be written before the file is read.
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // This test runs on the real clock, so the file is looked up by today's date.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QStringList lines =
        home.read(QStringLiteral("log/Quorvantela_%1.log").arg(today)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // 2 * 300 = 600 lines; an append that overwrote another would leave fewer.
    ASSERT_EQ(lines.size(), 2 * perProcess);
    // Each line ends in 200 x's, so one cut or mixed with the other process's text would show at
    // its end.
    for (const QString& line : lines)
        EXPECT_TRUE(line.endsWith(QString(200, QLatin1Char('x')))) << line.left(60).toStdString();
}

TEST(DailyLog, UnwritableLogRaises)
{
    test::TestHome home;
    // With a file of that name in the way the log folder cannot be made, so there is nowhere to
    // write.
    home.write(QStringLiteral("log"), QStringLiteral("a file where the folder should be"));
    EXPECT_THROW(WriteDailyLog(QStringLiteral("x"), QStringLiteral("Quorvantela")), Error);
}

TEST(SubmissionFolder, YearAndMonthWithoutLeadingZeroAreCreated)
{
    test::TestHome home;
    const QString folder = GetSubmissionFolder(QDate(2026, 3, 9));
    // March gives "3", not "03", so a path built with a two-digit month would miss this folder.
    EXPECT_EQ(folder, home.file(QStringLiteral("InvoiceSubmissions/2026/3")));
    EXPECT_TRUE(QDir(folder).exists());
    // The path ends in a slash, so callers can append a file name directly.
    EXPECT_EQ(GetExePath(), home.path() + QLatin1Char('/'));
}

TEST(AppHomeRule, EnvironmentChoosesTheHome)
{
    // Clears any override first, so that the environment decides.
    AppHome::setOverride({});
    // The three sources are tried in order of rank: the program's own variable is taken as the
    // home itself, XDG_DATA_HOME gets a folder added below it, and with both unset the usual place
    // under the user's home is used.
    qputenv("QUORVANTELA_HOME", "/tmp/qv-home-rule");
    EXPECT_EQ(AppHome::path(), QStringLiteral("/tmp/qv-home-rule"));
    qunsetenv("QUORVANTELA_HOME");
    qputenv("XDG_DATA_HOME", "/tmp/xdg");
    EXPECT_EQ(AppHome::path(), QStringLiteral("/tmp/xdg/quorvantela"));
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(AppHome::path(), QDir::homePath() + QStringLiteral("/.local/share/quorvantela"));
}
