/*
 * Checks each entry under the invoice's taxesTotals for its type, category, amounts and id, the
 * category's upper bound coming from the shape of the entry's own type.
 */
#include "mydata/InvoicesDocCheckRules.h"

#include "shell/app/ChargeShapes.h"

#include <limits>

namespace qv::mydata::check {

void checkTaxes(InvoiceCheck& c)
{
    const auto totals = c.part<TXMLAadeBookInvoiceType_taxesTotals>(c.invoice(), "taxesTotals");
    c.eachChild(totals, TXMLAadeBookInvoiceType_taxesTotals::Layout().order.front(), [&](pugi::xml_node e, int k) {
        const TXMLTaxTotalsType t(e);
        const Place place(QStringLiteral(" του φόρου %1"), k + 1);
        c.integer(t, "taxType", place, 1, 5, true);
        // The categories of the tax's type.
        const ChargeShape* shape = ChargeShapeOfType(c.readText(t, "taxType").trimmed().toInt());
        // Without a shape, or with a maxCategory of 0 or less, only the lower bound of 1 has
        // effect; taxType itself was checked against 1 to 5 above.
        const int maxCategory = shape && shape->maxCategory > 0 ? shape->maxCategory : std::numeric_limits<qint32>::max();
        c.integer(t, "taxCategory", place, 1, maxCategory);
        c.amount(t, "underlyingValue", place);
        c.amount(t, "taxAmount", place, true);
        c.integer(t, "id", place, -128, 127);
    });
}

} // namespace qv::mydata::check
