#include "documents/TDocumentIssuer.h"

#include "documents/LedgerRowOwners.h"
#include "documents/LockedDocument.h"
#include "documents/TDocumentOpening.h"
#include "documents/Transformations.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/core/Rounding.h"
#include "shell/db/Database.h"
#include "shell/db/ExecWrite.h"
#include "shell/db/Numbering.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"
#include "shell/db/TypedRows.h"

#include <QSqlQuery>
#include <algorithm>

namespace qv {

namespace {

using LedgerSource = TDocumentIssuer::LedgerEntry;

// What the ledger needs of a stored document, as the views compute it.
std::optional<LedgerSource> readLedgerSource(Database& db, int invId, int invNum, int custId)
{
    const DbRow r = FirstRow(db.exec(QStringLiteral("SELECT SrValMv, TotAmount, PrintName, SeriesSr, isAutoPayment "
                                                    "FROM V_INVOICES WHERE InvID = ? AND InvNum = ? AND CustID = ?"),
                                     {invId, invNum, custId}));
    if (!r.found())
        return std::nullopt;
    LedgerSource s;
    s.direction = r.integer("SrValMv");
    s.total = r.number("TotAmount");
    s.remark = r.text("PrintName") + QLatin1Char(' ') + r.text("SeriesSr") + QLatin1Char(' ') + QString::number(invNum);
    s.seriesSr = r.text("SeriesSr");
    s.autoPayment = r.flag("isAutoPayment");
    return s;
}

// The statement as the log shows it, amounts with a point and two decimals.
QString statementText(int custId, const QDateTime& date, const QString& num, double debit, double credit,
                      const QString& remark)
{
    auto amount = [](double v) { return v == 0 ? QStringLiteral("0") : QString::number(v, 'f', 2); };
    return QStringLiteral("insert into Takings (CustID,TakingsDate,TakingsNum,TkngsDebit,TkngsCredit,Remarks,IsInvoice) "
                          "values (%1,'%2',%3,%4,%5,'%6',1)")
        .arg(custId)
        .arg(date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
        .arg(num)
        .arg(amount(debit), amount(credit), QString(remark).replace(QLatin1Char('\''), QStringLiteral("''")));
}

QString statementText(int custId, const QDateTime& date, int num, double debit, double credit, const QString& remark)
{
    return statementText(custId, date, QString::number(num), debit, credit, remark);
}

// A log line that cannot be written must not hide the failure it reports.
void logQuietly(const QString& message, const QString& category)
{
    try {
        WriteDailyLog(message, category);
    } catch (const std::exception&) {
    }
}

// A ledger row of an issued document: its debit or its credit. Its remark
// is lead, then the entry's remark.
struct TakingRow {
    double debit = 0;
    double credit = 0;
    QString lead;
    const char* side = "";
    bool isCredit() const { return qstrcmp(side, "credit") == 0; }
};

void logFailedTakings(const Error& e, int custId, const QDateTime& date, const QString& num,
                      const QList<TakingRow>& rows, const QString& remark)
{
    for (const TakingRow& r : rows)
        logQuietly(QStringLiteral("Error in insert %1 to Takings table - %2 - %3\n\r%4")
                       .arg(QLatin1String(r.side), e.className(), e.message(),
                            statementText(custId, date, num, r.debit, r.credit, r.lead + remark)),
                   LogCategory::General);
}

// The document's ledger rows in one statement, inside the transaction:
// a failure ends the issue and takes the rows with it. Each row carries the
// document's key: the document's rows are found by it, never by its number,
// customer and date, which another document may share.
void insertTakings(Database& db, int invId, int custId, const QDateTime& date, int num, const QList<TakingRow>& rows,
                   const QString& remark)
{
    QStringList placeholders;
    QVariantList values;
    for (const TakingRow& r : rows) {
        placeholders << QStringLiteral("(?, ?, ?, ?, ?, ?, 1, ?)");
        values << custId << date << num << r.debit << r.credit << (r.lead + remark).left(LedgerRemarkLength) << invId;
    }
    try {
        ExecWrite(db,
                  QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, "
                                 "Remarks, IsInvoice, InvID) VALUES ")
                      + placeholders.join(QStringLiteral(", ")),
                  values);
    } catch (const Error& e) {
        logFailedTakings(e, custId, date, QString::number(num), rows, remark);
        throw;
    }
}

// The same rows as an INSERT of the number that the draw answers (read as
// Number from "issued"), for NumberWrittenDocument. The remark is composed
// as insertTakings composes it: the text before the number cut to its
// length, then as much of the number's digits as is left room for.
RowsWithNumber takingsWithNumber(int invId, int custId, const QDateTime& date, const QList<TakingRow>& rows,
                                 const QString& remarkBeforeNumber)
{
    RowsWithNumber out;
    QStringList selects;
    for (const TakingRow& r : rows) {
        const QString head = (r.lead + remarkBeforeNumber).left(LedgerRemarkLength);
        selects << QStringLiteral("SELECT CAST(? AS INTEGER), ?, Number, CAST(? AS DOUBLE PRECISION), "
                                  "CAST(? AS DOUBLE PRECISION), ? || SUBSTR(CAST(Number AS VARCHAR(11)), 1, "
                                  "CAST(? AS INTEGER)), 1, CAST(? AS INTEGER) FROM issued");
        out.values << custId << date << r.debit << r.credit << head << int(LedgerRemarkLength - head.size()) << invId;
    }
    out.insertSql = QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, "
                                   "Remarks, IsInvoice, InvID) ")
                    + selects.join(QStringLiteral(" UNION ALL "));
    return out;
}

} // namespace

int TDocumentIssuer::NextNumber(int seriesId, const QDateTime& invDate)
{
    return NextSeriesNumFor(m_db, seriesId, invDate.date().year());
}

int TDocumentIssuer::NumberDocument(int invId, int seriesId, const QDateTime& invDate)
{
    return NumberWrittenDocument(m_db, invId, seriesId, invDate.date().year());
}

std::optional<TDocumentIssuer::LedgerSeries> TDocumentIssuer::LedgerSeriesOf(int seriesId, int paymentId)
{
    // Read typed: one row of every issue.
    TypedRows r(m_db,
                QStringLiteral("SELECT s.SrValMv, s.PrintName, s.SeriesSr, s.SeriesCode, p.isAutoPayment, "
                               "(SELECT MAX(n.LastInvID) FROM NewMyDataSeries n) AS LastOldInvID "
                               "FROM SERIES s JOIN PAYMENT p ON p.PaymentID = ? WHERE s.SeriesID = ?"),
                {paymentId, seriesId});
    if (!r.next())
        return std::nullopt;
    LedgerSeries l;
    l.direction = r.integer(0);
    l.printName = r.text(1);
    l.oldLetters = r.text(2);
    l.letters = r.text(3);
    l.autoPayment = r.flag(4);
    l.lastOldInvId = r.optInteger(5);
    return l;
}

TDocumentIssuer::LedgerEntry TDocumentIssuer::LedgerSeries::entryFor(int invId, double total) const
{
    // The series letters as the documents' view gives them: the old ones for
    // documents before the new myDATA series.
    const bool old = lastOldInvId && invId <= *lastOldInvId;
    LedgerEntry e;
    e.direction = direction;
    e.total = total;
    e.remark = printName + QLatin1Char(' ') + (old ? oldLetters : letters) + QLatin1Char(' ');
    e.autoPayment = autoPayment;
    return e;
}

namespace {

// The debit of direction × total and, for a payment method that settles
// itself, the credit (see WriteInvoiceTakings); the prepayments are read here.
QList<TakingRow> ledgerRows(TDocumentIssuer& issuer, const TDocumentIssuer::LedgerEntry& s, int invId, int custId,
                            bool wholeCredit)
{
    const double debit = RoundValue(s.direction * s.total, -2);
    QList<TakingRow> rows{TakingRow{debit, 0, QString(), "debit"}};
    if (s.autoPayment) {
        const QString lead = QStringLiteral("Από ");
        if (wholeCredit) {
            rows.append(TakingRow{0, debit, lead, "credit"});
        } else {
            const double prepaid = s.prepaymentsPossible ? issuer.GetPOSCorrelatedAmount(invId, custId) : 0;
            const double credit = RoundValue(s.direction * s.total - prepaid, -2);
            if (!(credit <= 0 && s.direction == 1))
                rows.append(TakingRow{0, credit, lead, "credit"});
        }
    }
    return rows;
}

} // namespace

void TDocumentIssuer::WriteInvoiceTakings(const LedgerEntry& entry, int invId, int invNum, const QDateTime& invDate,
                                          int custId, bool wholeCredit)
{
    insertTakings(m_db, invId, custId, invDate, invNum, ledgerRows(*this, entry, invId, custId, wholeCredit),
                  entry.remark + QString::number(invNum));
}

int TDocumentIssuer::NumberDocumentWithTakings(const LedgerEntry& entry, int invId, int seriesId,
                                               const QDateTime& invDate, int custId, bool wholeCredit,
                                               Transaction* commit)
{
    const QList<TakingRow> rows = ledgerRows(*this, entry, invId, custId, wholeCredit);
    RowsWithNumber takings = takingsWithNumber(invId, custId, invDate, rows, entry.remark);
    takings.failed = [&](const Error& e) {
        // The number was not drawn: the log shows where it would stand.
        logFailedTakings(e, custId, invDate, QStringLiteral("?"), rows, entry.remark + QLatin1Char('?'));
    };
    return NumberWrittenDocument(m_db, invId, seriesId, invDate.date().year(), takings, commit);
}

void TDocumentIssuer::DeleteInvoiceTakings(int invId)
{
    TLedgerRowOwners(m_db).GiveKeylessRowsTheirDocuments(invId);
    m_db.exec(QStringLiteral("DELETE FROM TAKINGS WHERE InvID = ? AND IsInvoice = 1"), {invId});
}

namespace {

// The document's rows written again where they stand: each row it has keeps
// its entry, and with it its place in its day (the ledger runs by day, then
// by entry), and takes the values of the row of its side the document now
// needs; a row it no longer needs goes, one it lacks is written after.
void rewriteTakings(Database& db, int invId, int custId, const QDateTime& date, int num, const QList<TakingRow>& rows,
                    const QString& remark)
{
    QList<StoredLedgerRow> had = LedgerRowsOf(db, invId);
    QList<TakingRow> lacking;
    for (const TakingRow& r : rows) {
        const auto same = std::find_if(had.begin(), had.end(),
                                       [&](const StoredLedgerRow& h) { return h.isCredit() == r.isCredit(); });
        if (same == had.end()) {
            lacking << r;
            continue;
        }
        ExecWrite(db,
                  QStringLiteral("UPDATE TAKINGS SET CustID = ?, TakingsDate = ?, TakingsNum = ?, TkngsDebit = ?, "
                                 "TkngsCredit = ?, Remarks = ? WHERE TakingsId = ?"),
                  {custId, date, num, r.debit, r.credit, (r.lead + remark).left(LedgerRemarkLength), same->takingsId});
        had.erase(same);
    }
    for (const StoredLedgerRow& h : had)
        db.exec(QStringLiteral("DELETE FROM TAKINGS WHERE TakingsId = ?"), {h.takingsId});
    if (!lacking.isEmpty())
        insertTakings(db, invId, custId, date, num, lacking, remark);
}

} // namespace

void TDocumentIssuer::ProcessInvPaymentManual(int invId, int invNum, int custId, const QDateTime& invDate)
{
    // The old rows and the new ones go together: a failure half way would
    // otherwise leave the document without ledger rows. The old rows are the
    // document's own whatever its number, customer or date were: another
    // document with the same ones keeps its rows.
    Transaction tx(m_db);
    QList<TakingRow> rows;
    QString remark;
    if (const std::optional<LedgerSource> s = readLedgerSource(m_db, invId, invNum, custId)) {
        rows = ledgerRows(*this, *s, invId, custId, true);
        remark = s->remark;
    }
    rewriteTakings(m_db, invId, custId, invDate, invNum, rows, remark);
    tx.commit();
}

bool TDocumentIssuer::CheckPrevInvDate(int seriesId, const QDateTime& date)
{
    const QDateTime latest = dbv::toDateTime(
        m_db.scalar(QStringLiteral("SELECT MAX(i.InvDate) FROM INVOICES i INNER JOIN SERIES s ON i.SeriesID = s.SeriesID "
                                   "WHERE i.InvNum > 0 AND s.SeriesID = ?"),
                    {seriesId}));
    return !latest.isValid() || date.date() >= latest.date();
}

bool TDocumentIssuer::CheckDateAfterLastNumber(int seriesId, const QDateTime& date)
{
    const QDateTime last = dbv::toDateTime(m_db.scalar(
        QStringLiteral("SELECT MAX(i.InvDate) FROM INVOICES i INNER JOIN SERIES s ON i.SeriesID = s.SeriesID "
                       "AND i.InvNum = s.SeriesNum WHERE i.InvNum > 0 AND s.SeriesID = ?"),
        {seriesId}));
    return !last.isValid() || date.date() >= last.date();
}

namespace {

// Sets the notes' mark from one value to the other, each note in a
// transaction of its own; a failure is logged and raised.
void setFullyTransfer(Database& db, const QList<int>& notes, int custId, int from, int to, const QString& logCategory)
{
    for (int id : notes) {
        try {
            Transaction tx(db);
            db.exec(QStringLiteral("UPDATE INVOICES SET FullyTransfer = ? WHERE InvID = ? AND CustID = ? "
                                   "AND FullyTransfer = ?"),
                    {to, id, custId, from});
            tx.commit();
        } catch (const Error&) {
            logQuietly(QStringLiteral("Error updating Inv with ID: %1, CustID: %2").arg(id).arg(custId), logCategory);
            throw;
        }
    }
}

} // namespace

void TDocumentIssuer::UpdateFullyTransfDa(int invId, int custId)
{
    QList<int> notes = TTransformations(m_db).SourcesOf(invId);
    if (notes.isEmpty()) {
        logQuietly(TTransformations::SourcesSql() + QStringLiteral(" INVID: %1, CustID: %2").arg(invId).arg(custId),
                   LogCategory::UpdateFullyTransfer);
        throw Error(NotesNotFound);
    }
    // Locked in one order, so two issues taking some of the same notes never
    // hold one each while waiting for the other's.
    std::sort(notes.begin(), notes.end());
    for (int id : notes) {
        // A note is taken once, and never once it is cancelled: decided under
        // its row lock, so an issue of its cancellation or another invoice
        // taking it meanwhile has ended and is read here.
        if (const std::optional<TLockedDocument> note = LockDocument(m_db, id); note && note->IsCancel)
            throw Error(TDocumentOpening::TransformCancelled.arg(note->InvCode));
        if (ExecWrite(m_db,
                      QStringLiteral("UPDATE INVOICES SET FullyTransfer = 1 WHERE InvID = ? AND CustID = ? "
                                     "AND COALESCE(FullyTransfer, 0) = 0"),
                      {id, custId})
            > 0)
            continue;
        logQuietly(QStringLiteral("Error updating Inv with ID: %1, CustID: %2").arg(id).arg(custId),
                   LogCategory::UpdateFullyTransfer);
        const QString code = m_db.scalar(QStringLiteral("SELECT s.SeriesCode || '-' || CAST(i.InvNum AS VARCHAR(12)) "
                                                        "FROM INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID "
                                                        "WHERE i.InvID = ?"),
                                         {id})
                                 .toString();
        throw Error(NoteTransformedAlready.arg(code));
    }
}

void TDocumentIssuer::RevertFullyTransfDa(const QList<int>& notes, int invId, int custId)
{
    if (notes.isEmpty()) {
        logQuietly(QStringLiteral("INVID: %1, CustID: %2").arg(invId).arg(custId), LogCategory::RevertFullyTransfer);
        throw Error(NotesNotRestored);
    }
    setFullyTransfer(m_db, notes, custId, 1, 0, LogCategory::UpdateFullyTransfer);
}

bool TDocumentIssuer::AddMissingInvPayment(int invId, int invNum, int custId)
{
    const std::optional<LedgerSource> s = readLedgerSource(m_db, invId, invNum, custId);
    if (!s)
        return false;
    {
        // A row of its written without its key is one it has.
        Transaction tx(m_db);
        TLedgerRowOwners(m_db).GiveKeylessRowsTheirDocuments(invId);
        tx.commit();
    }
    const QDateTime invDate = dbv::toDateTime(
        m_db.scalar(QStringLiteral("SELECT InvDate FROM INVOICES WHERE InvID = ?"), {invId}));
    const QString number = s->seriesSr + QLatin1Char(' ') + QString::number(invNum);
    // One row unless the document has it already (the same amount on the
    // same side); another document's rows of the same number, customer and
    // date are not its own.
    auto addRow = [&](double debit, double credit, const QString& remark, const char* side, const QString& existsText) {
        const QString amountColumn = debit != 0 || credit == 0 ? QStringLiteral("TkngsDebit") : QStringLiteral("TkngsCredit");
        const double amount = debit != 0 || credit == 0 ? debit : credit;
        try {
            Transaction tx(m_db);
            const bool there =
                m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM TAKINGS WHERE InvID = ? AND %1 = ? AND IsInvoice = 1")
                                .arg(amountColumn),
                            {invId, amount})
                    .toInt()
                > 0;
            if (!there)
                m_db.exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, "
                                         "Remarks, IsInvoice, InvID) VALUES (?, ?, ?, ?, ?, ?, 1, ?)"),
                          {custId, invDate, invNum, debit, credit, remark.left(LedgerRemarkLength), invId});
            const int written = there ? 0 : 1;
            tx.commit();
            if (written == 0)
                logQuietly(existsText.arg(number), LogCategory::Takings);
            return written > 0;
        } catch (const Error& e) {
            logQuietly(QStringLiteral("Error in insert %1 to Takings table - %2 - %3\n\r%4")
                           .arg(QLatin1String(side), e.className(), e.message(),
                                statementText(custId, invDate, invNum, debit, credit, remark)),
                       LogCategory::Takings);
            return false;
        }
    };
    const double debit = RoundValue(s->direction * s->total, -2);
    bool written = addRow(debit, 0, s->remark, "debit",
                          QStringLiteral("Η εγγραφή για την χρέωση του παραστατικού %1 υπάρχει!"));
    if (s->autoPayment) {
        const double credit = RoundValue(debit - GetPOSCorrelatedAmount(invId, custId), -2);
        if (!(credit <= 0 && s->direction == 1))
            written = addRow(0, credit, QStringLiteral("Από ") + s->remark, "credit",
                             QStringLiteral("Η εγγραφή για την πίστωση του παραστατικού %1 υπάρχει!"))
                      || written;
    }
    return written;
}

double TDocumentIssuer::GetPOSCorrelatedAmount(int invId, int custId)
{
    // Card prepayments exist only where the card-payment tables are installed.
    if (!m_db.tableExists(QStringLiteral("V_CUST_POSPAYMENTS")))
        return 0;
    return m_db
        .scalar(QStringLiteral("SELECT COALESCE(SUM(p.POSPmntAmount), 0) FROM V_CUST_POSPAYMENTS p "
                               "INNER JOIN InvCorrelatedInvoices c ON c.MARK = p.MyData_invoiceMark "
                               "WHERE c.InvID = ? AND p.CustID = ? AND p.IsPrepayment = 1 "
                               "AND p.MyData_invoiceMark IS NOT NULL AND p.POSTempUid IS NOT NULL"),
                {invId, custId})
        .toDouble();
}

} // namespace qv
