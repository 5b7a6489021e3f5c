/*
 * Checks how the schema script is cut and expanded, and what a database created from it holds. The
 * SchemaScript tests need no database: they pass short texts to splitStatements and expand and
 * compare the statements that come out. The SchemaTest cases start from the normal edition that
 * the fixture creates, and those that need the other edition or a failing script open a second
 * database of the same engine. Row counts for both editions come from one table, so a change to
 * the seed data has to be entered there.
 */
#include "tests/shell/SchemaFixture.h"

#include "shell/core/Errors.h"
#include "shell/db/Transaction.h"

#include <gtest/gtest.h>

using namespace qv;

// --- The script itself -------------------------------------------------------

TEST(SchemaScript, CutsOnlyAtLinesHoldingGoAlone)
{
    // Line ends are mixed on purpose, and the separator appears in three spellings and with blanks
    // around it. Two separators in a row give no empty statement, and GO inside a literal or after
    // other text does not cut. The blank line before the last SELECT stays in its statement.
    const QString script = QStringLiteral("SELECT 1\r\nGO\r\n  go  \nSELECT 'GO'\n-- ends with GO\nSELECT 2 -- GO\nGo\n\nSELECT 3");
    EXPECT_EQ(DatabaseSchema::splitStatements(script),
              QStringList({QStringLiteral("SELECT 1"), QStringLiteral("SELECT 'GO'\n-- ends with GO\nSELECT 2 -- GO"),
                           QStringLiteral("\nSELECT 3")}));
    EXPECT_EQ(DatabaseSchema::splitStatements(QStringLiteral("SELECT 1\nGO\n")), QStringList({QStringLiteral("SELECT 1")}));
    // A piece holding nothing but line ends is dropped, so a script of separators alone gives no
    // statements.
    EXPECT_TRUE(DatabaseSchema::splitStatements(QStringLiteral("GO\n\nGO")).isEmpty());
}

TEST(SchemaScript, PlaceholdersComeFromTheDialect)
{
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        const auto d = Dialect::create(engine);
        // The expected text is put together from the dialect's own answers, so this fixes which
        // placeholder calls which method and leaves the types to the dialect.
        EXPECT_EQ(DatabaseSchema::expand(QStringLiteral("CREATE TABLE T (A {IDENTITY}, B {TEXT:30}, C {MEMO}, D {DATETIME}, E {BOOL})"), *d),
                  QStringList(QStringLiteral("CREATE TABLE T (A %1, B %2, C %3, D %4, E %5)")
                                  .arg(d->identityKey(), d->textType(30), d->memoType(), d->dateTimeType(), d->booleanType())));
        // Colons separate the arguments and commas separate the columns within the last one.
        EXPECT_EQ(DatabaseSchema::expand(QStringLiteral("{UNIQUE_NULLS_EQUAL:IX:T:A,B}"), *d),
                  QStringList(d->uniqueIndexNullsEqual(QStringLiteral("IX"), QStringLiteral("T"), {QStringLiteral("A"), QStringLiteral("B")})));
        // A description with colons keeps them.
        const QString comment = d->columnComment(QStringLiteral("T"), QStringLiteral("B"), QStringLiteral("a: b"));
        // The result is a list because a placeholder can vanish. A dialect that returns no text
        // for column comments must yield no statement at all, not an empty one.
        EXPECT_EQ(DatabaseSchema::expand(QStringLiteral("{COMMENT:T:B:a: b}"), *d),
                  comment.isEmpty() ? QStringList() : QStringList(comment));
        // An unknown placeholder has to raise an error here instead of reaching the engine as part
        // of the SQL.
        EXPECT_THROW(DatabaseSchema::expand(QStringLiteral("{NOSUCH:x}"), *d), Error);
    }
    // The functions need statements on PostgreSQL but none on SQLite. Seven is the number of SQL
    // functions that SchemaFunctionsTest.cpp calls.
    EXPECT_TRUE(DatabaseSchema::expand(QStringLiteral("{FUNCTIONS}"), *Dialect::create(Engine::SQLite)).isEmpty());
    EXPECT_GE(DatabaseSchema::expand(QStringLiteral("{FUNCTIONS}"), *Dialect::create(Engine::PostgreSQL)).size(), 7);
}

TEST(SchemaScript, BothEditionsAreCompiledIn)
{
    const QString normal = DatabaseSchema::scriptFor(DatabaseSchema::NormalEdition);
    const QString doctors = DatabaseSchema::scriptFor(DatabaseSchema::DoctorsEdition);
    EXPECT_TRUE(normal.contains(QStringLiteral("CREATE TABLE INVOICES")));
    EXPECT_TRUE(normal.contains(QStringLiteral("Πελάτης Χονδρικής")));
    // The demonstration customer belongs to the normal edition alone, which agrees with the
    // customer counts 2 and 0 below.
    EXPECT_FALSE(doctors.contains(QStringLiteral("Πελάτης Χονδρικής")));
    EXPECT_TRUE(doctors.contains(QStringLiteral("ΙΑΤΡΙΚΕΣ ΥΠΗΡΕΣΙΕΣ")));
    EXPECT_EQ(DatabaseSchema::scriptFor(7), normal); // any other value: the normal edition
}

// --- A new database ------------------------------------------------------------

using test::SchemaTest;

// The number of rows a table holds straight after creation, for each edition. Tables that start
// empty are listed with 0, so that a missing table is noticed too.
struct SeedCount {
    const char* table;
    int normal;
    int doctors;
};

// Every count follows the row lists of the seed data.
const SeedCount kSeedCounts[] = {
    {"NewMyDataSeries", 1, 1}, {"DBVersion", 1, 1}, {"VATSTATUS", 3, 3}, {"TAKINGSTYPES", 2, 2},
    {"AADE_CharsCategory", 28, 28}, {"AADE_CharsType", 108, 108}, {"COUNTRY", 249, 249}, {"MTRACNCATEGS", 6, 6},
    {"CUSTACNCATEGS", 6, 6}, {"AADE_InvoiceTypes", 24, 24}, {"AADE_VatExemptionCategory", 27, 27},
    {"AADE_PaymentMethodTypes", 5, 5}, {"AADE_MovePerpose", 8, 8}, {"SHIPKINDS", 7, 7}, {"AADE_MeasurmentUnit", 3, 3},
    {"AADE_EXPENSES_TYPES", 5, 5}, {"AADE_EXPENSES_CATEGORIES", 48, 48}, {"PriceCategs", 12, 12},
    {"AADE_VatCategories", 8, 8}, {"VAT", 10, 10}, {"GSISSERIES", 108, 108}, {"MTRUNITS", 11, 11},
    {"DOYDATA", 120, 120}, {"COMPANY", 1, 1}, {"PAYMENT", 8, 8}, {"EXPENSES", 1, 1}, {"SERIES", 48, 30},
    {"APPLPARAMS", 1, 1}, {"CUSTOMERS", 2, 0}, {"MTRLS", 5, 1}, {"SRPRINTFORMS", 12, 2}, {"SENDMAILPARAMS", 0, 0},
    {"SQNS", 0, 0}, {"INVOICES", 0, 0}, {"INVLINES", 0, 0}, {"EXPENSESANAL", 0, 0}, {"INVSIGNATURES", 0, 0},
    {"TAKINGS", 0, 0}, {"SENDMAIL", 0, 0}, {"MyData_DocHeader", 0, 0}, {"MyData_DocLines", 0, 0},
    {"MyData_DocExpLines", 0, 0}, {"MyData_DocClass", 0, 0}, {"DB_Errors", 0, 0},
};

// Both edition tests go through this list, so a new view has to be added here to be checked.
const char* const kViews[] = {"V_MTRLS", "V_MTRLINES", "V_InvoiceVat", "V_INVOICES", "V_InvoiceVat_VatAnal",
                              "V_INVOICES_VATANAL", "V_InvoiceVat_VatAnal_myDATA", "V_INVOICES_VATANAL_myDATA",
                              "V_CUST_TAKINGS", "V_EXPENSESANAL"};

TEST_P(SchemaTest, NormalEditionHoldsEveryTableViewAndItsSeedRows)
{
    // Guards the list itself: when an entry is added or lost, this number has to be changed
    // knowingly.
    EXPECT_EQ(std::size(kSeedCounts), 44u);
    for (const SeedCount& s : kSeedCounts)
        EXPECT_EQ(count(QLatin1String(s.table)), s.normal) << s.table;
    for (const char* view : kViews) {
        // tableExists is asked about views here, so it has to answer for them as well as for
        // tables.
        EXPECT_TRUE(db().tableExists(QLatin1String(view))) << view;
        // Existence is not enough: SQLite accepts a view whose columns or tables do not resolve
        // and reports that only when the view is read.
        EXPECT_NO_THROW(db().exec(QStringLiteral("SELECT * FROM ") + QLatin1String(view))) << view;
    }
    const QString company = db().scalar(QStringLiteral("SELECT NAME FROM COMPANY WHERE COMPANY = 1")).toString();
    EXPECT_EQ(company, QStringLiteral("Εταιρεία προς επίδειξη"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT VersionId FROM DBVersion")).toInt(), 0);
}

TEST_P(SchemaTest, DoctorsEditionDiffersOnlyInItsRows)
{
    // db() already holds the normal edition from SetUp, so the other edition needs a database of
    // its own. The fixture's count() reads db() and cannot be used on it.
    test::TestDatabase other(engine());
    DatabaseSchema::create(other.db(), DatabaseSchema::DoctorsEdition);
    Database& d = other.db();
    for (const SeedCount& s : kSeedCounts)
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(s.table)).toInt(), s.doctors) << s.table;
    QSqlQuery p = d.exec(QStringLiteral("SELECT SeriesID, ProgramType, FooterMessage FROM APPLPARAMS"));
    ASSERT_TRUE(p.next());
    // The default series differs between the editions: 7103 here, 7203 in the normal one.
    EXPECT_EQ(p.value(0).toInt(), 7103);
    EXPECT_EQ(p.value(1).toInt(), 1);
    EXPECT_TRUE(p.value(2).isNull());
    // Closes the result before further statements run, so that no open cursor stays on the
    // connection.
    p.finish();
    // The limit leaves out the series from 9000 up, such as 9401 and 9414.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM SERIES WHERE IsActive = 1 AND SeriesID < 9000")).toInt(), 4);
    QSqlQuery s = d.exec(QStringLiteral("SELECT UsePrice, RetailVatMode, MyData_sendDoc, MyData_vatExemptionCategory "
                                        "FROM SERIES WHERE SeriesID = 7103"));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(0).toInt(), 1);
    EXPECT_EQ(s.value(1).toInt(), 0);
    EXPECT_EQ(s.value(2).toInt(), 1);
    EXPECT_EQ(s.value(3).toInt(), 7);
    s.finish();
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT RetailVatMode FROM SERIES WHERE SeriesID = 9414")).toInt(), 0);
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT MtrlDesc FROM MTRLS WHERE MtrlID = 1")).toString(),
              QStringLiteral("ΙΑΤΡΙΚΕΣ ΥΠΗΡΕΣΙΕΣ"));
    for (const char* view : kViews)
        EXPECT_TRUE(d.tableExists(QLatin1String(view))) << view;
}

TEST_P(SchemaTest, SeedRowsFollowTheirRules)
{
    // Turns each answer into text, where NULL and empty text look the same. The checks for NULL at
    // the end therefore ask the scalar directly.
    auto value = [&](const QString& sql) { return db().scalar(sql).toString(); };
    // The key follows from the code. E3 codes start at 1000000 and add the first number times 1000
    // plus the second: 561 and 003 give 1561003, and 106 alone gives 1106000. VAT codes add their
    // number to 3000000, so 361 gives 3000361.
    EXPECT_EQ(value("SELECT MyData_CharsTypeID FROM AADE_CharsType WHERE MyData_CharsTypeCode = 'E3_561_003'"), "1561003");
    EXPECT_EQ(value("SELECT MyData_CharsTypeID FROM AADE_CharsType WHERE MyData_CharsTypeCode = 'VAT_361'"), "3000361");
    EXPECT_EQ(value("SELECT MyData_CharsTypeID FROM AADE_CharsType WHERE MyData_CharsTypeCode = 'E3_106'"), "1106000");
    EXPECT_EQ(value("SELECT COUNT(*) FROM AADE_CharsType WHERE MyData_CharsTypeCode IS NULL"), "3");
    EXPECT_EQ(value("SELECT MyData_CharsCategoryName FROM AADE_CharsCategory WHERE MyData_CharsCategoryID = 1000"),
              QStringLiteral("----------- ΕΣΟΔΑ -----------------------------------"));
    EXPECT_EQ(value("SELECT CountryInterCode FROM COUNTRY WHERE CountryID = 1000"), "GR");
    EXPECT_EQ(value("SELECT CountryName FROM COUNTRY WHERE CountryID = 1000"), QStringLiteral("ΕΛΛΑΔΑ"));
    EXPECT_EQ(value("SELECT CountryInterCode FROM COUNTRY WHERE CountryID = 1027"), "FI");
    EXPECT_EQ(value("SELECT CountryInterCode FROM COUNTRY WHERE CountryID = 1046"), "MK");
    // Keys run from 1000 to 1248, which is room for exactly the 249 seeded countries. With 249
    // distinct codes, none of them appears twice.
    EXPECT_EQ(value("SELECT MAX(CountryID) FROM COUNTRY"), "1248");
    EXPECT_EQ(value("SELECT COUNT(DISTINCT CountryInterCode) FROM COUNTRY"), "249");
    EXPECT_EQ(value("SELECT DOYNAME FROM DOYDATA WHERE DOYDATA = 1101"), QStringLiteral("Α ΑΘΗΝΩΝ"));
    EXPECT_EQ(value("SELECT MAX(DOYDATA) FROM DOYDATA"), "9421");
    // Key 14 belongs to type 1 and has category number 15, so the key of a row must not be taken
    // for its category number.
    EXPECT_EQ(value("SELECT MyData_ExpType FROM AADE_EXPENSES_CATEGORIES WHERE MyData_ExpCatId = 14"), "1");
    EXPECT_EQ(value("SELECT MyData_ExpCategory FROM AADE_EXPENSES_CATEGORIES WHERE MyData_ExpCatId = 14"), "15");
    EXPECT_EQ(value("SELECT GsisSeriesName FROM GSISSERIES WHERE GsisSeriesID = 215"),
              QStringLiteral("ΕΙΔΙΚΟ ΑΚΥΡΩΤΙΚΟ ΣΤΟΙΧΕΙΟ"));
    EXPECT_EQ(value("SELECT SeriesID FROM APPLPARAMS"), "7203");
    EXPECT_EQ(value("SELECT IsActive FROM SERIES WHERE SeriesID = 7202"), "1");
    // Every cancellation series moves quantity and value against its document
    // series and numbers from the counter of 9401.
    EXPECT_EQ(value("SELECT COUNT(*) FROM SERIES d JOIN SERIES c ON c.SeriesID = d.CnSeries "
                    "WHERE c.SrQtyMv = -d.SrQtyMv AND c.SrValMv = -d.SrValMv AND c.SrSaleMv = 160 "
                    "AND COALESCE(c.SSeries, c.SeriesID) = 9401"),
              "23");
    // This series names another one in SSeries, the column the check above reads as the owner of
    // the counter.
    EXPECT_EQ(value("SELECT SSeries FROM SERIES WHERE SeriesID = 7308"), "7301");
    EXPECT_EQ(value("SELECT SeriesSr FROM SERIES WHERE SeriesID = 9415"), "");
    EXPECT_TRUE(db().scalar("SELECT SeriesSr FROM SERIES WHERE SeriesID = 9414").isNull());
    // The rate in force has no end date, which is how VatPercent can still answer for days after
    // the last change.
    EXPECT_TRUE(db().scalar("SELECT EndDate FROM VAT WHERE VatID = 3 AND VatPercent = 24").isNull());
}

TEST_P(SchemaTest, UniqueIndexesRefuseDuplicates)
{
    const QString addVat = QStringLiteral("INSERT INTO VAT (VatID, VatPercent, VatLowPercent, EndDate, VatName) VALUES (?, 1, 1, ?, 'x')");
    // A second open-ended row of a category: NULL end dates count as equal.
    EXPECT_THROW(db().exec(addVat, {3, QVariant()}), DbError);
    // The key is the category together with the end date: another date is accepted for category 3,
    // the same date a second time is not. Category 5 has no rates yet and may take an open-ended
    // one.
    EXPECT_NO_THROW(db().exec(addVat, {3, QDate(2030, 1, 1)}));
    EXPECT_THROW(db().exec(addVat, {3, QDate(2030, 1, 1)}), DbError);
    EXPECT_NO_THROW(db().exec(addVat, {5, QVariant()}));

    const QString addMaterial = QStringLiteral("INSERT INTO MTRLS (Kind, MtrlCode, MtrlDesc, VatCat, MtrunitID) VALUES (1, ?, 'x', 3, ?)");
    // Material codes ignore case for Greek letters too, accents included. The row keeps this mixed
    // spelling, yet the look-up by capitals further down finds it, with key 6 after the five
    // seeded materials.
    EXPECT_NO_THROW(db().exec(addMaterial, {QStringLiteral("ab-Γάμμα"), 1}));
    EXPECT_THROW(db().exec(addMaterial, {QStringLiteral("AB-ΓΆΜΜΑ"), 1}), DbError);
    // A seeded material already has this code.
    EXPECT_THROW(db().exec(addMaterial, {QStringLiteral("000001"), 1}), DbError);
    // The unit column of materials holds one byte.
    EXPECT_THROW(db().exec(addMaterial, {QStringLiteral("wide unit"), 256}), DbError);
    // Identity keys go on after the seeded ones.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MtrlID FROM MTRLS WHERE MtrlCode = ?"), {QStringLiteral("AB-ΓΆΜΜΑ")}).toInt(), 6);

    // The key 99 is new, so the refusal comes from the file name; in the next statement it is
    // likewise the code 215 that repeats, not the key.
    EXPECT_THROW(db().exec(QStringLiteral("INSERT INTO SRPRINTFORMS (SrFormID, SrFileName, SrName) VALUES (99, '_DA', 'x')")), DbError);
    EXPECT_THROW(db().exec(QStringLiteral("INSERT INTO GSISSERIES (GsisSeriesID, GsisSeriesCode, GsisSeriesName) VALUES (9999, 215, 'x')")),
                 DbError);
    EXPECT_NO_THROW(db().exec(QStringLiteral("INSERT INTO CUSTOMERS (CustName, LowVat) VALUES ('Νέος', 0)")));
    // Two customers are seeded, so the new one gets key 3.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MAX(CustID) FROM CUSTOMERS")).toInt(), 3);
}

TEST_P(SchemaTest, DeletesCascadeWhereTheKeysSaySo)
{
    addInvoice(1, 7202, QDate(2024, 3, 1));
    addInvoice(2, 7202, QDate(2024, 3, 1));
    addLine(1, 1, 4, 1, 10, 10, 3);
    // Both rows have line number 1, which is allowed because they belong to different documents.
    db().exec(QStringLiteral("INSERT INTO EXPENSESANAL (ExpAnalLineID, InvId, ExpID, ExpVal, ExpType) VALUES (1, 1, 1, -2, 1), (1, 2, 1, -2, 1)"));
    db().exec(QStringLiteral("INSERT INTO INVSIGNATURES (InvID, Signature, CopyNum) VALUES (1, 'sig', 1)"));
    const QString mail = QStringLiteral("INSERT INTO SENDMAIL (SendDate, SendStatus, InvID, CustID, ReceiptName, ReceiptMail, PdfName) "
                                        "VALUES (?, 0, ?, 1, 'a', 'a@example.com', 'a.pdf')");
    db().exec(mail, {QDateTime(QDate(2024, 3, 1), QTime(10, 0)), 1});
    // Only the date differs from the first mail, so a document cannot have a second row just by
    // being sent on another day.
    EXPECT_THROW(db().exec(mail, {QDateTime(QDate(2024, 3, 2), QTime(10, 0)), 1}), DbError); // IX_SENDMAIL1

    // A charge that a document uses cannot go; a customer with mail rows neither.
    EXPECT_THROW(db().exec(QStringLiteral("DELETE FROM EXPENSES WHERE ExpID = 1")), DbError);
    // Customer 1 is named by the mail row above. Customer 2 has none and can be deleted further
    // down.
    EXPECT_THROW(db().exec(QStringLiteral("DELETE FROM CUSTOMERS WHERE CustID = 1")), DbError);

    db().exec(QStringLiteral("DELETE FROM INVOICES WHERE InvID = 1"));
    EXPECT_EQ(count("INVLINES"), 0);
    // The row that remains belongs to document 2, so the cascade stays within the deleted
    // document.
    EXPECT_EQ(count("EXPENSESANAL"), 1);
    EXPECT_EQ(count("INVSIGNATURES"), 0);
    EXPECT_EQ(count("SENDMAIL"), 0);

    // Deleting a charge no document uses takes the materials that carry it.
    db().exec(QStringLiteral("DELETE FROM INVOICES"));
    // The remaining documents had to go first, because a charge in use cannot be deleted. Two of
    // the five seeded materials now carry the charge, which leaves 3 after the delete.
    db().exec(QStringLiteral("UPDATE MTRLS SET ExpID = 1 WHERE MtrlID IN (2, 3)"));
    db().exec(QStringLiteral("DELETE FROM EXPENSES WHERE ExpID = 1"));
    EXPECT_EQ(count("MTRLS"), 3);

    // A customer's ledger rows go with the customer.
    db().exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, TKTypeID) "
                             "VALUES (2, ?, 1, 0, 5, 1000)"),
              {QDate(2024, 3, 1)});
    db().exec(QStringLiteral("DELETE FROM CUSTOMERS WHERE CustID = 2"));
    EXPECT_EQ(count("TAKINGS"), 0);

    db().exec(QStringLiteral("DELETE FROM AADE_EXPENSES_TYPES WHERE MyData_ExpType = 4"));
    // Four of the 48 seeded categories belong to type 4 and go with it.
    EXPECT_EQ(count("AADE_EXPENSES_CATEGORIES"), 44);

    // A staging header owns its lines, charge lines and classifications.
    db().exec(QStringLiteral("INSERT INTO MyData_DocHeader (MyData_DHSeriesSr, MyData_DHinvAA, MyData_DHissueDate) VALUES ('A', 1, ?)"),
              {QDate(2024, 3, 1)});
    // The detail rows need the generated key of their header, and this is the only header in the
    // database.
    const int header = db().scalar(QStringLiteral("SELECT MAX(MyData_DHID) FROM MyData_DocHeader")).toInt();
    db().exec(QStringLiteral("INSERT INTO MyData_DocLines (MyData_DHID, MyData_DLID, MyData_DLlineNum) VALUES (?, 1, 1)"), {header});
    db().exec(QStringLiteral("INSERT INTO MyData_DocExpLines (MyData_DHID, MyData_DELID, MyData_DELlineNum) VALUES (?, 1, 1)"), {header});
    db().exec(QStringLiteral("INSERT INTO MyData_DocClass (MyData_DHID, MyData_DLID, MyData_DCID, MyData_DClineNum) VALUES (?, 1, 1, 1)"),
              {header});
    db().exec(QStringLiteral("DELETE FROM MyData_DocHeader"));
    // Counts cannot be negative, so a sum of 0 means that each of the three tables is empty.
    EXPECT_EQ(count("MyData_DocLines") + count("MyData_DocExpLines") + count("MyData_DocClass"), 0);
}

TEST_P(SchemaTest, AFailingStatementLeavesNothingBehind)
{
    test::TestDatabase other(engine());
    // Because the clash comes at the last table, nearly the whole script has run by then and there
    // is much to undo.
    other.db().execRaw(QStringLiteral("CREATE TABLE MyData_DocClass (X INTEGER)")); // the script's last table clashes
    try {
        DatabaseSchema::create(other.db(), DatabaseSchema::NormalEdition);
        // FAIL ends the test here, so the checks below run only after the expected error.
        FAIL() << "the clash must raise";
    } catch (const DbError& e) {
        // The message has to quote the statement that failed, so that the place in a long script
        // can be found.
        EXPECT_TRUE(e.message().contains(QStringLiteral("Λάθος κατά την εκτέλεση του SQL: CREATE TABLE MyData_DocClass")))
            << e.message().toStdString();
    }
    // SERIES is created earlier in the script, so its absence shows that the tables made before
    // the error were rolled back.
    EXPECT_FALSE(other.db().tableExists(QStringLiteral("SERIES")));
    // The transaction must be closed as well, or later work on this connection would still run
    // inside the failed one.
    EXPECT_FALSE(Transaction::active(other.db()));
}

// Also supplies the engines for the SchemaTest cases written in SchemaFunctionsTest.cpp, which
// belong to the same suite.
QV_INSTANTIATE_ENGINES(SchemaTest);
