#pragma once

#include "payments/ui/PosPaymentWindows.h"
#include "shell/app/SubsystemModule.h"

namespace qv {

// The card payments' windows the main window opens: the POS providers and
// terminals and the card-payments list, which opens the card payment window
// with the picker of the documents a receipt settles. What the card payments
// add to the document editor (the payment of a saved document at a
// terminal, the print choice after it, the picker of card prepayments) it
// offers among the program's services.
class PaymentWindowsModule : public SubsystemModule {
public:
    void installServices(ProgramServices& services) override;
    void registerWindows(WindowRegistry& registry, SharedModules& shared) override;

    static inline const QString ProvidersClass = QStringLiteral("TfrPOSProviders");
    static inline const QString TerminalsClass = QStringLiteral("TfrPOSTerminals");
    static inline const QString PaymentsClass = QStringLiteral("TfrPOSPayments");
};

} // namespace qv
