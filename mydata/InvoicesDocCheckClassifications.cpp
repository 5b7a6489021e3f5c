/*
 * Checks the income and expenses classifications that are direct children of one node; the caller
 * hands over the node and its place, so nothing here depends on which part of the invoice owns
 * them.
 */
#include "mydata/InvoicesDocCheckRules.h"

#include "mydata/SchemaCodes.h"

namespace qv::mydata::check {

void checkClassifications(InvoiceCheck& c, const TXMLNode& owningNode, const Place& owner)
{
    c.eachChild(owningNode, "incomeClassification", [&](pugi::xml_node e, int k) {
        const TXMLIncomeClassificationType_icls cls(e);
        // k counts from 0, the place from 1. The owner's place goes along because the number
        // starts again at 1 under the next owner.
        const Place place(QStringLiteral(" του χαρακτηρισμού %1"), k + 1, {}, &owner);
        c.code(cls, "classificationType", place, IsIncomeClassificationType);
        c.code(cls, "classificationCategory", place, IsIncomeClassificationCategory, true);
        c.amount(cls, "amount", place, true);
        c.integer(cls, "id", place, -128, 127);
    });
    // Counted apart from the income ones, so the first of each kind is number 1 under the same
    // owner.
    c.eachChild(owningNode, "expensesClassification", [&](pugi::xml_node e, int k) {
        const TXMLExpensesClassificationType_ecls cls(e);
        const Place place(QStringLiteral(" του χαρακτηρισμού %1"), k + 1, {}, &owner);
        c.code(cls, "classificationType", place, IsExpensesClassificationType);
        c.code(cls, "classificationCategory", place, IsExpensesClassificationCategory);
        c.amount(cls, "amount", place, true);
        c.amount(cls, "vatAmount", place);
        c.integer(cls, "vatCategory", place, 1, 10);
        c.integer(cls, "vatExemptionCategory", place, 1, 31);
        c.integer(cls, "id", place, -128, 127);
    });
}

} // namespace qv::mydata::check
