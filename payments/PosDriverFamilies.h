#pragma once

#include "payments/PosDriverRegistry.h"

namespace qv {

// Every driver family of this build, registered in one registry made at the
// first call: the drivers of no provider (the cash register's and the tax
// device's classes, the virtual terminal) and each family through its own
// registration (RegisterVivaDriver, RegisterMellonGroupDrivers, ...). A
// family that joins the build gets a line here; the registry knows none.
const PosDriverRegistry& StandardPosDrivers();

} // namespace qv
