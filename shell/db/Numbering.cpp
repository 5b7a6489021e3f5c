#include "shell/db/Numbering.h"
#include "shell/db/StoredValues.h"

#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/ExecWrite.h"
#include "shell/db/PgStatement.h"
#include "shell/db/Transaction.h"
#include "shell/db/TypedRows.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace qv {

namespace {

constexpr int kSeqIdLength = 10;

// What a user-raised refusal of the numbering carries, as the error log has
// always recorded it.
constexpr int kRefusalNumber = 50000;
constexpr int kRefusalSeverity = 11;
constexpr int kRefusalState = 1;

struct ErrorRecord {
    QString user;
    QVariant number;
    QVariant state;
    QVariant severity;
    QString message;
    QDateTime when;
};

QString osLogin()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    return user;
}

void writeErrorRow(Database& db, const ErrorRecord& e)
{
    db.exec(QStringLiteral("INSERT INTO DB_Errors (UserName, ErrorNumber, ErrorState, ErrorSeverity, ErrorLine, "
                           "ErrorProcedure, ErrorMessage, ErrorDateTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {e.user.left(100), e.number, e.state, e.severity, QVariant(), QStringLiteral("NextSeriesNum"), e.message,
             e.when});
}

ErrorRecord recordOf(Database& db, const Error& error, bool refusal)
{
    ErrorRecord r;
    try {
        r.user = db.scalar(QStringLiteral("SELECT ") + db.dialect().loginName()).toString();
    } catch (const std::exception&) {
    }
    if (r.user.isEmpty())
        r.user = osLogin();
    r.message = error.message();
    r.when = Clock::current().now();
    if (refusal) {
        r.number = kRefusalNumber;
        r.state = kRefusalState;
        r.severity = kRefusalSeverity;
    } else if (auto* dbError = dynamic_cast<const DbError*>(&error)) {
        bool ok = false;
        const int code = dbError->nativeCode().toInt(&ok);
        if (ok)
            r.number = code;
    }
    return r;
}

// A refusal of the numbering rule, told apart from database failures.
class DuplicateNumber : public Error {
public:
    using Error::Error;
};

} // namespace

int NextVal(Database& db, const QString& seqId)
{
    // One statement: atomic by itself, in the caller's transaction or alone.
    return db.scalar(QStringLiteral("INSERT INTO SQNS (SEQID, SEQVAL) VALUES (?, 1) "
                                    "ON CONFLICT (SEQID) DO UPDATE SET SEQVAL = SQNS.SEQVAL + 1 "
                                    "RETURNING SEQVAL"),
                     {seqId.left(kSeqIdLength)})
        .toInt();
}

QList<int> NextValBlocks(Database& db, const QList<KeyBlock>& blocks)
{
    QList<KeyBlock> drawn;
    for (const KeyBlock& b : blocks)
        if (b.count > 0)
            drawn.append(KeyBlock{b.seqId.left(kSeqIdLength), b.count});
    std::sort(drawn.begin(), drawn.end(),
              [](const KeyBlock& a, const KeyBlock& b) { return a.seqId.compare(b.seqId, Qt::CaseInsensitive) < 0; });
    QList<int> first(blocks.size(), 0);
    if (drawn.isEmpty())
        return first;
    QStringList rows;
    QVariantList values;
    for (const KeyBlock& b : drawn) {
        rows << QStringLiteral("(?, ?)");
        values << b.seqId << b.count;
    }
    QHash<QString, int> last; // by the name in upper case: names compare as the database compares text
    for (const DbRow& r : AllRows(db.exec(QStringLiteral("INSERT INTO SQNS (SEQID, SEQVAL) VALUES %1 "
                                                         "ON CONFLICT (SEQID) DO UPDATE SET SEQVAL = SQNS.SEQVAL + excluded.SEQVAL "
                                                         "RETURNING SEQID, SEQVAL")
                                              .arg(rows.join(QStringLiteral(", "))),
                                          values)))
        last.insert(r.text("SEQID").toUpper(), r.integer("SEQVAL"));
    for (int i = 0; i < blocks.size(); ++i) {
        if (blocks[i].count <= 0)
            continue;
        const auto it = last.constFind(blocks[i].seqId.left(kSeqIdLength).toUpper());
        if (it == last.cend())
            throw DbError(QStringLiteral("The sequence %1 answered no value").arg(blocks[i].seqId));
        first[i] = *it - blocks[i].count + 1;
    }
    return first;
}

namespace {

// A block holds the keys of about sixteen documents, and at least 64.
constexpr int kBlockDocuments = 16;
constexpr int kMinBlock = 64;

Database::KeyRange& keptRange(Database& db, const QString& seqId) { return db.keptKeys(seqId.left(kSeqIdLength)); }

} // namespace

void ReserveKeys(Database& db, const QList<KeyBlock>& needs)
{
    if (Transaction::active(db))
        return;
    QList<KeyBlock> blocks;
    for (const KeyBlock& need : needs)
        if (need.count > 0 && keptRange(db, need.seqId).left() < need.count)
            blocks.append(KeyBlock{need.seqId, std::max(kMinBlock, need.count * kBlockDocuments)});
    if (blocks.isEmpty())
        return;
    // Alone, the statement is its own transaction: committed before any
    // key of it is handed out.
    const QList<int> first = NextValBlocks(db, blocks);
    for (int i = 0; i < blocks.size(); ++i) {
        Database::KeyRange& range = keptRange(db, blocks[i].seqId);
        range.next = first[i];
        range.end = first[i] + blocks[i].count;
    }
}

QList<int> TakeKeys(Database& db, const QList<KeyBlock>& needs)
{
    ReserveKeys(db, needs);
    QList<KeyBlock> missing;
    for (const KeyBlock& need : needs)
        if (need.count > 0 && keptRange(db, need.seqId).left() < need.count)
            missing.append(need);
    const QList<int> drawn = missing.isEmpty() ? QList<int>() : NextValBlocks(db, missing);
    QList<int> first;
    int drawnIndex = 0;
    for (const KeyBlock& need : needs) {
        if (need.count <= 0) {
            first.append(0);
            continue;
        }
        Database::KeyRange& range = keptRange(db, need.seqId);
        if (range.left() < need.count) {
            first.append(drawn[drawnIndex++]);
            continue;
        }
        first.append(range.next);
        range.next += need.count;
    }
    return first;
}

QString SeriesNumberDrawSql(bool forWrittenDocument)
{
    return QStringLiteral("UPDATE SERIES SET SeriesNum = SeriesNum + 1 "
                          "WHERE SeriesID = (SELECT COALESCE(c.SSeries, c.SeriesID) FROM SERIES c WHERE c.SeriesID = ?) "
                          "AND NOT EXISTS (SELECT 1 FROM INVOICES i JOIN SERIES t ON t.SeriesID = i.SeriesID "
                          "WHERE COALESCE(t.SSeries, t.SeriesID) = SERIES.SeriesID AND i.InvNum = SERIES.SeriesNum + 1 "
                          "AND i.InvDate >= ? AND i.InvDate < ?%1) "
                          "RETURNING SeriesNum")
        .arg(forWrittenDocument ? QStringLiteral(" AND i.InvID <> ?") : QString());
}

int LikelyNumber(Database& db, int seriesId, int year)
{
    const int last = db.lastNumberDrawn(seriesId, year);
    return last > 0 ? last + 1 : 0;
}

namespace {

// Draws the next number of the counter the series draws from (its SSeries,
// else its own) for a document of the year; see NextSeriesNum. One statement
// takes the number unless a document of a series of the counter carries it in
// that year already (then the counter keeps its value), so the counter's row
// is locked from here to the caller's commit and no longer.
// With a document (invId above 0) the number drawn is written onto its
// header too, and the rows that carry it after it: on PostgreSQL in the same
// statement, so that the counter's row stays locked only for the commit.
// The SQLSTATE of a division by zero: the draw committed with its commit
// divides by the count of numbers drawn, so that a number not drawn fails
// the statement and the commit behind it is not run.
const QString kNothingDrawn = QStringLiteral("22012");

int drawSeriesNumber(Database& db, int seriesId, int year, std::optional<Transaction>& own, int invId = 0,
                     const RowsWithNumber* rows = nullptr, Transaction* commit = nullptr)
{
    bool writingRows = false;
    try {
        // The document being numbered may carry the number it was likely to
        // draw already (LikelyNumber): it does not count as taking it.
        QVariantList values{seriesId, QDate(year, 1, 1), QDate(year + 1, 1, 1)};
        if (invId > 0)
            values << invId;
        QString sql = SeriesNumberDrawSql(invId > 0);
        const bool numberedInDraw = invId > 0 && db.engine() == Engine::PostgreSQL;
        const bool committedInDraw = numberedInDraw && rows && commit && !commit->isNested() && !commit->ended();
        if (numberedInDraw) {
            // The header is written again only when it does not carry the
            // number drawn: a second version of its row takes a new entry in
            // every index of INVOICES. "issued" answers the number when the
            // document is there.
            sql = QStringLiteral("WITH drawn AS (%1), renumbered AS (UPDATE INVOICES SET InvNum = drawn.SeriesNum FROM drawn "
                                 "WHERE INVOICES.InvID = ? AND INVOICES.InvNum IS DISTINCT FROM drawn.SeriesNum), "
                                 "issued AS (SELECT drawn.SeriesNum AS Number FROM drawn JOIN INVOICES ON INVOICES.InvID = ?)")
                      .arg(sql);
            values << invId << invId;
        }
        if (numberedInDraw && rows) {
            sql += QStringLiteral(", written AS (%1) %2")
                       .arg(rows->insertSql,
                            committedInDraw ? QStringLiteral("SELECT MAX(Number) + 0 * (1 / COUNT(*)) FROM issued")
                                            : QStringLiteral("SELECT Number FROM issued"));
            values += rows->values;
            writingRows = true;
        } else if (numberedInDraw) {
            sql += QStringLiteral(" SELECT Number FROM issued");
        }
        std::optional<int> drawn;
        if (committedInDraw) {
            // The draw is the transaction's last statement: the commit goes
            // with it, so that the counter's row is locked for no round trip
            // to the workstation. Nothing drawn undoes the transaction.
            try {
                commit->commitWith([&] {
                    if (const std::optional<QByteArray> text = PgFirstValueThenCommit(db, sql, values))
                        drawn = text->toInt();
                });
            } catch (const DbError& e) {
                if (e.nativeCode() != kNothingDrawn)
                    throw;
            }
        } else {
            TypedRows row(db, sql, values);
            if (row.next())
                drawn = row.integer(0);
        }
        writingRows = false;
        if (drawn) {
            const int number = *drawn;
            db.lastNumberDrawn(seriesId, year) = number;
            if (invId > 0 && !numberedInDraw
                && ExecWrite(db, QStringLiteral("UPDATE INVOICES SET InvNum = ? WHERE InvID = ?"), {number, invId}) < 1)
                throw DbError(QStringLiteral("The document %1 to be numbered is not there").arg(invId));
            if (rows && !numberedInDraw) {
                writingRows = true;
                ExecWrite(db, QStringLiteral("WITH issued(Number) AS (SELECT CAST(? AS INTEGER)) ") + rows->insertSql,
                          QVariantList{number} + rows->values);
                writingRows = false;
            }
            if (own)
                own->commit();
            return number;
        }
        // No such series, or its next number is taken.
        const DbRow counter = FirstRow(
            db.exec(QStringLiteral("SELECT s.SeriesID, s.SeriesNum FROM SERIES c "
                                   "JOIN SERIES s ON s.SeriesID = COALESCE(c.SSeries, c.SeriesID) WHERE c.SeriesID = ?"),
                    {seriesId}));
        if (!counter.found()) {
            if (own)
                own->commit();
            return 0;
        }
        throw DuplicateNumber(QStringLiteral("Υπάρχει καταχωρημένο παραστατικό για τη σειρά %1 με αριθμό %2")
                                  .arg(counter.integer("SeriesID"))
                                  .arg(counter.integer("SeriesNum") + 1));
    } catch (const Error& e) {
        own.reset(); // rolled back before the error row is written
        // Another connection holding the counter is no failure of the
        // numbering: the caller's unit waits and draws again (RunWhenUnlocked),
        // and a row for every try would fill the log while it waits.
        if (const auto* dbError = dynamic_cast<const DbError*>(&e); dbError && db.dialect().lockedByAnother(*dbError))
            throw;
        const bool refusal = dynamic_cast<const DuplicateNumber*>(&e) != nullptr;
        if (writingRows && rows->failed)
            rows->failed(e);
        const ErrorRecord record = recordOf(db, e, refusal);
        Transaction::afterOutermost(db, [&db, record]() { writeErrorRow(db, record); });
        throw;
    }
}

// Inside the caller's transaction the draw needs no savepoint of its own:
// a refusal changes nothing, and any other failure ends the caller's
// transaction (PostgreSQL refuses to go on in it).
void beginUnlessActive(Database& db, std::optional<Transaction>& own)
{
    if (!Transaction::active(db))
        own.emplace(db);
}

} // namespace

int NextSeriesNum(Database& db, int invId)
{
    std::optional<Transaction> own;
    beginUnlessActive(db, own);
    DbRow doc;
    try {
        doc = FirstRow(db.exec(QStringLiteral("SELECT i.SeriesID, %1 AS InvYear FROM INVOICES i "
                                              "JOIN SERIES s ON s.SeriesID = i.SeriesID WHERE i.InvID = ?")
                                   .arg(db.dialect().year(QStringLiteral("i.InvDate"))),
                               {invId}));
    } catch (const Error& e) {
        own.reset();
        const ErrorRecord record = recordOf(db, e, false);
        Transaction::afterOutermost(db, [&db, record]() { writeErrorRow(db, record); });
        throw;
    }
    if (!doc.found()) {
        if (own)
            own->commit();
        return 0;
    }
    return drawSeriesNumber(db, doc.integer("SeriesID"), doc.integer("InvYear"), own);
}

int NextSeriesNumFor(Database& db, int seriesId, int year)
{
    std::optional<Transaction> own;
    beginUnlessActive(db, own);
    return drawSeriesNumber(db, seriesId, year, own);
}

int NumberWrittenDocument(Database& db, int invId, int seriesId, int year)
{
    std::optional<Transaction> own;
    beginUnlessActive(db, own);
    return drawSeriesNumber(db, seriesId, year, own, invId);
}

int NumberWrittenDocument(Database& db, int invId, int seriesId, int year, const RowsWithNumber& rows,
                          Transaction* commit)
{
    std::optional<Transaction> own;
    beginUnlessActive(db, own);
    return drawSeriesNumber(db, seriesId, year, own, invId, &rows, commit);
}

bool NumbersBeforeWriting(const Database& db) { return db.engine() == Engine::SQLite; }

int NextPOSSeriesNum(Database& db, int posPmntId)
{
    Transaction tx(db);
    const QVariant drawn = db.scalar(QStringLiteral("UPDATE POSSeries SET POSSeriesNum = COALESCE(POSSeriesNum, 0) + 1 "
                                                    "WHERE POSSeriesID = (SELECT POSSeriesID FROM POSPAYMENTS "
                                                    "WHERE POSPmntID = ?) RETURNING POSSeriesNum"),
                                     {posPmntId});
    tx.commit();
    return drawn.isNull() ? 0 : drawn.toInt();
}

} // namespace qv
