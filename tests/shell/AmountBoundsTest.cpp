// The bounds of what the program holds to the cent (TAmountBounds), against
// exact decimal arithmetic over random values of every shape.
#include "shell/core/AmountBounds.h"
#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"

#include <cmath>
#include <random>
#include <string>
#include <gtest/gtest.h>

using namespace qv;

namespace {

using Int = __int128;

Int Pow10(int n)
{
    Int p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// numerator / denominator rounded half away from zero (denominator > 0).
Int RoundedQuotient(Int numerator, Int denominator)
{
    const bool negative = numerator < 0;
    const Int n = negative ? -numerator : numerator;
    const Int q = (2 * n + denominator) / (2 * denominator);
    return negative ? -q : q;
}

// A decimal drawn as whole units of its last place: value = units / 10^decimals.
struct Decimal {
    long long units;
    int decimals;
    double value() const { return double(units) / double(Pow10(decimals)); }
};

std::string text(Int v)
{
    if (v == 0)
        return "0";
    std::string s;
    const bool negative = v < 0;
    for (Int a = negative ? -v : v; a > 0; a /= 10)
        s.insert(s.begin(), char('0' + int(a % 10)));
    return negative ? "-" + s : s;
}

// The cents of a product as the exact decimal rounds it.
Int ExactCents(const Decimal& a, const Decimal& b)
{
    const int decimals = a.decimals + b.decimals;
    if (decimals <= 2)
        return Int(a.units) * b.units * Pow10(2 - decimals);
    return RoundedQuotient(Int(a.units) * b.units, Pow10(decimals - 2));
}

bool Refused(const std::function<void()>& check)
{
    try {
        check();
    } catch (const Error&) {
        return true;
    }
    return false;
}

class Draws {
public:
    explicit Draws(unsigned seed) : m_rng(seed) {}
    long long upTo(long long highest) { return std::uniform_int_distribution<long long>(0, highest)(m_rng); }
    int between(int a, int b) { return std::uniform_int_distribution<int>(a, b)(m_rng); }
    // A value of the given decimals up to about 10^digits, of every size
    // (the number of digits drawn first), either sign.
    Decimal decimal(int decimals, int digits)
    {
        const int length = between(1, digits + decimals);
        long long units = upTo((long long)Pow10(length) - 1);
        if (between(0, 5) == 0)
            units = -units;
        return {units, decimals};
    }

private:
    std::mt19937_64 m_rng;
};

} // namespace

// A quantity times a price, valued as every line is (RoundAmount of the
// double product): to the cent exactly whenever the bounds let it through,
// over quantities and prices of every size and number of decimals.
TEST(AmountBounds, ALineTheBoundsLetThroughIsValuedToTheCent)
{
    Draws draw(20260101);
    int accepted = 0, refused = 0;
    for (int i = 0; i < 300000; ++i) {
        const Decimal qty = draw.decimal(draw.between(0, 5), draw.between(1, 12));
        const Decimal price = draw.decimal(draw.between(0, 6), draw.between(1, 11));
        if (Refused([&] { TAmountBounds::CheckLineValue(qty.value(), price.value()); })) {
            ++refused;
            continue;
        }
        ++accepted;
        const Int exact = ExactCents(qty, price);
        ASSERT_EQ(RoundAmount(qty.value() * price.value()), double(exact) / 100)
            << qty.units << "e-" << qty.decimals << " × " << price.units << "e-" << price.decimals << " = "
            << text(exact) << " cents";
    }
    // Every shape was met on both sides of the bounds.
    EXPECT_GT(accepted, 50000);
    EXPECT_GT(refused, 50000);
}

// Within the bounds the product holds, past them the arithmetic fails: the
// bounds are where the program's sums stop being exact, not a guess.
TEST(AmountBounds, PastTheBoundsTheArithmeticIsWrongAndIsRefused)
{
    // The quantity of 14 digits typed in the editor.
    const Decimal qty{99'999'999'999'999, 0};
    const Decimal price{5'779'620, 2};
    EXPECT_NE(RoundAmount(qty.value() * price.value()), double(ExactCents(qty, price)) / 100);
    EXPECT_EQ(text(ExactCents(qty, price)), "577961999999994220380");
    EXPECT_TRUE(Refused([&] { TAmountBounds::CheckQuantity(qty.value()); }));
    EXPECT_TRUE(Refused([&] { TAmountBounds::CheckLineValue(qty.value(), price.value()); }));

    // Within the value's bound but of more than 15 digits: a product whose
    // 15 digits round up to a half cent the exact value stays below.
    Draws draw(7);
    int wrong = 0;
    for (int i = 0; i < 200000 && wrong == 0; ++i) {
        const Decimal q{draw.upTo(999'999'999), 3};
        const Decimal p{draw.upTo(9'999'999), 4};
        if (std::fabs(q.value() * p.value()) > TAmountBounds::MaxAmount)
            continue;
        if (RoundAmount(q.value() * p.value()) != double(ExactCents(q, p)) / 100) {
            ++wrong;
            EXPECT_FALSE(ProductHeldExactly(q.value(), p.value()));
            EXPECT_TRUE(Refused([&] { TAmountBounds::CheckLineValue(q.value(), p.value()); }));
        }
    }
    EXPECT_EQ(wrong, 1) << "a product of more than 15 digits the double rounds wrong";

    // The edges themselves.
    EXPECT_FALSE(Refused([] { TAmountBounds::CheckQuantity(999'999'999.999); }));
    EXPECT_TRUE(Refused([] { TAmountBounds::CheckQuantity(1'000'000'000); }));
    EXPECT_FALSE(Refused([] { TAmountBounds::CheckLineValue(1, 999'999'999.99); }));
    EXPECT_TRUE(Refused([] { TAmountBounds::CheckLineValue(1, 1'000'000'000); }));
    EXPECT_TRUE(Refused([] { TAmountBounds::CheckLineValue(2, 500'000'000); }));
    EXPECT_FALSE(Refused([] { TAmountBounds::CheckTotal(-999'999'999.99); }));
    EXPECT_TRUE(Refused([] { TAmountBounds::CheckTotal(1'000'000'000); }));
    EXPECT_TRUE(Refused([] { TAmountBounds::CheckPercent(100.01); }));
}

// Every rounding the program makes of an amount within MaxAmount: the VAT of
// a whole rate (as the lines and as the views reckon it), a discount of two
// decimals (the line's and the document's), the net of a price with VAT.
TEST(AmountBounds, EveryRoundingOfAnAmountWithinTheBoundIsExact)
{
    // A line's net less a large discount: the doubles' subtraction cancels
    // the digits that decide the cent.
    EXPECT_EQ(RoundAmount(10 - 99.95 / 100 * 10), 0.0);
    EXPECT_EQ(AmountLessPercent(10, 99.95), 0.01);
    EXPECT_EQ(AmountLessPercent(-10, 99.95), -0.01);
    EXPECT_EQ(AmountLessPercent(68.22, 25), 51.17);
    EXPECT_EQ(AmountLessPercent(68.22, 0), 68.22);

    Draws draw(42);
    const long long maxCents = 99'999'999'999;
    for (int i = 0; i < 300000; ++i) {
        // Amounts of every size up to the bound, the bound itself among them.
        const long long cents = i % 1000 == 0 ? maxCents : (long long)draw.upTo((long long)Pow10(draw.between(1, 11)) - 1) % (maxCents + 1);
        const double amount = double(cents) / 100;
        const int rate = draw.between(0, 100);
        const Int vat = RoundedQuotient(Int(cents) * rate, 100);
        ASSERT_EQ(RoundAmount(rate / 100.0 * amount), double(vat) / 100) << cents << " at " << rate;
        ASSERT_EQ(RoundAmount(amount * rate / 100), double(vat) / 100) << cents << " at " << rate;

        const Decimal percent{draw.upTo(10000), 2};
        const Int discount = RoundedQuotient(Int(cents) * percent.units, 10000);
        ASSERT_EQ(RoundAmount(amount * percent.value() / 100.0), double(discount) / 100) << cents << " -" << percent.units;
        // The line's net less its discount, rounded once (applyLineDiscount).
        ASSERT_EQ(AmountLessPercent(amount, percent.value()),
                  double(RoundedQuotient(Int(cents) * (10000 - percent.units), 10000)) / 100)
            << cents << " -" << percent.units;

        const Int net = RoundedQuotient(Int(cents) * 100, 100 + rate);
        ASSERT_EQ(RoundAmount(amount / (1 + rate / 100.0)), double(net) / 100) << cents << " with " << rate;
    }
}
