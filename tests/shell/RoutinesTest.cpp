/*
 * Checks the shared core routines one by one, without a database or server: rounding, tax numbers,
 * text cutting, file names, computer identity, standard questions, the message bus, typed dates
 * and the local time zone. Results are compared with worked values, and RoundValue is also set
 * against its text-based twin over many generated numbers. The time zone tests change the
 * process's TZ, which outlasts a test, so they hold a KeptTz that puts it back.
 */
#include "shell/core/Clock.h"
#include "shell/core/ComputerIdentity.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/Rounding.h"
#include "shell/core/SafeFileName.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/SystemInfo.h"
#include "shell/core/TaxNumber.h"
#include "shell/core/TextRoutines.h"
#include "shell/core/TypedDate.h"
#include "tests/support/RecordingUserPrompt.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <limits>
#include <random>
#include <vector>
#include <gtest/gtest.h>

using namespace qv;

// The digit is the power of ten to round to: -2 keeps hundredths, 0 whole units and 1 tens, so
// 1234.5 at 1 gives 1230.
struct RoundCase {
    double value;
    int digit;
    double expected;
};

class RoundValueTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundValueTest, RoundsHalfAwayFromZeroOnTheVisibleDecimal)
{
    const RoundCase c = GetParam();
    // EXPECT_DOUBLE_EQ allows a few units in the last place and takes -0.0 for 0.0; the tests
    // below check the exact bits and the sign of zero.
    EXPECT_DOUBLE_EQ(RoundValue(c.value, c.digit), c.expected) << c.value << " at " << c.digit;
}

// Many of these halves are not exact in binary: 1.005 is stored slightly below itself, and
// rounding the stored value would give 1.00 where a reader expects 1.01. But 1.0049 has to stay
// 1.00, so a number is rounded once and not first to 1.005 and then to 1.01. Halves go away from
// zero on both sides: -2.5 gives -3.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundValueTest,
    ::testing::Values(RoundCase{1.005, -2, 1.01}, RoundCase{0.125, -2, 0.13}, RoundCase{2.675, -2, 2.68},
                      RoundCase{0.585, -2, 0.59}, RoundCase{4.50 * 0.13, -2, 0.59}, RoundCase{-1.005, -2, -1.01},
                      RoundCase{2.5, 0, 3.0}, RoundCase{-2.5, 0, -3.0}, RoundCase{0.0, -2, 0.0},
                      RoundCase{1.0049, -2, 1.0}, RoundCase{-0.004, -2, 0.0}, RoundCase{12.34565, -4, 12.3457},
                      RoundCase{1234.5, 1, 1230.0}, RoundCase{0.1 + 0.2, -2, 0.3},
                      RoundCase{99999999.995, -2, 100000000.0}, RoundCase{17.3 * 3, -2, 51.9},
                      RoundCase{1.115, -2, 1.12}, RoundCase{8.345, -2, 8.35}));

TEST(RoundValue, NegativeZeroIsPlainZeroAndSumsStayExact)
{
    // A comparison takes -0.0 for 0.0, so the sign bit is read to find a zero that would print
    // with a minus.
    EXPECT_FALSE(std::signbit(RoundValue(-0.001, -2)));
    // 0.1 + 0.7 is 0.7999999999999999 in binary: a user sees 0.8.
    EXPECT_DOUBLE_EQ(RoundValue(0.1 + 0.7, -1), 0.8);
}

// RoundValue takes arithmetic instead of the 15 digits' text where it can:
// it must give the very same double (sign of zero included) as the text for
// amounts as documents make them, for values a hair either side of a half at
// the place, and for any double of any size.
TEST(RoundValue, AnswersBitForBitWhatTheDigitsTextAnswers)
{
    // A fixed seed draws the same values at each run, so a difference once found can be found
    // again.
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i) {
        // quantity times price, with a discount: what lines and totals round
        const double qty = std::floor(unit(random) * 100000) / 1000;
        // Quantities run to 99.999 with three decimals and prices to 99.9999 with four, so a
        // product can have seven decimals and leaves something to round at most of the places
        // tried.
        const double price = std::floor(unit(random) * 1000000) / 10000;
        values.push_back(qty * price);
        values.push_back(qty * price * (1 - std::floor(unit(random) * 100) / 100));
        values.push_back(qty * price * 0.24);
        values.push_back(qty * price / 1.13);
        // a half at some place, and its neighbours a few units in the last bit away
        const int place = int(unit(random) * 7) - 6;
        // The place runs from -6 to 0. With 12 drawn and place -2 this is 12.5 * 0.01 = 0.125, a
        // half at the second decimal.
        double half = (std::floor(unit(random) * 1e8) + 0.5) * std::pow(10.0, place);
        // Each step adds the value and its lower neighbour, then moves one double up. Four steps
        // cover the range from one double below the half to three above it, where a shortcut in
        // the arithmetic would go wrong first.
        for (int step = 0; step < 4; ++step) {
            values.push_back(half);
            values.push_back(std::nextafter(half, 0.0));
            half = std::nextafter(half, 1e300);
        }
        // any double from 1e-20 to 1e20
        values.push_back(std::pow(10.0, unit(random) * 40 - 20));
    }
    // Edges that the random draws cannot be counted on to hit: both zeros, sizes with more whole
    // digits than the text's 15, exact halves, and the smallest and largest doubles with infinity.
    for (double v : {0.0, -0.0, 1e13, 1e15, 1e16, 9.999999999999e12, 0.5, 1.5, 2.5, 5e-3, 4.999999999999999e-3,
                     std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::infinity()})
        values.push_back(v);
    int differences = 0;
    // The list holds 260014 values; with both signs and eleven places that makes about 5.7 million
    // comparisons.
    for (double v : values) {
        for (double signedValue : {v, -v}) {
            for (int digit = -8; digit <= 2; ++digit) {
                const double fast = RoundValue(signedValue, digit);
                const double text = detail::RoundValueByText(signedValue, digit);
                // Comparing the bytes tells -0.0 from 0.0, which == would not. The count goes up
                // for each difference but just the first ten are printed, with 17 digits, enough
                // to name one double exactly.
                if (std::memcmp(&fast, &text, sizeof fast) != 0 && ++differences <= 10)
                    ADD_FAILURE() << std::setprecision(17) << signedValue << " at " << digit << ": " << fast
                                  << " against " << text;
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST(CheckAfm, AcceptsOnlyNineDigitsWithTheRightCheckDigit)
{
    // 090000045: sum = 9*128 + 4*2 + ... -> check digit 5 (a well-known public body's number).
    EXPECT_TRUE(CheckAfm(QStringLiteral("090000045")));
    // For 090000045 the weighted sum is 1152 + 8 = 1160, which is 11 * 105 + 5, so a last digit of
    // 6 cannot be right.
    EXPECT_FALSE(CheckAfm(QStringLiteral("090000046")));
    EXPECT_TRUE(CheckAfm(QStringLiteral("094019245")));
    // Nine zeros would pass the arithmetic, as their sum and check digit are both 0, so they have
    // to be refused by a rule of their own.
    EXPECT_FALSE(CheckAfm(QStringLiteral("000000000")));
    EXPECT_FALSE(CheckAfm(QStringLiteral("09000004")));
    EXPECT_FALSE(CheckAfm(QStringLiteral("0900000450")));
    // This and the next have nine characters, so the length alone would let them through; the
    // space and the letter must refuse them.
    EXPECT_FALSE(CheckAfm(QStringLiteral("09000 045")));
    EXPECT_FALSE(CheckAfm(QStringLiteral("09000A045")));
    EXPECT_FALSE(CheckAfm(QString()));
}

// The separator is cut out, but the line end before it stays with the statement. The doubled GO
// and the one at the end each leave an empty piece, so two of the four pieces remain.
TEST(TextRoutines, SplitToListKeepsStatementsAndDropsEmptyPieces)
{
    const QString script = QStringLiteral("CREATE TABLE A (X INT)\r\nGO\r\nGO\r\nCREATE TABLE B (Y INT)\r\nGO\r\n");
    const QStringList pieces = SplitToList(script, QStringLiteral("GO\r\n"));
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(pieces[0], QStringLiteral("CREATE TABLE A (X INT)\r\n"));
    EXPECT_EQ(pieces[1], QStringLiteral("CREATE TABLE B (Y INT)\r\n"));
}

TEST(TextRoutines, SmallHelpers)
{
    EXPECT_EQ(ZeroPad(42, 5), QStringLiteral("00042"));
    // The width is a minimum: a longer number comes back whole and loses no digit.
    EXPECT_EQ(ZeroPad(123456, 3), QStringLiteral("123456"));
    QStringList parts;
    SplitByLength(QStringLiteral("abcdefg"), parts, 3);
    EXPECT_EQ(parts, (QStringList{"abc", "def", "g"}));
    // Just the last character goes, and only if it is the given one; the comma inside stays.
    EXPECT_EQ(RemoveTrailingChar(QStringLiteral("a,b,"), QLatin1Char(',')), QStringLiteral("a,b"));
    EXPECT_EQ(RemoveTrailingChar(QStringLiteral("a,b"), QLatin1Char(',')), QStringLiteral("a,b"));
    EXPECT_EQ(GuidToBareLower(QStringLiteral("{AB-CD}")), QStringLiteral("ab-cd"));
    // The letter is a Greek alpha, so a test for A to Z would not be enough.
    EXPECT_TRUE(ContainsLetter(QStringLiteral("12α")));
    EXPECT_FALSE(ContainsLetter(QStringLiteral("12-3")));
    EXPECT_TRUE(IntInArray(130, {110, 130}));
    EXPECT_FALSE(IntInArray(120, {110, 130}));
}

// Bytes cut at any count read as the whole characters before the cut: a
// Greek letter, a sign of three bytes or of four cut in two is left out, never
// read as "\uFFFD"; what the bytes hold whole reads as it is.
TEST(TextRoutines, Utf8CutAtAnyByteReadsItsWholeCharacters)
{
    // Together the pieces have characters of one, two, three and four bytes in UTF-8, so cuts fall
    // inside characters of each length.
    const QStringList pieces{QStringLiteral("Δεν είναι δυνατή η σύνδεση με τον διακομιστή"), QStringLiteral("port 443"),
                             QStringLiteral("€"), QString::fromUtf8("\xF0\x9F\x93\x84"), QStringLiteral(" ")};
    std::mt19937 random(63);
    for (int n = 0; n < 200; ++n) {
        QString text;
        // Counts down to 0 inclusive, so a text has one to eight pieces and is not empty.
        for (int i = int(random() % 8); i >= 0; --i)
            text += pieces[int(random() % pieces.size())];
        const QByteArray bytes = text.toUtf8();
        // Both ends are included: a cut at 0 reads as empty text, a cut at the full size as the
        // whole.
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
            const QString read = Utf8TextCutWhole(QByteArrayView(bytes).first(cut));
            ASSERT_TRUE(text.startsWith(read)) << bytes.left(cut).toHex().toStdString();
            ASSERT_FALSE(read.contains(QChar(0xFFFD)));
            // Limits what may be lost. A four-byte sign cut after its third byte drops three bytes
            // and no cut drops more, so a cut at 10 must give at least 7 bytes back. Without this,
            // a function that returned nothing would pass.
            ASSERT_GT(read.toUtf8().size(), cut - 4);
        }
        EXPECT_EQ(Utf8TextCutWhole(bytes), text);
    }
    // Bytes that were never UTF-8 still read as the decoder reads them.
    for (const char* bytes : {"a\xFF" "b", "a\xBF", "a\xFB"})
        EXPECT_EQ(Utf8TextCutWhole(bytes), QString::fromUtf8(bytes)) << bytes;
}

TEST(SafeFileName, RemovesPathPartsAndKeepsGreek)
{
    const QString escaped = SafeFileName(QStringLiteral("../../etc/passwd"));
    EXPECT_FALSE(escaped.contains(QLatin1Char('/')));
    EXPECT_FALSE(escaped.contains(QStringLiteral("..")));
    // The separator inside turns into an underscore, so the parts of the path stay readable within
    // one file name.
    EXPECT_TRUE(escaped.endsWith(QStringLiteral("etc_passwd")));
    // The backslash and the line end become one underscore each, while the Greek letters and the
    // space stay.
    EXPECT_EQ(SafeFileName(QStringLiteral("Τιμολόγιο Α\\12\n")), QStringLiteral("Τιμολόγιο Α_12_"));
    // A name of dots alone must not remain a folder reference, and the empty name below still has
    // to give a name that a file can have.
    EXPECT_EQ(SafeFileName(QStringLiteral("..")), QStringLiteral("_."));
    EXPECT_EQ(SafeFileName(QString()), QStringLiteral("_"));
    EXPECT_FALSE(SafeFileName(QStringLiteral("a/../b")).contains(QLatin1Char('/')));
}

TEST(SystemInfo, MachineIdFoldsToEightUpperHexDigits)
{
    // The 32 digits are four groups of eight joined by exclusive or: 1 ^ 2 ^ 4 ^ f = 8. Adding
    // them would give 16 in hexadecimal, so the two cannot be confused here.
    EXPECT_EQ(FoldMachineId(QStringLiteral("0000000100000002000000040000000f")), QStringLiteral("00000008"));
    EXPECT_EQ(FoldMachineId(QStringLiteral("abcdef01000000000000000000000000")), QStringLiteral("ABCDEF01"));
    EXPECT_EQ(GetVolumeSerialText().size(), 8);
    // Three dots mean four numbers, the form of 1.9.0.0.
    EXPECT_EQ(GetFileVersionText().count(QLatin1Char('.')), 3);
}

// A computer is known by the system's machine id; where the system has none
// (or an image left it empty, zero or uninitialised) by an id the program
// makes once in its home, readable by the user only, and reads again after.
// Two computers without one (two homes) get two ids, and the shared rows get
// a hash, never the system's id itself.
TEST(ComputerIdentity, TheSystemsMachineIdElseOneKeptInTheHome)
{
    QTemporaryDir dir;
    // Uses EXPECT because a GoogleTest ASSERT cannot stand in a function that returns a value. The
    // file is closed when the lambda returns, so its content is on disk before the path is used.
    const auto file = [&](const QString& name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return dir.filePath(name);
    };
    const QString system = file(QStringLiteral("machine-id"), "3d1219c7c4c5404aaa1f6d2a48adfda4\n");
    const QString empty = file(QStringLiteral("empty"), "");
    const QString zeros = file(QStringLiteral("zeros"), QByteArray(32, '0') + '\n');
    const QString uninitialized = file(QStringLiteral("uninitialized"), "uninitialized\n");
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const QString home1 = dir.filePath(QStringLiteral("home1/computer-id"));
    const QString home2 = dir.filePath(QStringLiteral("home2/computer-id"));

    // The sources are tried in order; the missing and the empty one are passed over and the third
    // gives the id.
    const QString fromSystem = ComputerIdFrom({missing, empty, system}, home1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(fromSystem).hasMatch()) << fromSystem.toStdString();
    // Sixteen digits could simply be a piece of the system's 32, which would give part of it away;
    // this rules that out.
    EXPECT_FALSE(QStringLiteral("3d1219c7c4c5404aaa1f6d2a48adfda4").contains(fromSystem));
    EXPECT_FALSE(QFile::exists(home1)) << "nothing kept while the system has an id";

    // Four ways of having no id: no file, no content, zeros only and the placeholder word. The
    // folder home1 does not exist either and has to be made along with the file.
    const QString kept = ComputerIdFrom({missing, empty, zeros, uninitialized}, home1);
    ASSERT_TRUE(QFile::exists(home1));
    EXPECT_FALSE(IsOpenToOthers(home1));
    EXPECT_NE(kept, fromSystem);
    EXPECT_EQ(ComputerIdFrom({missing}, home1), kept) << "read again, not made anew";
    EXPECT_NE(ComputerIdFrom({missing}, home2), kept) << "another computer's home";
    // By now home2 keeps an id of its own, yet the system's comes first, and it gives the same
    // result as with home1, so the home plays no part in it.
    EXPECT_EQ(ComputerIdFrom({system}, home2), fromSystem);

    EXPECT_EQ(ThisComputerId().size(), 16);
    EXPECT_EQ(ThisComputerId(), ThisComputerId());
    EXPECT_EQ(ThisBootId().size(), 8);
}

TEST(StandardQuestions, AskTheProgramsTextsAndReadTheAnswers)
{
    test::RecordingUserPrompt prompt;
    // The answer is set before each question, and shown() lists the questions in the order asked;
    // the indexes below rely on it.
    prompt.answer(PromptButton::Yes);
    EXPECT_TRUE(ConfirmSave());
    prompt.answer(PromptButton::No);
    EXPECT_FALSE(ConfirmDelete());
    prompt.answer(PromptButton::Cancel);
    // Returns the button and not a yes or no, because Cancel has to be told apart from No.
    EXPECT_EQ(AskSave(), PromptButton::Cancel);
    prompt.answer(PromptButton::No);
    EXPECT_FALSE(ConfirmReprint());
    // No answer is set for this one: the question has Yes as its single button, which is checked
    // below.
    EXPECT_TRUE(AskCreateTables());
    ShowSelfClosingDialog(QStringLiteral("x"), PromptKind::Information, {PromptButton::Ok});

    ASSERT_EQ(prompt.shown().size(), 6);
    EXPECT_EQ(prompt.shown()[0].text, QStringLiteral("Καταχώριση αλλαγών ;"));
    EXPECT_EQ(prompt.shown()[1].text, QStringLiteral("Διαγραφή εγγραφής ;"));
    EXPECT_EQ(prompt.shown()[2].buttons,
              (QList<PromptButton>{PromptButton::Yes, PromptButton::No, PromptButton::Cancel}));
    EXPECT_EQ(prompt.shown()[3].text,
              QStringLiteral("Το παραστατικό έχει ήδη εκτυπωθεί.\r\nΘέλετε να επανεκτυπώσετε το παραστατικό ;"));
    EXPECT_EQ(prompt.shown()[4].text, QStringLiteral("Οι πίνακες της βάσης δεν υπάρχουν.\r\nΝα δημιουργηθούν ;"));
    EXPECT_EQ(prompt.shown()[4].buttons, QList<PromptButton>{PromptButton::Yes});
    // The call gave no time, so 4000 ms is the dialog's own default.
    EXPECT_EQ(prompt.shown()[5].autoCloseMs, 4000);
}

TEST(DataChangedBus, EverySubscriberHearsTheMessageId)
{
    QSignalSpy spy(&DataChangedBus::current(), &DataChangedBus::dataChanged);
    BroadcastFormMessage(Msg::WM_REFRESH_INVOICES);
    BroadcastFormMessage(Msg::WM_INVOICE_TOTALS);
    ASSERT_EQ(spy.count(), 2);
    // Compares the numbers themselves and not the names, so a change to an id's value is noticed
    // here.
    EXPECT_EQ(spy[0][0].toInt(), 1126);
    EXPECT_EQ(spy[1][0].toInt(), 1133);
    EXPECT_EQ(Msg::WM_REFRESH_CARRIERS, 1143);
}

struct TypedDateCase {
    const char* typed;
    QDate expected; // null: no day
};

class TypedDateTest : public ::testing::TestWithParam<TypedDateCase> {};

TEST_P(TypedDateTest, ReadsTheDayAsGreeksTypeIt)
{
    // The fixed day stands in for today, so a date typed without a year has a known one: 5/7 gives
    // 5 July 2026.
    const TypedDateCase c = GetParam();
    EXPECT_EQ(ParseTypedDate(QString::fromUtf8(c.typed), QDate(2026, 3, 14)), c.expected) << c.typed;
}

// Without separators the length decides: eight digits are day, month and full year, six have a
// short year, and seven or nine are refused. With separators a day or month may have one digit,
// but a year of three digits or an empty part is refused. A day that is not in the calendar gives
// a null date and is not moved on: 29 February passes for 2024 and fails for 2025.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedDateTest,
    ::testing::Values(TypedDateCase{"01122026", QDate(2026, 12, 1)}, TypedDateCase{"011226", QDate(2026, 12, 1)},
                      TypedDateCase{"01/12/2026", QDate(2026, 12, 1)}, TypedDateCase{"1/12/2026", QDate(2026, 12, 1)},
                      TypedDateCase{"1.2.26", QDate(2026, 2, 1)}, TypedDateCase{"31-12-1999", QDate(1999, 12, 31)},
                      TypedDateCase{"5/7", QDate(2026, 7, 5)}, TypedDateCase{" 29022024 ", QDate(2024, 2, 29)},
                      TypedDateCase{"29022025", QDate()}, TypedDateCase{"31/04/2026", QDate()},
                      TypedDateCase{"13/13/2026", QDate()}, TypedDateCase{"0112202", QDate()},
                      TypedDateCase{"011220261", QDate()}, TypedDateCase{"1/12/202", QDate()},
                      TypedDateCase{"αβ/12/2026", QDate()}, TypedDateCase{"", QDate()},
                      TypedDateCase{"00/00/0000", QDate()}, TypedDateCase{"1//2026", QDate()}));

namespace {

// The process's TZ as it was, back at the scope's end.
class KeptTz {
public:
    // Whether TZ was set is kept apart from its text, because qgetenv returns an empty value both
    // for an unset and for an empty variable.
    KeptTz() : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {}
    ~KeptTz()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        // The C library keeps the zone it read last, so the restored variable has to be read in
        // again.
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

// The local offsets of a winter's and a summer's moment, and the zone Qt names.
struct LocalZone {
    int winter;
    int summer;
    QByteArray id;
    bool operator==(const LocalZone&) const = default;
};

// Two seasons are read because zones can agree in winter and differ in their summer time.
LocalZone localZoneNow()
{
    return {QDateTime::fromSecsSinceEpoch(1705320000).offsetFromUtc(),  // 15 January 2024, 12:00 UTC
            QDateTime::fromSecsSinceEpoch(1719835200).offsetFromUtc(),  // 1 July 2024, 12:00 UTC
            QTimeZone::systemTimeZoneId()};
}

} // namespace

TEST(LocalTimeZone, SettledOnceItIsTheSystemsZoneAsBefore)
{
    KeptTz kept;
    // Starts as a workstation without a TZ does, where the C library goes by the system's zone;
    // tzset makes it drop what it read before.
    qunsetenv("TZ");
    tzset();
    const LocalZone before = localZoneNow();
    SettleLocalTimeZone();
    // The leading colon followed by a path names a zone file, here the system's own. The offsets
    // are compared with those read before and not with fixed hours, so the test holds in whatever
    // zone the machine is set to.
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    const LocalZone after = localZoneNow();
    EXPECT_EQ(after.winter, before.winter);
    EXPECT_EQ(after.summer, before.summer);
    EXPECT_EQ(after.id, before.id) << "Qt names the system's zone as before";
}

TEST(LocalTimeZone, AZoneTheUserGaveIsKeptAndTheClockGoesByIt)
{
    KeptTz kept;
    // The program started in Athens on a workstation whose system zone is another.
    qputenv("TZ", "Europe/Athens");
    tzset();
    SettleLocalTimeZone();
    // An existing TZ must come through unchanged; replacing it with the system's file would move
    // the user's clock.
    EXPECT_EQ(qgetenv("TZ"), QByteArray("Europe/Athens"));
    const LocalZone athens = localZoneNow();
    EXPECT_EQ(athens.winter, 2 * 3600);
    EXPECT_EQ(athens.summer, 3 * 3600);
    const QDateTime now = SystemClock().now();
    // The expected offset is worked out for the same moment, so the check holds in winter and in
    // summer.
    EXPECT_EQ(now.offsetFromUtc(), QTimeZone("Europe/Athens").offsetFromUtc(now));
    // A new moment read in winter, as a stored date-time is read back: Athens's day and hour.
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(1705359600).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
              QStringLiteral("2024-01-16 01:00")); // 15 January 2024, 23:00 UTC
}
