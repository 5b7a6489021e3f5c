#pragma once

#include "devices/CashRegisterPrint.h"

#include <functional>

namespace qv {

class Database;
class TDmNewInv;

// The editor's cash-register step (TNewInvFlowServices::cashRegister): the
// issued receipt of a fiscally signed series goes to the register, which
// numbers it, and the register's Z number, receipt number and QR address are
// stored on the document (PrintToCashier). A reprint on the register is asked
// for when the flow says so or when the stored document already carries the
// register's numbers (another workstation may have printed it meanwhile), so a
// receipt is never registered twice. The exchange and the folder are the
// driver's own unless given.
std::function<void(TDmNewInv& data, bool reprint)> DatecsCashRegisterStep(Database& db, CashierExchange exchange = {},
                                                                          QString folder = {});

} // namespace qv
