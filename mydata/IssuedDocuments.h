#pragma once

#include "mydata/MyDataInsert.h"
#include "shell/app/MyDataRec.h"
#include "shell/app/DocumentKinds.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace qv {

class Database;
class TDmMain;

// What the road after issuing reads of a document, its series and, for a
// cancellation, the document it cancels: whether it is staged for myDATA
// (StagingVerdictOf) and where it goes.
struct TIssuedDocument {
    int invId = 0;
    int invNum = 0;
    QDateTime invDate;
    int invIdS = 0;
    int srSaleMv = 0;
    int sendDoc = 0;            // the series': 1 sends to myDATA
    int seriesTypeId = 0;       // the series' myDATA type, 0 none
    int gsisSeriesCode = 0;     // the series' GSIS code, 0 none
    bool goodsMovementSeries = false;
    QString typeCode;           // the document's myDATA type ("1.1", "9.3", ...)
    bool manual = false;        // the series is numbered by hand
    int cancelledSendDoc = 0;   // the series' of the document a cancellation cancels
    QDateTime cancelledDate;
    int cancelledSaleMv = 0;
    bool cancelledManual = false;

    bool cancellation() const { return srSaleMv == SaleKind::Cancellation; }
    // The special cancelling document (IsSpecialCancellingDocument): it has no
    // staging of its own and travels as the cancellation of the document it cancels.
    bool specialCancellingDocument() const { return IsSpecialCancellingDocument(srSaleMv, gsisSeriesCode); }
    int targetId() const { return specialCancellingDocument() ? invIdS : invId; }
    QDate targetDay() const { return (specialCancellingDocument() ? cancelledDate : invDate).date(); }
    int targetSaleMv() const { return specialCancellingDocument() ? cancelledSaleMv : srSaleMv; }
    bool targetManual() const { return specialCancellingDocument() ? cancelledManual : manual; }
    bool goodsMovement() const;
};

// The document as the road after issuing reads it; nothing when there is none.
std::optional<TIssuedDocument> ReadIssuedDocument(Database& db, int invId);

// Whether an issued document is staged for transmission (to myDATA directly
// or through the provider), the same for the road right after the issue and
// for the recovery below.
enum class TStagingVerdict {
    Stage,
    NotTransmitted,           // its series does not send (a cancellation goes when the cancelled document's does),
                              // or a goods-movement type on a series that is not a goods-movement one
    BeforeMyDataStart,        // dated before the company's myDATA start
    BeforeGoodsMovementStart, // a goods-movement document without, or before, the goods-movement start
};
// By the company's settings the act that asks read as they stood at its
// start (TDmMain::FreshMyDataRec): its own copy, never the one TDmMain keeps,
// which another act may have read again since. Raises
// TMyDataRec::NoMyDataStartDate when the company has no myDATA start.
TStagingVerdict StagingVerdictOf(const TMyDataRec& rec, const TIssuedDocument& doc);

// The issue commits the number and the ledger rows; the staging is a commit of
// its own after it. A failure or an end of the program between the two leaves
// an issued document without staging, which neither the send runs nor the
// submission windows would ever list. This finds the documents dated from
// `from` to `to` (both days included; as the windows list, an empty `from` is
// the empty date, before every document, and an empty `to` is `from`'s day)
// that are issued, have no MARK, were not
// handed to a provider, and are not staged (a cancellation that travels as
// the cancellation of the document it cancels: that document not marked
// cancelled); with them a cancelled document without staging of such a
// cancellation, and the unstaged cancellations of a cancelled one, whatever
// their dates, so that a document is never staged (and sent) apart from its
// cancellation. Of these it stages, in the order they were made, those
// StagingVerdictOf stages, as the road after the issue would have. The
// company's settings are read first, as they stand (TDmMain::FreshMyDataRec),
// and answered with the run for the caller's listing after it, which goes by
// the same copy. Nothing for a company
// without a myDATA start. A failure of a document's staging is no
// box (a document that fails every time would ask at every search): it is
// answered, with its reason, for the window to list, and written to the daily
// log.
struct TUnstagedStaging {
    QList<int> staged; // the documents whose staging it ran, failed ones included
    QList<TStagingFailure> failed;
    TMyDataRec settings; // the company's settings as the run read them
};
TUnstagedStaging StageUnstagedDocuments(Database& db, TDmMain& dm, const QDate& from, const QDate& to);

} // namespace qv
