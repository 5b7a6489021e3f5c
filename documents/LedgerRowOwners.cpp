#include "documents/LedgerRowOwners.h"

#include "documents/TDocumentIssuer.h"
#include "shell/core/Rounding.h"
#include "shell/db/Database.h"
#include "shell/db/ExecWrite.h"
#include "shell/db/StoredValues.h"

#include <QHash>
#include <algorithm>
#include <functional>

namespace qv {

namespace {

const QString PaymentLead = QStringLiteral("Από ");

StoredLedgerRow storedRow(const DbRow& r)
{
    return {r.integer("TakingsId"), r.number("TkngsDebit"), r.number("TkngsCredit"), r.text("Remarks")};
}

// An issued document at the place, of a series that moves value, as its rows
// were written: its remark (with the number) and its charge.
struct Candidate {
    int invId = 0;
    QString remark;
    double charge = 0;

    // The row carries its remark, as the charge's or as the payment's.
    bool carries(const StoredLedgerRow& row) const
    {
        return row.remark == remark.left(LedgerRemarkLength)
               || row.remark == (PaymentLead + remark).left(LedgerRemarkLength);
    }
    // The row's amount, on whichever side it stands, is its charge.
    bool amounts(const StoredLedgerRow& row) const { return std::abs(row.debit + row.credit - charge) < 0.005; }
};

QList<const Candidate*> passing(const QList<const Candidate*>& candidates,
                                const std::function<bool(const Candidate&)>& passes)
{
    QList<const Candidate*> kept;
    for (const Candidate* c : candidates)
        if (passes(*c))
            kept << c;
    return kept;
}

QList<int> idsOf(const QList<const Candidate*>& candidates)
{
    QList<int> ids;
    for (const Candidate* c : candidates)
        ids << c->invId;
    return ids;
}

// What the rule tells of one row among the place's candidates.
void tell(TLedgerRowOwners::TKeylessRow& keyless, const QList<Candidate>& place)
{
    QList<const Candidate*> all;
    for (const Candidate& c : place)
        all << &c;
    if (all.size() == 1) {
        keyless.told = all.front()->invId;
        return;
    }
    const QList<const Candidate*> carrying = passing(all, [&](const Candidate& c) { return c.carries(keyless.row); });
    if (carrying.size() == 1) {
        keyless.told = carrying.front()->invId;
        return;
    }
    const QList<const Candidate*> amounting =
        passing(carrying, [&](const Candidate& c) { return c.amounts(keyless.row); });
    if (amounting.size() == 1)
        keyless.told = amounting.front()->invId;
    else
        keyless.alike = idsOf(amounting.isEmpty() ? carrying : amounting);
}

} // namespace

bool StoredLedgerRow::isCredit() const
{
    return debit == 0 && (credit != 0 || remark.startsWith(PaymentLead));
}

QList<StoredLedgerRow> LedgerRowsOf(Database& db, int invId)
{
    QList<StoredLedgerRow> rows;
    for (const DbRow& r : AllRows(db.exec(QStringLiteral("SELECT TakingsId, TkngsDebit, TkngsCredit, Remarks FROM TAKINGS "
                                                         "WHERE InvID = ? AND IsInvoice = 1 ORDER BY TakingsId"),
                                          {invId})))
        rows << storedRow(r);
    return rows;
}

QList<TLedgerRowOwners::TKeylessRow> TLedgerRowOwners::KeylessRowsAt(int invId)
{
    // The place is the document's as stored; rows of hand entries, card
    // payments and purchases are no document's.
    QList<TKeylessRow> keyless;
    for (const DbRow& r : AllRows(m_db.exec(
             QStringLiteral("SELECT t.TakingsId, t.TkngsDebit, t.TkngsCredit, t.Remarks FROM TAKINGS t "
                            "JOIN INVOICES d ON d.InvID = ? AND t.TakingsNum = d.InvNum AND t.CustID = d.CustID "
                            "AND t.TakingsDate = d.InvDate "
                            "WHERE t.InvID IS NULL AND t.IsInvoice = 1 AND t.TypeKind = 0 AND d.InvNum > 0 "
                            "ORDER BY t.TakingsId"),
             {invId})))
        keyless << TKeylessRow{storedRow(r), std::nullopt, {}};
    if (keyless.isEmpty())
        return keyless;

    // Remark and charge as the issue writes them (the series' letters, the
    // old ones before the new myDATA series); the payment method has no part in them.
    QList<Candidate> place;
    for (const DbRow& r : AllRows(m_db.exec(
             QStringLiteral("SELECT i.InvID, i.InvNum, i.DocTotAmount, s.SrValMv, s.PrintName, s.SeriesSr, s.SeriesCode, "
                            "(SELECT MAX(n.LastInvID) FROM NewMyDataSeries n) AS LastOldInvID FROM INVOICES i "
                            "JOIN INVOICES d ON d.InvID = ? AND i.InvNum = d.InvNum AND i.CustID = d.CustID "
                            "AND i.InvDate = d.InvDate "
                            "JOIN SERIES s ON s.SeriesID = i.SeriesID AND s.SrValMv <> 0 ORDER BY i.InvID"),
             {invId}))) {
        TDocumentIssuer::LedgerSeries series;
        series.direction = r.integer("SrValMv");
        series.printName = r.text("PrintName");
        series.oldLetters = r.text("SeriesSr");
        series.letters = r.text("SeriesCode");
        series.lastOldInvId = r.optInteger("LastOldInvID");
        Candidate c;
        c.invId = r.integer("InvID");
        const TDocumentIssuer::LedgerEntry entry = series.entryFor(c.invId, r.number("DocTotAmount"));
        c.remark = entry.remark + QString::number(r.integer("InvNum"));
        c.charge = RoundValue(entry.direction * entry.total, -2);
        place << c;
    }
    for (TKeylessRow& row : keyless)
        tell(row, place);
    return keyless;
}

void TLedgerRowOwners::GiveKeylessRowsTheirDocuments(int invId)
{
    const QList<TKeylessRow> keyless = KeylessRowsAt(invId);
    // Another workstation may have given a row its document meanwhile.
    const auto give = [&](int owner, const StoredLedgerRow& row) {
        return ExecWrite(m_db, QStringLiteral("UPDATE TAKINGS SET InvID = ? WHERE TakingsId = ? AND InvID IS NULL"),
                         {owner, row.takingsId})
               > 0;
    };
    // The rows told first: a row alike goes to a document that lacks its side
    // once these are given.
    for (const TKeylessRow& k : keyless)
        if (k.told)
            give(*k.told, k.row);
    QHash<int, QList<bool>> sides; // each document's rows, by side (credit)
    for (const TKeylessRow& k : keyless) {
        if (k.alike.isEmpty())
            continue;
        for (int doc : k.alike)
            if (!sides.contains(doc))
                for (const StoredLedgerRow& own : LedgerRowsOf(m_db, doc))
                    sides[doc] << own.isCredit();
        const auto lacking = std::find_if(k.alike.begin(), k.alike.end(),
                                          [&](int doc) { return !sides.value(doc).contains(k.row.isCredit()); });
        if (lacking != k.alike.end() && give(*lacking, k.row))
            sides[*lacking] << k.row.isCredit();
    }
}

} // namespace qv
