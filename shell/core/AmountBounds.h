#pragma once

#include <QString>

namespace qv {

// What the program holds to the cent, the one rule of every road that takes
// a typed quantity, price or amount into a document.
//
// Amounts are doubles that RoundValue rounds on the 15 significant digits a
// user sees; the views of both engines round the same way (qv_round). A
// product of two such decimals is rounded exactly when it comes to at most
// 15 significant digits: the double product lies within three roundings of
// it, less than half a unit of its 15th digit, so its 15 digits are it. Past
// that RoundValue rounds twice (at the 15th digit, then at the cent) and the
// cent may go the wrong way; past 2^53 even the whole euros are lost (a
// quantity of 99.999.999.999.999 at 57.796,20 came to
// 5.779.619.999.999.941.632,00 where it is 5.779.619.999.999.942.203,80).
//
// So: a quantity up to MaxQuantity; a price, a line's value (quantity ×
// price), every amount typed and every total of a document up to MaxAmount;
// a line's value, and its discount, that come to at most 15 digits
// (ProductHeldExactly); a percentage up to 100. Within these every rounding
// the program makes holds to the cent: the VAT of whole percents and a
// discount of two decimals on an amount up to MaxAmount come to at most 15
// digits; the net of a price with VAT (a division by 1 + a whole rate) lies
// at least 1/400 of a cent from every half cent, far above the error of its
// 15 digits below 10^10; and every amount fits myDATA's amounts (15 digits,
// two of them decimals). Sums of many documents (a list's totals) are added
// as whole cents, never as doubles.
class TAmountBounds {
public:
    static constexpr double MaxAmount = 999'999'999.99;
    static constexpr double MaxQuantity = 999'999'999.999;

    // Each raises qv::Error with its text when the value is past its bound.
    static void CheckQuantity(double qty);
    static void CheckPrice(double price);
    // A line's value: its quantity × price within MaxAmount and held
    // exactly (ProductHeldExactly).
    static void CheckLineValue(double qty, double price);
    // An amount typed (a line's value, a charge, a discount, a payment).
    static void CheckAmount(double amount);
    // A percentage (a line's or the document's discount).
    static void CheckPercent(double percent);
    // A line's discount on its value (quantity × price to the cent), held
    // exactly.
    static void CheckLineDiscount(double value, double percent);
    // A document's total (its net, its VAT, what is due).
    static void CheckTotal(double total);

    static inline const QString QuantityBeyond =
        QStringLiteral("Η ποσότητα δεν μπορεί να ξεπερνά τα 999.999.999,999.");
    static inline const QString PriceBeyond = QStringLiteral("Η τιμή δεν μπορεί να ξεπερνά τα 999.999.999,99 €.");
    static inline const QString LineValueBeyond =
        QStringLiteral("Η αξία της γραμμής (ποσότητα × τιμή) δεν μπορεί να ξεπερνά τα 999.999.999,99 €.");
    static inline const QString LineValueInexact = QStringLiteral(
        "Η αξία της γραμμής (ποσότητα × τιμή) έχει περισσότερα από 15 ψηφία\r\n"
        "και δεν υπολογίζεται με ακρίβεια λεπτού. Λιγοστέψτε τα δεκαδικά της ποσότητας ή της τιμής.");
    static inline const QString AmountBeyond = QStringLiteral("Το ποσό δεν μπορεί να ξεπερνά τα 999.999.999,99 €.");
    static inline const QString PercentBeyond = QStringLiteral("Το ποσοστό δεν μπορεί να ξεπερνά το 100.");
    static inline const QString DiscountInexact = QStringLiteral(
        "Η έκπτωση της γραμμής έχει περισσότερα από 15 ψηφία\r\n"
        "και δεν υπολογίζεται με ακρίβεια λεπτού. Λιγοστέψτε τα δεκαδικά του ποσοστού.");
    static inline const QString TotalBeyond =
        QStringLiteral("Το σύνολο του παραστατικού δεν μπορεί να ξεπερνά τα 999.999.999,99 €.");
};

// Whether a × b, each taken as the 15 significant digits a user sees of it,
// comes to at most 15 significant digits: then RoundValue of the double
// product rounds that decimal exactly.
bool ProductHeldExactly(double a, double b);

} // namespace qv
