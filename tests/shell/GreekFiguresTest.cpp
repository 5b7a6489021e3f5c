#include "shell/core/GreekFigures.h"
#include "shell/core/Rounding.h"

#include <QLocale>
#include <QRandomGenerator>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>

using namespace qv;

// A figure reads as the grids show it, whatever the locale the program runs
// in: the decimal comma, the thousands grouped, the sign of a negative one,
// rounded half away from zero on the decimal value seen (the footers of the
// statements read "2879892.80", the editor's "6398329,54").
TEST(GreekFigures, AFigureReadsWithTheDecimalCommaAndTheThousandsGrouped)
{
    EXPECT_EQ(GreekFigure(2879892.8), QStringLiteral("2.879.892,80"));
    EXPECT_EQ(GreekFigure(6398329.54), QStringLiteral("6.398.329,54"));
    EXPECT_EQ(GreekFigure(-1234.5), QStringLiteral("-1.234,50"));
    EXPECT_EQ(GreekFigure(999.999), QStringLiteral("1.000,00"));
    EXPECT_EQ(GreekFigure(1.005), QStringLiteral("1,01"));
    EXPECT_EQ(GreekFigure(-0.004), QStringLiteral("0,00"));
    EXPECT_EQ(GreekFigure(1234567.891, 3), QStringLiteral("1.234.567,891"));
    EXPECT_EQ(GreekFigure(24, 0), QStringLiteral("24"));
    EXPECT_EQ(GreekFigureAsStored(1.5), QStringLiteral("1,5"));

    // Every value, as the Greek locale writes it once rounded as the program rounds.
    const QLocale greek(QLocale::Greek, QLocale::Greece);
    QRandomGenerator random(6398329);
    for (int i = 0; i < 200000; ++i) {
        const int digits = int(random.bounded(1, 16));
        double value = random.generateDouble() * std::pow(10.0, digits - 2);
        if (random.bounded(2))
            value = -value;
        if (random.bounded(4) == 0)
            value = std::round(value * 1000) / 1000; // on a half cent now and then
        const int decimals = random.bounded(4) == 0 ? int(random.bounded(0, 5)) : 2;
        double rounded = RoundValue(value, -decimals);
        if (rounded == 0)
            rounded = 0;
        ASSERT_EQ(GreekFigure(value, decimals), greek.toString(rounded, 'f', decimals)) << value << " " << decimals;
    }
}

TEST(GreekFigures, WholeCentsReadAsAnAmountExactAtAnySize)
{
    EXPECT_EQ(GreekFigureOfCents(0), QStringLiteral("0,00"));
    EXPECT_EQ(GreekFigureOfCents(5), QStringLiteral("0,05"));
    EXPECT_EQ(GreekFigureOfCents(-5), QStringLiteral("-0,05"));
    EXPECT_EQ(GreekFigureOfCents(100), QStringLiteral("1,00"));
    EXPECT_EQ(GreekFigureOfCents(123456789), QStringLiteral("1.234.567,89"));
    EXPECT_EQ(GreekFigureOfCents(100000000000000017LL), QStringLiteral("1.000.000.000.000.000,17"));
    EXPECT_EQ(GreekFigureOfCents(-99999999999), QStringLiteral("-999.999.999,99"));
    EXPECT_EQ(GreekFigureOfCents(std::numeric_limits<qint64>::min()), QStringLiteral("-92.233.720.368.547.758,08"));
    // Below 10^12 an amount reads the same whichever way it came.
    for (qint64 cents : {qint64(1), qint64(-1), qint64(99999), qint64(-123456789012), qint64(99999999999999)})
        EXPECT_EQ(GreekFigureOfCents(cents), GreekFigure(double(cents) / 100)) << cents;
}
