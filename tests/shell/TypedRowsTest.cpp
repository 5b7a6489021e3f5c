#include "shell/core/Errors.h"
#include "shell/db/ColumnMap.h"
#include "shell/db/PgStatement.h"
#include "shell/db/Transaction.h"
#include "shell/db/TypedRows.h"
#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// A row of every kind the typed reads take, and a map of it.
struct TTypedSample {
    int Id = 0;
    qint64 Big = 0;
    double Amount = 0;
    QString Name;
    std::optional<int> Zone;
    std::optional<double> Limit;
    bool Flag = false;
    QDateTime Stamp;
};

const ColumnMap<TTypedSample>& typedSamples()
{
    using S = TTypedSample;
    static const ColumnMap<S> map = ColumnMap<S>(QStringLiteral("TYPED"))
        .key("Id", &S::Id).column("Big", &S::Big).column("Amount", &S::Amount).column("Name", &S::Name)
        .column("Zone", &S::Zone).column("CreditLimit", &S::Limit).column("Flag", &S::Flag)
        .column("Stamp", &S::Stamp);
    return map;
}

class TypedRowsTest : public test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        const Dialect& d = db().dialect();
        db().execRaw(QStringLiteral("CREATE TABLE TYPED (Id INTEGER NOT NULL PRIMARY KEY, Big BIGINT, "
                                    "Amount DOUBLE PRECISION, Name %1, Zone INTEGER, CreditLimit DOUBLE PRECISION, "
                                    "Flag SMALLINT, Stamp %2)")
                         .arg(d.textType(60), d.dateTimeType()));
        const QList<TTypedSample> rows = {
            {1, 9007199254740993LL, 0.1 + 0.2, QStringLiteral("Αλφα Ο'Brien ΆΈΉ"), 3, 1234.5678, true,
             QDateTime(QDate(2024, 5, 10), QTime(9, 30, 15, 250))},
            {2, -7, -1.005, QString(), std::nullopt, std::nullopt, false, QDateTime()},
            {3, 0, 1e-7, QStringLiteral("  με κενά  "), 0, 0.0, false, QDateTime(QDate(1999, 12, 31), QTime(23, 59))},
        };
        for (const TTypedSample& r : rows) {
            const SqlStatement s = typedSamples().insert(r);
            db().exec(s.sql, s.values);
        }
    }

    // The reads under test: every row's columns as TypedRows reads them and as
    // the driver's QVariants read them.
    const QString allSql = QStringLiteral(
        "SELECT Id, Big, Amount, Name, Zone, CreditLimit, Flag, Stamp, Amount * 3 AS Computed, "
        "CAST(Zone AS DOUBLE PRECISION) / 2 AS Half, SUM(Amount) OVER () AS Total FROM TYPED WHERE Id >= ? ORDER BY Id");
};

} // namespace

// Every column reads as Qt's QVariant of it converts: integers, numbers,
// texts (blank and NULL alike empty), flags, NULLs, computed columns.
TEST_P(TypedRowsTest, ValuesReadAsTheDriversVariantsConvert)
{
    const std::vector<DbRow> expected = AllRows(db().exec(allSql, {1}));
    TypedRows rows(db(), allSql, {1});
    ASSERT_EQ(rows.columnCount(), 11);
    size_t n = 0;
    while (rows.next()) {
        ASSERT_LT(n, expected.size());
        const QSqlRecord& r = expected[n].record();
        for (int c = 0; c < rows.columnCount(); ++c) {
            const QVariant v = r.value(c);
            SCOPED_TRACE(r.fieldName(c).toStdString() + " of row " + std::to_string(n));
            EXPECT_EQ(rows.isNull(c), v.isNull());
            EXPECT_EQ(rows.integer(c), v.toInt());
            EXPECT_EQ(rows.longInteger(c), v.toLongLong());
            EXPECT_EQ(rows.number(c), v.toDouble());
            EXPECT_EQ(rows.text(c), v.isNull() ? QString() : v.toString());
            EXPECT_EQ(rows.optInteger(c), dbv::toInt(v));
            EXPECT_EQ(rows.value(c).isValid(), v.isValid());
            if (r.fieldName(c).compare(QLatin1String("Stamp"), Qt::CaseInsensitive) == 0) {
                EXPECT_EQ(StoredDateTime(rows.value(c)), StoredDateTime(v));
            }
        }
        ++n;
    }
    EXPECT_EQ(n, expected.size());
    EXPECT_FALSE(rows.next()); // stays at the end
    EXPECT_EQ(rows.indexOf(QStringLiteral("creditlimit")), 5);
    EXPECT_EQ(rows.indexOf(QStringLiteral("Missing")), -1);
}

// A column map reads the same records from typed rows as from a query.
TEST_P(TypedRowsTest, AColumnMapReadsTheSameRecords)
{
    const QString sql = QStringLiteral("SELECT %1 FROM TYPED WHERE Id >= ? ORDER BY Id").arg(typedSamples().columnList());
    const QList<TTypedSample> viaQuery = typedSamples().readAll(db().exec(sql, {1}));
    const QList<TTypedSample> typed = typedSamples().readAll(TypedRows(db(), sql, {1}));
    ASSERT_EQ(typed.size(), 3);
    ASSERT_EQ(viaQuery.size(), 3);
    for (qsizetype i = 0; i < typed.size(); ++i) {
        EXPECT_TRUE(typedSamples().sameStored(typed[i], viaQuery[i])) << i;
        EXPECT_EQ(typed[i].Stamp, viaQuery[i].Stamp) << i;
    }
    EXPECT_EQ(typed[0].Big, 9007199254740993LL);
    EXPECT_EQ(typed[0].Name, QStringLiteral("Αλφα Ο'Brien ΆΈΉ"));
    EXPECT_FALSE(typed[1].Zone);
    EXPECT_TRUE(typed[1].Name.isEmpty());
    // A map column the answer lacks is an error, as for a query.
    EXPECT_THROW(typedSamples().readAll(TypedRows(db(), QStringLiteral("SELECT Id FROM TYPED"))), DbError);
}

// The statement is prepared once per connection and text; a reader let go
// half read leaves the connection free; inside a transaction it reads what
// the transaction wrote.
TEST_P(TypedRowsTest, OneStatementPerTextAndTheConnectionStaysFree)
{
    const QString sql = QStringLiteral("SELECT Id, Name FROM TYPED WHERE Id >= ? ORDER BY Id");
    db().countStatements(true);
    for (int round = 0; round < 3; ++round) {
        TypedRows rows(db(), sql, {1});
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.integer(0), 1);
        // let go half read
    }
    EXPECT_EQ(db().statementCounts().executed, 3u);
    EXPECT_EQ(db().statementCounts().prepared, 1u);
    db().countStatements(false);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM TYPED WHERE Id >= ?"), {1}).toInt(), 3);
    {
        Transaction tx(db());
        db().exec(QStringLiteral("UPDATE TYPED SET Name = ? WHERE Id = ?"), {QStringLiteral("Βήτα"), 2});
        TypedRows rows(db(), sql, {2});
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.text(1), QStringLiteral("Βήτα"));
        ASSERT_TRUE(rows.next());
        EXPECT_FALSE(rows.next());
        tx.commit();
    }
    // A date-time bound finds the row stored with it, as a bound value of exec does.
    {
        TypedRows byStamp(db(), QStringLiteral("SELECT Id FROM TYPED WHERE Stamp = ?"),
                          {QDateTime(QDate(2024, 5, 10), QTime(9, 30, 15, 250))});
        ASSERT_TRUE(byStamp.next());
        EXPECT_EQ(byStamp.integer(0), 1);
        EXPECT_FALSE(byStamp.next());
    }
    // No rows at all, and a statement the database refuses.
    TypedRows none(db(), sql, {99});
    EXPECT_FALSE(none.next());
    EXPECT_THROW(TypedRows(db(), QStringLiteral("SELECT Nope FROM TYPED WHERE Id = ?"), {1}), DbError);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM TYPED WHERE Id = ?"), {2}).toString(), QStringLiteral("Βήτα"));
}

// Reads sent together (one pipeline on PostgreSQL) answer as each would
// alone, in the order added, prepared once per text; a statement the
// database refuses raises at its own read and the reads after it still
// answer; reads let go untaken leave the connection free; inside a
// transaction they read what it wrote.
TEST_P(TypedRowsTest, ReadsSentTogetherAnswerAsEachAlone)
{
    const QString byId = QStringLiteral("SELECT Id, Name FROM TYPED WHERE Id >= ? ORDER BY Id");
    const QString count = QStringLiteral("SELECT COUNT(*) FROM TYPED WHERE Id >= ?");
    const auto ids = [](TypedRows rows) {
        QList<int> out;
        while (rows.next())
            out << rows.integer(0);
        return out;
    };
    db().countStatements(true);
    {
        PipelinedRows reads(db());
        reads.add(byId, {2});
        reads.add(count, {1});
        reads.add(byId, {1});
        EXPECT_EQ(ids(reads.take()), (QList<int>{2, 3}));
        EXPECT_EQ(ids(reads.take()), QList<int>{3});
        EXPECT_EQ(ids(reads.take()), (QList<int>{1, 2, 3}));
        EXPECT_THROW(reads.take(), DbError); // none left
    }
    EXPECT_EQ(db().statementCounts().executed, 3u);
    EXPECT_EQ(db().statementCounts().prepared, 2u);
    db().countStatements(false);

    {
        PipelinedRows reads(db());
        reads.add(byId, {1});
        reads.add(QStringLiteral("SELECT Nope FROM TYPED WHERE Id = ?"), {1});
        reads.add(count, {2});
        reads.add(byId, {3});
        EXPECT_EQ(ids(reads.take()), (QList<int>{1, 2, 3}));
        EXPECT_THROW(reads.take(), DbError);
        EXPECT_EQ(ids(reads.take()), QList<int>{2});
        EXPECT_EQ(ids(reads.take()), QList<int>{3});
    }
    {
        PipelinedRows reads(db());
        reads.add(count, {1});
        reads.add(byId, {1});
        reads.add(byId, {2});
        reads.skip();
        EXPECT_EQ(ids(reads.take()), (QList<int>{1, 2, 3}));
        // the third let go untaken
    }
    EXPECT_EQ(db().scalar(count, {1}).toInt(), 3);
    {
        Transaction tx(db());
        // Right after a statement of Qt's driver, each run once.
        db().exec(QStringLiteral("UPDATE TYPED SET Name = ? WHERE Id = ?"), {QStringLiteral("Γάμμα"), 3});
        db().countStatements(true);
        PipelinedRows reads(db());
        reads.add(byId, {3});
        reads.add(count, {2});
        TypedRows written = reads.take();
        ASSERT_TRUE(written.next());
        EXPECT_EQ(written.text(1), QStringLiteral("Γάμμα"));
        EXPECT_EQ(ids(reads.take()), QList<int>{2});
        EXPECT_EQ(db().statementCounts().executed, 2u);
        db().countStatements(false);
        tx.commit();
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM TYPED WHERE Id = ?"), {3}).toString(),
              QStringLiteral("Γάμμα"));
}

// The last statement and its COMMIT go together; right after rows of
// Qt's driver, read to their end or left half read, the statement still
// answers its value and the commit is what another workstation sees.
TEST_P(TypedRowsTest, ACommitSentWithItsStatementFollowsTheDriversRows)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the commit travels with a statement on PostgreSQL only";
    const std::unique_ptr<Database> other = testDb().openAnother();
    for (const bool readToEnd : {true, false}) {
        SCOPED_TRACE(readToEnd ? "read to the end" : "half read");
        const int big = readToEnd ? 11 : 12;
        std::optional<QByteArray> answered;
        Transaction tx(db());
        QSqlQuery rows = db().exec(QStringLiteral("SELECT Id FROM TYPED ORDER BY Id"));
        ASSERT_TRUE(rows.next());
        while (readToEnd && rows.next()) {
        }
        tx.commitWith([&] {
            answered = PgFirstValueThenCommit(db(), QStringLiteral("UPDATE TYPED SET Big = ? WHERE Id = ? RETURNING Big"),
                                              {big, 2});
        });
        ASSERT_TRUE(answered.has_value());
        EXPECT_EQ(*answered, QByteArray::number(big));
        EXPECT_FALSE(Transaction::active(db()));
        EXPECT_EQ(other->scalar(QStringLiteral("SELECT Big FROM TYPED WHERE Id = ?"), {2}).toInt(), big);
    }
}

QV_INSTANTIATE_ENGINES(TypedRowsTest);
