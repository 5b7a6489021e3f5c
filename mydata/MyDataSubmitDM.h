#pragma once

#include "mydata/DocumentClaims.h"
#include "mydata/InvoiceBuilder.h"
#include "mydata/InvoicesDocBuilder.h"
#include "mydata/MyDataListingRow.h"
#include "mydata/SubmissionArchive.h"
#include "mydata/responsev1012.h"
#include "shell/core/Async.h"
#include "shell/db/SqlFilter.h"
#include "shell/security/SecretBox.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qv {

class Database;
struct HttpResponse;

// Transmits staged documents to myDATA. Created for one task: the caller
// narrows the listing of staging headers (setSelection), runs the send run
// and then the cancellation run, and frees the module. Each document is one
// SendInvoices request built by the injected InvoiceBuilder; each cancellation
// one CancelInvoice call. Every request and reply is archived under
// InvoiceSubmissions/<yyyy>/<m>/ before anything is written to the database,
// and each reply is stored on the staging header and the document.
//
// The runs show their own messages (through UserPrompt) and return normally;
// the caller reads the outcome from the tables.
class TMyDataSubmitDM : public QObject {
    Q_OBJECT
public:
    using NotifyEvent = std::function<void(TMyDataSubmitDM& sender)>;

    // Reads the company's myDATA user, subscription key (sealed), start date
    // and production flag, and again at the start of each run. The builder
    // makes each document's invoice (a run of its own each send run); the
    // program's reads the staging rows.
    explicit TMyDataSubmitDM(Database& db, InvoiceBuilder builder = StagingInvoiceBuilder(), QObject* parent = nullptr);
    ~TMyDataSubmitDM() override;

    // ---- settings --------------------------------------------------------
    // True for automatic submission: the runs do not broadcast the
    // documents-changed message.
    bool pAutoSubmit() const { return FAutoSubmit; }
    void setPAutoSubmit(bool value) { FAutoSubmit = value; }
    // The listing's base text, to which setSelection's conditions are added.
    QString pItemSqlQry() const { return FItemSqlQry; }
    QDateTime pMyData_StartDate() const { return FMyData_StartDate; }
    // Fired by the send run when the listing has rows but none to transmit.
    void setOnNoRecordToSumbit(NotifyEvent handler) { FOnNoRecordToSumbit = std::move(handler); }
    const NotifyEvent& OnNoRecordToSumbit() const { return FOnNoRecordToSumbit; }

    // The whole time a single myDATA call may take (60000 ms unless changed).
    void setHttpTimeoutMs(int ms) { m_httpTimeoutMs = ms; }
    int httpTimeoutMs() const { return m_httpTimeoutMs; }
    // How each post goes out: plainly (no runner) or as the window runs it,
    // its windows painting while myDATA takes its time.
    void setRunOutside(OutsideCallRunner runner) { m_runOutside = std::move(runner); }

    // ---- the listing -------------------------------------------------------
    // Conditions on the listing's columns (MyData_DHInvID, sInfo,
    // MyData_DHissueDate, ...) with their values; closes the listing.
    void setSelection(const SqlFilter& filter);
    const SqlFilter& selection() const { return m_selection; }
    void Open();
    void Close();
    bool IsOpen() const { return m_open; }
    // Reads the listing again, keeping its order.
    void Refresh();
    const std::vector<TMyDataListingRow>& rows() const { return m_rows; }
    int RecordCount() const { return int(m_rows.size()); }

    // Orders the listing by a column, ascending on the first call for that
    // column and alternating after; the runs walk the rows in this order.
    // False when the listing has no such column. The index names follow the
    // form "<field>__IdxA" / "<field>__IdxD"; the default order (issue date,
    // then document code) is "cdsSendToMyDATAIndex1".
    bool SortClientDataSet(const QString& fieldName);
    QString currentIndexName() const { return m_indexName; }

    // The myDATA document types for pickers: id and "code - name", in code order.
    QList<std::pair<int, QString>> InvoiceTypes() const;

    // ---- the runs ------------------------------------------------------------
    // Sends the summary of every listed document in state 1 or 2. Each
    // document is claimed for the run before it is read afresh and posted
    // (TDocumentClaims): one that another run is sending is left to it, and
    // the summary says how many were. A refusal that the document was
    // received already, for a document another run has confirmed meanwhile
    // with that MARK, counts as sent and stores nothing.
    void aSendTo_myDATA();
    // Sends the cancellation of every listed document in state 3, each claimed
    // as the send run claims its documents. Each post is
    // recorded (MyData_DHCancelAttemptDate) and committed before it goes out;
    // a refusal saying the document was cancelled already, naming its MARK and
    // the cancellation's, is stored as the cancellation (a post whose reply
    // was lost). Refused inside an open transaction, as the send run is.
    void aCancel_myDATA();

    // Counters of the last run.
    int SubmittedDocs() const { return FSubmittedDocs; }
    int FailedDocs() const { return FFailedDocs; }

    // ---- reply processing -------------------------------------------------------
    // Stores a SendInvoices reply for the listed document; replyXml is the
    // reply as archived, kept on the header when accepted.
    void ProcessResponse(const TMyDataListingRow& row, const mydata::TXMLResponseDoc& response, const QString& replyXml);
    // Stores a CancelInvoice reply; AMark is the MARK of the document cancelled.
    void ProcessCancelResponse(const TMyDataListingRow& row, const mydata::TXMLResponseDoc& response,
                               const QString& AMark);

    // Where the last send run spent its time (building and archiving the XML,
    // the exchange with myDATA, storing the replies), for diagnostics.
    struct RunTimings {
        qint64 buildNs = 0;
        qint64 httpNs = 0;
        qint64 storeNs = 0;
    };
    const RunTimings& lastRunTimings() const { return m_timings; }

    static constexpr int DefaultHttpTimeoutMs = 60000;
    static constexpr int ResponseErrorsLength = 4000;
    // A reply to one invoice is a few kilobytes; anything near this is not myDATA's.
    static constexpr qint64 MaxReplyBytes = 1024 * 1024;

    static inline const QString& MissingInvCode = mydata::TInvoicesDocBuilder::MissingInvCode;
    static inline const QString Status400 = QStringLiteral(
        "Υπάρχει πρόβλημα στη σύνδεση με το σερβερ της ΑΑΔΕ.\r\nΘα πρέπει να στείλετε εσείς τα παραστατικά.\r\n");
    static inline const QString Status401 =
        QStringLiteral("Είναι λάθος οι κωδικοί σύνδεσης\r\nμε το MYDATA REST API της ΑΑΔΕ.\r\n");
    static inline const QString NoCredentials = QStringLiteral(
        "Δεν έχουν οριστεί το όνομα χρήστη και ο κωδικός API του myDATA, οπότε τα παραστατικά δεν στάλθηκαν.\r\n"
        "Συμπληρώστε τα στα Στοιχεία Εταιρείας, καρτέλα «Κωδικοί Web Services», και στείλτε τα\r\n"
        "από το Εργαλεία > My Data > Αποστολή στο MyData.");
    static inline const QString Status5xx =
        QStringLiteral("Υπάρχει πρόβλημα στη σύνδεση με το σερβερ της ΑΑΔΕ.\r\nΔοκιμάστε ξανά αργότερα.");
    static inline const QString Status429 = QStringLiteral(
        "Η υπηρεσία myDATA της ΑΑΔΕ δέχεται προσωρινά πάρα πολλά αιτήματα.\r\nΔοκιμάστε ξανά αργότερα.");
    // Any other status in place of a ResponseDoc (a cancellation's 400 too).
    static inline const QString OtherStatus = QStringLiteral("Απάντηση του σερβερ της ΑΑΔΕ:\r\n");
    static inline const QString ErrorsHeading = QStringLiteral("Λάθη Αποστολής myDATA:\r\n");
    static inline const QString ZeroValueRefused = QStringLiteral(
        "Τιμολόγια με μηδενική αξία δεν μπορούν να διαβιβαστούν σε πάροχο ή στο MyData. - ");
    static inline const QString NotConfirmed =
        QStringLiteral("Η διαβίβαση δεν επιβεβαιώθηκε και θα επαναληφθεί με την ένδειξη αδυναμίας επικοινωνίας: ");
    static inline const QString InsideTransaction =
        QStringLiteral("Η διαβίβαση στο myDATA δεν μπορεί να γίνει μέσα σε ανοιχτή συναλλαγή της βάσης δεδομένων.");
    // The summary's sentence for the documents that another run was sending.
    static inline const QString SentElsewhere =
        QStringLiteral("Παραστατικά που διαβίβαζε την ίδια ώρα άλλη αποστολή και δεν στάλθηκαν ξανά: %1.");
    static inline const QString NoBuilder =
        QStringLiteral("Δεν είναι διαθέσιμη η δημιουργία του παραστατικού για το myDATA.");
    // The summary of a run names at most this many reasons of the documents
    // its check refused (a box taller than a laptop's screen hides its
    // button); the rest are counted, and every document keeps its own.
    static constexpr int MaxReasonsInSummary = 12;
    static inline const QString MoreReasons = QStringLiteral(
        "…και άλλοι %1 λόγοι: κάθε παραστατικό έχει τους δικούς του στη στήλη «Μηνύματα διαβίβασης» "
        "της «Αποστολή στο MyData».");

Q_SIGNALS:
    // The listing was opened, closed, read again or reordered.
    void listingChanged();

private:
    enum class RunKind { Send, Cancel };

    void readCompany();
    void sortRows();
    // A run reads the company's settings again, works on the listing (opened
    // when it is not) and counts from nought.
    void startRun();
    // Raises what keeps a run from posting: an open transaction of the
    // caller's, or a cSr.dat that cannot be read.
    void requireRunCanPost() const;
    void sendDocument(const TMyDataListingRow& listed);
    // A document staged while its series had no myDATA type, staged again from
    // the document (in one transaction); nothing, and the staging left as it
    // was, when the series has none yet.
    std::optional<TMyDataListingRow> restagedWithType(const TMyDataListingRow& row);
    void aSubmitData(const TMyDataListingRow& row, const QByteArray& body);
    void processSendReply(const TMyDataListingRow& row, const HttpResponse& reply);
    // The listed document's header as it is now, read in one statement: its
    // state, whether an earlier post was recorded and who holds it; not found
    // when it is gone.
    struct HeaderNow {
        bool found = false;
        int state = 0;            // fnCheckmyDataInfo (sInfo)
        bool attempted = false;   // MyData_DHSendAttemptDate is set
        QString claimedBy;        // TDocumentClaims::claimColumns
        bool claimLapsed = false;
    };
    HeaderNow headerNow(const TMyDataListingRow& row) const;
    // Another run holds the header now (counted as left to it).
    bool leftToAnother(const HeaderNow& header) { return m_claims->leftToAnother(header.claimedBy, header.claimLapsed); }
    // Records the post about to go and takes the document for this run, in
    // one write; false when another run holds it or it was sent meanwhile.
    bool recordAttempt(const TMyDataListingRow& row, const QString& uid);
    QString attemptUid(const TMyDataListingRow& row) const;
    struct Acceptance {
        QString uid, mark, qrUrl, authenticationCode;
    };
    void storeAcceptance(const TMyDataListingRow& row, const Acceptance& accepted, const QString& replyXml);
    void storeNotConfirmed(const TMyDataListingRow& row, const QString& reason);
    // The MARK the document's staging header holds now (another run may
    // have stored it while this one waited for its answer); empty when none.
    QString markStoredMeanwhile(const TMyDataListingRow& row) const;
    // The release of this run's claim, for a write that stores an answer
    // (nothing outside a run), and the note that it was written.
    const TDocumentClaims::Fold& releasing() const;
    void released(const TMyDataListingRow& row);
    // Counts a failure that changed `stored` rows: none beside a MARK that
    // another run stored meanwhile is the document sent.
    void countFailure(const TMyDataListingRow& row, int stored);
    enum class AttemptAnswered { No, Yes };
    void cancelDocument(const TMyDataListingRow& row);
    void storeCancellation(const TMyDataListingRow& row, const QString& cancellationMark, const QString& AMark);
    void SetTransmissionFailure(const TMyDataListingRow& row);
    // The same mark written with this run's claim of the document; false
    // when another run holds it or it was sent meanwhile.
    bool claimMarkingTransmissionFailure(const TMyDataListingRow& row);
    int writeTransmissionFailure(const TMyDataListingRow& row, const TDocumentClaims::Fold& claim);
    // One write of the row's header: "SET assignments" (their values) where
    // condition holds, with a claim or its release folded in; answers the
    // rows it changed.
    int writeHeader(const TMyDataListingRow& row, const QString& assignments, const QVariantList& values,
                    const QString& condition, const TDocumentClaims::Fold& claim);
    void storeRefusal(const TMyDataListingRow& row, const QString& errorsText, AttemptAnswered answered);
    void showSummary(RunKind kind);
    // What the user reads of a status myDATA answered in place of a
    // ResponseDoc: the Greek text of the status for the run's kind, then, on
    // a line of its own, the peer's status ("500 Internal Server Error").
    static QString statusFailure(const HttpResponse& reply, RunKind kind);
    // A failed run: the listing read again and the failure shown, with the
    // count of the documents it left to another run.
    void endAfterFailure(const std::exception_ptr& error, int leftToOthers);
    QString serviceUrl(const QString& call) const;
    HttpResponse post(const QString& url, const QByteArray& body) const;
    void log(const QString& tag, const TMyDataListingRow& row) const;
    // A file of the run's archive: written plainly, synced once at the run's end.
    QString archive(const QString& name, const QByteArray& content, ArchiveRenumber mode);

    Database& m_db;
    InvoiceBuilder m_builder;

    QString FItemSqlQry;
    QString m_headerNowSql; // made once, for the engine
    SqlFilter m_selection;
    bool m_open = false;
    std::vector<TMyDataListingRow> m_rows;
    QSqlRecord m_fields; // the listing's columns, also when it has no rows
    QString m_indexName;

    QString FCompanyVatNum;
    QString FmyDataUserId;
    QVariant m_storedSubKey;
    OpenSecret FmyDataSubKey; // opened for a run only
    QDateTime FMyData_StartDate;
    bool FIsProdUrl = true;
    bool FAutoSubmit = false;
    NotifyEvent FOnNoRecordToSumbit;
    int m_httpTimeoutMs = DefaultHttpTimeoutMs;
    OutsideCallRunner m_runOutside;

    std::unique_ptr<SubmissionArchiveRun> m_archive; // during a run
    std::unique_ptr<TDocumentClaims> m_claims;       // during a run
    RunTimings m_timings;
    int FSubmittedDocs = 0;
    int FFailedDocs = 0;
    QString m_waitEnded; // why a wait for the database ended the run (stopped, or held too long)
    // Why the documents the check refused before posting were not sent, one
    // sentence each (every one names its document), for the run's summary.
    QStringList m_refusedBeforeSend;
    QString FSendInvFileName;
    QString FRespFileName;
    QString FInvMARK;
};

// ---- archive file names -----------------------------------------------------

// "yyyy-MM-ddTHH:mm:ss.zzz" in local time.
QString FormatIsoTimestamp(const QDateTime& dateTime);

// ---- listing texts -----------------------------------------------------------

// The text of a transmission state ("1.Διαβίβαση σύνοψης"); empty for other values.
QString MyDataStateText(const QVariant& sInfo);
// The column title of a listing field; empty for fields without one.
QString MyDataListingLabel(const QString& field);

} // namespace qv
