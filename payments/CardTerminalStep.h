#pragma once

#include "payments/PosProviderExchange.h"
#include "payments/PosTokenCache.h"

#include <QLocale>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

class Database;
class PosDriverRegistry;
class TNewPOSPaymentDM;

// What the terminal dialog is opened with.
struct TTerminalRequest {
    double invoiceAmount = 0;   // the most that may be paid; proposed as the amount
    bool amountReadOnly = false;
    QString buttonCaption;      // the confirm button's caption when not empty
    int paymentType = 0;        // 0 card, 1 IRIS (no tip, no instalments)
};

// What the user confirmed in the terminal dialog.
struct TTerminalChoice {
    int posId = 0;
    double payAmount = 0;
    double tipAmount = 0;
    int instalments = 0;
};

// Shows the terminal dialog; nothing when it was closed without "Πληρωμή".
using TerminalChooser = std::function<std::optional<TTerminalChoice>(const TTerminalRequest&)>;
// Shows that the program waits on the terminal (the window's busy cursor) for
// as long as the object it answers lives; none shows nothing more.
using BusyIndicator = std::function<std::shared_ptr<void>()>;

// The terminal dialog's checks of what was typed, in the dialog's order; the
// numbers are read with the workstation's number format.
class TTerminalChoiceCheck {
public:
    static TTerminalChoice Read(std::optional<int> posId, const QString& amount, const QString& tip,
                                const QString& instalments, double invoiceAmount, const QLocale& locale = QLocale());
    // The amount as the dialog proposes it: the shortest decimal form.
    static QString Proposed(double amount, const QLocale& locale = QLocale());

    static inline const QString NoActiveTerminals = QStringLiteral("Δεν υπάρχουν ενεργά POS καταχωρημένα!");
    static inline const QString NoTerminal = QStringLiteral("Δεν έχετε επιλέξει τερματικό POS!");
    static inline const QString EmptyAmount = QStringLiteral("Το ποσό πληρωμης δεν μπορεί να είναι κενό!");
    static inline const QString ZeroAmount = QStringLiteral("Το ποσό πληρωμης με κάρτα δεν μπορεί να είναι μηδενικό!");
    static inline const QString AboveInvoice = QStringLiteral(
        "Το ποσό πληρωμης με κάρτα δεν μπορεί να είναι μεγαλύτερο\r\nαπό την αξία του παραστατικού!");
    static inline const QString NotANumber = QStringLiteral("Το «%1» δεν είναι έγκυρος αριθμός.");
    static inline const QString NotAWholeNumber = QStringLiteral("Το «%1» δεν είναι έγκυρος ακέραιος αριθμός.");
};

// One payment at a terminal, as the payment window and the document editor
// take it: what is paid, how it is signed and what the terminal must refuse.
struct TTerminalRun {
    TTerminalChoice choice;
    TSignRequest sign;
    int transactionType = 0; // the system's generic type: 0 sale, 1 refund, ... 4 mail order
    int paymentType = 0;     // 0 card, 1 IRIS
    bool refundAtTerminal = false; // refused by the Viva and cooperative-bank terminals
    bool refundDocument = false;   // refused for IRIS
    bool needsProviderSession = false; // provider 2's session checked before the refusals
};

// What the terminal step came to.
struct TTerminalOutcome {
    bool paid = false;
    int paymentType = 0;     // the payment type the terminal's reply says was used
    bool driverMade = true;  // false: the terminal or its provider is inactive, or no driver serves it
};

// The terminal step of a card payment: the driver of the chosen terminal is
// made for the step alone, checked, given the company's VAT number and the
// payment's logs, and the provider signs and the terminal pays (a failure
// after the signature cancels it and raises the payment's error). A terminal
// that cannot be made or is not ready pays nothing.
class TCardTerminalStep {
public:
    TCardTerminalStep(Database& db, TNewPOSPaymentDM& logs, TPOSProviderExchange& exchange,
                      const PosDriverRegistry& drivers, PosTokenCache& tokens, BusyIndicator busy = {});

    TTerminalOutcome Pay(const TTerminalRun& run);

    static inline const QString WaitText = QStringLiteral("Πληρωμή μέσω τερματικού POS");
    static inline const QString TerminalUnavailable = QStringLiteral("Το POS δεν είναι διαθέσιμο.");
    static inline const QString RefundsRefused = QStringLiteral("Υπάρχει πρόβλημα με τις επιστροφές με POS!");
    static inline const QString IrisRefunds =
        QStringLiteral("Προς το παρόν δεν υποστηρίζονται\r\nεπιστροφές μέσω IRIS!");
    static inline const QString IrisMiddleware =
        QStringLiteral("Προς το παρόν δεν υποστηρίζονται\r\nπληρωμές μέσω IRIS με το EDPSMiddleware!");
    static inline const QString NoProviderSession = QStringLiteral("Δεν υπάρχει σύνδεση με τον πάροχο σας!\r\n");

private:
    Database& m_db;
    TNewPOSPaymentDM& m_logs;
    TPOSProviderExchange& m_exchange;
    const PosDriverRegistry& m_drivers;
    PosTokenCache& m_tokens;
    BusyIndicator m_busy;
};

// The payment type (0 card, 1 IRIS) a terminal's reply says was used, for a
// payment asked as `asked`; the terminals that do not tell keep it.
int UsedPaymentType(const TPOS& pos, int asked);

} // namespace qv
