#pragma once

#include <QString>
#include <QtGlobal>

namespace qv {

class Database;

// Keeps two runs that post documents to myDATA or to a provider (two windows,
// a window and the editor's road, two workstations) from posting the same
// document at the same time. A run takes each document's staging header for
// itself before it reads, builds and posts it, and lets it go once the answer
// is stored; a run that finds a document taken by another leaves it to that
// one. A claim names its holder (this run, in this process, on this computer)
// and the time it lapses, so a run that died holding one never leaves its
// document unsendable: on the same computer the claim of a process that no
// longer runs lapses at once, from another computer at its time. Each claim
// and release is committed at once, and one that meets the database locked by
// another waits for it (RunWhenUnlocked). Times are the Clock's.
class TDocumentClaims {
public:
    // lapseMs: the longest one document's work may hold its claim.
    TDocumentClaims(Database& db, qint64 lapseMs);
    TDocumentClaims(const TDocumentClaims&) = delete;
    TDocumentClaims& operator=(const TDocumentClaims&) = delete;

    enum class Outcome {
        Taken,         // this run's now
        TakenElsewhere, // another run holds it
        Gone           // no such staging header (staged again meanwhile)
    };
    Outcome take(int dhid);
    // Lets go of a claim of this run; another's stays as it is.
    void release(int dhid);

    // Who this run is: "<process id>@<host name>#<run>".
    const QString& holder() const { return m_holder; }
    // The documents this run found taken by another.
    int takenElsewhere() const { return m_takenElsewhere; }

    // The longest a claim lasts beyond the work's own longest wait (building,
    // storing, a database slow to answer).
    static constexpr qint64 MarginMs = 10 * 60 * 1000;

private:
    // Takes the claim of a holder that ended on this computer; false when
    // the holder still runs, is elsewhere, or another took it first.
    bool takeFromEnded(int dhid, const QString& holder);

    Database& m_db;
    qint64 m_lapseMs;
    QString m_holder;
    int m_takenElsewhere = 0;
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
