/*
 * Exercises MasterList against a real company database: order, positions, filters, kept sources
 * and totals. A test builds a list from a ListSpec, opens it, and then reads rows by index or
 * finds a row by key. Sorting and resetting the order show at once in the rows read next, whereas
 * a new filter is followed here by another open(). The tests count on eleven units with keys 1 to
 * 11 being there at the start, and add their own from 12 up.
 */
#include "masterdata/ListExport.h"
#include "shell/core/GreekFigures.h"
#include "masterdata/MasterList.h"
#include "masterdata/MtrlUnits.h"
#include "shell/core/AmountBounds.h"
#include "shell/db/ExecWrite.h"
#include "shell/db/Transaction.h"
#include "tests/support/TestDatabase.h"

#include <random>
#include <gtest/gtest.h>

using namespace qv;

namespace {

class MasterListTest : public test::CompanyTest {
protected:
    // Fills three columns only. The id must be free, which rules out 1 to 11 while the starting
    // units are there.
    void addUnit(int id, const QString& shortcut, const QString& name)
    {
        db().exec(QStringLiteral("INSERT INTO MTRUNITS (MtrunitID, Shortcut, Name) VALUES (?, ?, ?)"), {id, shortcut, name});
    }
    // Collects the names in the list's present order by asking for the rows one by one. Callers
    // that take first() need a list with at least one row.
    QStringList names(MasterList& list)
    {
        QStringList out;
        for (int i = 0; i < list.rowCount(); ++i)
            out << list.value(i, QStringLiteral("Name")).toString();
        return out;
    }
};

} // namespace

TEST_P(MasterListTest, ReadsOneScreenOfRowsAtATimeInKeyOrder)
{
    // Adds 248 units to the eleven, so the keys run from 1 to 259 without a gap and row i holds
    // key i + 1. The number in the name is padded to three digits, as in "Μονάδα 012", so that
    // names sort like numbers.
    for (int id = 12; id < 260; ++id)
        addUnit(id, QStringLiteral("U%1").arg(id), QStringLiteral("Μονάδα %1").arg(id, 3, 10, QLatin1Char('0')));
    MasterList list(db(), MtrlUnitsListSpec());
    list.open();
    ASSERT_EQ(list.rowCount(), 259);
    EXPECT_EQ(list.keyAt(0), ListKey{1});
    EXPECT_EQ(list.value(150, QStringLiteral("Shortcut")).toString(), QStringLiteral("U151"));
    EXPECT_EQ(list.value(258, QStringLiteral("MtrunitID")).toInt(), 259);
    EXPECT_EQ(list.indexOf({200}), 199);
    // A key that is not in the list gives no position at all, rather than a row number that could
    // be mistaken for one.
    EXPECT_FALSE(list.indexOf({999}).has_value());
    EXPECT_EQ(list.allRows().size(), 259);
}

TEST_P(MasterListTest, TitleSortTogglesAndAnotherColumnStartsAscending)
{
    MasterList list(db(), MtrlUnitsListSpec());
    list.open();
    // An unknown field is refused and leaves the order as it was.
    EXPECT_FALSE(list.sortBy(QStringLiteral("NoSuchField")));
    EXPECT_TRUE(list.sortField().isEmpty());

    ASSERT_TRUE(list.sortBy(QStringLiteral("Name")));
    EXPECT_FALSE(list.sortDescending());
    EXPECT_EQ(names(list).first(), QStringLiteral("ΔΕΣΜΙΔΕΣ"));
    ASSERT_TRUE(list.sortBy(QStringLiteral("Name")));
    EXPECT_TRUE(list.sortDescending());
    EXPECT_EQ(names(list).first(), QStringLiteral("ΤΟΝΝΟΙ"));
    ASSERT_TRUE(list.sortBy(QStringLiteral("Name")));
    EXPECT_FALSE(list.sortDescending());
    // Leaves Name descending on purpose: the next sort, on Shortcut, must start ascending and not
    // inherit that direction.
    ASSERT_TRUE(list.sortBy(QStringLiteral("Name")));
    ASSERT_TRUE(list.sortBy(QStringLiteral("Shortcut")));
    EXPECT_FALSE(list.sortDescending());
    EXPECT_EQ(list.value(0, QStringLiteral("Shortcut")).toString(), QStringLiteral("ΔΕΣΜ"));
    // Where a row stands follows the order.
    EXPECT_EQ(list.indexOf({10}), 0);

    list.resetOrder();
    EXPECT_TRUE(list.sortField().isEmpty());
    EXPECT_EQ(list.keyAt(0), ListKey{1});

    ListSpec prebuilt = MtrlUnitsListSpec();
    // With this scheme a second sort on the same field keeps the direction instead of turning it.
    prebuilt.scheme = SortScheme::AlwaysAscending;
    MasterList ascending(db(), prebuilt);
    ascending.open();
    ascending.sortBy(QStringLiteral("Name"));
    ascending.sortBy(QStringLiteral("Name"));
    EXPECT_FALSE(ascending.sortDescending());
    EXPECT_EQ(names(ascending).first(), QStringLiteral("ΔΕΣΜΙΔΕΣ"));
}

TEST_P(MasterListTest, NullsComeFirstAscendingOnBothEngines)
{
    // Nine of the eleven units keep a null code. Ascending, they take rows 0 to 8, then come 'A'
    // (unit 3) at row 9 and 'B' (unit 2) at row 10. SQLite puts nulls first by default and
    // PostgreSQL puts them last, so the list has to state the order itself for both to agree.
    db().exec(QStringLiteral("UPDATE MTRUNITS SET InterCode = 'B' WHERE MtrunitID = 2"));
    db().exec(QStringLiteral("UPDATE MTRUNITS SET InterCode = 'A' WHERE MtrunitID = 3"));
    MasterList list(db(), MtrlUnitsListSpec());
    list.open();
    list.sortBy(QStringLiteral("InterCode"));
    EXPECT_EQ(list.keyAt(0), ListKey{1});
    EXPECT_EQ(list.keyAt(9), ListKey{3});
    EXPECT_EQ(list.keyAt(10), ListKey{2});
    // Descending reverses it: 'B' and 'A' lead and the nulls follow.
    list.sortBy(QStringLiteral("InterCode"));
    EXPECT_EQ(list.keyAt(0), ListKey{2});
    EXPECT_EQ(list.keyAt(1), ListKey{3});
}

TEST_P(MasterListTest, CurrentKeyIsEmptyWhenClosedOrEmpty)
{
    MasterList list(db(), MtrlUnitsListSpec());
    EXPECT_FALSE(list.currentKey().has_value());
    EXPECT_FALSE(list.isExportReady());
    list.open();
    // Rows count from zero, so row 2 is the unit with key 3.
    list.setCurrentRow(2);
    EXPECT_EQ(list.currentKey(), std::optional<ListKey>(ListKey{3}));
    EXPECT_TRUE(list.isExportReady());
    db().exec(QStringLiteral("DELETE FROM MTRUNITS"));
    // Opening again makes the list read the emptied table, and the current key from before must
    // not survive that.
    list.open();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_FALSE(list.currentKey().has_value());
    EXPECT_FALSE(list.isExportReady());
}

// Search texts are bound values: quotes, "%" and "_" are plain characters and
// Greek matches without regard to case and accents.
TEST_P(MasterListTest, ContainsTextFindsLiterallyAndChangesNoSql)
{
    addUnit(20, QStringLiteral("Q1"), QStringLiteral("Ο'Νιλ"));
    addUnit(21, QStringLiteral("Q2"), QStringLiteral("50% έκπτωση"));
    addUnit(22, QStringLiteral("Q3"), QStringLiteral("a_b"));
    addUnit(23, QStringLiteral("Q4"), QStringLiteral("axb"));
    addUnit(24, QStringLiteral("Q5"), QStringLiteral("Κιλά χύμα"));
    addUnit(25, QStringLiteral("Q6"), QStringLiteral("back\\slash"));
    // The keys are listed in key order, as the unsorted list gives them. Units 22 and 23 form a
    // pair: if "_" were a wildcard, "a_b" would find "axb" too. The backslash must likewise count
    // as a plain character, although PostgreSQL's LIKE treats it as an escape by default.
    struct Case {
        const char* text;
        QList<int> keys;
    } cases[] = {
        {"'", {20}},
        {"'; DROP TABLE MTRUNITS; --", {}},
        {"%", {21}},
        {"_", {22}},
        {"a_b", {22}},
        {"ΚΙΛΆ", {2, 24}}, // a search ignores accents: ΚΙΛΑ and Κιλά
        {"κιλα χυμα", {24}},
        {"\\", {25}},
        {"ΤΕΜ", {1}},
    };
    MasterList list(db(), MtrlUnitsListSpec());
    for (const Case& c : cases) {
        // The filter is replaced on each round and the list opened again, so one case does not
        // narrow the next.
        list.setFilter(ContainsText(db(), QStringLiteral("Name"), QString::fromUtf8(c.text)));
        list.open();
        QList<int> keys;
        for (int i = 0; i < list.rowCount(); ++i)
            keys << list.keyAt(i).first().toInt();
        EXPECT_EQ(keys, c.keys) << c.text;
        if (!keys.isEmpty()) {
            // Positions count within the filtered rows: unit 25 stands at index 16 in the full
            // list but at 0 when only it matches.
            EXPECT_EQ(list.indexOf({keys.first()}), 0) << c.text;
        }
    }
    EXPECT_TRUE(db().tableExists(QStringLiteral("MTRUNITS")));
}

// A kept source (a report's run) is evaluated once: counts, pages, sorts,
// searches and exports read the rows of that moment from its temporary table,
// in the order the source's own columns give (Greek text without regard to
// case); the table goes with close() and with the list, and making it leaves
// the connection's prepared statements as they are.
TEST_P(MasterListTest, AKeptSourceIsEvaluatedOnceAndGoesWithTheList)
{
    for (int id = 12; id < 260; ++id)
        addUnit(id, QStringLiteral("U%1").arg(id), QStringLiteral("Μονάδα %1").arg(id, 3, 10, QLatin1Char('0')));
    // The three names mix cases and accents. By plain character codes "αλφα" would fall after the
    // names in capitals, so a temporary table that lost the source's ordering would show up in the
    // sort below.
    addUnit(260, QStringLiteral("V1"), QStringLiteral("αλφα"));
    addUnit(261, QStringLiteral("V2"), QStringLiteral("Βήτα"));
    addUnit(262, QStringLiteral("V3"), QStringLiteral("ΑΩ"));
    // Both queries count only this connection's temporary tables. In PostgreSQL, relkind 'r'
    // leaves out indexes, which would otherwise be counted as well.
    const QString temporaryTables = engine() == Engine::SQLite
                                        ? QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table'")
                                        : QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE relnamespace = pg_my_temp_schema() "
                                                         "AND relkind = 'r'");
    const QString oneName = QStringLiteral("SELECT Name FROM MTRUNITS WHERE MtrunitID = ?");
    db().countStatements(true);
    // Runs the statement once so that it is already prepared. Later runs must not raise the
    // prepared count, which would mean the connection had lost its statements.
    EXPECT_EQ(db().scalar(oneName, {261}).toString(), QStringLiteral("Βήτα"));

    // An ordinary list gives the reference order. It is read before the deletion below, since the
    // kept list must still show all those names afterwards.
    MasterList plain(db(), MtrlUnitsListSpec());
    plain.open();
    plain.sortBy(QStringLiteral("Name"));
    const QStringList byName = names(plain);
    {
        // Lives in its own block so that the destructor runs before the final count of temporary
        // tables.
        MasterList kept(db(), MtrlUnitsListSpec());
        kept.setSource(QStringLiteral("(SELECT MtrunitID, Shortcut, Name, InterCode, MeasurementUnitUbl FROM MTRUNITS "
                                      "WHERE MtrunitID >= ?) u"),
                       {1}, MasterList::SourceRead::Kept);
        kept.open();
        EXPECT_EQ(db().scalar(temporaryTables).toInt(), 1);
        const quint64 prepared = db().statementCounts().prepared;
        EXPECT_EQ(db().scalar(oneName, {260}).toString(), QStringLiteral("αλφα"));
        EXPECT_EQ(db().statementCounts().prepared, prepared) << "a statement prepared before was prepared again";

        // Removes 162 of the 262 units from the real table. From here on, a kept list that went
        // back to the source would show only 100 rows.
        db().exec(QStringLiteral("DELETE FROM MTRUNITS WHERE MtrunitID > 100"));
        kept.open(); // read again: still the rows of the run
        ASSERT_EQ(kept.rowCount(), 262);
        EXPECT_EQ(kept.value(258, QStringLiteral("Shortcut")).toString(), QStringLiteral("U259"));
        EXPECT_EQ(kept.indexOf({200}), 199);
        // The count is taken around allRows() alone. The row() calls that compare the contents
        // come afterwards, so reads of their own cannot disturb it.
        const quint64 beforeAll = db().statementCounts().executed;
        const QList<QVariantList> all = kept.allRows();
        EXPECT_EQ(db().statementCounts().executed - beforeAll, 1u) << "every row in one read, not a read a page";
        ASSERT_EQ(all.size(), 262);
        EXPECT_EQ(all[258], kept.row(258));
        EXPECT_EQ(all[199], kept.row(199));
        kept.sortBy(QStringLiteral("Name"));
        EXPECT_EQ(names(kept), byName);
        // Unit 261 is already gone from MTRUNITS, so finding it shows that the search runs on the
        // kept rows.
        kept.setFilter(ContainsText(db(), QStringLiteral("Name"), QStringLiteral("ΒΗΤΑ")));
        kept.open();
        ASSERT_EQ(kept.rowCount(), 1);
        EXPECT_EQ(kept.keyAt(0), ListKey{261});
        // Cleared so that the count after the next evaluation covers the whole source.
        kept.setFilter({});

        kept.close();
        EXPECT_EQ(db().scalar(temporaryTables).toInt(), 0);
        const quint64 preparedBeforeDrop = db().statementCounts().prepared;
        EXPECT_EQ(db().scalar(oneName, {261}).toString(), QString()); // deleted meanwhile
        EXPECT_EQ(db().statementCounts().prepared, preparedBeforeDrop) << "dropping the table dropped the prepared statements";
        // close() ended the run, so this open evaluates the source anew and sees units 1 to 100.
        // It also leaves a table in place for the destructor to drop.
        kept.open(); // evaluated again
        EXPECT_EQ(kept.rowCount(), 100);
        EXPECT_EQ(db().scalar(temporaryTables).toInt(), 1);
    }
    EXPECT_EQ(db().scalar(temporaryTables).toInt(), 0);
    db().countStatements(false);
}

QV_INSTANTIATE_ENGINES(MasterListTest);

// A list's sum of amounts is exact however many rows it adds: 1,300,000
// random amounts across the bounds of what a document holds (most near
// 999,999,999.99, the rest of every size, either sign) come to more than
// 10^15, and the total is their exact sum in cents, where a sum of doubles
// is off by far more than a cent there.
TEST_P(MasterListTest, AListsTotalOfAmountsIsExactPastTenToTheFifteen)
{
    db().execRaw(QStringLiteral("CREATE TABLE LISTED_AMOUNTS (RowID INTEGER NOT NULL PRIMARY KEY, Amount DOUBLE PRECISION)"));
    // The fixed seed repeats the run with the same library. The distribution may draw other values
    // in another standard library, which does no harm, as the expected sum is added up from the
    // values actually drawn.
    std::mt19937_64 rng(1015);
    const long long maxCents = 99'999'999'999; // TAmountBounds::MaxAmount
    // Ties the literal above to the real bound, so that a changed bound stops the test here.
    ASSERT_EQ(double(maxCents) / 100, TAmountBounds::MaxAmount);
    const auto draw = [&](long long low, long long high) { return std::uniform_int_distribution<long long>(low, high)(rng); };
    long long exact = 0;
    // The row count must be a multiple of perStatement: values are sent only when a batch is full,
    // so a remainder would be added to the expected sum but not stored.
    constexpr int rows = 1'300'000, perStatement = 1000;
    QString insert = QStringLiteral("INSERT INTO LISTED_AMOUNTS (RowID, Amount) VALUES ");
    for (int i = 0; i < perStatement; ++i)
        insert += i ? QStringLiteral(", (?, ?)") : QStringLiteral("(?, ?)");
    {
        // One transaction holds all 1,300 inserts, which spares a commit for each batch.
        Transaction tx(db());
        QVariantList values;
        for (int id = 1; id <= rows; ++id) {
            // Nineteen draws in twenty lie between 799,999,999.92 and the bound. The twentieth
            // goes from zero up to a limit that is itself drawn, which favours smaller sizes. One
            // amount in fifty then turns negative.
            long long cents = draw(0, 19) > 0 ? draw(maxCents / 10 * 8, maxCents) : draw(0, draw(0, maxCents));
            if (draw(0, 49) == 0)
                cents = -cents;
            if (id == rows)
                cents = maxCents; // the bound itself
            exact += cents;
            values << id << double(cents) / 100;
            if (id % perStatement == 0) {
                ExecWrite(db(), insert, values);
                values.clear();
            }
        }
        tx.commit();
    }
    // Makes sure the draw reached the size that matters. Near 10^15 neighbouring doubles lie 0.125
    // apart, too coarse to hold a cent.
    ASSERT_GT(exact, 100'000'000'000'000'000LL) << "past 10^15 euros";

    ListSpec spec;
    spec.from = QStringLiteral("LISTED_AMOUNTS");
    spec.columns = {ListColumn(QStringLiteral("RowID"), QStringLiteral("Α/Α"), ListColumn::Kind::Integer),
                    ListColumn(QStringLiteral("Amount"), QStringLiteral("Ποσό"), ListColumn::Kind::Number).withDecimals(2)};
    spec.keyFields = {QStringLiteral("RowID")};
    spec.totals = {QStringLiteral("Amount")};
    MasterList list(db(), spec);
    list.open();
    ASSERT_EQ(list.rowCount(), rows);
    EXPECT_EQ(list.totalCents(QStringLiteral("Amount")), exact);
    EXPECT_EQ(list.totalText(QStringLiteral("Amount")), GreekFigureOfCents(exact));
    // The double form cannot keep the cents at this size, so it is compared with the exact sum put
    // through the same conversion.
    EXPECT_EQ(list.total(QStringLiteral("Amount")), double(exact) / 100);
    // A filter narrows it, exactly too.
    long long firstThousand = 0;
    for (const DbRow& r : AllRows(db().exec(QStringLiteral("SELECT Amount FROM LISTED_AMOUNTS WHERE RowID <= 1000"))))
        firstThousand += std::llround(r.number("Amount") * 100);
    SqlFilter filter;
    filter.add(QStringLiteral("RowID <= ?"), {1000});
    list.setFilter(filter);
    list.open();
    EXPECT_EQ(list.totalCents(QStringLiteral("Amount")), firstThousand);
}
