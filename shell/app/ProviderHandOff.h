#pragma once

#include "shell/app/MyDataRec.h"
#include "shell/core/Errors.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

namespace qv {

class Database;

// What a provider hand-off is asked to do with one document.
struct TProviderSubmission {
    int invId = 0;             // the document sent, or cancelled
    QDate day;                 // its date
    int group = 0;             // 0 any document, 1 wholesale (110, 130, 140), 2 retail (210, 120, 150)
    bool cancellation = false; // cancel the document at the provider instead of sending it
    // The provider's listing holding nothing for this document says so too
    // (the list's commands; the editor only for a document the provider takes).
    bool reportEmptyListing = false;
};

// The sales kinds (SrSaleMv) a provider group takes, as a list for SQL's IN:
// 1 wholesale, 2 retail; empty for group 0, which takes every kind.
inline QString ProviderGroupSaleKinds(int group)
{
    switch (group) {
    case 1:
        return QStringLiteral("110, 130, 140");
    case 2:
        return QStringLiteral("210, 120, 150");
    default:
        return {};
    }
}

// Whether a group takes a document of this sales kind (SrSaleMv).
inline bool ProviderGroupTakes(int group, int srSaleMv)
{
    switch (group) {
    case 0:
        return true;
    case 1:
        return srSaleMv == 110 || srSaleMv == 130 || srSaleMv == 140;
    case 2:
        return srSaleMv == 210 || srSaleMv == 120 || srSaleMv == 150;
    default:
        return false;
    }
}

// The e-invoicing provider's side of the road after issuing, written by the
// providers' library: sends (or cancels) one document through the company's
// provider (rec.ParoxosId), but only when it belongs to the group and is not
// manually numbered. It shows its own messages (nothing to send or to cancel,
// the provider's refusals) and raises none of them.
class ProviderHandOff {
public:
    virtual ~ProviderHandOff() = default;
    // Raises NoConnection for a provider it cannot reach (one this build
    // does not transmit to).
    virtual void SendToParoxos(const TMyDataRec& rec, const TProviderSubmission& submission) = 0;
    // Asks the provider for the outcome of the document's earlier send (one
    // that failed on its way): false when the provider's listing does not
    // hold the document (its group, a manual series, before the provider's
    // start). Raises NoConnection for a provider it cannot reach.
    virtual bool FetchOutcome(const TMyDataRec& rec, const TProviderSubmission& submission)
    {
        (void)rec;
        (void)submission;
        throw Error(NoConnection);
    }
    // Sends again a document that its public-sector recipient rejected.
    // Raises NoConnection for a provider it cannot reach.
    virtual void ResendRejected(const TMyDataRec& rec, const TProviderSubmission& submission)
    {
        (void)rec;
        (void)submission;
        throw Error(NoConnection);
    }

    static inline const QString NoConnection = QStringLiteral("Δεν υπάρχει σύνδεση με τον πάροχο σας!\r\n");
    // What a run with nothing to send (or to cancel) says.
    static inline const QString NoRecordsToSubmit = QStringLiteral("Δεν υπάρχουν εγγραφές για αποστολή στον Πάροχο σας.");
    static inline const QString NoCancelsToSubmit = QStringLiteral("Δεν υπάρχουν ακυρώσεις για αποστολή στον Πάροχο σας.");
};

class EpsilonSession;

// The program's provider-2 session as it is when asked (null when none was made).
using EpsilonSessionSource = std::function<EpsilonSession*()>;

// Makes the hand-off over the program's database and its provider-2 session.
using ProviderHandOffFactory = std::function<std::unique_ptr<ProviderHandOff>(Database& db, EpsilonSessionSource session)>;

} // namespace qv
