#pragma once

// Documents for the benchmarks, entered with plain prepared inserts: invoices
// (7202) with every kind of row, retail receipts (7102), service invoices
// (7204) and credit notes (7301) mixed in, 2 to 5 lines, some line and
// document discounts, charge lines and document charges, over the twelve
// months of 2024; a few unusual ones too (no lines at all, a document charge
// without VAT category, a charge whose charge has no VAT category).
#include "shell/core/Rounding.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <map>
#include <random>
#include <stdexcept>

namespace qv::bench {

// The charges the filled documents use besides the seeded ones: two of their
// own, and the company's usual three (2, 4, 5) where the database lacks them.
inline void AddBenchCharges(Database& db)
{
    db.exec(QStringLiteral(
        "INSERT INTO EXPENSES (ExpID, ExpName, MyData_ExpType, MyData_ExpCatId, ExpVatCat, ExpVal, ExpCalcMethod, "
        "ExpType, ExpIsActive, ExpReducesAmount) VALUES "
        "(20, 'Τέλος χωρίς κατηγορία', 2, 44, NULL, 0, 0, 4, 1, 1), "
        "(21, 'Παρακράτηση φόρου 20%', 1, NULL, 0, 20, 2, 1, 1, 0)"));
    db.exec(QStringLiteral(
        "INSERT INTO EXPENSES (ExpID, ExpName, MyData_ExpType, MyData_ExpCatId, ExpVatCat, ExpVal, ExpCalcMethod, "
        "ExpType, ExpIsActive) SELECT c.ExpID, c.ExpName, c.ExpType, c.CatId, c.VatCat, c.Val, c.Method, c.Kind, 1 "
        "FROM (SELECT 2 AS ExpID, 'Λοιπά τέλη' AS ExpName, 2 AS ExpType, 44 AS CatId, 3 AS VatCat, 0 AS Val, "
        "0 AS Method, 4 AS Kind "
        "UNION ALL SELECT 4, 'Χαρτόσημο 3,6%', 4, 41, 0, 3.6, 2, 3 "
        "UNION ALL SELECT 5, 'Κράτηση', 5, NULL, 0, 0, 0, 0) c "
        "WHERE NOT EXISTS (SELECT 1 FROM EXPENSES e WHERE e.ExpID = c.ExpID)"));
}

// Enters the documents firstInvId .. firstInvId + documents - 1 in one
// transaction; the module draws keys and numbers after them.
inline void FillBenchDocuments(Database& db, int documents, int firstInvId)
{
    std::mt19937 rnd(20240310);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(rnd); };
    QSqlDatabase c = db.connection();
    QSqlQuery doc(c), line(c), charge(c);
    doc.prepare(QStringLiteral(
        "INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat, DiscPerc, Expences, "
        "ExpVatCat, ExpDesc, MyData_IsErp) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, -1)"));
    line.prepare(QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, Qty, Price, Amount, VatCat, "
                                "LnDiscAmount, MtrType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"));
    charge.prepare(QStringLiteral("INSERT INTO EXPENSESANAL (ExpAnalLineID, InvId, ExpID, ExpVal, ExpVatVal, ExpType) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"));
    auto run = [](QSqlQuery& q, const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            throw std::runtime_error(q.lastError().text().toStdString());
    };
    std::map<int, int> numbers;
    int lineId = 1;
    Transaction tx(db);
    for (int k = 0; k < documents; ++k) {
        const int invId = firstInvId + k;
        const int roll = pick(0, 99);
        const int series = roll < 75 ? 7202 : roll < 88 ? 7102 : roll < 96 ? 7204 : 7301;
        const int custId = series == 7102 ? 2 : (pick(0, 3) == 0 ? 3 : 1);
        const int payment = custId == 1 ? 2001 : 1000;
        const QDate date = QDate(2024, 1, 1).addDays(qint64(k) * 366 / documents);
        const int lowVat = pick(0, 19) == 0 ? 1 : (pick(0, 49) == 0 ? 2 : 0);
        const QVariant discPerc = pick(0, 9) == 0 ? QVariant(double(pick(1, 3) * 5)) : QVariant();
        QVariant expences, expVatCat, expDesc;
        if (pick(0, 19) == 0) {
            expences = RoundValue(pick(100, 2000) / 100.0, -2);
            expVatCat = k % 97 == 0 ? QVariant() : QVariant(pick(0, 1) == 0 ? 3 : 2);
            expDesc = QStringLiteral("Μεταφορικά");
        }
        run(doc, {invId, series, ++numbers[series], date, custId, payment, lowVat, discPerc, expences, expVatCat,
                  expDesc});
        const int lines = k % 1009 == 0 ? 0 : pick(2, 5);
        for (int l = 0; l < lines; ++l) {
            const int mtrl = pick(1, 6);
            const int vatCat = mtrl == 6 ? 3 : (mtrl == 5 ? 3 : mtrl - 1);
            const double qty = pick(1, 10);
            const double price = RoundValue(pick(50, 20000) / 100.0, -2);
            const QVariant lnDisc = pick(0, 7) == 0 ? QVariant(double(pick(1, 4) * 5)) : QVariant();
            const double gross = RoundValue(qty * price, -2);
            const double amount =
                RoundValue(gross - (lnDisc.isNull() ? 0 : RoundValue(gross * lnDisc.toDouble() / 100, -2)), -2);
            run(line, {lineId++, invId, mtrl, qty, price, amount, vatCat, lnDisc});
        }
        if (pick(0, 9) == 0) {
            static const int kinds[] = {2, 4, 5, 21, 20};
            const int charges = pick(1, 2);
            for (int e = 0; e < charges; ++e) {
                const int expId = kinds[k % 53 == 0 ? 4 : pick(0, 3)];
                run(charge, {e + 1, invId, expId, RoundValue(pick(10, 3000) / 100.0, -2), QVariant(), 1});
            }
        }
    }
    db.exec(QStringLiteral("UPDATE SERIES SET SeriesNum = ?"), {documents + 1});
    for (const auto& [sequence, last] : {std::pair{"InvID", firstInvId + documents}, std::pair{"InvLineID", lineId}})
        db.exec(QStringLiteral("INSERT INTO SQNS (SEQID, SEQVAL) VALUES (?, ?) "
                               "ON CONFLICT (SEQID) DO UPDATE SET SEQVAL = excluded.SEQVAL"),
                {QString::fromLatin1(sequence), last});
    tx.commit();
}

// The rows of a sales document of five lines (the header, its lines, the two
// ledger rows of a cash sale) written by plain prepared inserts in one
// transaction a document: the raw baseline the module's save and issue is
// measured against. Keys come from nextId (shared by the writers of one
// database), numbers from the writer's own count in seriesId.
class PlainDocumentWriter {
public:
    PlainDocumentWriter(Database& db, int seriesId, int& nextId)
        : m_db(db), m_seriesId(seriesId), m_nextId(nextId), m_header(db.connection()), m_line(db.connection()),
          m_taking(db.connection())
    {
        m_header.prepare(QStringLiteral(
            "INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, InvStTime, CustID, PaymentID, LowVat, FromLoc, "
            "DestLoc, Shipment, MyData_movePerpose, MyData_invoiceTypeID, ExternalSystemId, FullyTransfer) "
            "VALUES (?, ?, ?, ?, ?, ?, 1000, 0, ?, ?, ?, 1, 1, ?, 0)"));
        m_line.prepare(QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, Qty, Price, Amount, MtrlDesc, "
                                      "VatCat, MtrType) VALUES (?, ?, 4, ?, 10, ?, 'ΕΜΠΟΡΕΥΜΑ 24%', 3, 0)"));
        m_taking.prepare(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, "
                                        "Remarks, IsInvoice, InvID) VALUES (?, ?, ?, ?, ?, ?, 1, ?)"));
    }

    void writeOne()
    {
        const int id = ++m_nextId;
        const int number = ++m_number;
        const QVariant now = when(QDateTime::currentDateTime());
        Transaction tx(m_db);
        run(m_header, {id, m_seriesId, number, now, now, kRetailCustomer,
                       QStringLiteral("ΓΡ. ΛΑΜΠΡΑΚΗ 150,12345,ΘΕΣΣΑΛΟΝΙΚΗ"), QStringLiteral("Έδρα τους"),
                       QStringLiteral("Οδικώς"), QStringLiteral("%1.bench").arg(id)});
        for (int l = 1; l <= 5; ++l)
            run(m_line, {id * 10 + l, id, double(l), 10.0 * l});
        const QString remark = QStringLiteral("Τιμολόγιο - Δ.Αποστολής ΤΔΑ %1").arg(number);
        run(m_taking, {kRetailCustomer, now, number, 186.0, 0.0, remark, id});
        run(m_taking, {kRetailCustomer, now, number, 0.0, 186.0, QStringLiteral("Από ") + remark, id});
        tx.commit();
    }
    // Statements this writer ran itself (the transaction's go through the database).
    quint64 statements() const { return m_statements; }

private:
    static constexpr int kRetailCustomer = 2; // paid in cash: a debit and a credit row

    void run(QSqlQuery& q, const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        ++m_statements;
        if (!q.exec())
            throw std::runtime_error(q.lastError().text().toStdString());
    }
    QVariant when(const QDateTime& t) const
    {
        return m_db.engine() == Engine::SQLite ? QVariant(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
                                               : QVariant(t);
    }

    Database& m_db;
    int m_seriesId;
    int& m_nextId;
    QSqlQuery m_header, m_line, m_taking;
    int m_number = 0;
    quint64 m_statements = 0;
};

} // namespace qv::bench
