/*
 * Registers factories for the three work windows of the purchases: one list class serves both
 * account kinds, the received documents have a window of their own. Settings are read from the
 * main data module when a factory runs, not at registration.
 */
#include "purchases/ui/PurchaseWindowsModule.h"

#include "purchases/ui/PostingWindows.h"
#include "purchases/ui/ReceivedWindows.h"
#include "shell/app/TDmMain.h"
#include "shell/ui/WindowRegistry.h"

namespace qv::purchases {

void PurchaseWindowsModule::registerWindows(WindowRegistry& registry, SharedModules& shared)
{
    for (const AccountKind kind : {AccountKind::Customer, AccountKind::Supplier})
        registry.registerWorkWindow(kind == AccountKind::Supplier ? QStringLiteral("TfrDebitList") : QStringLiteral("TfrCreditList"),
                                    [&shared, kind](const WorkWindowRequest&) -> TChildBaseForm* {
                                        // The lambda can outlive the loop, so kind is copied;
                                        // shared is held by reference.
                                        return new TfrCreditList(shared.database(), kind,
                                                                 TReceiptSettings::from(shared.dmMain()));
                                    });
    registry.registerWorkWindow(QStringLiteral("TFrmMRequest"), [&shared](const WorkWindowRequest&) -> TChildBaseForm* {
        return new TFrmMRequest(shared.database(), TCustomerSettings::from(shared.dmMain()));
    });
}

} // namespace qv::purchases
