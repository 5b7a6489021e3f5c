#include "shell/core/Errors.h"
#include "shell/db/ExecWrite.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace qv;

namespace {

class ExecWriteTest : public test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        const Dialect& d = db().dialect();
        db().execRaw(QStringLiteral("CREATE TABLE WRITTEN (Id INTEGER NOT NULL PRIMARY KEY, I INTEGER, B BIGINT, "
                                    "D DOUBLE PRECISION, T %1, S %2)")
                         .arg(d.textType(60), d.dateTimeType()));
    }

    int count(const QString& condition = QStringLiteral("1 = 1"))
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM WRITTEN WHERE ") + condition).toInt();
    }
};

struct WrittenValue {
    const char* column;
    QVariant value;
};

} // namespace

// Every kind of value is stored exactly as Database::exec (Qt's driver)
// stores it: integers, flags, numbers, texts, dates, date-times of either
// time spec, NULLs of every kind; the same statement text first with a NULL
// and then with a date-time, and the other way round.
TEST_P(ExecWriteTest, ValuesAreStoredAsExecStoresThem)
{
    const QList<WrittenValue> cases = {
        {"I", 42}, {"I", -7}, {"I", QVariant()}, {"I", QVariant(QMetaType::fromType<int>())}, {"I", true},
        {"I", false}, {"B", 9007199254740993LL}, {"B", QVariant(qlonglong(-1))},
        {"D", 0.1 + 0.2}, {"D", -1.005}, {"D", 1e-300}, {"D", 123456789.123456789}, {"D", 0.0}, {"D", 186.0},
        {"D", QVariant(QMetaType::fromType<double>())}, {"D", 7},
        {"T", QStringLiteral("Αλφα Ο'Brien \\ \"ΆΈΉ\" ; --")}, {"T", QStringLiteral("")}, {"T", QString()},
        {"T", QStringLiteral("  με κενά  ")}, {"T", 15}, {"T", QTime(9, 30, 15, 250)},
        {"S", QVariant()}, {"S", QDateTime(QDate(2024, 5, 10), QTime(9, 30, 15, 250))},
        {"S", QDateTime()}, {"S", QDateTime(QDate(2024, 3, 31), QTime(3, 30), Qt::UTC)},
        {"S", QDate(2024, 12, 31)}, {"S", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))},
        {"S", QVariant(QMetaType::fromType<QDateTime>())},
    };
    int id = 0;
    for (const WrittenValue& c : cases) {
        const QString sql = QStringLiteral("INSERT INTO WRITTEN (Id, %1) VALUES (?, ?)").arg(QLatin1String(c.column));
        const int byExec = ++id;
        const int byWrite = ++id;
        db().exec(sql, {byExec, c.value});
        EXPECT_EQ(ExecWrite(db(), sql, {byWrite, c.value}), 1);
        const QString column = QLatin1String(c.column);
        const QString same = QStringLiteral("SELECT COUNT(*) FROM WRITTEN a JOIN WRITTEN b ON b.Id = ? "
                                            "WHERE a.Id = ? AND a.%1 IS NOT DISTINCT FROM b.%1")
                                 .arg(column);
        EXPECT_EQ(db().scalar(same, {byWrite, byExec}).toInt(), 1)
            << c.column << " " << c.value.toString().toStdString() << " (" << c.value.typeName() << ")";
        const QVariant a = db().scalar(QStringLiteral("SELECT %1 FROM WRITTEN WHERE Id = ?").arg(column), {byExec});
        const QVariant b = db().scalar(QStringLiteral("SELECT %1 FROM WRITTEN WHERE Id = ?").arg(column), {byWrite});
        EXPECT_EQ(a, b) << c.column << " " << c.value.toString().toStdString();
    }
    // What exec stores is what was bound: the reference is right.
    EXPECT_EQ(StoredDateTime(db().scalar(QStringLiteral("SELECT S FROM WRITTEN WHERE Id = 48"))),
              QDateTime(QDate(2024, 5, 10), QTime(9, 30, 15, 250)));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT T FROM WRITTEN WHERE Id = 34")).toString(),
              QStringLiteral("Αλφα Ο'Brien \\ \"ΆΈΉ\" ; --"));
    // Every case of the other columns and the three NULLs of a date-time, each twice.
    EXPECT_EQ(count(QStringLiteral("S IS NULL")), 2 * 22 + 2 * 3);
}

// A date-time is turned into the session's time zone as exec's driver has it
// turned, also when the same text first ran with a NULL in its place (which
// would have the server take the parameter for a time without zone, reading
// the zone of every later value as nothing). The session's zone differs from
// the machine's here, so a wrong reading shows.
TEST_P(ExecWriteTest, ADateTimeIsStoredAsExecStoresItWhateverRanBefore)
{
    if (engine() == Engine::PostgreSQL)
        db().execRaw(QStringLiteral("SET TIME ZONE 'Asia/Kolkata'"));
    const QString sql = QStringLiteral("INSERT INTO WRITTEN (Id, S) VALUES (?, ?)");
    const QDateTime when(QDate(2024, 5, 10), QTime(9, 30, 15, 250));
    ExecWrite(db(), sql, {1, QVariant()});
    ExecWrite(db(), sql, {2, when});
    db().exec(sql, {3, when});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM WRITTEN a JOIN WRITTEN b ON b.Id = 3 "
                                         "WHERE a.Id = 2 AND a.S = b.S")).toInt(),
              1);
    EXPECT_EQ(count(QStringLiteral("S IS NULL")), 1);
}

// Several rows in one statement and the rows an update or a delete changed.
TEST_P(ExecWriteTest, AnswersTheRowsItChanged)
{
    EXPECT_EQ(ExecWrite(db(), QStringLiteral("INSERT INTO WRITTEN (Id, T) VALUES (?, ?), (?, ?), (?, ?)"),
                         {1, QStringLiteral("α"), 2, QStringLiteral("β"), 3, QVariant()}),
              3);
    EXPECT_EQ(ExecWrite(db(), QStringLiteral("UPDATE WRITTEN SET D = ? WHERE Id >= ?"), {2.5, 2}), 2);
    EXPECT_EQ(ExecWrite(db(), QStringLiteral("DELETE FROM WRITTEN WHERE Id = ?"), {99}), 0);
    EXPECT_EQ(count(QStringLiteral("D = 2.5")), 2);
}

// A statement's text is prepared once per connection and then only run; a
// refusal is a DbError with the engine's code, as exec raises it, and the
// statement is run again afterwards.
TEST_P(ExecWriteTest, PreparedOnceAndRefusalsAreDbErrors)
{
    const QString insert = QStringLiteral("INSERT INTO WRITTEN (Id, T) VALUES (?, ?)");
    ExecWrite(db(), insert, {1, QStringLiteral("α")});
    db().countStatements(true);
    for (int id = 2; id <= 4; ++id)
        ExecWrite(db(), insert, {id, QStringLiteral("β")});
    const Database::StatementCounts counts = db().statementCounts();
    db().countStatements(false);
    EXPECT_EQ(counts.executed, 3u);
    EXPECT_EQ(counts.prepared, 0u);

    QString execCode;
    try {
        db().exec(insert, {1, QStringLiteral("again")});
        ADD_FAILURE() << "exec took a duplicate key";
    } catch (const DbError& e) {
        execCode = e.nativeCode();
    }
    try {
        ExecWrite(db(), insert, {1, QStringLiteral("again")});
        ADD_FAILURE() << "write took a duplicate key";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_EQ(e.nativeCode(), execCode);
    }
    EXPECT_NE(test::errorOf([&] { ExecWrite(db(), QStringLiteral("INSERT INTO NOWHERE (Id) VALUES (?)"), {1}); }),
              QStringLiteral("(no error)"));
    EXPECT_EQ(ExecWrite(db(), insert, {5, QStringLiteral("γ")}), 1);
    EXPECT_EQ(count(), 5);
}

// Inside a transaction the statement is part of it: the connection's own
// reads see its rows, and a rollback takes them away.
TEST_P(ExecWriteTest, WritesBelongToTheOpenTransaction)
{
    {
        Transaction tx(db());
        EXPECT_EQ(ExecWrite(db(), QStringLiteral("INSERT INTO WRITTEN (Id, S) VALUES (?, ?)"),
                             {1, QDateTime(QDate(2024, 5, 10), QTime(10, 0))}),
                  1);
        EXPECT_EQ(count(), 1);
    }
    EXPECT_EQ(count(), 0);
    {
        Transaction tx(db());
        ExecWrite(db(), QStringLiteral("INSERT INTO WRITTEN (Id, S) VALUES (?, ?)"), {2, QDateTime(QDate(2024, 5, 10), QTime(10, 0))});
        tx.commit();
    }
    EXPECT_EQ(count(QStringLiteral("Id = 2")), 1);
}

// Texts are stored as exec stores them, byte for byte: characters of each
// length in UTF-8 and at each length's ends, pairs of surrogates, a lone
// surrogate (SQLite stores what it makes of it, as before), texts longer than
// what is written on the stack, and on SQLite a NUL inside a text.
TEST_P(ExecWriteTest, TextsAreStoredByteForByteAsExecStoresThem)
{
    db().execRaw(QStringLiteral("CREATE TABLE WRITTENMEMO (Id INTEGER NOT NULL PRIMARY KEY, M %1)")
                     .arg(db().dialect().memoType()));
    QList<QString> texts = {
        QStringLiteral("plain ascii ~\x7f: \x7f"),
        QString(QChar(0x80)) + QChar(0x7FF) + QChar(0x800) + QChar(0xFFFD) + QChar(0xE000) + QChar(0xD7FF),
        QStringLiteral("Τιμολόγιο - Δ.Αποστολής ΤΔΑ 17 · €5,00 ™ № ﬁ"),
        QString::fromUtf16(u"\U0001F600 and \U00010000, \U0010FFFF"),
        QString(200, QChar(0x3B1)) + QStringLiteral("end"), // 400 bytes and more, past the stack's room
        QString(171, QLatin1Char('x')),
        QString(1000, QChar(0x20AC)),
        QStringLiteral(""),
    };
    if (engine() == Engine::SQLite) {
        texts << QStringLiteral("lone ") + QChar(0xD800) + QStringLiteral(" high") << QString(QChar(0xDC00))
              << QStringLiteral("nul") + QChar(0) + QStringLiteral("inside");
    }
    const QString sql = QStringLiteral("INSERT INTO WRITTENMEMO (Id, M) VALUES (?, ?)");
    int id = 0;
    for (const QString& text : texts) {
        const int byExec = ++id;
        const int byWrite = ++id;
        db().exec(sql, {byExec, text});
        ExecWrite(db(), sql, {byWrite, text});
        const QString read = QStringLiteral("SELECT M FROM WRITTENMEMO WHERE Id = ?");
        const QString a = db().scalar(read, {byExec}).toString();
        const QString b = db().scalar(read, {byWrite}).toString();
        EXPECT_EQ(b, a) << id;
        if (!text.contains(QChar(0xD800)) && !text.contains(QChar(0xDC00))) {
            EXPECT_EQ(b, text) << id;
        }
        if (engine() == Engine::SQLite) {
            const QString bytes = QStringLiteral("SELECT hex(M) FROM WRITTENMEMO WHERE Id = ?");
            EXPECT_EQ(db().scalar(bytes, {byWrite}).toString(), db().scalar(bytes, {byExec}).toString()) << id;
        }
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM WRITTENMEMO WHERE M IS NULL")).toInt(), 0);
}

QV_INSTANTIATE_ENGINES(ExecWriteTest);

// On SQLite a date-time is stored as the text its date functions read, the
// day and time as the value holds them (no zone conversion).
TEST(StoredFormTest, ADateTimeIsStoredOnSQLiteAsItsDateFunctionsReadIt)
{
    const QList<std::pair<QDateTime, QString>> cases = {
        {QDateTime(QDate(2024, 5, 10), QTime(9, 30, 15, 250)), QStringLiteral("2024-05-10 09:30:15.250")},
        {QDateTime(QDate(999, 1, 2), QTime(0, 0)), QStringLiteral("0999-01-02 00:00:00.000")},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999), Qt::UTC), QStringLiteral("2024-12-31 23:59:59.999")},
        {QDateTime(QDate(2024, 3, 31), QTime(3, 30, 0, 7), Qt::OffsetFromUTC, 7200),
         QStringLiteral("2024-03-31 03:30:00.007")},
    };
    for (const auto& [when, text] : cases) {
        EXPECT_EQ(StoredForm(when, Engine::SQLite).toString(), text);
        EXPECT_EQ(StoredForm(when, Engine::SQLite).toString(), when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    }
    EXPECT_EQ(StoredForm(QDateTime(), Engine::SQLite).toString(), QString());
}

// A day is stored, on both engines, as QDate::toString(Qt::ISODate) writes it,
// and a date-time on SQLite as QDateTime::toString writes its stored form: the
// texts are written digit by digit, so every part's width and zeros are
// compared over the years' ends, leap days, years before 1000 and every day of
// two centuries with a time of day that moves through the hours, minutes,
// seconds and milliseconds.
TEST(StoredFormTest, DaysAndDateTimesAreTheTextsQtWritesForThem)
{
    const QList<QDate> edges = {
        QDate(1, 1, 1),       QDate(9, 12, 31),    QDate(10, 1, 1),    QDate(99, 6, 15),   QDate(100, 2, 28),
        QDate(400, 2, 29),    QDate(999, 12, 31),  QDate(1000, 1, 1),  QDate(1600, 2, 29), QDate(1900, 2, 28),
        QDate(1900, 3, 1),    QDate(1970, 1, 1),   QDate(2000, 2, 29), QDate(2024, 2, 29), QDate(2023, 3, 1),
        QDate(2100, 2, 28),   QDate(9999, 12, 31), QDate(-1, 12, 31),  QDate(-44, 3, 15),  QDate(10000, 1, 1),
        QDate(),
    };
    QList<QDate> days = edges;
    for (QDate d(1900, 1, 1); d < QDate(2100, 1, 1); d = d.addDays(1))
        days.append(d);
    int checked = 0;
    for (int i = 0; i < days.size(); ++i) {
        const QDate& day = days[i];
        for (Engine engine : {Engine::SQLite, Engine::PostgreSQL})
            ASSERT_EQ(StoredForm(QVariant(day), engine).toString(), day.toString(Qt::ISODate)) << i;
        // A time of day that walks through every hour, minute, second and millisecond's digits.
        const QTime time = QTime::fromMSecsSinceStartOfDay(int((qint64(i) * 7'919'993) % 86'400'000));
        for (const QDateTime& when : {QDateTime(day, time), QDateTime(day, QTime(0, 0)),
                                      QDateTime(day, QTime(23, 59, 59, 999), Qt::UTC)})
            ASSERT_EQ(StoredForm(QVariant(when), Engine::SQLite).toString(),
                      when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
                << i;
        ++checked;
    }
    EXPECT_EQ(checked, edges.size() + 73'049);
    // Outside the years 1 to 9999 Qt writes no day: neither do we.
    EXPECT_EQ(StoredForm(QVariant(QDate(10000, 1, 1)), Engine::SQLite).toString(), QString());
    EXPECT_EQ(StoredForm(QVariant(QDate(2024, 2, 29)), Engine::SQLite).toString(), QStringLiteral("2024-02-29"));
    EXPECT_EQ(StoredForm(QVariant(QDate(7, 8, 9)), Engine::PostgreSQL).toString(), QStringLiteral("0007-08-09"));
}
