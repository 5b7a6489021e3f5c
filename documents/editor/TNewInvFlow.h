#pragma once

#include "documents/IInvoicePrinter.h"
#include "shell/core/Async.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace qv {

class Database;
class ProviderHandOff;
class TDmMain;
class TDmNewInv;
class TDocumentTransmission;

// What a card or IRIS payment through a terminal reported.
struct TCardPaymentResult {
    bool completed = false;
    int transmissionFailure = 0; // the provider's failure code, 0 none
    QString uniqueRequestId;     // the payment's id: the document's external id
    QString tempUid;             // the provider's temporary id of the payment
};

// What the search of the customer's card prepayments is given: the customer,
// the company's e-invoicing provider and its start, the document's date and
// the amount they are to cover (the document's total).
struct TPrepaymentSearch {
    int custId = 0;
    int paroxosId = 0;
    QDateTime providerStart;
    QDateTime documentDate;
    double documentTotal = 0;
};
// The MARKs of the prepayment receipts chosen; none when the search was left.
using PrepaymentPicker = std::function<std::optional<QList<qint64>>(const TPrepaymentSearch&)>;

// What the flow needs of subsystems that a build may lack. An empty one
// means this build has none: a step that needs it is refused with its text.
struct TNewInvFlowServices {
    // The card or IRIS payment of the saved document through a terminal.
    std::function<TCardPaymentResult(TDmNewInv&)> cardPayment;
    // The receipt of a fiscally signed series on the cash register.
    std::function<void(TDmNewInv&, bool reprint)> cashRegister;
    // After a card payment: true to write the document into a PDF file instead of printing it.
    std::function<bool()> choosePdfAfterCardPayment;
    // The e-mail dialog for the document and the PDF file just written.
    std::function<void(int invId, const QString& pdfFileName)> sendEmail;
    // The search of the customer's card prepayments that the document uses up.
    PrepaymentPicker pickPrepayments;
};

// Where the flow's transmission goes: the company database, the shared data
// module (the company's routing and the provider session) and the providers'
// hand-off (none in a build without providers); and how its posts to myDATA
// go out (the editor window's runner, so that it paints while myDATA answers).
struct TTransmissionRoute {
    Database& db;
    TDmMain& dm;
    ProviderHandOff* provider = nullptr;
    OutsideCallRunner runOutside = {};
};

// What the editor window shows as the flow moves on. Every member does
// nothing unless the window overrides it.
class TNewInvFlowView {
public:
    virtual ~TNewInvFlowView() = default;
    // The document was saved or issued: the series box gives way to its code.
    virtual void showDocumentCode(const QString& code) {}
    virtual void showVatAnalysis() {}
    virtual void setCaption(const QString& caption) {}
    // "Εκτυπωμένο:" "Ναί" or "Όχι".
    virtual void showPrinted(bool printed) {}
    // The header was read again after the print (MARK, UID, QR address) or
    // became read-only.
    virtual void documentRefreshed() {}
    // The card prepayments and correlated documents were read again.
    virtual void reloadCorrelated() {}
    // A workstation that issues documents in a row: the next one is ready.
    virtual void startNextDocument() {}
    // The document was read again as stored (changed or issued elsewhere):
    // the window shows it as it does a document opened for editing.
    virtual void documentReopened() {}
    // The document was deleted elsewhere and the user chose to close the
    // editor: it closes without asking about what was typed.
    virtual void documentGone() {}
};

// What the editor's road does differently in an edition of the program.
struct TEditorRules {
    // A document of no value that may not be transmitted is refused; without
    // it any document of no value only asks whether to go on.
    bool zeroValueRefusals = true;
    // Saving a document without VAT-exemption category says so, and goes on.
    bool exemptionNotice = false;
    // Card and IRIS payments through a terminal, the external id of the
    // document and the cash register.
    bool terminalsAndRegister = true;
    // A save tells the lists at once (otherwise only an issue does).
    bool saveTellsLists = true;
    // A transmission that fails after the issue tells the lists all the same.
    bool failedTransmissionTellsLists = true;

    static TEditorRules General() { return {}; }
    // Receipts for services to patients.
    static TEditorRules Doctors() { return {false, true, false, false, false}; }
};

// What the editor's controls allow for the document as it stands.
struct TEditorPermissions {
    bool linesEditable = true;    // the lines grid, its delete and description commands
    bool headerEditable = true;   // date, payment method, VAT status, prepayment search
    bool customerEditable = true; // VAT number and name
    bool canSave = false;         // "Καταχώρηση" and "Άκυρο": unsaved changes
    bool canDelete = false;       // a stored document without number, not a cancellation
    bool chargesEditable = true;  // the two charge dialogs
};

// The road of one document inside the editor, without widgets: save, issue
// on the first print, transmission (myDATA or the provider, as the company's
// settings route it) and printing, the closing question and the delete. Its
// questions go through UserPrompt; refusals are qv::Error with the user's
// texts; what the window shows goes to the view.
class TNewInvFlow {
public:
    TNewInvFlow(TDmNewInv& data, IInvoicePrinter& printer, TTransmissionRoute route, TNewInvFlowView& view,
                TNewInvFlowServices services = {}, TEditorRules rules = TEditorRules::General());

    // "Καταχώρηση" (Ctrl+S). An automatically numbered document is saved with
    // number 0 and then printed (which asks first); a manually numbered one is
    // saved with its number and transmitted.
    void aPostNewInv();
    // "Εκτύπωση" (Ctrl+P): issues (after asking) and prints, or reprints. A
    // document that the sending would refuse is not issued: the refusal
    // (TDocumentTransmission::NotIssuedRefused) names the reasons.
    void aPrintInvoice();
    // "Αποθήκευση σε PDF": issues without asking and writes the PDF file.
    void aPrintToPdf();
    void aPrintPreview();
    // After a card payment: issues without asking, then prints or writes the PDF.
    void aPrintWithPOSPmnt();
    // "Email": the PDF, then the e-mail dialog (sent at once through SMTP).
    void aSendEmail();
    // "E-mail": the PDF into the outside mail sender's queue, once per
    // document and customer; a document not yet issued is issued first, as
    // "Αποθήκευση σε PDF" does.
    void aQueueEmail();
    // Transmits the issued document (TDocumentTransmission).
    void SubmitInvoice();

    // "Αναζήτηση Προκαταβολών POS": saves the document without asking, then
    // links the card prepayments chosen in the search to it; the document
    // counts as changed, so that it is saved again before it is issued.
    void aSearchPOSPayments();
    // "Διαγραφή επιλεγμένης γραμμής" of the prepayments: unlinks the prepayment
    // of that MARK while the document has not been transmitted.
    void aDelPOSCorrelLine(qint64 mark);
    // The card prepayments linked to the document and their sum.
    double prepaidAmount() const;

    // "Διαγραφή": true when the document was deleted (the window closes).
    bool aDelete();
    // "Άκυρο" and closing: asks about unsaved changes; true when the window may close.
    bool mayClose();

    TEditorPermissions permissions() const;
    // SeriesCode + "-" + InvNum.
    QString documentCode() const;
    bool isPOSPayment() const { return m_isPOSPayment; }
    bool saveConfirmed() const { return m_saveConfirmed; }

    static inline const QString ZeroToMyData =
        QStringLiteral("Τιμολόγια με μηδενική αξία\r\nδεν μπορούν να διαβιβαστούν στο MyData.");
    static inline const QString ZeroToProvider =
        QStringLiteral("Τιμολόγια με μηδενική αξία\r\nδεν μπορούν να διαβιβαστούν σε πάροχο ή στο MyData.");
    static inline const QString ZeroValue = QStringLiteral("Το παραστατικό έχει μηδενική αξία.\r\nΘέλετε να συνεχίσετε;");
    // A hand-numbered document myDATA would refuse; %1 the reasons, one a line.
    static inline const QString HandNumberedRefused =
        QStringLiteral("Το myDATA θα απέρριπτε αυτό το παραστατικό:\r\n%1\r\n\r\nΤο παραστατικό είναι "
                       "χειρόγραφο και υπάρχει ήδη σε χαρτί. Να καταχωρηθεί όπως είναι;");
    static inline const QString ZeroLines = QStringLiteral("Υπάρχουν %1 γραμμές με μηδενική αξία.\r\nΘέλετε να συνεχίσετε;");
    static inline const QString SaveBeforePrint =
        QStringLiteral("Πρέπει να καταχωρήσετε το παραστατικό\r\nπριν το εκτυπώσετε.");
    static inline const QString SaveBeforePreview =
        QStringLiteral("Πρέπει να καταχωρήσετε το παραστατικό\r\nπριν τη προεπισκόπηση.");
    static inline const QString PaymentNotCompleted = QStringLiteral(
        "Το παραστατικό έχει τρ.πληρωμής ΠΙΣΤΩΤΙΚΗ ΚΑΡΤΑ ή IRIS\r\nαλλά δεν έχει ολοκληρωθεί η πληρωμή\r\nκαι δεν μπορεί να εκτυπωθεί!");
    static inline const QString LaterDocument = QStringLiteral(
        "Έχει καταχωρηθεί παραστατικό σε μεταγενέστερη ημερομηνία\r\nμε μικρότερο αριθμό σειράς.");
    // The issue found the document issued from elsewhere since it was read
    // (%1 its code); the editor shows it as issued.
    static inline const QString IssuedElsewhere = QStringLiteral(
        "Το παραστατικό εκδόθηκε στο μεταξύ από άλλο σταθμό εργασίας ως %1.\r\n"
        "Δεν εκδόθηκε ξανά: εμφανίζεται όπως εκδόθηκε.");
    // Asked after the refusal of a save or issue of a document changed
    // elsewhere since it was read (TChangedElsewhere's text).
    static inline const QString ReopenChanged = QStringLiteral(
        "\r\n\r\nΝα ανοίξει ξανά το παραστατικό όπως είναι αποθηκευμένο;\r\n"
        "Όσα αλλάξατε εδώ δεν θα καταχωρηθούν.");
    // Asked after the refusal of a save, issue or delete of a document
    // deleted elsewhere since it was read (TDeletedElsewhere's text).
    static inline const QString CloseDeleted = QStringLiteral("\r\n\r\nΝα κλείσει η φόρμα του παραστατικού;");
    static inline const QString SignedDocument = QStringLiteral(
        "Το παραστατικό είναι θεωρημένο και πρέπει να εκτυπωθεί\r\nμέσω φορολογικού μηχανισμού ή ταμειακής.");
    // A build without card payments or without the cash register.
    static inline const QString NoCardPayment =
        QStringLiteral("Η πληρωμή μέσω τερματικού POS δεν είναι διαθέσιμη σε αυτή την εγκατάσταση.");
    static inline const QString NoCashRegister =
        QStringLiteral("Η ταμειακή μηχανή δεν είναι διαθέσιμη σε αυτή την εγκατάσταση.");
    static inline const QString NoExemption = QStringLiteral("Δεν έχετε επιλέξει Δελτίο Απαλλαγής.");
    // A fiscally signed series on a workstation without its device: said
    // before the document is saved or issued, with where to change either.
    static inline const QString SignedSeriesWithoutDevice = QStringLiteral(
        "Η σειρά «%1» είναι θεωρημένη: τα παραστατικά της εκδίδονται μέσω φορολογικού μηχανισμού\r\n"
        "ή ταμειακής μηχανής, αλλά σε αυτόν τον σταθμό εργασίας δεν έχει οριστεί μηχανισμός.\r\n\r\n"
        "Αν το κατάστημα δεν έχει φορολογικό μηχανισμό, ορίστε «Θεωρημένο: Όχι» στη σειρά\r\n"
        "(Εργαλεία > Σειρές > Σειρές παραστατικών).\r\n"
        "Αλλιώς ορίστε τον «Τύπος Φορολογικού Μηχανισμού:» και τον «Εκτυπωτής Θεωρημένων:»\r\n"
        "στο Εργαλεία > Γενικές Ρυθμίσεις > Ρυθμίσεις.");
    // An issued document that no print has produced yet.
    static inline const QString PrintIssued =
        QStringLiteral("Το παραστατικό έχει εκδοθεί αλλά δεν έχει εκτυπωθεί.\r\nΝα εκτυπωθεί τώρα ;");
    static inline const QString PrepaymentsNoLines = QStringLiteral("Το παραστατικό δεν έχει γραμμές!");
    static inline const QString PrepaymentsNoValue = QStringLiteral(
        "Η αξία του παραστατικού δεν πρέπει\r\nνα είναι μηδέν ή μικρότερη από το μηδέν!");

private:
    // One act of the user's (a save, an issue or print, the prepayments'
    // search) reads the company's settings as they stand at its start, once,
    // into the document: another workstation may have switched the provider
    // on or changed what it takes since this editor opened. What the act
    // decides after (the card payment, the transmission's road) goes by that
    // copy; an act within an act reads nothing.
    class SettingsAct {
    public:
        explicit SettingsAct(TNewInvFlow& flow);
        ~SettingsAct();
        SettingsAct(const SettingsAct&) = delete;
        SettingsAct& operator=(const SettingsAct&) = delete;

    private:
        TNewInvFlow& m_flow;
        bool m_outer;
    };

    bool zeroValueAllowed();
    // Writes what is pending, after asking; false when the user said no.
    bool write();
    // Runs a write of the document (save, issue, delete, a prepayment's
    // link). One refused because the document was changed or issued
    // elsewhere since it was read (TChangedElsewhere) says so, offers to open
    // it again as stored, and ends the command (Abort); one deleted elsewhere
    // (TDeletedElsewhere) says so and offers to close the editor.
    void guarded(const std::function<void()>& work);
    // Reads the document again as stored and shows it.
    void reopen();
    void saveManual();
    void saveAutomatic();
    bool posPaymentDue();
    void payByTerminal();
    void requireSaved(const QString& text) const;
    void requireDeviceForSignedSeries();
    // The header as the transmission left it (MARK, UID, QR address), shown at once.
    void showTransmitted();
    void checkPaymentCompleted() const;
    bool isIssued() const;
    // The road after issuing, for the flow's document.
    TDocumentTransmission transmission() const;
    // Number, ledger rows and transmission; false when the issue stopped.
    bool issue(bool setCaption, bool broadcastFailure);
    // Prints (or previews) the stored document; a copy that came out marks it printed.
    void toCashRegister(bool reprint);
    void print(bool rePrint, bool preview);
    void refreshAfterPrint();
    void afterPrint();
    // A signed series' documents come out of the fiscal device only: says so; true when refused.
    bool refusedAsSigned();
    // A copy of the stored document (to the PDF file or the mail queue when
    // those are on), issuing it first when it has no number; false when the
    // issue stopped.
    bool printIssuingFirst();

    TDmNewInv& m_data;
    IInvoicePrinter& m_printer;
    TTransmissionRoute m_route;
    TNewInvFlowView& m_view;
    TNewInvFlowServices m_services;
    TEditorRules m_rules;

    bool m_inAct = false;              // the settings were read at the running act's start
    bool m_saveConfirmed = false;      // the closing question was answered Yes
    bool m_isPOSPayment = false;       // the last save found a terminal payment due
    int m_transmissionFailure = 0;     // of the last card payment
    static constexpr int PaymentStopped = -1; // the card payment raised before it completed
};

} // namespace qv
