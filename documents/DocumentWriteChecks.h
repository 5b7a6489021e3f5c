#pragma once

#include "documents/LockedDocument.h"
#include "documents/TInvoiceRepository.h"
#include "shell/core/Errors.h"

#include <optional>

namespace qv {

class Database;
struct TInvHeader;

// A save or an issue refused because the document was changed or issued
// elsewhere since the editor read it: the text the program has always given a
// record another user changed. Nothing of the write stays.
class TChangedElsewhere : public Error {
public:
    TChangedElsewhere();
};

// A save, an issue or a delete of a document another workstation deleted
// since the editor read it. Nothing of the write stays; the editor has
// nothing left to show.
class TDeletedElsewhere : public Error {
public:
    TDeletedElsewhere();
    static inline const QString Text = QStringLiteral(
        "Το παραστατικό δεν υπάρχει πια: το διέγραψε άλλος χρήστης αφού το ανοίξατε.\r\n"
        "Όσα αλλάξατε εδώ δεν καταχωρήθηκαν.");
};

// The version a header was read or written with; a row written before
// versions were kept is at its first.
int VersionOf(const TInvHeader& header);

// Whether a stored document is closed to saves: once issued its lines and
// header are the issue's; a document of a series numbered by hand carries its
// number from its first save and stays open until myDATA's MARK is stored.
bool ClosedToSaves(int invNum, bool manual, bool marked);

// What a save or an issue of a document decides again inside its own
// transaction, before it writes anything, on what is stored now: the document
// under its row lock (LockDocument) with, in the same statement, its customer
// under a lock that keeps it from being deleted until the transaction ends
// and the settings of its series as they stand. A new document has no row to
// lock: its header is written only while its customer is there (held the
// same way) and its series stands as the document took it
// (NewHeaderCondition), so neither costs a statement. A workstation's save or
// issue that meets another's waits for it to end and reads what it committed;
// one whose document was changed or issued since it was read writes nothing.
// The version read there is the one the write advances: no further statement.
class TDocumentWriteChecks {
public:
    explicit TDocumentWriteChecks(Database& db) : m_db(db) {}

    // The save of a document as written (its customer and series) over the
    // one the editor opened (none: a new document, which its header's write
    // checks). Raises TChangedElsewhere when the stored one is at another
    // version or closed to saves; TDeletedElsewhere when it is gone;
    // CustomerGone when the customer was deleted. Answers the series'
    // settings as they stand when they differ from `took`, those the
    // document was given.
    std::optional<TSeriesSettings> BeforeSave(const std::optional<TInvHeader>& opened, const TInvHeader& written,
                                              const std::optional<TSeriesSettings>& took);
    // What the issue of a document decides on.
    struct TIssueCheck {
        std::optional<TLockedDocument> stored; // none: a new document
        std::optional<TSeriesSettings> seriesNow; // differing from those taken
    };
    // The issue of the document the editor opened (none: a new one, which its
    // header's write checks): the stored document under its lock, for the
    // caller to stop at when it is issued already. Raises TChangedElsewhere
    // when it was saved elsewhere since it was opened; CustomerGone when the
    // customer was deleted; TDeletedElsewhere when it is gone.
    TIssueCheck BeforeIssue(const std::optional<TInvHeader>& opened, const TInvHeader& written,
                            const std::optional<TSeriesSettings>& took);

    // The condition a new document's header is inserted under: its customer
    // there, held against deletes, and its series' settings those it took.
    TWriteCondition NewHeaderCondition(const TInvHeader& written, const std::optional<TSeriesSettings>& took) const;
    // After the header's insert wrote nothing: raises CustomerGone when the
    // customer is gone, else answers the series' settings as they stand
    // (none: the series is gone).
    std::optional<TSeriesSettings> WhyNewHeaderRefused(const TInvHeader& written);

    // %1 the customer's name as the editor shows it.
    static inline const QString CustomerGone = QStringLiteral(
        "Ο πελάτης «%1» δεν υπάρχει πια: διαγράφηκε μετά το άνοιγμα του παραστατικού.\r\n"
        "Το παραστατικό δεν καταχωρήθηκε. Επιλέξτε πελάτη και καταχωρήστε το ξανά.");

private:
    // The stored document under its row lock, its customer and series read
    // beside it; TDeletedElsewhere when it is gone, CustomerGone when the
    // customer is.
    TLockedDocument lockStored(const TInvHeader& opened, const TInvHeader& written);

    Database& m_db;
};

// Whether the series' settings as they stand differ from those a document took.
std::optional<TSeriesSettings> ChangedSettings(const std::optional<TSeriesSettings>& now,
                                               const std::optional<TSeriesSettings>& took);

} // namespace qv
