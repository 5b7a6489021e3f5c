#pragma once

#include "payments/CardTerminalStep.h"
#include "payments/TNewPOSPaymentDM.h"

#include <QDateTime>
#include <QList>
#include <functional>
#include <optional>

namespace qv {

class Database;
class PosDriverRegistry;
class TDmMain;

// What the picker of the documents a collection or refund settles is
// opened with.
struct TPOSCorrelatedPick {
    QDateTime providerStartDate;
    QDateTime paymentDate;
    int custId = 0;
    std::optional<int> invoiceType; // the series' myDATA type: 25 collection, 26 refund
    int paroxosId = 0;
    double payAmount = 0;
    int posPmntId = 0;
};
// Shows the picker; the MARKs of the documents chosen, nothing when closed otherwise.
using CorrelatedPicker = std::function<std::optional<QList<qint64>>(const TPOSCorrelatedPick&)>;

// The customer's balance around the payment, as the window and the receipt show it.
struct TPOSPaymentBalance {
    double prev = 0;
    double next = 0;
};

// One card-payment receipt in its window: the record being edited, the
// window's states (editable, locked, resend offered), the choice of the
// terminal, and the run of "Καταχώρηση": the record saved, the provider's
// signature, the terminal's payment (the signature cancelled when it fails),
// the receipt numbered and registered at the provider, and its ledger row.
// A terminal once chosen stays chosen for the window's life; the amount
// charged is the record's at each run, not the one the terminal was chosen
// with. Refusals and failures raise the user's text; the record stays as it
// was.
class TPOSPaymentRun {
public:
    // Raises NoProvider when the company has no active e-invoicing provider.
    TPOSPaymentRun(Database& db, TDmMain& dm, TerminalChooser chooser, const PosDriverRegistry& drivers,
                   BusyIndicator busy = {});

    TNewPOSPaymentDM& Data() { return m_data; }
    const TPOSPayment& Payment() const { return m_data.Payment(); }
    const TProviderPaymentState& ProviderState() const { return m_state; }

    // -1 a new payment (dated now, by card), else the stored one.
    void Open(int aPOSPmntID);
    bool IsNew() const { return m_new; }
    QList<TPOSSeriesRow> Series() const { return m_series; }
    std::optional<TPOSSeriesRow> CurrentSeries() const;

    // The record's fields, as the window changes them.
    void ChooseSeries(int aPOSSeriesID);
    void setCustomer(int custId);
    void setAmount(double amount);
    void setPaymentType(int type);
    void setDate(const QDateTime& date);
    void setRemarks(const QString& text);
    void setComments(const QString& text);

    // "Καταχώρηση" is offered while the record has unsaved changes.
    bool Modified() const;
    bool Locked() const { return m_locked; }
    bool TerminalChoiceEnabled() const { return m_terminalChoice; }
    bool ResendShown() const { return m_resend; }
    // "Επιλογή Παραστατικών": a collection or refund series that is not a prepayment.
    bool PickShown() const;
    // The customer's balance before and after the receipt: those of its
    // ledger row's place once it is paid, else from today's balance.
    TPOSPaymentBalance CalcBalance();
    QList<TPOSCorrelatedDocument> Correlated();

    // "Επιλέξτε POS" (and the run, when no terminal was chosen yet).
    void ChooseTerminal();
    int ChosenTerminal() const { return m_choice ? m_choice->posId : 0; }
    // "Καταχώρηση": true when the receipt was registered.
    bool PostRecord();
    // "Αποστολή μη Διαβιβασμένου": true when the receipt was registered now.
    bool Resend();
    // "Επιλογή Παραστατικών": the record saved first; the picker's choice
    // replaces an earlier one. A numbered receipt is refused (RecordLocked):
    // its documents went to the provider with it.
    void PickCorrelated(const CorrelatedPicker& picker);
    // The customer search is refused while the record is locked.
    void CheckEditable() const;

    // "Άκυρο": the changes dropped, a payment never processed deleted.
    void Cancel();
    // Closing: post or drop what is pending (the window asked), delete a
    // payment never processed; true when the payments list must be told.
    bool Close(bool postPending);

    static inline const QString NoProvider =
        QStringLiteral("ΠΡΟΣΟΧΗ!!! Ο πάροχος ΥΠΑΗΕΣ δεν είναι ενεργός ή\r\nδεν έχετε επιλέξει πάροχο!");
    static inline const QString NoSeries = QStringLiteral("Δεν έχετε επιλέξει τύπο είσπραξης!");
    static inline const QString NoCustomer = QStringLiteral("Δεν έχετε επιλέξει πελάτη!");
    static inline const QString BadAmount = QStringLiteral("Το ποσό που δόθηκε είναι λάθος\r\nή δεν δόθηκε το ποσό!");
    static inline const QString NoCorrelated = QStringLiteral("Δεν έχετε επιλέξει συσχετιζόμενα παραστατικά!");
    static inline const QString ChooseCustomer = QStringLiteral("Παρακαλώ επιλέξτε πελάτη.");
    static inline const QString GiveAmount = QStringLiteral("Παρακαλώ δώστε την αξία.");
    static inline const QString ProviderInactive =
        QStringLiteral("Δεν έχετε επιλέξει πάροχο\r\nή ο πάροχος δεν είναι ενεργός!");
    static inline const QString OnlyThroughProvider =
        QStringLiteral("Εισπράξεις μέσω POS γίνονται\r\nμόνο μέσω παρόχου ΥΠΑΗΕΣ!");
    static inline const QString NoActiveTerminal =
        QStringLiteral("Πρέπει να υπάρχει ενεργό POS\r\nγια να γίνει πληρωμή με πιστωτική κάρτα!");
    static inline const QString MustChooseTerminal = QStringLiteral("Πρέπει να επιλέξετε POS\r\nγια να συνεχίσετε!");
    static inline const QString NoPickAmount = QStringLiteral("Δεν έχετε δώσει ποσό είσπραξης!");
    static inline const QString RecordLocked = QStringLiteral("Η εγγραφή δεν μπορεί να μεταβληθεί!");
    static inline const QString ChooseTerminalCaption = QStringLiteral("Επιλογή POS");
    static inline const QString NotFound = QStringLiteral("Η είσπραξη δεν βρέθηκε.");

private:
    // The checks before every post of the record, then the post.
    void Post();
    // Re-reads the record and shows what is left to do with it.
    void ApplySendState();
    void Lock();
    bool PayByCard();
    TPOSPaymentView View();
    bool Paid(const TPOSPayment& p) const;
    bool Registered(const TPOSPayment& p) const;

    Database& m_db;
    TDmMain& m_dm;
    TMyDataRec m_rec;
    TerminalChooser m_chooser;
    const PosDriverRegistry& m_drivers;
    BusyIndicator m_busy;
    PosTokenCache m_tokens;
    TNewPOSPaymentDM m_data;
    TProviderPaymentState m_state;
    QList<TPOSSeriesRow> m_series;
    std::optional<TTerminalChoice> m_choice;
    bool m_new = true;
    bool m_touched = false; // a stored, unprocessed record counts as changed
    bool m_locked = false;
    bool m_terminalChoice = true;
    bool m_resend = false;
};

} // namespace qv
