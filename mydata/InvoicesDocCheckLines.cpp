/*
 * Checks the invoice's lines one after another, and reports an invoice that has none. Each line
 * gets a Place that names it by its own lineNumber, and all its fields, its ship data and its
 * classifications are reported under that Place. Most rules are limits on a single field; the VAT
 * exemption also depends on the line's VAT category.
 */
#include "mydata/InvoicesDocCheck.h"
#include "mydata/InvoicesDocCheckForms.h"
#include "mydata/InvoicesDocCheckRules.h"

#include <limits>

namespace qv::mydata::check {

namespace {

// Whether the line's VAT category is 7 (0 %): its text read in place when
// it is the builder's plain digits, any other form as the schema reads it.
bool zeroVatCategory(InvoiceCheck& c, const TXMLInvoiceRowType& row)
{
    const pugi::xml_node e = c.childOf(row, "vatCategory");
    // The range 0 to 99 only settles that the text is plain digits; the second call, with 7 as
    // both bounds, compares the value. "07" therefore counts as 7, and "8" is answered without
    // building a QString.
    if (const auto t = plainText(e); t && quickInteger(*t, 0, 99) == Quick::Valid)
        return quickInteger(*t, 7, 7) == Quick::Valid;
    bool ok = false;
    return !e.empty() && ElementText(e).trimmed().toLongLong(&ok) == 7 && ok;
}

} // namespace

void checkLines(InvoiceCheck& c)
{
    // Counted inside the callback, so it tells after the walk whether there was any line.
    int rows = 0;
    c.eachChild(c.invoice(), "invoiceDetails", [&](pugi::xml_node e, int i) {
        ++rows;
        const TXMLInvoiceRowType row(e);
        // The position serves as the number only when lineNumber is missing or blank, which is
        // also when the check below reports it.
        const Place place(QStringLiteral(" της γραμμής %1"), i + 1, c.childOf(row, "lineNumber"));
        c.integer(row, "lineNumber", place, 1, std::numeric_limits<qint32>::max(), true);
        c.integer(row, "recType", place, 1, 7);
        // The length must match exactly, so an element that is there but empty is reported too.
        if (c.has(row, "TaricNo") && row.TaricNo().size() != 10)
            c.invalid("TaricNo", place, row.TaricNo(), QStringLiteral("αναμένονται ακριβώς 10 χαρακτήρες"));
        c.text(row, "itemCode", place, 50);
        c.text(row, "itemDescr", place, 300);
        c.positiveDecimal(row, "quantity", place);
        c.integer(row, "measurementUnit", place, 1, 7);
        c.integer(row, "invoiceDetailType", place, 1, 2);
        c.amount(row, "netValue", place, true);
        c.integer(row, "vatCategory", place, 1, 10, true);
        c.amount(row, "vatAmount", place, true);
        c.integer(row, "vatExemptionCategory", place, 1, 31);
        // A line of VAT category 7 without its exemption's category: the schema
        // lets it through, myDATA refuses it.
        if (zeroVatCategory(c, row) && !c.has(row, "vatExemptionCategory"))
            c.missing("vatExemptionCategory", place, CheckReasons::ZeroVatWithoutExemption);
        // The ship data is optional, but once there it needs its application id, a valid
        // application date and a ship id; only doy may be absent.
        if (c.has(row, "dienergia")) {
            const TXMLShipType ship = row.dienergia();
            c.present(ship, "applicationId", place, true);
            c.date(ship, "applicationDate", place, true);
            c.text(ship, "doy", place, 150);
            c.present(ship, "shipId", place, true);
        }
        c.boolean(row, "discountOption", place);
        c.amount(row, "withheldAmount", place);
        c.integer(row, "withheldPercentCategory", place, 1, 18);
        c.amount(row, "stampDutyAmount", place);
        c.integer(row, "stampDutyPercentCategory", place, 1, 4);
        c.amount(row, "feesAmount", place);
        c.integer(row, "feesPercentCategory", place, 1, 22);
        c.integer(row, "otherTaxesPercentCategory", place, 1, 30);
        c.amount(row, "otherTaxesAmount", place);
        c.amount(row, "deductionsAmount", place);
        c.text(row, "lineComments", place, 150);
        // The line's place goes along as the owner, so that problems in a classification can name
        // the line they belong to.
        checkClassifications(c, row, place);
        c.positiveDecimal(row, "quantity15", place);
        c.integer(row, "otherMeasurementUnitQuantity", place, std::numeric_limits<qint32>::min(),
                  std::numeric_limits<qint32>::max());
        c.text(row, "otherMeasurementUnitTitle", place, 150);
        c.boolean(row, "notVAT195", place);
    });
    // Nothing inside the callback can report this case, because it does not run for an invoice
    // without lines.
    if (rows == 0)
        c.missing("invoiceDetails", {});
}

} // namespace qv::mydata::check
