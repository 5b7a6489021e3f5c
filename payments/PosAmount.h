#pragma once

#include <QtGlobal>

namespace qv {

// An amount handed to a card terminal: a fixed-point value with four decimal
// places (a 64-bit count of ten-thousandths), as the terminal drivers have
// always kept amounts. Providers are sent whole cents.
class PosAmount {
public:
    constexpr PosAmount() = default;

    // The nearest ten-thousandth of a value as the user sees it (15
    // significant digits), so 12.3456 is exactly 123456 units.
    static PosAmount fromDouble(double value);
    static constexpr PosAmount fromUnits(qint64 tenThousandths)
    {
        PosAmount a;
        a.m_units = tenThousandths;
        return a;
    }

    constexpr qint64 units() const { return m_units; }
    double toDouble() const { return double(m_units) / 10000.0; }
    // Whole cents: the amount times 100 rounded to the nearest integer, a
    // half going to the even neighbour (0.005 gives 0, 0.015 gives 2).
    qint64 cents() const;

    constexpr bool operator==(const PosAmount&) const = default;

private:
    qint64 m_units = 0;
};

} // namespace qv
