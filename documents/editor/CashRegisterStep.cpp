/*
 * Builds the callback that sends the editor's current document to the cash register.
 */
#include "documents/editor/CashRegisterStep.h"

#include "documents/TDmNewInv.h"

namespace qv {

std::function<void(TDmNewInv& data, bool reprint)> DatecsCashRegisterStep(Database& db, CashierExchange exchange,
                                                                          QString folder)
{
    // The database is captured by reference and must outlive the returned function, which owns its
    // exchange and folder.
    return [&db, exchange = std::move(exchange), folder = std::move(folder)](TDmNewInv& data, bool reprint) {
        const int invId = data.doc().header().InvID;
        PrintToCashier(db, invId, reprint || IsCashierReprint(db, invId), folder, exchange);
    };
}

} // namespace qv
