#include "payments/PosAmount.h"

#include "shell/core/Rounding.h"

#include <cmath>

namespace qv {

PosAmount PosAmount::fromDouble(double value)
{
    return fromUnits(std::llround(RoundValue(value, -4) * 10000.0));
}

qint64 PosAmount::cents() const
{
    // Exact on the integer units: no binary fraction gets in the way of the half.
    const qint64 whole = m_units / 100;
    const qint64 rest = m_units % 100; // carries the sign of the amount
    const qint64 away = m_units < 0 ? -1 : 1;
    if (std::llabs(rest) > 50)
        return whole + away;
    if (std::llabs(rest) == 50)
        return whole % 2 == 0 ? whole : whole + away;
    return whole;
}

} // namespace qv
