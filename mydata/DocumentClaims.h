#pragma once

#include "shell/core/Processes.h"

#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtGlobal>
#include <functional>

namespace qv {

class Database;
class DbRow;

// Keeps two runs that post documents to myDATA or to a provider (two windows,
// a window and the editor's road, two workstations) from posting the same
// document at the same time. A run takes each document's staging header for
// itself before it posts it, and lets it go once the answer is stored; a run
// that finds a document taken by another leaves it to that one. A claim names
// its holder (this run, in this process, on this computer: ProcessHolder) and
// the time it lapses, so a run that died holding one never leaves its
// document unsendable: the claim of a process of this computer that no longer
// runs is taken over at once, any other lapses at its time. That time is the
// database server's (in UTC), never a workstation's clock.
//
// A claim costs no write of its own where the run writes the header anyway:
// the send run folds it into the record of its attempt made before the post
// (writeClaiming) and its release into the statement that stores the answer
// (releasing). take() and release() are the claim as statements of their own,
// for runs that have no such write.
class TDocumentClaims {
public:
    // lapseMs: the longest one document's work may hold its claim. process:
    // who runs the run, as ProcessHolder names it (another for a test that
    // stands for another workstation).
    TDocumentClaims(Database& db, qint64 lapseMs, const QString& process = ThisProcessOnThisComputer());
    TDocumentClaims(const TDocumentClaims&) = delete;
    TDocumentClaims& operator=(const TDocumentClaims&) = delete;

    enum class Outcome {
        Taken,          // this run's now
        TakenElsewhere, // another run holds it
        Gone            // no such staging header (staged again meanwhile)
    };
    Outcome take(int dhid);
    // Lets go of a claim of this run; another's stays as it is.
    void release(int dhid);

    // A claim folded into a write on the header: `set` goes among the write's
    // assignments (its placeholders' values: setValues), `where` among its
    // conditions (whereValues).
    struct Fold {
        QString set;
        QVariantList setValues;
        QString where;
        QVariantList whereValues;
        // ", <set>" and " AND <where>"; empty for an empty piece (no claim).
        QString moreSet() const { return set.isEmpty() ? QString() : QStringLiteral(", ") + set; }
        QString moreWhere() const { return where.isEmpty() ? QString() : QStringLiteral(" AND ") + where; }
    };
    // Takes the header when it is free, this run's, or its claim lapsed.
    // Both made once for the run.
    const Fold& claiming() const { return m_claiming; }
    // Lets go of this run's claim; another's stays. No condition.
    const Fold& releasing() const { return m_releasing; }
    // Runs a write of the header (answering the rows it changed) with
    // claiming() folded in. When it changes nothing, because another run took
    // the header meanwhile or let it go, takes it with take() and writes once
    // more. True when the write was made under this run's claim.
    bool writeClaiming(int dhid, const std::function<int(const Fold&)>& write);
    // A write with releasing() folded in was made on the header.
    void released(int dhid) { m_held.remove(dhid); }
    // Lets go of every claim this run still holds; what cannot be let go
    // lapses by itself.
    void releaseHeld();

    // The columns a run reads of a header (as `alias`) to see whether another
    // run holds it: ClaimedBy and ClaimLapsed (1 when lapsed).
    static QString claimColumns(const Database& db, const QString& alias);
    // From a row with those columns: another run that still runs holds the
    // header now; the document is counted as left to it.
    bool leftToAnother(const DbRow& header);
    // The same from the two columns' values.
    bool leftToAnother(const QString& claimedBy, bool claimLapsed);

    // Raises `refusal` (%1 the staged code, %2 who sends it) when a run holds
    // a staging header of the document now (it may be posting it): whatever
    // deletes, rebuilds or changes a staging calls this inside its
    // transaction before it writes, and the headers' rows stay locked to that
    // transaction's end, so no run claims them meanwhile. The claim of
    // `ownRun` (a run's own holder), a lapsed one, and one whose process
    // ended do not refuse.
    static void RefuseWhileBeingSent(Database& db, int invId, const QString& ownRun = {},
                                     const QString& refusal = BeingSent);
    // The recalculation's refusal.
    static inline const QString BeingSent =
        QStringLiteral("Το παραστατικό %1 διαβιβάζεται αυτή τη στιγμή %2 και δεν μπορεί να επανυπολογιστεί. "
                       "Δοκιμάστε ξανά όταν ολοκληρωθεί η διαβίβαση.");
    // The save's refusal (a document numbered by hand, staged as it was saved before).
    static inline const QString BeingSentNotSaved =
        QStringLiteral("Το παραστατικό %1 διαβιβάζεται αυτή τη στιγμή %2 και οι αλλαγές του δεν καταχωρήθηκαν. "
                       "Δοκιμάστε ξανά την καταχώρηση όταν ολοκληρωθεί η διαβίβαση.");
    static inline const QString ByThisComputer = QStringLiteral("από άλλη αποστολή σε αυτόν τον υπολογιστή");
    static inline const QString ByWorkstation = QStringLiteral("από τον σταθμό εργασίας «%1»");
    static inline const QString ByAnotherRun = QStringLiteral("από άλλη αποστολή");

    // Who this run is: "<process (ProcessHolder)>#<run>".
    const QString& holder() const { return m_holder; }
    // The documents this run found taken by another.
    int takenElsewhere() const { return m_takenElsewhere; }

    // The longest a claim lasts beyond the work's own longest wait (building,
    // storing, a database slow to answer).
    static constexpr qint64 MarginMs = 10 * 60 * 1000;

private:
    // Another run holds the claim: not this one's, not lapsed, and its
    // process not one of this computer that ended.
    bool heldByAnother(const QString& holder, bool lapsed) const;
    // Takes the claim of a holder that ended on this computer; false when
    // the holder still runs, is elsewhere, or another took it first.
    bool takeFromEnded(int dhid, const QString& holder);

    Database& m_db;
    qint64 m_lapseSeconds;
    QString m_holder;
    Fold m_claiming;
    Fold m_releasing;
    QSet<int> m_held; // claimed and not yet let go
    int m_takenElsewhere = 0;
};

// One document's work of a run that folds its claims into its writes: when
// the scope ends, what the run still holds is let go. In the usual course
// the store of the answer has let go already and nothing is written; after a
// failure the claim goes while the failure unwinds, so RunWhenUnlocked tries
// once and never begins a wait (the user may have stopped one).
class TClaimsLetGo {
public:
    explicit TClaimsLetGo(TDocumentClaims& claims) : m_claims(claims) {}
    ~TClaimsLetGo() { m_claims.releaseHeld(); }
    TClaimsLetGo(const TClaimsLetGo&) = delete;
    TClaimsLetGo& operator=(const TClaimsLetGo&) = delete;

private:
    TDocumentClaims& m_claims;
};

// One document held by a run for the length of a scope: taken when made (see
// outcome()), let go when the scope ends.
class TDocumentClaim {
public:
    TDocumentClaim(TDocumentClaims& claims, int dhid);
    ~TDocumentClaim();
    TDocumentClaim(const TDocumentClaim&) = delete;
    TDocumentClaim& operator=(const TDocumentClaim&) = delete;

    TDocumentClaims::Outcome outcome() const { return m_outcome; }
    bool taken() const { return m_outcome == TDocumentClaims::Outcome::Taken; }

private:
    TDocumentClaims& m_claims;
    int m_dhid;
    TDocumentClaims::Outcome m_outcome;
};

} // namespace qv
