#include "shell/core/Errors.h"
#include "shell/db/ExecWrite.h"
#include "shell/db/SqlFilter.h"
#include "shell/db/StoredValues.h"
#include "shell/db/TemporaryRows.h"
#include "shell/db/Transaction.h"
#include "tests/support/TestDatabase.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace qv;

class DatabaseTest : public test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        db().execRaw(QStringLiteral("CREATE TABLE NAMES (Id INTEGER NOT NULL PRIMARY KEY, Name %1, Amount DOUBLE PRECISION)")
                         .arg(db().dialect().textType(60)));
    }
    int count() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM NAMES")).toInt(); }
};

TEST_P(DatabaseTest, ValuesGoInAsBoundParametersUnchanged)
{
    const QString tricky = QStringLiteral("O'Brien\"; 50% Ωμέγα DROP TABLE NAMES; --");
    db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name, Amount) VALUES (?, ?, ?)"), {1, tricky, 12.34});
    db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name, Amount) VALUES (?, ?, ?)"), {2, QVariant(), true});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM NAMES WHERE Id = ?"), {1}).toString(), tricky);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT Name FROM NAMES WHERE Id = ?"), {2}).isNull());
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT Amount FROM NAMES WHERE Id = 2")).toDouble(), 1.0);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT Name FROM NAMES WHERE Id = 3")).isNull());
    EXPECT_THROW(db().exec(QStringLiteral("SELECT Nope FROM NAMES")), DbError);
}

// A query's rows kept in a temporary table read back as the query gave them:
// the same values of the same types (PostgreSQL's table is made with the
// query's column types, blank-padded text of any length among them), nulls
// too; the table goes with the object.
TEST_P(DatabaseTest, TemporaryRowsReadBackAsTheQueryGaveThem)
{
    db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name, Amount) VALUES (?, ?, ?)"), {1, QStringLiteral("Αλφα"), 12.34});
    db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name, Amount) VALUES (?, ?, ?)"), {2, QVariant(), QVariant()});
    db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name, Amount) VALUES (?, ?, ?)"),
              {3, QStringLiteral("Ωμέγα με πολλά γράμματα"), 1e-7});
    const QString select = QStringLiteral(
        "SELECT Id, Name, Amount, Amount * 2 AS Twice, CAST(Id AS NUMERIC(15, 2)) / 3 AS Third, "
        "CAST(Name AS CHAR(30)) AS Padded, Name || ? AS Marked, COUNT(*) OVER () AS Rows_ FROM NAMES WHERE Id >= ?");
    const QVariantList values{QStringLiteral("!"), 1};
    auto rowsOf = [&](const QString& sql, const QVariantList& bound) {
        QList<QVariantList> rows;
        QSqlQuery q = db().exec(sql, bound);
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            rows << row;
        }
        return rows;
    };
    const QList<QVariantList> expected = rowsOf(select + QStringLiteral(" ORDER BY Id"), values);
    ASSERT_EQ(expected.size(), 3);
    QString name;
    {
        TemporaryRows kept(db(), select, values);
        name = kept.name();
        db().exec(QStringLiteral("DELETE FROM NAMES"));
        const QList<QVariantList> got = rowsOf(QStringLiteral("SELECT * FROM %1 ORDER BY Id").arg(name), {});
        ASSERT_EQ(got.size(), expected.size());
        for (int r = 0; r < got.size(); ++r) {
            ASSERT_EQ(got[r].size(), expected[r].size());
            for (int c = 0; c < got[r].size(); ++c) {
                EXPECT_EQ(got[r][c].isNull(), expected[r][c].isNull()) << "row " << r << " column " << c;
                if (expected[r][c].isNull())
                    continue;
                EXPECT_EQ(got[r][c].typeId(), expected[r][c].typeId()) << "row " << r << " column " << c;
                EXPECT_EQ(got[r][c], expected[r][c]) << "row " << r << " column " << c << ": "
                                                     << got[r][c].toString().toStdString();
            }
        }
    }
    EXPECT_THROW(db().exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(name)), DbError);
}

// A query that fails on its rows (PostgreSQL learns its shape first, then
// fills the table) raises its error and leaves no temporary table behind.
TEST_P(DatabaseTest, TemporaryRowsOfAFailingQueryLeaveNoTable)
{
    db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name, Amount) VALUES (?, ?, ?)"), {1, QStringLiteral("Αλφα"), 0.0});
    const QString failing = QStringLiteral("SELECT Id, CAST(Name AS INTEGER) AS Number FROM NAMES WHERE Id >= ?");
    const QString tables = engine() == Engine::PostgreSQL
        ? QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE relpersistence = 't' AND relname LIKE 'qv\\_rows\\_%'")
        : QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE name LIKE 'qv\\_rows\\_%' ESCAPE '\\'");
    const int before = db().scalar(tables).toInt();
    if (engine() == Engine::PostgreSQL)
        EXPECT_THROW(TemporaryRows(db(), failing, {1}), DbError);
    else // SQLite casts the text to 0 instead of failing: make it fail another way
        EXPECT_THROW(TemporaryRows(db(), QStringLiteral("SELECT Id, Nope FROM NAMES WHERE Id >= ?"), {1}), DbError);
    EXPECT_EQ(db().scalar(tables).toInt(), before);
}

// Equality and uniqueness ignore case and keep accents; a search ignores
// both, final sigma too.
TEST_P(DatabaseTest, GreekTextIsCaseInsensitiveAndAccentSensitiveButSearchesIgnoreAccents)
{
    db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (1, ?)"), {QStringLiteral("Αλφα")});
    db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (2, ?)"), {QStringLiteral("Σίσυφος")});
    auto idOf = [&](const QString& name) {
        return db().scalar(QStringLiteral("SELECT Id FROM NAMES WHERE Name = ?"), {name});
    };
    EXPECT_EQ(idOf(QStringLiteral("ΑΛΦΑ")).toInt(), 1);
    EXPECT_EQ(idOf(QStringLiteral("αλφα")).toInt(), 1);
    EXPECT_TRUE(idOf(QStringLiteral("άλφα")).isNull());
    EXPECT_EQ(idOf(QStringLiteral("ΣΊΣΥΦΟΣ")).toInt(), 2);
    EXPECT_TRUE(idOf(QStringLiteral("ΣΙΣΥΦΟΣ")).isNull());

    auto likeCount = [&](const QString& pattern) {
        return db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM NAMES WHERE ") + db().dialect().likeInsensitive(QStringLiteral("Name")),
                    {pattern})
            .toInt();
    };
    EXPECT_EQ(likeCount(QStringLiteral("%ΛΦ%")), 1);
    EXPECT_EQ(likeCount(QStringLiteral("σίσυφο_")), 1);
    EXPECT_EQ(likeCount(QStringLiteral("%ά%")), 1);          // the accent is not searched
    EXPECT_EQ(likeCount(QStringLiteral("ΣΙΣΥΦΟΣ")), 1);      // nor missed
    EXPECT_EQ(likeCount(QStringLiteral("σισυφος")), 1);      // final sigma
    EXPECT_EQ(likeCount(QStringLiteral("%ΐ%")), 1);          // dialytika and tonos too
    EXPECT_EQ(likeCount(QStringLiteral("%ι\u0301%")), 1);   // a combining accent as well
    EXPECT_EQ(likeCount(QStringLiteral("%ώ%")), 0);          // a letter is still that letter

    // Uniqueness follows the same rule.
    db().execRaw(QStringLiteral("CREATE UNIQUE INDEX IX_NAMES ON NAMES (Name)"));
    EXPECT_THROW(db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (3, ?)"), {QStringLiteral("ΑΛΦΑ")}),
                 DbError);
    EXPECT_NO_THROW(db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (4, ?)"), {QStringLiteral("άλφα")}));
}

TEST_P(DatabaseTest, RoundingInSqlFollowsRoundValue)
{
    struct Case {
        double value;
        int digit;
        double expected;
    } cases[] = {{1.005, -2, 1.01}, {0.125, -2, 0.13}, {2.675, -2, 2.68}, {4.50 * 0.13, -2, 0.59},
                 {-1.005, -2, -1.01}, {2.5, 0, 3}, {12.34565, -4, 12.3457}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT qv_round(?, ?)"), {c.value, c.digit}).toDouble(), c.expected)
            << c.value;
}

TEST_P(DatabaseTest, TransactionCommitsOrRollsBackByScope)
{
    {
        Transaction tx(db());
        db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (1, 'a')"));
        tx.commit();
    }
    EXPECT_EQ(count(), 1);
    try {
        Transaction tx(db());
        db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (2, 'b')"));
        db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (1, 'duplicate')"));
        tx.commit();
        FAIL() << "a duplicate key must raise";
    } catch (const DbError&) {
    }
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(Transaction::active(db()));
}

TEST_P(DatabaseTest, NestedGuardIsASavepoint)
{
    Transaction outer(db());
    db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (1, 'kept')"));
    {
        Transaction inner(db());
        EXPECT_TRUE(inner.isNested());
        db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (2, 'undone')"));
        EXPECT_THROW(db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (2, 'again')")), DbError);
    } // rolled back to the savepoint; the outer transaction is usable again
    db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (3, 'kept too')"));
    outer.commit();
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT Name FROM NAMES WHERE Id = 2")).isNull());
}

TEST_P(DatabaseTest, WorkAfterTheOutermostTransactionSeesItsOutcome)
{
    QStringList seen;
    auto record = [&](const QString& tag) {
        Transaction::afterOutermost(db(), [&, tag]() {
            seen << QStringLiteral("%1:%2:%3").arg(tag).arg(count()).arg(Transaction::active(db()));
        });
    };
    record(QStringLiteral("alone")); // no transaction: at once
    {
        Transaction outer(db());
        db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (1, 'a')"));
        {
            Transaction inner(db());
            record(QStringLiteral("rolled back"));
        } // a savepoint ending does not run it
        EXPECT_EQ(seen.size(), 1);
    }
    {
        Transaction outer(db());
        db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (2, 'b')"));
        record(QStringLiteral("committed"));
        outer.commit();
    }
    EXPECT_EQ(seen, QStringList({QStringLiteral("alone:0:0"), QStringLiteral("rolled back:0:0"),
                                 QStringLiteral("committed:1:0")}));
}

// The row locks of a read: forUpdateOf holds the rows of the one table it
// names, not those joined to them; forKeyShare lets other sessions lock a row
// to change its values, not to delete it. Another session finds which (NOWAIT
// answers at once). On SQLite the transaction holds the whole database: the
// pieces are empty and the reads run.
TEST_P(DatabaseTest, ALockHoldsTheRowsOfTheTableItNamesAndAKeyShareKeepsThemFromDeletes)
{
    db().execRaw(QStringLiteral("CREATE TABLE KINDS (Id INTEGER NOT NULL PRIMARY KEY, Name %1)").arg(db().dialect().textType(20)));
    db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (1, 'όνομα')"));
    db().exec(QStringLiteral("INSERT INTO KINDS (Id, Name) VALUES (1, 'είδος')"));
    const Dialect& dialect = db().dialect();
    std::unique_ptr<Database> other = testDb().openAnother();
    // Whether the other session would wait for the row.
    const auto held = [&](const QString& table, const char* lock) {
        try {
            other->exec(QStringLiteral("SELECT Id FROM %1 WHERE Id = 1 %2 NOWAIT").arg(table, QLatin1String(lock)));
            return false;
        } catch (const DbError&) {
            return true;
        }
    };
    {
        Transaction tx(db());
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT n.Name FROM NAMES n JOIN KINDS k ON k.Id = n.Id WHERE n.Id = 1")
                              + dialect.forUpdateOf(QStringLiteral("n")))
                      .toString(),
                  QStringLiteral("όνομα"));
        if (engine() == Engine::PostgreSQL) {
            EXPECT_TRUE(held(QStringLiteral("NAMES"), "FOR UPDATE"));
            EXPECT_FALSE(held(QStringLiteral("KINDS"), "FOR UPDATE"));
        } else {
            EXPECT_TRUE(dialect.forUpdateOf(QStringLiteral("n")).isEmpty());
        }
    }
    {
        Transaction tx(db());
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM KINDS WHERE Id = 1") + dialect.forKeyShare()).toString(),
                  QStringLiteral("είδος"));
        if (engine() == Engine::PostgreSQL) {
            EXPECT_FALSE(held(QStringLiteral("KINDS"), "FOR NO KEY UPDATE")); // what an UPDATE of its values takes
            EXPECT_TRUE(held(QStringLiteral("KINDS"), "FOR UPDATE"));         // what a DELETE takes
        } else {
            EXPECT_TRUE(dialect.forKeyShare().isEmpty());
        }
    }
    other->closeThreadConnection();
}

TEST_P(DatabaseTest, EachThreadUsesItsOwnConnection)
{
    db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (1, 'main')"));
    QString mainName = db().connection().connectionName();
    QString workerName;
    int seen = -1;
    QThread* worker = QThread::create([&]() {
        workerName = db().connection().connectionName();
        db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (2, 'worker')"));
        seen = count();
        db().closeThreadConnection();
    });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_NE(mainName, workerName);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(count(), 2);
}

// A statement with values is prepared once per connection and bound afresh;
// a caller still reading an answer keeps it while the same text runs again.
TEST_P(DatabaseTest, StatementsArePreparedOncePerConnection)
{
    const QString insert = QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (?, ?)");
    const QString byId = QStringLiteral("SELECT Name FROM NAMES WHERE Id >= ? ORDER BY Id");
    db().countStatements(true);
    for (int id = 1; id <= 5; ++id)
        db().exec(insert, {id, QStringLiteral("Όνομα %1").arg(id)});
    EXPECT_EQ(db().statementCounts().executed, 5u);
    EXPECT_EQ(db().statementCounts().prepared, 1u);

    // Nested reads of one text (SQLite keeps an answer half read while the
    // connection runs another statement; PostgreSQL throws its rest away, so
    // the program reads an answer whole first there): the outer answer goes
    // on undisturbed.
    if (engine() == Engine::SQLite) {
        QStringList pairs;
        QSqlQuery outer = db().exec(byId, {4});
        while (outer.next()) {
            QSqlQuery inner = db().exec(byId, {5});
            while (inner.next())
                pairs << outer.value(0).toString() + QLatin1Char('/') + inner.value(0).toString();
        }
        EXPECT_EQ(pairs, (QStringList{QStringLiteral("Όνομα 4/Όνομα 5"), QStringLiteral("Όνομα 5/Όνομα 5")}));
    } else {
        // An answer read to its end and still held: the same text runs on another statement.
        QSqlQuery outer = db().exec(byId, {4});
        while (outer.next()) {
        }
        EXPECT_EQ(db().scalar(byId, {5}).toString(), QStringLiteral("Όνομα 5"));
    }
    EXPECT_EQ(db().scalar(byId, {2}).toString(), QStringLiteral("Όνομα 2"));
    EXPECT_EQ(db().statementCounts().prepared, 3u); // the insert, the outer read and the inner one
    db().countStatements(false);

    // A schema change makes the kept statements stale: they are prepared again.
    db().execRaw(QStringLiteral("ALTER TABLE NAMES ADD COLUMN Code INTEGER"));
    db().countStatements(true);
    EXPECT_EQ(db().scalar(byId, {3}).toString(), QStringLiteral("Όνομα 3"));
    EXPECT_EQ(db().statementCounts().prepared, 1u);
    db().countStatements(false);
}

// The counted commits are those the engine makes: a transaction's COMMIT,
// and a write run alone, outside a transaction, which commits by itself (a
// send run records each post so); reads and a transaction's own writes none.
TEST_P(DatabaseTest, ACommitIsCountedForAWriteAloneAndForATransaction)
{
    const QString insert = QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (?, ?)");
    db().countStatements(true);
    db().exec(insert, {1, QStringLiteral("μόνη")});
    ExecWrite(db(), QStringLiteral("UPDATE NAMES SET Name = ? WHERE Id = ?"), {QStringLiteral("ξανά"), 1});
    {
        Transaction tx(db());
        db().exec(insert, {2, QStringLiteral("μέσα")});
        ExecWrite(db(), QStringLiteral("DELETE FROM NAMES WHERE Id = ?"), {1});
        tx.commit();
    }
    db().scalar(QStringLiteral("SELECT COUNT(*) FROM NAMES WHERE Id > ?"), {0});
    const Database::StatementCounts counts = db().statementCounts();
    db().countStatements(false);
    EXPECT_EQ(counts.commits, 3u);
}

// A schema change made through another Database of the program (an upgrade,
// a tool) makes this one's kept statements stale too: a statement reading
// every column is prepared again and sees the new one, and a table found
// missing before is looked for again.
TEST_P(DatabaseTest, ASchemaChangeElsewhereInTheProgramDropsTheKeptStatements)
{
    const QString all = QStringLiteral("SELECT * FROM NAMES WHERE Id = ?");
    db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (?, ?)"), {1, QStringLiteral("α")});
    EXPECT_EQ(FirstRow(db().exec(all, {1})).text("Name"), QStringLiteral("α"));
    EXPECT_FALSE(db().tableExists(QStringLiteral("EXTRA")));
    {
        Database other(testDb().settings());
        other.execRaw(QStringLiteral("ALTER TABLE NAMES ADD COLUMN Code INTEGER"));
        other.execRaw(QStringLiteral("CREATE TABLE EXTRA (Id INTEGER)"));
        other.closeThreadConnection();
    }
    const DbRow row = FirstRow(db().exec(all, {1}));
    EXPECT_EQ(row.text("Name"), QStringLiteral("α"));
    EXPECT_TRUE(row.record().contains(QStringLiteral("Code")));
    EXPECT_TRUE(db().tableExists(QStringLiteral("EXTRA")));
}

// Another program changing the schema (seen here as a change this program's
// Database objects do not make). A statement reading every column is kept
// like any other, and after the change reads the rows as they now are, with
// the new column: SQLite looks at the schema's version before such a
// statement; a kept statement PostgreSQL refuses is prepared afresh, alone at
// once, and is not kept after it failed in a transaction.
TEST_P(DatabaseTest, ASchemaChangeByAnotherProgramCostsAtMostOneFailure)
{
    const QString all = QStringLiteral("SELECT * FROM NAMES WHERE Id >= ? ORDER BY Id");
    db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name, Amount) VALUES (?, ?, ?)"), {1, QStringLiteral("α"), 1.5});
    db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name, Amount) VALUES (?, ?, ?)"), {2, QStringLiteral("β"), 2.5});
    db().countStatements(true);
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(AllRows(db().exec(all, {1})).size(), 2u);
    EXPECT_EQ(db().statementCounts().prepared, 1u);
    // Inside a transaction nobody else changes the schema: SQLite asks its
    // version once (BEGIN, the version, three runs, COMMIT).
    db().countStatements(true);
    {
        Transaction tx(db());
        for (int run = 0; run < 3; ++run)
            EXPECT_EQ(AllRows(db().exec(all, {1})).size(), 2u);
        tx.commit();
    }
    EXPECT_EQ(db().statementCounts().executed, engine() == Engine::SQLite ? 6u : 5u);
    db().countStatements(false);

    Database other(testDb().settings());
    const auto changeElsewhere = [&](const QString& sql) {
        QSqlQuery raw(other.connection());
        ASSERT_TRUE(raw.exec(sql)) << raw.lastError().text().toStdString();
    };
    // Every row as it stands: the values by name and by position agree.
    const auto expectRows = [&](int columns, const QString& column, const QVariantList& values) {
        const std::vector<DbRow> rows = AllRows(db().exec(all, {1}));
        ASSERT_EQ(rows.size(), 2u);
        for (size_t i = 0; i < rows.size(); ++i) {
            const QSqlRecord& record = rows[i].record();
            ASSERT_EQ(record.count(), columns);
            EXPECT_EQ(record.value(0).toInt(), int(i) + 1);
            EXPECT_EQ(record.value(1).toString(), i == 0 ? QStringLiteral("α") : QStringLiteral("β"));
            EXPECT_DOUBLE_EQ(record.value(2).toDouble(), 1.5 + double(i));
            EXPECT_EQ(record.value(column).toInt(), values[int(i)].toInt()) << column.toStdString();
        }
    };
    changeElsewhere(QStringLiteral("ALTER TABLE NAMES ADD COLUMN Code INTEGER"));
    changeElsewhere(QStringLiteral("UPDATE NAMES SET Code = 10 * Id"));
    expectRows(4, QStringLiteral("Code"), {10, 20});

    changeElsewhere(QStringLiteral("ALTER TABLE NAMES ADD COLUMN Extra INTEGER"));
    changeElsewhere(QStringLiteral("UPDATE NAMES SET Extra = 100 * Id"));
    other.closeThreadConnection();
    {
        Transaction tx(db());
        if (engine() == Engine::PostgreSQL)
            EXPECT_THROW(db().exec(all, {1}), DbError);
        else
            expectRows(5, QStringLiteral("Extra"), {100, 200});
    }
    expectRows(5, QStringLiteral("Extra"), {100, 200});
}

// A thread that ends leaves its connection behind: a later thread gets one of
// its own even when it takes the ended thread's place in memory, and so never
// runs a statement the ended thread kept before another program changed the schema.
TEST_P(DatabaseTest, ALaterThreadNeverTakesAnEndedThreadsConnection)
{
    const QString all = QStringLiteral("SELECT * FROM NAMES WHERE Id >= ? ORDER BY Id");
    QStringList names;
    std::vector<int> columns;
    for (int i = 0; i < 3; ++i) {
        if (i == 2) {
            Database other(testDb().settings());
            QSqlQuery raw(other.connection());
            ASSERT_TRUE(raw.exec(QStringLiteral("ALTER TABLE NAMES ADD COLUMN Code INTEGER")));
            raw.finish();
            other.closeThreadConnection();
        }
        QThread* worker = QThread::create([&]() {
            names << db().connection().connectionName();
            db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (?, 'w')"), {i + 1});
            const std::vector<DbRow> rows = AllRows(db().exec(all, {0}));
            columns.push_back(rows.empty() ? 0 : rows.back().record().count());
        });
        worker->start();
        worker->wait();
        delete worker;
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 3);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(columns, (std::vector<int>{3, 3, 4}));
}

// An answer left half read by a caller that let it go does not hold the
// connection's snapshot: the next statement sees what another connection wrote.
TEST_P(DatabaseTest, AnAnswerLeftHalfReadLetsGoOfItsRows)
{
    for (int id = 1; id <= 3; ++id)
        db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (?, 'x')"), {id});
    {
        QSqlQuery q = db().exec(QStringLiteral("SELECT Id FROM NAMES WHERE Id >= ? ORDER BY Id"), {1});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }
    Database other(testDb().settings());
    other.exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (?, 'y')"), {4});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM NAMES WHERE Id > ?"), {0}).toInt(), 4);
    // ...and the same text read again starts from its first row.
    QSqlQuery again = db().exec(QStringLiteral("SELECT Id FROM NAMES WHERE Id >= ? ORDER BY Id"), {2});
    ASSERT_TRUE(again.next());
    EXPECT_EQ(again.value(0).toInt(), 2);
    again.finish();
    other.closeThreadConnection();
}

TEST_P(DatabaseTest, SchemaQuestionsAndIdentifiers)
{
    EXPECT_TRUE(db().tableExists(QStringLiteral("names")));
    EXPECT_FALSE(db().tableExists(QStringLiteral("SERIES")));
    EXPECT_TRUE(db().columnExists(QStringLiteral("NAMES"), QStringLiteral("amount")));
    EXPECT_FALSE(db().columnExists(QStringLiteral("NAMES"), QStringLiteral("Missing")));
    EXPECT_EQ(CheckedIdentifier(QStringLiteral("MyData_DocHeader")), QStringLiteral("MyData_DocHeader"));
    EXPECT_THROW(CheckedIdentifier(QStringLiteral("NAMES; DROP TABLE X")), DbError);
    EXPECT_THROW(CheckedIdentifier(QString()), DbError);
}

TEST_P(DatabaseTest, SearchFilterBindsItsValues)
{
    db().exec(QStringLiteral("INSERT INTO NAMES (Id, Name, Amount) VALUES (1, 'Βήτα', 5), (2, 'Γάμμα', 50)"));
    SqlFilter filter;
    filter.add(db().dialect().likeInsensitive(QStringLiteral("Name")), {QStringLiteral("%ΜΜΑ")});
    filter.add(QStringLiteral("Amount >= ?"), {10});
    EXPECT_EQ(filter.where(), db().dialect().likeInsensitive(QStringLiteral("Name")) + QStringLiteral(" AND Amount >= ?"));
    const QVariant id =
        db().scalar(QStringLiteral("SELECT Id FROM NAMES WHERE ") + filter.where(), filter.values());
    EXPECT_EQ(id.toInt(), 2);
}

// Many "%" against a long text once took seconds to minutes (every "%"
// tried every position of the rest); a search must answer at once. Tried
// that way, the longest pattern here would take far longer than the bound,
// which is generous so that a loaded machine passes it as well.
TEST_P(DatabaseTest, ASearchWithManyWildcardsAnswersAtOnce)
{
    db().execRaw(QStringLiteral("CREATE TABLE NOTES (Id INTEGER NOT NULL PRIMARY KEY, Body %1)").arg(db().dialect().memoType()));
    db().exec(QStringLiteral("INSERT INTO NOTES (Id, Body) VALUES (1, ?)"), {QString(200, QLatin1Char('a'))});
    const QString like = db().dialect().likeInsensitive(QStringLiteral("Body"));
    QElapsedTimer timer;
    timer.start();
    for (const QString& pattern : {QStringLiteral("%a%a%a%a%b"), QStringLiteral("%a%a%a%a%a%a%a%a%a%a%a%b")})
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM NOTES WHERE ") + like, {pattern}).toInt(), 0) << pattern.toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM NOTES WHERE ") + like, {QStringLiteral("%a%a%a%a%a")}).toInt(), 1);
    EXPECT_LT(timer.elapsed(), 30000);
}

TEST_P(DatabaseTest, UnreachableServerIsReportedNotThrownByProbe)
{
    ConnectionSettings bad;
    if (engine() == Engine::SQLite) {
        bad = ConnectionSettings::sqlite(QStringLiteral("/proc/no-such-folder/company.sqlite"));
    } else {
        bad = testDb().settings();
        bad.port = 1; // nothing listens there
        bad.connectTimeoutSec = 2;
    }
    EXPECT_FALSE(Database::probe(bad).isEmpty());
    EXPECT_TRUE(Database::probe(testDb().settings()).isEmpty());
}

QV_INSTANTIATE_ENGINES(DatabaseTest);

// Reading a query after another statement ran on its connection loses its
// remaining rows on PostgreSQL; the test kit makes the driver's warning fail
// the test that caused it.
namespace {
Database* g_lostRowsDb = nullptr;
void readAQueryAfterAnotherStatement()
{
    QSqlQuery rows = g_lostRowsDb->exec(QStringLiteral("SELECT generate_series(1, 3)"));
    rows.next();
    g_lostRowsDb->scalar(QStringLiteral("SELECT 1"));
    rows.next();
}
} // namespace

TEST(PostgreSqlDriver, RowsLostToAnotherStatementFailTheTest)
{
    if (!test::TestDatabase::available(Engine::PostgreSQL))
        GTEST_SKIP() << "QV_TEST_PG is not set";
    test::TestDatabase pg(Engine::PostgreSQL);
    g_lostRowsDb = &pg.db();
    EXPECT_NONFATAL_FAILURE(readAQueryAfterAnotherStatement(), "discarded its rows");
    g_lostRowsDb = nullptr;
}

// A connection inside a transaction that a failure aborted (a lock waited for
// too long) while another connection of the program changed the schema (a
// second server workstation's upgrade, in the same process): its kept
// statements, stale now, are let go once the transaction has ended, where
// the server frees them, not before (the test kit fails a test during which
// the driver could not free one), and none stays on the server. (SQLite's
// write transaction holds the whole database, and a failure aborts none.)
TEST(PostgreSqlDriver, StatementsMadeStaleInsideAnAbortedTransactionAreLetGoAtItsEnd)
{
    if (!test::TestDatabase::available(Engine::PostgreSQL))
        GTEST_SKIP() << "QV_TEST_PG is not set";
    test::TestDatabase pg(Engine::PostgreSQL);
    Database& db = pg.db();
    db.execRaw(QStringLiteral("CREATE TABLE NAMES (Id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(20))"));
    db.exec(QStringLiteral("INSERT INTO NAMES (Id, Name) VALUES (?, ?)"), {1, QStringLiteral("α")});
    const QString read = QStringLiteral("SELECT Name FROM NAMES WHERE Id = ?");
    Database other(pg.settings());
    {
        Transaction tx(db);
        EXPECT_EQ(db.scalar(read, {1}).toString(), QStringLiteral("α"));
        EXPECT_THROW(db.exec(QStringLiteral("SELECT Nothing FROM NAMES WHERE Id = ?"), {1}), DbError);
        other.execRaw(QStringLiteral("CREATE TABLE OTHERS (Id INTEGER)"));
    }
    other.closeThreadConnection();
    EXPECT_EQ(db.scalar(read, {1}).toString(), QStringLiteral("α"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE statement LIKE ?"),
                        {QStringLiteral("%FROM NAMES WHERE Id%")})
                  .toInt(),
              1)
        << "the one prepared afresh, and none of the stale ones";
}

// The schema's functions keep their prepared statements on an SQLite
// connection; closing the connection lets them go, so the file is closed too.
TEST(SqliteFunctions, AConnectionThatRanThemStillCloses)
{
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("close.sqlite"));
    auto openFiles = [&file]() { // descriptors of this process on the file
        const QDir descriptors(QStringLiteral("/proc/self/fd"));
        int n = 0;
        for (const QFileInfo& fd : descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            n += fd.symLinkTarget() == QFileInfo(file).canonicalFilePath() ? 1 : 0;
        return n;
    };
    {
        Database db(ConnectionSettings::sqlite(file));
        db.execRaw(QStringLiteral("CREATE TABLE VAT (VatID INTEGER, VatPercent REAL, VatLowPercent REAL, EndDate TEXT)"));
        db.exec(QStringLiteral("INSERT INTO VAT (VatID, VatPercent, VatLowPercent, EndDate) VALUES (3, 24, 17, NULL)"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT VatPercent(3, ?, 0) + VatPercent(3, ?, 1)"),
                            {QDate(2024, 3, 10), QDate(2024, 3, 10)})
                      .toDouble(),
                  41.0);
        ASSERT_GT(openFiles(), 0);
        db.closeThreadConnection();
        EXPECT_EQ(openFiles(), 0);
    }
}
