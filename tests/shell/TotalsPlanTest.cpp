// The reads of one document's totals that issuing, saving, staging and the
// myDATA request make must reach the document's rows through keys and
// indexes on SQLite: a plan that reads the whole of INVOICES, INVLINES or
// EXPENSESANAL adds up every document of the company for each read, and
// grows slower with every document issued.
#include "shell/db/Numbering.h"
#include "tests/support/TestDatabase.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace qv;

namespace {

const char* const kBigTables[] = {"INVOICES", "INVLINES", "EXPENSESANAL"};

// The tables among kBigTables that the statement reads from start to end,
// itself or through one of their indexes. Taken from the program SQLite
// compiles (EXPLAIN): a cursor opened on the table or an index of it that is
// positioned with Rewind or Last walks the whole b-tree; a search uses Seek...
QStringList scannedTables(Database& db, const QString& sql, const QVariantList& values)
{
    QHash<int, QString> tableOfRoot;
    QSqlQuery roots = db.exec(QStringLiteral("SELECT rootpage, tbl_name FROM sqlite_schema WHERE rootpage > 0"));
    while (roots.next())
        tableOfRoot.insert(roots.value(0).toInt(), roots.value(1).toString().toUpper());
    roots.finish();

    QHash<int, QString> tableOfCursor;
    QSet<QString> scanned;
    QSqlQuery program = db.exec(QStringLiteral("EXPLAIN ") + sql, values);
    while (program.next()) {
        const QString opcode = program.value(1).toString();
        const int p1 = program.value(2).toInt();
        if (opcode == QLatin1String("OpenRead") || opcode == QLatin1String("ReopenIdx"))
            tableOfCursor.insert(p1, tableOfRoot.value(program.value(3).toInt()));
        else if ((opcode == QLatin1String("Rewind") || opcode == QLatin1String("Last")) && tableOfCursor.contains(p1))
            scanned.insert(tableOfCursor.value(p1));
    }
    QStringList result;
    for (const char* table : kBigTables)
        if (scanned.contains(QLatin1String(table)))
            result << QLatin1String(table);
    return result;
}

QString queryPlan(Database& db, const QString& sql, const QVariantList& values)
{
    QString text;
    QSqlQuery q = db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values);
    while (q.next())
        text += QStringLiteral("  ") + q.value(3).toString() + QLatin1Char('\n');
    return text;
}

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
    const QString sql = TakenNumberSql(db.dialect());
    const QVariantList values{1, 7, QDate(2024, 1, 1), QDate(2025, 1, 1)};
    const QString plan = queryPlan(db, sql, values);
    EXPECT_TRUE(plan.contains(QRegularExpression(QStringLiteral(R"(SEARCH i USING (COVERING )?INDEX \w+ \(InvNum=\?)"))))
        << plan.toStdString();
    EXPECT_EQ(scannedTables(db, sql, values).join(QStringLiteral(", ")).toStdString(), "") << plan.toStdString();
}
