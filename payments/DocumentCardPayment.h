#pragma once

#include "documents/editor/TNewInvFlow.h"
#include "payments/CardTerminalStep.h"
#include "payments/TNewPOSPaymentDM.h"

namespace qv {

class Database;
class PosDriverRegistry;
class TDmMain;
class TDmNewInv;

// The document editor's card or IRIS payment of a saved document: the
// terminal chosen in the terminal dialog for what is still due, the company's
// e-invoicing provider signs the payment, the terminal takes it, and the
// document's payment method follows what the terminal says was used. Every
// exchange is logged in ProviderTrans and PosTrans. Refusals and failures
// raise the user's text; a signature obtained before a failure is cancelled.
class TDocumentCardPayment {
public:
    TDocumentCardPayment(Database& db, TDmMain& dm, TerminalChooser chooser, const PosDriverRegistry& drivers,
                         BusyIndicator busy = {});

    // The flow's step: nothing happens (not completed) unless the company's
    // provider is active, the series goes to myDATA and the method is card
    // (7) or IRIS (8).
    TCardPaymentResult PayByCard(TDmNewInv& data);

    // The failure code of a payment the terminal never took (no driver, not ready).
    static constexpr int TerminalNotReady = -1;

    static inline const QString NoActiveTerminal =
        QStringLiteral("Πρέπει να υπάρχει ενεργό POS\r\nγια να γίνει πληρωμή με πιστωτική κάρτα ή IRIS!");
    static inline const QString NothingToPay = QStringLiteral(
        "Το ποσό πληρωμης με κάρτα δεν μπορεί να είναι μηδέν\r\nή μικρότερο από το μηδέν!");
    static inline const QString NoTerminalChosen =
        QStringLiteral("Δεν επιλέξατε POS!\r\nΠρέπει να αλλάξετε τρόπο πληρωμής\r\nγια να συνεχίσετε!");

private:
    TTerminalChoice SelectTerminal(TDmNewInv& data);
    TTerminalRun Run(TDmNewInv& data, const TTerminalChoice& choice, int paymentType) const;

    Database& m_db;
    TDmMain& m_dm;
    TerminalChooser m_chooser;
    const PosDriverRegistry& m_drivers;
    BusyIndicator m_busy;
    PosTokenCache m_tokens; // the editor's logins, kept while it is open
};

// The editor's card-payment step (TNewInvFlowServices::cardPayment) over the
// program's drivers.
std::function<TCardPaymentResult(TDmNewInv&)> DocumentCardPaymentStep(Database& db, TDmMain& dm,
                                                                      TerminalChooser chooser,
                                                                      BusyIndicator busy = {});

} // namespace qv
