#pragma once

#include "shell/app/DocumentKinds.h"
#include "shell/app/MyDataRec.h"
#include "shell/core/Errors.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace qv {

class Database;

// What a provider hand-off is asked to do with one document.
struct TProviderSubmission {
    int invId = 0;             // the document sent, or cancelled
    QDate day;                 // its date
    int group = 0;             // 0 any document, 1 wholesale, 2 retail (ProviderGroupKinds)
    bool cancellation = false; // cancel the document at the provider instead of sending it
    // The provider's listing holding nothing for this document says so too
    // (the list's commands; the editor only for a document the provider takes).
    bool reportEmptyListing = false;
};

// The sales kinds (SrSaleMv) of each provider group: 1 wholesale, 2 retail;
// none for group 0, which takes every kind, and for any other. The one list of
// the groups' kinds: every rule that names a group's kinds reads it here.
inline const QList<int>& ProviderGroupKinds(int group)
{
    using namespace SaleKind;
    static const QList<int> wholesale{DeliveryNote, Invoice, CreditNote};
    static const QList<int> retail{RetailDeliveryNote, RetailReceipt, ReturnReceipt};
    static const QList<int> none;
    return group == 1 ? wholesale : group == 2 ? retail : none;
}

// A group's kinds as a list for SQL's IN ("110, 130, 140"); empty for group 0.
inline QString ProviderGroupSaleKinds(int group)
{
    QStringList kinds;
    for (int kind : ProviderGroupKinds(group))
        kinds << QString::number(kind);
    return kinds.join(QStringLiteral(", "));
}

// Whether a group takes a document of this sales kind (SrSaleMv).
inline bool ProviderGroupTakes(int group, int srSaleMv)
{
    return group == 0 || ProviderGroupKinds(group).contains(srSaleMv);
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
