#include "documents/LedgerRowOwners.h"

#include "documents/TDocumentIssuer.h"
#include "shell/core/Rounding.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

#include <algorithm>
#include <functional>

namespace qv {

namespace {

const QString PaymentLead = QStringLiteral("Από ");

StoredLedgerRow storedRow(const DbRow& r)
{
    return {r.integer("TakingsId"), r.number("TkngsDebit"), r.number("TkngsCredit"), r.text("Remarks")};
}

// An issued document at the place, as its rows were written: its remark
// (with the number) and its charge, and the rows of each side it has.
struct Owner {
    int invId = 0;
    QString remark;
    double charge = 0;
    int charges = 0;
    int payments = 0;

    int& rowsOfSide(bool credit) { return credit ? payments : charges; }
    bool carries(const StoredLedgerRow& row) const
    {
        return !remark.isEmpty() && row.remark == ((row.isCredit() ? PaymentLead : QString()) + remark).left(LedgerRemarkLength);
    }
    bool amounts(const StoredLedgerRow& row) const
    {
        return std::abs((row.isCredit() ? row.credit : row.debit) - charge) < 0.005;
    }
};

// Keeps the owners that pass, when any does.
void narrow(QList<Owner*>& owners, const std::function<bool(const Owner&)>& passes)
{
    QList<Owner*> passing;
    for (Owner* o : owners)
        if (passes(*o))
            passing << o;
    if (!passing.isEmpty())
        owners = passing;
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

void TLedgerRowOwners::GiveKeylessRowsTheirDocuments(int invId)
{
    // The place is the document's as stored; rows of hand entries, card
    // payments and purchases are no document's.
    QList<StoredLedgerRow> keyless;
    for (const DbRow& r : AllRows(m_db.exec(
             QStringLiteral("SELECT t.TakingsId, t.TkngsDebit, t.TkngsCredit, t.Remarks FROM TAKINGS t "
                            "JOIN INVOICES d ON d.InvID = ? AND t.TakingsNum = d.InvNum AND t.CustID = d.CustID "
                            "AND t.TakingsDate = d.InvDate "
                            "WHERE t.InvID IS NULL AND t.IsInvoice = 1 AND t.TypeKind = 0 AND d.InvNum > 0 "
                            "ORDER BY t.TakingsId"),
             {invId})))
        keyless << storedRow(r);
    if (keyless.isEmpty())
        return;

    TDocumentIssuer issuer(m_db);
    QList<Owner> owners;
    for (const DbRow& r : AllRows(m_db.exec(
             QStringLiteral("SELECT i.InvID, i.InvNum, i.SeriesID, i.PaymentID, i.DocTotAmount FROM INVOICES i "
                            "JOIN INVOICES d ON d.InvID = ? AND i.InvNum = d.InvNum AND i.CustID = d.CustID "
                            "AND i.InvDate = d.InvDate "
                            "JOIN SERIES s ON s.SeriesID = i.SeriesID AND s.SrValMv <> 0 ORDER BY i.InvID"),
             {invId}))) {
        Owner o;
        o.invId = r.integer("InvID");
        if (const auto series = issuer.LedgerSeriesOf(r.integer("SeriesID"), r.integer("PaymentID"))) {
            const TDocumentIssuer::LedgerEntry entry = series->entryFor(o.invId, r.number("DocTotAmount"));
            o.remark = entry.remark + QString::number(r.integer("InvNum"));
            o.charge = RoundValue(entry.direction * entry.total, -2);
        }
        for (const StoredLedgerRow& own : LedgerRowsOf(m_db, o.invId))
            ++o.rowsOfSide(own.isCredit());
        owners << o;
    }

    for (const StoredLedgerRow& row : keyless) {
        QList<Owner*> candidates;
        for (Owner& o : owners)
            candidates << &o;
        narrow(candidates, [&](const Owner& o) { return o.carries(row); });
        narrow(candidates, [&](const Owner& o) { return o.amounts(row); });
        Owner* owner = nullptr;
        if (candidates.size() == 1) {
            owner = candidates.front();
        } else {
            const auto lacking = std::find_if(candidates.begin(), candidates.end(),
                                              [&](Owner* o) { return o->rowsOfSide(row.isCredit()) == 0; });
            owner = lacking == candidates.end() ? nullptr : *lacking;
        }
        if (!owner)
            continue;
        // Another workstation may have given it its document meanwhile.
        m_db.exec(QStringLiteral("UPDATE TAKINGS SET InvID = ? WHERE TakingsId = ? AND InvID IS NULL"),
                  {owner->invId, row.takingsId});
        ++owner->rowsOfSide(row.isCredit());
    }
}

} // namespace qv
