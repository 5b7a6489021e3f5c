// The reads of one document's totals that issuing, saving, staging and the
// myDATA request make must reach the document's rows through keys and
// indexes on SQLite: a plan that reads the whole of INVOICES, INVLINES or
// EXPENSESANAL adds up every document of the company for each read, and
// grows slower with every document issued.
#include "shell/db/Numbering.h"
#include "tests/support/QueryPlan.h"
#include "tests/support/TestDatabase.h"

#include <QDate>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace qv;

namespace {

const QStringList kBigTables = {QStringLiteral("INVOICES"), QStringLiteral("INVLINES"), QStringLiteral("EXPENSESANAL")};

QStringList scannedTables(Database& db, const QString& sql, const QVariantList& values)
{
    return test::ScannedTables(db, sql, values, kBigTables);
}

QString queryPlan(Database& db, const QString& sql, const QVariantList& values) { return test::QueryPlan(db, sql, values); }

} // namespace

TEST(TotalsPlan, OneDocumentsTotalsAreReadThroughItsKeysOnSQLite)
{
    test::TestDatabase database(Engine::SQLite);
    Database& db = database.db();
    test::CreateCompanySchema(db);

    struct Read {
        const char* sql;
        QVariantList values;
    } const reads[] = {
        // issuing: the ledger rows
        {"SELECT SrValMv, TotAmount, PrintName, SeriesSr, isAutoPayment FROM V_INVOICES "
         "WHERE InvID = ? AND InvNum = ? AND CustID = ?",
         {1, 1, 1}},
        // saving: the VAT analysis shown after a save
        {"SELECT VatPerc, SUM(Qty) AS Qty, SUM(NetAmount) AS NetAmount, SUM(Amount) AS Amount, SUM(VatAmount) AS "
         "VatAmount, SUM(PayAmount + VatAmount) AS TotAmount FROM V_InvoiceVat WHERE InvID = ? GROUP BY VatPerc "
         "ORDER BY VatPerc",
         {1}},
        // a document as the source of another one
        {"SELECT i.*, v.InvCode, v.TotQty, v.TotAmount FROM V_INVOICES v INNER JOIN INVOICES i ON i.InvID = v.InvID "
         "WHERE v.InvID = ?",
         {1}},
        // staging: the document, its analysis and the classification rows
        {"SELECT * FROM V_INVOICES WHERE InvID = ?", {1}},
        {"SELECT * FROM V_INVOICES_VATANAL WHERE InvID = ? ORDER BY RowKind, InvLineID", {1}},
        {"SELECT * FROM V_INVOICES_VATANAL_myDATA WHERE InvID = ? AND MyData_VatId = ? AND InvLineID = ? "
         "ORDER BY TotQty DESC, VatPerc ASC",
         {1, 1, 1}},
        {"SELECT * FROM V_INVOICES_VATANAL_myDATA_grp1 WHERE InvID = ? AND MyData_VatId = ? AND InvLineID = ? "
         "ORDER BY TotQty DESC, VatPerc ASC",
         {1, 1, 1}},
        {"SELECT MtrlAcnID FROM V_MTRLINES WHERE InvID = ? AND InvLineID = ?", {1, 1}},
        {"SELECT vi.InvID, vi.MyData_sendDoc, t.MyData_invoiceTypeType FROM V_INVOICES vi "
         "LEFT JOIN AADE_InvoiceTypes t ON t.MyData_invoiceTypeID = vi.MyData_invoiceTypeID WHERE vi.InvID = ?",
         {1}},
        // the myDATA request: the amount paid
        {"SELECT InvID, TotAmount FROM V_INVOICES WHERE InvID = ?", {1}},
    };
    for (const Read& read : reads) {
        const QString sql = QString::fromUtf8(read.sql);
        EXPECT_EQ(scannedTables(db, sql, read.values).join(QStringLiteral(", ")).toStdString(), "")
            << "scanned by " << sql.toStdString() << "\n" << queryPlan(db, sql, read.values).toStdString();
    }
}

// Numbering a document asks whether its number is taken in the year: the
// search goes straight to the number, not through every document of the
// series in that year (which grows with each document issued).
TEST(TotalsPlan, TheTakenNumberCheckSeeksTheNumberOnSQLite)
{
    test::TestDatabase database(Engine::SQLite);
    Database& db = database.db();
    test::CreateCompanySchema(db);
    const QString sql = SeriesNumberDrawSql();
    const QVariantList values{7202, QDate(2024, 1, 1), QDate(2025, 1, 1)};
    const QString plan = queryPlan(db, sql, values);
    EXPECT_TRUE(plan.contains(QRegularExpression(QStringLiteral(R"(SEARCH i USING (COVERING )?INDEX \w+ \(InvNum=\?)"))))
        << plan.toStdString();
    EXPECT_EQ(scannedTables(db, sql, values).join(QStringLiteral(", ")).toStdString(), "") << plan.toStdString();
}

// The same on PostgreSQL, in the plan the server keeps for the draw once the
// driver has run it a few times (made without the values) over a company's
// statistics. (Over tables never analysed, or analysed empty, the plans
// hardly differ in cost and the server may keep one that reads the whole year: a
// benchmark on a new company measures that plan until the tables are analysed.)
TEST(TotalsPlan, TheTakenNumberCheckSeeksTheNumberOnPostgreSQL)
{
    if (!test::TestDatabase::available(Engine::PostgreSQL))
        GTEST_SKIP() << "QV_TEST_PG is not set";
    test::TestDatabase database(Engine::PostgreSQL);
    Database& db = database.db();
    test::CreateCompanySchema(db);
    db.execRaw(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat) "
                              "SELECT g, 7202 + g % 2, (g + 1) / 2, TIMESTAMP '2024-01-01' + g * INTERVAL '1 hour', 2, 1000, 0 "
                              "FROM generate_series(1, 8000) g"));
    db.execRaw(QStringLiteral("ANALYZE"));
    const QStringList plan = test::GenericPlan(db, SeriesNumberDrawSql(), {7202, QDate(2024, 1, 1), QDate(2025, 1, 1)});
    bool sought = false;
    for (int i = 0; i < plan.size(); ++i) {
        if (!plan[i].contains(QRegularExpression(QStringLiteral(R"(Scan using \S+ on invoices )"))))
            continue;
        for (int j = i + 1; j < plan.size() && !plan[j].contains(QStringLiteral("->")); ++j)
            sought = sought || plan[j].contains(QRegularExpression(QStringLiteral(R"(Index Cond: \(+invnum = )")));
    }
    EXPECT_TRUE(sought) << plan.join(QLatin1Char('\n')).toStdString();
}

// The indexes on a document's carrier and a ledger row's card payment hold
// only the rows that have one (most have none, and each of them added an
// entry to the same last page of the index, on every workstation at once): a
// search for a carrier or a payment seeks through them, one for the rows
// without any finds no index that holds them.
TEST(TotalsPlan, TheCarrierAndCardPaymentIndexesHoldOnlyTheRowsThatHaveOne)
{
    for (const Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        if (!test::TestDatabase::available(engine))
            continue;
        SCOPED_TRACE(engine == Engine::SQLite ? "SQLite" : "PostgreSQL");
        test::TestDatabase database(engine);
        Database& db = database.db();
        test::CreateCompanySchema(db);
        struct Read {
            const char* table;
            const char* sql;
            QVariantList values;
            bool sought;
        } const reads[] = {
            {"INVOICES", "SELECT COUNT(*) AS CarrierCnt FROM INVOICES WHERE CarrierID = ?", {1}, true},
            {"TAKINGS", "SELECT 1 FROM TAKINGS WHERE POSPmntID = ?", {1}, true},
            {"INVOICES", "SELECT COUNT(*) FROM INVOICES WHERE CarrierID IS NULL", {}, false},
            {"TAKINGS", "SELECT 1 FROM TAKINGS WHERE POSPmntID IS NULL", {}, false},
        };
        for (const Read& read : reads) {
            const QString sql = QString::fromUtf8(read.sql);
            const QStringList table{QString::fromUtf8(read.table)};
            const QStringList whole = engine == Engine::PostgreSQL
                                          ? test::UnindexedTables(db, sql, read.values, table)
                                          : test::ScannedTables(db, sql, read.values, table);
            EXPECT_EQ(whole.isEmpty(), read.sought) << sql.toStdString() << "\n"
                                                    << queryPlan(db, sql, read.values).toStdString();
        }
    }
}
