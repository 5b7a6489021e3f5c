#pragma once

#include "documents/DocumentRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace qv {

class IDocumentLookups;
class TDocumentCalculator;
class TInvoiceRepository;
struct TStoredDocument;

// The editor's commands that open a document: each gives the calculator its
// starting state (a new document with the workstation's defaults, a stored
// one, or one built from a source document by copy, cancellation or
// transformation) and what is stored of it. Each refusal is a qv::Error with
// the user's text, raised before the calculator is touched where the source
// decides it.
class TDocumentOpening {
public:
    TDocumentOpening(IDocumentLookups& lookups, TInvoiceRepository& repo, TDocumentCalculator& doc,
                     TStoredDocument& stored)
        : m_lookups(lookups), m_repo(repo), m_doc(doc), m_stored(stored)
    {
    }

    // A new document (invId < 0) or the stored one, as it is.
    void NewInvoice(int invId, tInvCmd cmd);
    void pEditInvo(int invId, tInvCmd cmd);
    void pCopyInvo(int invId, tInvCmd cmd);
    void pCancelInvo(int invId, tInvCmd cmd);
    // After NewInvoice with cmnewAcmdnTaxInvo, once the editor has set the
    // series and AcmdnTaxPrevInvID.
    void NewAcmdnTaxInvo(int aFromINVID);
    void pTransformToInvo(int invId, int aTrfSeries, tInvCmd cmd);
    // The delivery notes chosen in the transformation service, into one document.
    void pTransformDaToInvo(int aTrfSeries, tInvCmd cmd);
    // Clears the document for the next one after an issue, on workstations
    // that issue documents in a row.
    void RepeatedInv();
    // Forgets that the document cancels or transforms another.
    void resetIssueState();

    // A cancellation or a transformation.
    bool bCancelInvo() const { return FbCancelInvo; }
    // The date of the cancelled document, and whether a cancellation must carry it.
    QDateTime vPrevInvDate() const { return FvPrevInvDate; }
    int vPrevCancelDate() const { return FvPrevCancelDate; }
    void setPrevCancelDate(int rule) { FvPrevCancelDate = rule; }
    // The source of an accommodation-fee document, set by the editor.
    void setFqcmdnTaxSeriesID(int invId) { FqcmdnTaxSeriesID = invId; }
    int pAcmdnTaxSeriesID() const { return FAcmdnTaxSeriesID; }
    int acmdnTaxMtrlID() const { return FAcmdnTaxMtrlID; }
    QString pTransInvoCaption() const { return FTransInvoCaption; }
    std::optional<int> pMyDataSendDoc() const { return FMyDataSendDoc; }
    bool pniRepeatedInv() const { return FniRepeatedInv; }
    // A new document of a retail series (receipt or return) without a
    // customer takes the workstation's proposed customer, when the
    // workstation proposes one; also when the user picks such a series.
    void OfferRecommendedCustomer();

    // The texts it raises or writes.
    static inline const QString NotFound = QStringLiteral("Το παραστατικό δεν βρέθηκε.");
    static inline const QString SelectToCopy =
        QStringLiteral("Πρέπει να επιλέξετε κάποιο παραστατικό\r\nγια να κάνετε αντιγραφή.");
    static inline const QString NoCopyOfCancellation = QStringLiteral("Δεν επιτρέπεται η αντιγραφή ακυρωτικού.");
    static inline const QString CopyNoLines = QStringLiteral("To παραστατικό που αντιγράφετε\r\nδεν έχει γραμμές.");
    static inline const QString SelectToCancel =
        QStringLiteral("Πρέπει να επιλέξετε κάποιο παραστατικό\r\nγια να κάνετε ακύρωση.");
    static inline const QString CancelNotPrinted =
        QStringLiteral("To παραστατικό που επιλέξατε για ακύρωση\r\nδεν έχει εκτυπωθεί.");
    static inline const QString AlreadyCancelled =
        QStringLiteral("To παραστατικό %1 που επιλέξατε για ακύρωση\r\nέχει ήδη ακυρωθεί.");
    static inline const QString NoCancelSeries = QStringLiteral("Δεν έχει οριστεί σειρά ακύρωσης.");
    static inline const QString CancelSeriesMissing = QStringLiteral("Η σειρά ακύρωσης που έχει οριστεί δεν υπάρχει!");
    static inline const QString CancelSeriesInactive =
        QStringLiteral("Η σειρά ακύρωσης που έχει οριστεί δεν είναι ενεργή!");
    static inline const QString CancelNoLines = QStringLiteral("To παραστατικό που ακυρώνετε\r\nδεν έχει γραμμές.");
    static inline const QString SelectToTransform =
        QStringLiteral("Πρέπει να επιλέξετε κάποιο παραστατικό\r\nγια να κάνετε μετασχηματισμό.");
    static inline const QString TransformNotPrinted =
        QStringLiteral("To παραστατικό που επιλέξατε για μετασχηματισμό\r\nδεν έχει εκτυπωθεί.");
    static inline const QString TransformCancelled =
        QStringLiteral("To παραστατικό %1 που επιλέξατε για μετασχηματισμό\r\nέχει ακυρωθεί.");
    static inline const QString TransformSeriesMissing =
        QStringLiteral("Η σειρά μετασχηματισμού που έχει οριστεί δεν υπάρχει!");
    static inline const QString TransformSeriesInactive =
        QStringLiteral("Η σειρά μετασχηματισμού που έχει οριστεί δεν είναι ενεργή!");
    static inline const QString TransformNoLines =
        QStringLiteral("To παραστατικό που μετασχηματίζεται\r\nδεν έχει γραμμές.");
    static inline const QString TheirPremises = QStringLiteral("Έδρα τους");
    static inline const QString CancelCaption = QStringLiteral("Ακύρωση παραστατικού ");
    static inline const QString TransformCaption = QStringLiteral("Μετασχηματισμός παραστατικού ");
    static inline const QString TransformNotesCaption = QStringLiteral("Μετασχηματισμός παραστατικών");

private:
    void startNew(tInvCmd cmd);
    void clear();
    void applyHeaderDefaults();
    TInvHeader& head();
    TSourceDocument requireSource(int invId);
    void checkTransformSource(const TSourceDocument& src, int aTrfSeries);
    void copyLinesFrom(const QList<TSourceLine>& lines, std::optional<int> invIds, bool keepPrice = true,
                       bool keepDiscount = true);
    void copyChargesFrom(const QList<TInvCharge>& charges);
    void copyCustomerFrom(const TSourceDocument& src);
    void copyTransportFrom(const TSourceDocument& src, bool withBranchesAndAddresses);
    void copyDocumentChargeFrom(const TSourceDocument& src);
    void copyGuestFrom(const TInvHeader& src);
    // The loading and delivery places of a source, where it has them.
    void copyPlacesFrom(const TInvHeader& src);

    IDocumentLookups& m_lookups;
    TInvoiceRepository& m_repo;
    TDocumentCalculator& m_doc;
    TStoredDocument& m_stored;

    bool FbCancelInvo = false;
    QDateTime FvPrevInvDate;
    int FvPrevCancelDate = 0;
    int FqcmdnTaxSeriesID = 0;
    int FAcmdnTaxSeriesID = -1;
    int FAcmdnTaxMtrlID = -1;
    std::optional<int> FMyDataSendDoc;
    QString FTransInvoCaption;
    bool FniRepeatedInv = false;
    bool niUseRcmndCustm = false;
    int niRcmndCustmId = 0;
};

} // namespace qv
