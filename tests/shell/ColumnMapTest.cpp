#include "shell/core/Errors.h"
#include "shell/db/ColumnMap.h"
#include "shell/db/StoredDate.h"
#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace qv;

namespace {

struct TAddress {
    QString Street;
    QString City;
};

// A record of every kind of member a table map holds.
struct TContact {
    int ContactID = 0;
    QString Name;
    std::optional<int> Zone;
    std::optional<double> Limit;
    double Balance = 0;
    bool IsActive = false;
    QDateTime Created;
    TAddress Home;
    QString GroupName; // read from a join, never written
};

const ColumnMap<TContact>& contacts()
{
    using C = TContact;
    static const ColumnMap<C> map = ColumnMap<C>(QStringLiteral("CONTACTS"))
        .key("ContactID", &C::ContactID)
        .column("Name", &C::Name)
        .column("Zone", &C::Zone)
        .column("CreditLimit", &C::Limit)
        .amount("Balance", &C::Balance)
        .column("IsActive", &C::IsActive)
        .column("Created", &C::Created)
        .column("Street", &C::Home, &TAddress::Street)
        .column("City", &C::Home, &TAddress::City)
        .readOnly("GroupName", &C::GroupName);
    return map;
}

TContact sample()
{
    TContact c;
    c.ContactID = 7;
    c.Name = QStringLiteral("Αλφα Ο'Brien");
    c.Zone = 3;
    c.Balance = 1.005;
    c.IsActive = true;
    c.Created = QDateTime(QDate(2024, 5, 10), QTime(9, 30, 15, 250));
    c.Home = {QStringLiteral("Ερμού 5"), QString()};
    return c;
}

class ColumnMapTest : public test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        const Dialect& d = db().dialect();
        db().execRaw(QStringLiteral("CREATE TABLE CONTACTS (ContactID INTEGER NOT NULL PRIMARY KEY, Name %1, "
                                    "Zone INTEGER, CreditLimit DOUBLE PRECISION, Balance DOUBLE PRECISION, "
                                    "IsActive SMALLINT, Created %2, Street %1, City %1)")
                         .arg(d.textType(60), d.dateTimeType()));
    }

    void insert(const TContact& c)
    {
        const SqlStatement s = contacts().insert(c);
        db().exec(s.sql, s.values);
    }
    std::optional<TContact> load(int id)
    {
        return contacts().readFirst(db().exec(
            QStringLiteral("SELECT %1, 'Πελάτες' AS GroupName FROM CONTACTS WHERE ContactID = ?").arg(contacts().columnList()),
            {id}));
    }
    int run(const SqlStatement& s) { return db().exec(s.sql, s.values).numRowsAffected(); }
};

TEST_P(ColumnMapTest, AnInsertedRecordReadsBackAsItWasStored)
{
    const TContact c = sample();
    insert(c);
    const std::optional<TContact> back = load(7);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ContactID, 7);
    EXPECT_EQ(back->Name, c.Name);
    EXPECT_EQ(back->Zone, 3);
    EXPECT_FALSE(back->Limit);
    EXPECT_DOUBLE_EQ(back->Balance, 1.01); // amounts are stored rounded to the cent
    EXPECT_TRUE(back->IsActive);
    EXPECT_EQ(back->Created, c.Created);
    EXPECT_EQ(back->Home.Street, c.Home.Street);
    EXPECT_TRUE(back->Home.City.isNull());
    EXPECT_EQ(back->GroupName, QStringLiteral("Πελάτες"));

    // Blank texts and empty optionals are NULL, booleans 0/1.
    const DbRow raw = FirstRow(db().exec(QStringLiteral("SELECT * FROM CONTACTS WHERE ContactID = 7")));
    EXPECT_TRUE(raw.isNull("City"));
    EXPECT_TRUE(raw.isNull("CreditLimit"));
    EXPECT_EQ(raw.value("IsActive").toInt(), 1);
    EXPECT_FALSE(load(8));
}

// An insert under a condition writes only while it holds, and the same
// condition gives the same text each time (its connection finds the statement
// it prepared by the text's identity, not by hashing the whole text again).
TEST_P(ColumnMapTest, AnInsertUnderAConditionIsMadeOnceForItsCondition)
{
    static const QString zoneFree = QStringLiteral("NOT EXISTS (SELECT 1 FROM CONTACTS o WHERE o.Zone = ?)");
    TContact c = sample();
    const SqlStatement first = contacts().insertWhere(c, zoneFree, {*c.Zone});
    EXPECT_EQ(run(first), 1);
    c.ContactID = 8;
    const SqlStatement second = contacts().insertWhere(c, zoneFree, {*c.Zone});
    EXPECT_EQ(second.sql.constData(), first.sql.constData()) << "made once for the condition";
    EXPECT_EQ(second.values.size(), first.values.size());
    EXPECT_EQ(run(second), 0) << "the zone is taken: nothing written";
    c.Zone = 4;
    // The same condition as another text object of the same words: the same text.
    const QString copy(zoneFree.data(), zoneFree.size());
    EXPECT_EQ(contacts().insertWhere(c, copy, {*c.Zone}).sql.constData(), first.sql.constData());
    EXPECT_EQ(run(contacts().insertWhere(c, copy, {*c.Zone})), 1);
    EXPECT_TRUE(load(8));
}

// A table whose key the database draws: the insert leaves the key to it and
// answers the key drawn; two inserts get two keys.
TEST_P(ColumnMapTest, AnInsertDrawingTheKeyAnswersIt)
{
    const Dialect& d = db().dialect();
    db().execRaw(QStringLiteral("CREATE TABLE DRAWN (ContactID %1, Name %2, Zone INTEGER, CreditLimit DOUBLE PRECISION, "
                                "Balance DOUBLE PRECISION, IsActive SMALLINT, Created %3, Street %2, City %2)")
                     .arg(d.identityKey(), d.textType(60), d.dateTimeType()));
    static const ColumnMap<TContact> drawn = ColumnMap<TContact>(QStringLiteral("DRAWN"))
        .key("ContactID", &TContact::ContactID)
        .column("Name", &TContact::Name)
        .amount("Balance", &TContact::Balance);
    TContact c = sample();
    c.ContactID = 0;
    const SqlStatement s = drawn.insertDrawingKey(c);
    EXPECT_FALSE(s.sql.contains(QStringLiteral("(ContactID")));
    const int first = db().scalar(s.sql, s.values).toInt();
    const int second = db().scalar(s.sql, s.values).toInt();
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Balance FROM DRAWN WHERE ContactID = ?"), {second}).toDouble(), 1.01);
}

TEST_P(ColumnMapTest, TheColumnListIsTheWrittenColumnsKeyFirst)
{
    EXPECT_EQ(contacts().names(), QStringList({"ContactID", "Name", "Zone", "CreditLimit", "Balance", "IsActive",
                                               "Created", "Street", "City"}));
    EXPECT_EQ(contacts().columnList(QStringLiteral("c")).left(24), QStringLiteral("c.ContactID, c.Name, c.Z"));
    EXPECT_EQ(contacts().values(sample()).size(), contacts().names().size());
    // Every column, read-only ones too, for a SELECT of the table itself.
    EXPECT_TRUE(contacts().allColumnList(QStringLiteral("c")).endsWith(QStringLiteral("c.City, c.GroupName")));
}

TEST_P(ColumnMapTest, AnUpdateWritesOnlyWhatChangedAndKeepsWhatOthersWrote)
{
    const TContact stored = sample();
    insert(stored);
    // Another workstation sets the credit limit meanwhile.
    db().exec(QStringLiteral("UPDATE CONTACTS SET CreditLimit = 500 WHERE ContactID = 7"));

    TContact now = stored;
    now.Name = QStringLiteral("Βήτα");
    now.Home.City = QStringLiteral("Πάτρα");
    now.GroupName = QStringLiteral("never written");
    EXPECT_FALSE(contacts().sameStored(now, stored));
    const SqlStatement update = contacts().update(now, stored);
    EXPECT_EQ(update.sql, QStringLiteral("UPDATE CONTACTS SET Name = ?, City = ? WHERE ContactID = ?"));
    EXPECT_EQ(run(update), 1);

    const std::optional<TContact> back = load(7);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Name, QStringLiteral("Βήτα"));
    EXPECT_EQ(back->Home.City, QStringLiteral("Πάτρα"));
    EXPECT_EQ(back->Limit, 500.0);
}

TEST_P(ColumnMapTest, AnUnchangedUpdateStillTellsWhetherTheRowIsThere)
{
    TContact c = sample();
    c.Balance = 2.004;
    TContact same = c;
    same.Balance = 2.0; // the same cent
    same.GroupName = QStringLiteral("read-only columns do not count");
    EXPECT_TRUE(contacts().sameStored(c, same));
    insert(c);
    const SqlStatement touch = contacts().update(same, c, QStringLiteral("Zone = ?"), {3});
    EXPECT_EQ(touch.sql, QStringLiteral("UPDATE CONTACTS SET ContactID = ContactID WHERE ContactID = ? AND Zone = ?"));
    EXPECT_EQ(run(touch), 1);
    EXPECT_EQ(run(contacts().update(same, c, QStringLiteral("Zone = ?"), {4})), 0);
    EXPECT_EQ(run(contacts().remove(c)), 1);
    EXPECT_EQ(run(contacts().update(same, c)), 0);
}

TEST_P(ColumnMapTest, ReadingAColumnTheRowLacksIsAnError)
{
    insert(sample());
    const QString withoutCity = QStringLiteral("SELECT ContactID, Name, Zone, CreditLimit, Balance, IsActive, Created, "
                                               "Street, 'x' AS GroupName FROM CONTACTS");
    EXPECT_THROW(contacts().readFirst(db().exec(withoutCity)), DbError);
    EXPECT_THROW(contacts().readAll(db().exec(withoutCity)), DbError);
    const DbRow row = FirstRow(db().exec(withoutCity));
    EXPECT_THROW(contacts().read(row), DbError);
    EXPECT_THROW(row.value("City"), DbError);
    EXPECT_THROW(row.text("Citty"), DbError);
    EXPECT_EQ(row.text("name"), sample().Name); // names in any case

    // A row that was not found reads as NULL everywhere.
    const DbRow none = FirstRow(db().exec(withoutCity + QStringLiteral(" WHERE ContactID = 99")));
    EXPECT_FALSE(none.found());
    EXPECT_TRUE(none.isNull("City"));
}

TEST_P(ColumnMapTest, AllRowsAreReadInTheirOrder)
{
    for (int id : {3, 1, 2}) {
        TContact c = sample();
        c.ContactID = id;
        c.Zone.reset();
        insert(c);
    }
    const QList<TContact> all = contacts().readAll(db().exec(
        QStringLiteral("SELECT *, NULL AS GroupName FROM CONTACTS ORDER BY ContactID")));
    ASSERT_EQ(all.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all[i].ContactID, i + 1);
        EXPECT_FALSE(all[i].Zone);
        EXPECT_TRUE(all[i].GroupName.isNull());
    }
}

// The rows of AllRows find their columns as the record itself finds them: any
// case, the first of two columns of one name, an alias with a dot, a query with
// a column named in Greek, a name no column has.
TEST_P(ColumnMapTest, AllRowsFindTheirColumnsAsTheRecordFindsThem)
{
    for (int id : {1, 2}) {
        TContact c = sample();
        c.ContactID = id;
        insert(c);
    }
    const char* names[] = {"ContactID", "contactid", "NAME", "name", "Zone", "c.City", "C.CITY", "City",
                           "CreditLimit", "Street", "Nothing", "Zone "};
    for (const char* sql :
         {"SELECT ContactID, Name, Zone AS \"name\", Street AS \"c.City\", CreditLimit FROM CONTACTS ORDER BY ContactID",
          "SELECT ContactID, Name, Zone AS \"name\", Street AS \"Οδός\", CreditLimit FROM CONTACTS ORDER BY ContactID"}) {
        const std::vector<DbRow> rows = AllRows(db().exec(QString::fromUtf8(sql)));
        ASSERT_EQ(rows.size(), 2u) << sql;
        for (const DbRow& row : rows) {
            EXPECT_EQ(row.text("NAME"), sample().Name) << sql; // the first column of the name
            for (const char* name : names) {
                const int i = row.record().indexOf(QLatin1String(name));
                if (i < 0)
                    EXPECT_THROW(row.value(name), DbError) << sql << " " << name;
                else
                    EXPECT_EQ(row.value(name), row.record().value(i)) << sql << " " << name;
            }
        }
        EXPECT_EQ(rows[1].integer("contactID"), 2);
    }
}

QV_INSTANTIATE_ENGINES(ColumnMapTest);

} // namespace

// A stored date is read from its text's digits, without the time zone: the
// same day as the date-time reader's for every form the engines hand back,
// and an invalid date wherever that one is invalid.
TEST(StoredDates, TheDayIsTheDateTimeReadersDay)
{
    const QVariant cases[] = {
        QStringLiteral("2024-03-10 00:00:00.000"), QStringLiteral("2024-03-10 23:59:59.999"),
        QStringLiteral("2024-03-10 08:45:00"), QStringLiteral("2024-03-10T08:45:00.123"),
        QStringLiteral("2024-03-10T08:45:00"), QStringLiteral("2024-03-10"), QStringLiteral(" 2024-03-10 "),
        QStringLiteral("1899-12-30 08:45:00.000"), QStringLiteral("2024-02-29"), QStringLiteral("2023-02-29"),
        QStringLiteral("2024-13-01"), QStringLiteral("2024-03-10 24:00:00"), QStringLiteral("2024-03-10 12:60:00"),
        QStringLiteral("2024-3-10"), QStringLiteral("10/03/2024"), QStringLiteral(""), QStringLiteral("χθες"),
        QStringLiteral("2024-03-10T08:45:00Z"), QStringLiteral("2024-03-10 08:45:00.12"),
        QVariant(QDate(2024, 3, 10)), QVariant(QDateTime(QDate(2024, 3, 10), QTime(23, 30))), QVariant(),
        QVariant(QMetaType::fromType<QString>())};
    for (const QVariant& v : cases)
        EXPECT_EQ(StoredDate(v), StoredDateTime(v).date()) << v.toString().toStdString();
    EXPECT_EQ(StoredDate(QStringLiteral("2024-03-10 08:45:00.000")), QDate(2024, 3, 10));
}
