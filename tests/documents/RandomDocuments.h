#pragma once

// Documents drawn at random, as a user may type them into the editor, and
// their entry through the document module.
#include "documents/TDmNewInv.h"
#include "shell/core/Rounding.h"

#include <QStringList>
#include <optional>
#include <random>
#include <vector>

namespace qv::test {

// A document drawn at random: what a user may type into the editor.
struct RandomLine {
    QString code; // 000001..000004: VAT categories 0..3
    double qty;
    double price;
    std::optional<double> discount;
};

struct RandomDocument {
    bool retail = false; // the retail series prices with VAT
    int lowVat = 0;
    std::vector<RandomLine> lines;
    std::optional<double> discPerc;
    std::optional<double> expences;
    int expVatCat = 0;

    QString text() const
    {
        QStringList out{QStringLiteral("%1 LowVat %2").arg(retail ? QStringLiteral("retail") : QStringLiteral("invoice"))
                            .arg(lowVat)};
        for (const RandomLine& l : lines)
            out << QStringLiteral("%1 × %2 @ %3 -%4%").arg(l.code).arg(l.qty).arg(l.price).arg(l.discount.value_or(0));
        if (discPerc)
            out << QStringLiteral("discount %1%").arg(*discPerc);
        if (expences)
            out << QStringLiteral("charge %1 at VAT category %2").arg(*expences).arg(expVatCat);
        return out.join(QStringLiteral("; "));
    }
};

class Draw {
public:
    explicit Draw(unsigned seed) : m_rng(seed) {}

    RandomDocument document()
    {
        RandomDocument d;
        d.retail = chance(0.3);
        d.lowVat = chance(0.15) ? 1 : chance(0.05) ? 2 : 0;
        const int lines = between(1, 9);
        for (int i = 0; i < lines; ++i) {
            RandomLine l;
            l.code = QStringLiteral("00000%1").arg(between(1, 4));
            // Quantities with decimals, prices with up to three, discounts with two.
            l.qty = double(between(1, 400)) / (chance(0.5) ? 1 : chance(0.5) ? 4 : 100);
            l.price = double(between(1, 99999)) / (chance(0.3) ? 1000 : 100);
            if (chance(0.3))
                l.discount = double(between(1, 5000)) / 100;
            // The editor refuses an invoice line that comes to 0.00 (as the
            // line's net reckons it), so such a line is drawn again; a
            // receipt takes one.
            const double gross = RoundAmount(l.qty * l.price);
            if (!d.retail && RoundAmount(gross - l.discount.value_or(0) / 100 * gross) == 0) {
                --i;
                continue;
            }
            d.lines.push_back(l);
        }
        if (chance(0.35))
            d.discPerc = double(between(1, 2500)) / 100;
        if (chance(0.2)) {
            d.expences = double(between(1, 20000)) / 100;
            d.expVatCat = between(2, 3);
        }
        return d;
    }

private:
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_rng); }
    std::mt19937 m_rng;
};

// Types the document's discount and expenses (after its lines, as a user would).
inline void EnterRandomDiscountAndExpenses(TDocumentCalculator& doc, const RandomDocument& d)
{
    if (d.discPerc)
        doc.setDiscPerc(d.discPerc);
    if (d.expences) {
        doc.headerForEdit().ExpDesc = QStringLiteral("Μεταφορικά");
        doc.setExpVatCat(d.expVatCat);
        doc.setExpences(d.expences);
    }
}

// Types the document into the editor's module (a new document already started).
inline void EnterRandomDocument(TDocumentCalculator& doc, const RandomDocument& d)
{
    doc.setLowVat(d.lowVat);
    for (const RandomLine& l : d.lines) {
        doc.appendLine();
        doc.setLineMtrlCode(l.code);
        doc.setLineQty(l.qty);
        doc.setLinePrice(l.price);
        if (l.discount)
            doc.setLineDiscount(l.discount);
        doc.postLine();
    }
    EnterRandomDiscountAndExpenses(doc, d);
}

} // namespace qv::test
