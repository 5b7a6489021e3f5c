/*
 * Gives a schema test a freshly created database, plus helpers that insert invoices and lines and
 * count rows, all through db().
 */
#pragma once

#include "shell/db/DatabaseSchema.h"
#include "tests/support/TestDatabase.h"

#include <QDate>
#include <QSqlQuery>

namespace qv::test {

// A new company database of the normal edition on the engine under test.
class SchemaTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so this one has to stop
        // as well before it touches db().
        if (IsSkipped())
            return;
        DatabaseSchema::create(db(), DatabaseSchema::NormalEdition);
    }

    // The condition goes into the SQL as it stands, so the caller quotes its own literals; the
    // table name passes CheckedIdentifier first.
    int count(const QString& table, const QString& where = {})
    {
        return db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + CheckedIdentifier(table)
                    + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .toInt();
    }

    // A document with only what the tables require; lines and charges are added apart.
    void addInvoice(int invId, int seriesId, const QDate& date, const QVariant& paymentId = 1000, int custId = 1,
                    int invNum = 0)
    {
        // An empty QVariant as paymentId stores NULL, and the default number 0 shows up in printed
        // codes such as "ΑΛΠ-0".
        db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat) "
                                 "VALUES (?, ?, ?, ?, ?, ?, 0)"),
                  {invId, seriesId, invNum, date, custId, paymentId});
    }

    void addLine(int lineId, int invId, int mtrlId, double qty, double price, double amount, int vatCat,
                 const QVariant& discountPercent = {})
    {
        db().exec(QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, Qty, Price, Amount, VatCat, LnDiscAmount) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {lineId, invId, mtrlId, qty, price, amount, vatCat, discountPercent});
    }
};

} // namespace qv::test
