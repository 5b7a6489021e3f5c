/*
 * Keeps the claims of staging headers in two columns, MyData_DHClaimedBy and
 * MyData_DHClaimedUntil, through conditional updates whose count of changed rows tells who won.
 * The constructor prepares the SQL pieces once; take(), takeFromEnded() and writeClaiming() apply
 * the claiming piece and note the document in m_held, which release() and releaseHeld() empty
 * again. Whoever reads a header selects claimColumns() and judges the holder by
 * heldByARunningOther(), so sending runs and RefuseWhileBeingSent() follow the same rule.
 */
#include "mydata/DocumentClaims.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/LockWaits.h"
#include "shell/db/StoredValues.h"

#include <atomic>

namespace qv {

namespace {

// Gives the runs of this process different numbers; atomic, so two runs made on different threads
// at once never share a holder text.
std::atomic<int> g_runs{0};

// A holder reads "<process>#<run>".
QString processOf(const QString& holder) { return holder.left(holder.lastIndexOf(QLatin1Char('#'))); }

// A run that still runs holds the claim, and it is not `ownRun`.
bool heldByARunningOther(const QString& holder, bool lapsed, const QString& ownRun)
{
    // An empty holder is a free header. The process is looked up last, only for a claim that is
    // another's and has not lapsed.
    return !holder.isEmpty() && holder != ownRun && !lapsed && !ProcessOfThisComputerEnded(processOf(holder));
}

// The lists must come in the order of the statement's placeholders: a claiming update needs the
// values of its SET, then the id, then those of its condition.
QVariantList joined(std::initializer_list<QVariantList> lists)
{
    QVariantList all;
    for (const QVariantList& l : lists)
        all += l;
    return all;
}

} // namespace

// The lapse is rounded up to whole seconds after the margin is added: 1500 ms gives (1500 + 600000
// + 999) / 1000 = 602 seconds. m_holder has to stand before the body runs, as both folds copy it
// into their values.
TDocumentClaims::TDocumentClaims(Database& db, qint64 lapseMs, const QString& process)
    : m_db(db), m_lapseSeconds((lapseMs + MarginMs + 999) / 1000),
      m_holder(process + QLatin1Char('#') + QString::number(++g_runs))
{
    const Dialect& d = m_db.dialect();
    // The condition also lets this run's own holder through, so claiming a header again succeeds
    // and moves its time forward. A claim without a time counts as lapsed, as in claimColumns().
    m_claiming = {
        QStringLiteral("MyData_DHClaimedBy = ?, MyData_DHClaimedUntil = %1").arg(d.utcTimestampIn(QStringLiteral("?"))),
        {m_holder, m_lapseSeconds},
        QStringLiteral("(MyData_DHClaimedBy IS NULL OR MyData_DHClaimedBy = ? OR MyData_DHClaimedUntil IS NULL "
                       "OR MyData_DHClaimedUntil < %1)")
            .arg(d.utcTimestampIn(QStringLiteral("0"))),
        {m_holder}};
    // Every assignment reads the row as it was, so both see the holder.
    m_releasing = {
        QStringLiteral("MyData_DHClaimedBy = CASE WHEN MyData_DHClaimedBy = ? THEN NULL ELSE MyData_DHClaimedBy END, "
                       "MyData_DHClaimedUntil = CASE WHEN MyData_DHClaimedBy = ? THEN NULL ELSE MyData_DHClaimedUntil END"),
        {m_holder, m_holder},
        {},
        {}};
}

// The lapse is worked out inside the query, so it is measured by the same clock that claiming()
// wrote the time with.
QString TDocumentClaims::claimColumns(const Database& db, const QString& alias)
{
    return QStringLiteral("%1.MyData_DHClaimedBy AS ClaimedBy, CASE WHEN %1.MyData_DHClaimedUntil IS NULL "
                          "OR %1.MyData_DHClaimedUntil < %2 THEN 1 ELSE 0 END AS ClaimLapsed")
        .arg(alias, db.dialect().utcTimestampIn(QStringLiteral("0")));
}

bool TDocumentClaims::heldByAnother(const QString& holder, bool lapsed) const
{
    return heldByARunningOther(holder, lapsed, m_holder);
}

bool TDocumentClaims::leftToAnother(const DbRow& header)
{
    return leftToAnother(header.text("ClaimedBy"), header.integer("ClaimLapsed") != 0);
}

bool TDocumentClaims::leftToAnother(const QString& claimedBy, bool claimLapsed)
{
    if (!heldByAnother(claimedBy, claimLapsed))
        return false;
    // Counts each positive answer, so asking twice about one document counts it twice.
    ++m_takenElsewhere;
    return true;
}

// Tries the conditional update first and reads the holder only when no row changed, so the
// database decides between two runs and not an earlier read.
TDocumentClaims::Outcome TDocumentClaims::take(int dhid)
{
    // A claim let go between the write that found it taken and the read of
    // its holder is taken on a second try, not left to nobody.
    for (int tries = 0; tries < 2; ++tries) {
        const Fold& claim = claiming();
        int changed = 0;
        // On PostgreSQL the update waits for a claim being taken at this
        // moment and then sees it taken.
        RunWhenUnlocked(m_db, [&] {
            changed = m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET %1 WHERE MyData_DHID = ? AND %2").arg(claim.set, claim.where),
                                joined({claim.setValues, {dhid}, claim.whereValues}))
                          .numRowsAffected();
        });
        if (changed == 1) {
            m_held.insert(dhid);
            return Outcome::Taken;
        }
        const DbRow held = FirstRow(m_db.exec(
            QStringLiteral("SELECT %1 FROM MyData_DocHeader h WHERE h.MyData_DHID = ?").arg(claimColumns(m_db, QStringLiteral("h"))),
            {dhid}));
        // No row at all is a header that is gone, and is not counted as left to another run.
        if (!held.found())
            return Outcome::Gone;
        const QString holder = held.text("ClaimedBy");
        // A running holder ends the tries at once. A holder that is empty or has lapsed by now
        // falls through to the second try.
        if (heldByAnother(holder, held.integer("ClaimLapsed") != 0))
            break;
        // A claim whose process ended here may still have time left, which the claiming condition
        // would refuse; takeFromEnded() goes round that condition.
        if (!holder.isEmpty() && ProcessOfThisComputerEnded(processOf(holder)) && takeFromEnded(dhid, holder))
            return Outcome::Taken;
    }
    ++m_takenElsewhere;
    return Outcome::TakenElsewhere;
}

bool TDocumentClaims::takeFromEnded(int dhid, const QString& holder)
{
    // The update replaces that holder alone, so of two runs after it one takes it.
    const Fold& claim = claiming();
    int changed = 0;
    RunWhenUnlocked(m_db, [&] {
        // The usual claiming condition is left out, since it would refuse a claim that has not
        // lapsed; naming the holder just read takes its place.
        changed = m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET %1 WHERE MyData_DHID = ? AND MyData_DHClaimedBy = ?")
                                .arg(claim.set),
                            joined({claim.setValues, {dhid, holder}}))
                      .numRowsAffected();
    });
    if (changed == 1)
        m_held.insert(dhid);
    return changed == 1;
}

bool TDocumentClaims::writeClaiming(int dhid, const std::function<int(const Fold&)>& write)
{
    // No changed row can mean a foreign claim or a condition of the write's own that failed.
    // take() tells them apart: if it succeeds, the write gets its second chance.
    if (write(claiming()) > 0) {
        m_held.insert(dhid);
        return true;
    }
    if (take(dhid) != Outcome::Taken)
        return false;
    if (write(claiming()) > 0)
        return true;
    release(dhid); // nothing left to write under it: a MARK stored meanwhile
    return false;
}

void TDocumentClaims::release(int dhid)
{
    // If the update throws, the document stays in m_held, so releaseHeld() can still try it.
    RunWhenUnlocked(m_db, [&] {
        m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHClaimedBy = NULL, MyData_DHClaimedUntil = NULL "
                                 "WHERE MyData_DHID = ? AND MyData_DHClaimedBy = ?"),
                  {dhid, m_holder});
    });
    m_held.remove(dhid);
}

void TDocumentClaims::releaseHeld()
{
    // Goes over a copy, because release() removes from m_held while the loop runs. Each document
    // has its own try, so one failure does not keep the others claimed.
    for (int dhid : QSet<int>(m_held)) {
        try {
            release(dhid);
        } catch (...) {
            // The claim lapses by itself; what was stored stands.
        }
    }
    m_held.clear();
}

void TDocumentClaims::RefuseWhileBeingSent(Database& db, int invId, const QString& ownRun, const QString& refusal)
{
    // The row lock has to come with the read itself: checked first and locked later, a header
    // could be claimed in between.
    const std::vector<DbRow> headers = AllRows(db.exec(
        QStringLiteral("SELECT h.MyData_DHinvCode, %1 FROM MyData_DocHeader h WHERE h.MyData_DHInvID = ?%2")
            .arg(claimColumns(db, QStringLiteral("h")), db.dialect().forUpdate()),
        {invId}));
    for (const DbRow& header : headers) {
        const QString holder = header.text("ClaimedBy");
        if (!heldByARunningOther(holder, header.integer("ClaimLapsed") != 0, ownRun))
            continue;
        const QString process = processOf(holder);
        const QString host = HostOfProcess(process);
        // Names the sender as closely as the holder text allows: this computer, else the
        // workstation's name, else just another run.
        const QString by = ProcessOfThisComputer(process) ? ByThisComputer
                           : host.isEmpty()               ? ByAnotherRun
                                                          : ByWorkstation.arg(host);
        throw Error(refusal.arg(header.text("MyData_DHinvCode"), by));
    }
}

// If take() throws, the object is never made and its destructor does not run, so there is nothing
// to let go.
TDocumentClaim::TDocumentClaim(TDocumentClaims& claims, int dhid)
    : m_claims(claims), m_dhid(dhid), m_outcome(claims.take(dhid))
{
}

TDocumentClaim::~TDocumentClaim()
{
    // Only a claim this scope took is released. An exception must not leave a destructor, so a
    // failed release is dropped.
    if (!taken())
        return;
    try {
        m_claims.release(m_dhid);
    } catch (...) {
        // The claim lapses by itself; what was stored stands.
    }
}

} // namespace qv
