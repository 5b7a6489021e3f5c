#pragma once

#include "documents/DocumentRecords.h"
#include "documents/TDocumentCalculator.h"
#include "documents/TDocumentIssuer.h"
#include "documents/TDocumentOpening.h"
#include "documents/TInvoiceRepository.h"

#include <QList>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace qv {

class Database;
class IDocumentLookups;
class TDocumentWriteChecks;

// The sales document as the editor works with it: the document in memory and
// its computation (doc()), the commands that open it, and its save and issue
// in the company database. Card-payment exchanges are logged through a
// TExchangeLog of the caller's own.
class TDmNewInv {
public:
    TDmNewInv(IDocumentLookups& lookups, Database& db, TDocumentEdition edition = TDocumentEdition::General());
    virtual ~TDmNewInv() = default;
    TDmNewInv(const TDmNewInv&) = delete;
    TDmNewInv& operator=(const TDmNewInv&) = delete;

    // The document in memory: header, lines, charge rows, totals and the rules of their fields.
    TDocumentCalculator& doc() { return m_doc; }
    const TDocumentCalculator& doc() const { return m_doc; }

    // Copies the company settings and resets the issue state; the editor
    // calls it once after creating the module.
    void initializeVars();

    // ---- opening ------------------------------------------------------------
    // The editor's commands (TDocumentOpening). Each refusal is a qv::Error with the user's text.
    void NewInvoice(int invId, tInvCmd cmd) { m_opening.NewInvoice(invId, cmd); }
    void pEditInvo(int invId, tInvCmd cmd) { m_opening.pEditInvo(invId, cmd); }
    void pCopyInvo(int invId, tInvCmd cmd) { m_opening.pCopyInvo(invId, cmd); }
    void pCancelInvo(int invId, tInvCmd cmd) { m_opening.pCancelInvo(invId, cmd); }
    void NewAcmdnTaxInvo(int aFromINVID) { m_opening.NewAcmdnTaxInvo(aFromINVID); }
    void pTransformToInvo(int invId, int aTrfSeries, tInvCmd cmd) { m_opening.pTransformToInvo(invId, aTrfSeries, cmd); }
    void pTransformDaToInvo(int aTrfSeries, tInvCmd cmd) { m_opening.pTransformDaToInvo(aTrfSeries, cmd); }
    void RepeatedInv() { m_opening.RepeatedInv(); }
    // What the last command found out (caption, cancelled document, accommodation fee).
    TDocumentOpening& opening() { return m_opening; }
    const TDocumentOpening& opening() const { return m_opening; }

    QString pInvFormCaption() const { return FinvFormCaption; }
    void setInvFormCaption(const QString& caption) { FinvFormCaption = caption; }
    bool pAutoSubmit() const { return FpAutoSubmit; }
    void setAutoSubmit(bool on) { FpAutoSubmit = on; }
    bool pUseRcmndCustm() const { return FUseRcmndCustm; }
    void setUseRcmndCustm(bool on) { FUseRcmndCustm = on; }

    // ---- saving -------------------------------------------------------------
    // Posts what is being edited and checks the document; with bApply also
    // writes the whole document in one transaction. The write decides first,
    // under the document's row lock, that the stored document is the version
    // read and open to saves (else TChangedElsewhere, nothing written) and
    // that its customer exists (TDocumentWriteChecks).
    void doPost(bool bApply);
    // Only the transactional write.
    void applyInvoicesUpdates();
    // Number 0 and the time of saving, before the first save.
    void AddZeroInvNumAndDate();
    // The editor's delete of the stored document with its lines, charge rows
    // and marks, in one transaction. Decided there on the document read under
    // its row lock: one issued since it was read, or one something stands on
    // (TDeleteRefusals, the documents list's own refusals), is refused.
    // A document saved elsewhere since this editor read it is refused
    // (TChangedElsewhere), one deleted elsewhere too (TDeletedElsewhere).
    void pDeleteInvo();
    // The card prepayments a document uses up, linked and unlinked as a save
    // writes: in a transaction of their own, under the document's row lock,
    // over the version this editor read and while the document is open to
    // saves (else TChangedElsewhere; gone: TDeletedElsewhere); the version
    // advances. An unlink of a document touched by a transmission does
    // nothing, and any other failure of it is not reported.
    bool AddPOSCorrelatedToDB(int aInvID, qint64 aMark);
    void DeleteNotPostedPOSCorrelated(int aInvID, qint64 aMark);
    // The document's external id: InvID, the time as yyyy.MM.dd.HH.mm.ss.zzz
    // and a random number of five digits, joined by points.
    QString NewExternalSystemId() const { return ExternalSystemIdOf(m_doc.header().InvID); }
    // Makes the next saves give the document a new external id once its key
    // is drawn, in the save's own transaction.
    void setStampOnSave(bool on) { FStampOnSave = on; }
    // Makes the next saves replace the document's ledger rows in the save's
    // own transaction, as a manually numbered document's are: the rows of the
    // document as it was stored go, those of the document as saved come
    // (TDocumentIssuer::ProcessInvPaymentManual).
    void setManualLedgerOnSave(bool on) { FManualLedgerOnSave = on; }
    // What a save asks of a stored document first in its transaction, before
    // anything is locked or written (the editor's: that no send run is
    // posting a hand-numbered document's staging, which goes with the save);
    // raising refuses the save. Set for the saves of a scope, cleared with {}.
    using SaveCheck = std::function<void(int invId)>;
    void setSaveCheck(SaveCheck check) { FSaveCheck = std::move(check); }
    // What a save asks of the document once it is written in the save's
    // transaction (its lines and ledger rows too), before the commit (the
    // editor's for a hand-numbered document: whether myDATA would refuse
    // it); raising refuses the save, and nothing of it stays. Set for the
    // saves of a scope, cleared with {}.
    void setWrittenCheck(SaveCheck check) { FWrittenCheck = std::move(check); }
    // The message of the last record the database refused.
    QString UE() const { return FUE; }

    // ---- issuing ------------------------------------------------------------
    // What an issue asks of the document once it is written in the issue's
    // transaction and before its number is drawn (the editor's: whether the
    // sending would refuse it); raising refuses the issue, and nothing of it stays.
    using IssueCheck = std::function<void(int invId)>;
    // Gives the document its number and ledger rows, writing what is pending
    // of it in the same transaction, with the mark on the document a
    // cancellation cancels and on the notes a transformed document was made
    // from; false when it had one already (pInvoicePrinted, and pInvCode the
    // code it was issued with) or none was drawn. Decided under the
    // document's row lock in the issue's transaction: a document saved
    // elsewhere since it was read raises TChangedElsewhere, one whose
    // customer is gone TDocumentWriteChecks::CustomerGone.
    bool printInvoice(const IssueCheck& beforeNumber = {});
    // Saves a new document and issues it in one transaction (one commit): its
    // keys drawn as one block, the header written once with its number, the
    // time of issue and an external id made from its key, the lines, the
    // ledger rows from its own totals. The road of a document entered by
    // program; the editor asks before it issues, so it saves and issues apart.
    bool SaveAndIssue();
    bool CheckPrevInvDate(int SeriesID, const QDateTime& PrevInvDate);
    // Reads the stored header again (what the transmission wrote to it: MARK,
    // UID, QR address), keeping the document's lines and its state.
    void RefreshHeader();
    bool pInvoicePrinted() const { return FInvoicePrinted; }
    // Whether a copy of the stored document came out (on paper, as a PDF file
    // or into the e-mail queue). Issuing gives a document its number; only a
    // print that produced it marks it printed.
    bool pPaperPrinted();
    void MarkPrinted();
    QString pInvCode() const { return FInvCode; }
    bool isPrinting() const { return FIsPrinting; }
    // The document is stored with a number (issued, or saved with the number
    // typed on a series numbered by hand); a number only typed so far is not.
    bool storedWithNumber() const { return m_stored.header && m_stored.header->InvNum.value_or(0) > 0; }

    // ---- queries the editor asks --------------------------------------------
    int GetCashierType();
    // The document's series is fiscally signed but this workstation has no
    // device for it: no printer of signed documents for a signature device
    // (modes 0 to 6), or a mode no device answers to. A cash register (mode 7
    // and above) is a device of its own.
    bool SignedSeriesWithoutDevice();
    bool CheckIsHotel();
    bool HasActivePOS();
    bool pIsPOSActive() { return HasActivePOS(); }
    // The myDATA type of the document's payment method (7 card, 8 IRIS), 0 when none.
    int PaymentMethodType();
    int GetPOSPaymentId();
    int GetIRISPaymentId();
    int GetInvTypeOfCanceled(int invId);
    bool pMarkExists();
    bool pInvInMyData();
    // By the company's settings the editor's act read (TNewInvFlow::SettingsAct).
    bool pMyDataInvDate();
    nlohmann::ordered_json GetBranches();
    QList<TCorrelatedDocument> GetInvCorrelatedRecords(int aInvID, int aCustID);
    QList<TPOSCorrelated> GetPOSCorrelatedRecords(int aCustID, int aInvID);
    double GetPOSCorrelatedAmount(int aInvId, int aCustId);

    // The texts it raises or writes.
    static inline const QString Reconcile =
        QStringLiteral("Λάθος κατά την ενέργεια %1 στον πινακα %2.\r\nΜήνυμα λάθους: %3");
    static inline const QString SeriesGone = QStringLiteral(
        "Η σειρά του παραστατικού δεν υπάρχει πια: διαγράφηκε μετά το άνοιγμα του παραστατικού.\r\n"
        "Το παραστατικό δεν καταχωρήθηκε. Επιλέξτε σειρά και καταχωρήστε το ξανά.");

protected:
    IDocumentLookups& lookups() { return m_lookups; }
    Database& database() { return m_db; }

private:
    // Runs a write of the document in one transaction; a refused record raises
    // the reconcile text.
    template <class Work>
    void inTransaction(Work work);
    QString ExternalSystemIdOf(int invId) const;
    // Writes the document in the save's transaction; a new one only while its
    // customer and series stand as it took them.
    void saveWritten(TDocumentWriteChecks& checks, TInvDocument& written);
    // The document takes its series' settings as they stand (and the header
    // being written with it, when given).
    void takeSeriesSettings(const TSeriesSettings& now, TInvHeader* written = nullptr);
    // A prepayment's link or unlink (work) as a write of the document.
    void writeCorrelation(int invId, const std::function<void()>& work);
    // The printed mark as last read or written, for the document of that id.
    std::optional<std::pair<int, bool>> m_paperPrinted;

    IDocumentLookups& m_lookups;
    Database& m_db;
    TInvoiceRepository m_repo;
    TDocumentIssuer m_issuer;
    TStoredDocument m_stored;
    TDocumentCalculator m_doc;
    TDocumentOpening m_opening;

    bool FpAutoSubmit = false;
    bool FUseRcmndCustm = false;
    QString FinvFormCaption;
    QString FInvCode;
    QString FUE;
    bool FInvoicePrinted = false;
    bool FIsPrinting = false;
    bool FStampOnSave = false;
    bool FManualLedgerOnSave = false;
    SaveCheck FSaveCheck;
    SaveCheck FWrittenCheck;
};

} // namespace qv
