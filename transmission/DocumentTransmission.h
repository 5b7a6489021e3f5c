#pragma once

#include "mydata/InvoiceBuilder.h"
#include "mydata/InvoicesDocCheck.h"
#include "mydata/IssuedDocuments.h"
#include "shell/app/MyDataRec.h"
#include "shell/app/ProviderHandOff.h"
#include "shell/core/Async.h"
#include "shell/db/SqlFilter.h"

#include <QDate>
#include <QString>

namespace qv {

class Database;
class TDmMain;

// What follows issuing a sales document: its myDATA staging is rebuilt and it
// goes to myDATA directly (TMyDataSubmitDM) or through the company's
// e-invoicing provider (ProviderHandOff), as the company's settings route it.
// The document editor calls SubmitInvoice once a document is issued (or a
// manually numbered one saved); the documents list calls ResubmitInvoice for
// its recalculation. Created for one task, like the modules it drives.
//
// The routing, by the company's settings (TMyDataRec):
//   no provider:          myDATA (any document) when auto-submit is on
//   provider, type 0:     the provider (any document), then myDATA (see below) when auto-submit is on
//   provider, type 1:     the provider (wholesale), then myDATA (retail) when auto-submit is on
//   provider, type 2:     the provider (retail: 210, 120, 150), then myDATA (the rest) when auto-submit is on
//   provider, other type: nothing
// With a provider, myDATA takes only what the provider does not
// (MyDataDirectShare): also a document numbered by hand or dated before the
// provider's start, which no provider run takes, and never one of the
// provider's group, so no document goes by both roads.
// The myDATA module and the provider report their own sending failures;
// only the checks before sending raise.
//
// It is made when the work is done (the issue, the recalculation) and reads
// the company's settings as they stand then (TDmMain::FreshMyDataRec, kept
// there for what the caller checks after making it): another workstation may
// have set the goods-movement or the myDATA start, or changed the provider,
// since this one started.
class TDocumentTransmission {
public:
    // provider: nullptr when this build has no provider transmission; a
    // document routed to the provider then raises NoProviderConnection.
    TDocumentTransmission(Database& db, TDmMain& dm, ProviderHandOff* provider = nullptr,
                          InvoiceBuilder builder = StagingInvoiceBuilder());
    // For an act that has just read the company's settings itself
    // (TDmMain::FreshMyDataRec): goes by that copy and reads them no more.
    TDocumentTransmission(Database& db, TDmMain& dm, TMyDataRec readAtTheAct, ProviderHandOff* provider = nullptr,
                          InvoiceBuilder builder = StagingInvoiceBuilder());

    // How the posts to myDATA go out: plainly (no runner), or as a window
    // runs them, painting meanwhile (TMyDataSubmitDM::setRunOutside). Either
    // way the wait panel says SendingWait while the document goes.
    void setRunOutside(OutsideCallRunner runner) { m_runOutside = std::move(runner); }

    // Transmits the issued document: does nothing for a series that does not
    // send (a cancellation goes when the cancelled document's series sends)
    // or for a goods-movement type on a series that is not a goods-movement
    // one; raises for a document without number or dated before the myDATA
    // start; shows DeliveryStartDate and stops for a goods-movement document
    // before (or without) the goods-movement start. Otherwise stages it again
    // (InsertInvToMyData, which reports its own failure) and routes it.
    void SubmitInvoice(int invId);

    // Inside the issue's transaction, with the document written and before
    // its number is drawn: a document that will be staged (StagingVerdictOf),
    // and so sent to myDATA directly or through the provider, is checked as
    // the send run checks it (RefusalsBeforeIssue, with this transmission's
    // builder); raises NotIssuedRefused with the reasons, one a line, when
    // the sending would refuse it, and NotIssuedUnchecked with the failure's
    // text when the check cannot run (a lock another holds passes as it is,
    // for the issue's wait). Nothing is checked for a document that is not
    // sent, or a company without its myDATA start (SubmitInvoice says so
    // after the issue).
    void CheckBeforeIssue(int invId);

    // The same check of a hand-numbered document, inside its save's
    // transaction once it is written: the reasons the sending would refuse
    // it for, named with its own number, one a sentence; a check that cannot
    // run is one reason, NotChecked with the failure's text. Its paper exists
    // already: the editor asks whether to save it as it stands.
    QStringList RefusalsOfHandNumbered(int invId);

    // The recalculation of the documents list, after the list's own checks and
    // question: a special cancelling document (one that travels through the
    // document it cancels) has the cancellation mark of that document
    // cleared, any other document its unsent staging deleted; then the
    // exemption is synced, the document staged again and, for an active
    // provider or none, routed. Raises NotPrinted for a document without
    // number and ProviderNotActive for an inactive provider.
    void ResubmitInvoice(int invId);

    // The company's settings this transmission goes by: the act's copy. The
    // act's own checks (its start dates) read this, not TDmMain's.
    const TMyDataRec& settings() const { return m_rec; }

    static inline const QString SendingWait = QStringLiteral("Γίνεται αποστολή στο myDATA");
    static inline const QString NotIssuedRefused =
        QStringLiteral("Το παραστατικό δεν εκδόθηκε: το myDATA θα το απέρριπτε.\r\n");
    static inline const QString NotIssuedUnchecked = QStringLiteral(
        "Το παραστατικό δεν εκδόθηκε: ο έλεγχος ότι το δέχεται το myDATA δεν μπόρεσε να γίνει.\r\n");
    static inline const QString NotChecked =
        QStringLiteral("Ο έλεγχος ότι το δέχεται το myDATA δεν μπόρεσε να γίνει: ");
    static inline const QString BeforeMyDataStart =
        QStringLiteral("Η ημερομηνία του τιμολογίου είναι μικρότερη\r\nαπό την ημερομηνία έναρξης του myDATA.");
    static inline const QString DeliveryStartDate = QStringLiteral(
        "Έχει επιλεγεί παραστατικο διακίνησης αλλά υπάρχει λάθος\r\nμε την ημερομηνία έναρξης διακίνησης του myDATA.");
    static inline const QString& NoProviderConnection = ProviderHandOff::NoConnection;
    static inline const QString ProviderNotActive = QStringLiteral("Ο επιλεγμένος πάροχος δεν είναι ενεργός!");
    // The list's recalculation says it of myDATA too.
    static inline const QString& NoRecordsToSubmit = ProviderHandOff::NoRecordsToSubmit;

private:
    using Document = TIssuedDocument;
    struct Caller;
    static const Caller Editor;
    static const Caller List;

    QStringList refusalsOfWritten(int invId, mydata::TCheckedNumber number);
    void route(const Document& doc, const Caller& caller);
    void sendToMyData(const Document& doc, const SqlFilter& share, const Caller& caller);
    void sendToParoxos(const Document& doc, int group, const Caller& caller);

    Database& m_db;
    TDmMain& m_dm;
    ProviderHandOff* m_provider;
    InvoiceBuilder m_builder;
    TMyDataRec m_rec;
    OutsideCallRunner m_runOutside;
};

} // namespace qv
