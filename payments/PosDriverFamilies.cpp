#include "payments/PosDriverFamilies.h"

#include "payments/TCooperativeBanks.h"
#include "payments/TEDPS.h"
#include "payments/TEDPSMiddleware.h"
#include "payments/TMellonGroup.h"
#include "payments/TViva.h"

namespace qv {

const PosDriverRegistry& StandardPosDrivers()
{
    // Called, not left to static initialisers: a static library keeps only
    // the objects something refers to, so a family that registered itself
    // as the program loads would silently be missing.
    static const PosDriverRegistry registry = [] {
        PosDriverRegistry r;
        r.registerClass(QStringLiteral("TCRMPOS"), [](const TPosDriverArgs&) { return std::make_unique<TCRMPOS>(); });
        r.registerClass(QStringLiteral("TTaxPOS"), [](const TPosDriverArgs&) { return std::make_unique<TTaxPOS>(); });
        r.registerClass<TVirtualPos>(QStringLiteral("TVirtualPos"));
        RegisterVivaDriver(r);
        RegisterMellonGroupDrivers(r);
        RegisterEdpsDriver(r);
        RegisterCooperativeBankDrivers(r);
        RegisterEdpsMiddlewareDriver(r);
        return r;
    }();
    return registry;
}

} // namespace qv
