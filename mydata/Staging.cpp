/*
 * Stages one document: reads it with its charges and VAT categories, builds the header, the lines
 * and the charge lines in m_staged, and hands the whole to the writer in one call. A special
 * cancelling document takes a short path that only marks the document it cancels. Otherwise the
 * order matters: the charge summary comes before the header, which takes its totals from it, and
 * the gross value of an ordinary document is added up last. The write moves m_staged away, so an
 * object serves for one run.
 */
#include "mydata/Staging.h"

#include "mydata/MyDataInsert.h"
#include "shell/app/DocumentKinds.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"

namespace qv::staging {

Staging::Outcome Staging::run()
{
    // type() and the other steps read m_doc, so it has to be loaded and found before anything
    // else.
    m_doc = m_src.document(m_invId);
    if (!m_doc.found())
        throw Error(MyDataStaging::DocumentNotFound);
    m_dlvType = IsDeliveryNoteInvoiceType(m_doc.text("MyData_invoiceTypeType"));

    // A special cancelling document only marks the staging of the one it cancels.
    if (IsSpecialCancellingDocument(m_doc.integer("SrSaleMv"), m_doc.integer("GsisSeriesCode"))) {
        // InvIDS holds the id of the cancelled document. The null test comes first, so the writer
        // is asked only about a real id.
        const QVariant cancelled = m_doc.value("InvIDS");
        if (cancelled.isNull() || !m_out.stagedType(cancelled))
            return Outcome::CancelledNotStaged;
        m_out.markCancelled(cancelled);
        return Outcome::Staged;
    }

    // Tested before any charges are read, so a repeated run leaves the existing staging as it is.
    if (m_out.stagedType(m_invId))
        return Outcome::AlreadyStaged;

    m_charges = m_src.charges(m_invId);
    const bool accommodationTax = type() == 19;
    m_categories = m_src.vatCategories(m_invId);
    m_chargeSummary = summariseCharges(m_charges, m_categories);
    header(accommodationTax);
    if (accommodationTax) {
        accommodationTaxLines();
        chargeLines(true);
    } else {
        lines();
        chargeLines(false);
        // As myDATA defines it: the sum of the summary's parts.
        TStagedHeader& h = m_staged.header;
        // The copy brings the charge totals from the summary; net and VAT are taken from the
        // header as they stand after the lines and charge lines are built. An accommodation-tax
        // document skips this and keeps the gross value header() took from TotAmount.
        TSummaryTotals parts = m_chargeSummary.totals;
        parts.net = h.MyData_DHtotalNetValue;
        parts.vat = h.MyData_DHtotalVatAmount;
        h.MyData_DHtotalGrossValue = parts.gross();
    }
    m_out.write(std::move(m_staged));
    return Outcome::Staged;
}

void Staging::header(bool accommodationTax)
{
    const DbRow& d = m_doc;
    const int t = type();
    const TSummaryTotals& totals = m_chargeSummary.totals;
    // Read once, so the insert and update dates of a new header are identical.
    const QDateTime now = Clock::current().now();

    TStagedHeader& h = m_staged.header;
    h.MyData_DHtransmissionFailure = d.value("MyData_TransmissionFailure");
    h.MyData_DHtransFailureDate = d.value("MyData_TransFailureDate");
    h.MyData_DHInvID = m_invId;
    h.MyData_DHCustID = d.value("CustID");
    const QString vatNum = d.text("VatNum");
    h.MyData_DHVatNum = vatNum.trimmed().isEmpty() ? QStringLiteral("000000000") : vatNum;
    h.MyData_DHCustBranchCode = d.integer("MyData_branchCode");
    h.MyData_DHSeriesSr = d.isNull("SeriesSr") ? QStringLiteral("0") : d.text("SeriesSr");
    h.MyData_DHinvAA = d.value("InvNum");
    h.MyData_DHissueDate = d.value("InvDate");
    h.MyData_DHinvoiceTypeID = d.value("MyData_invoiceTypeID");
    h.MyData_DHvatPaymentSuspension = asFlag(d.flag("MyData_vatPaymentSuspension"));
    h.MyData_DHselfPricing = asFlag(d.flag("MyData_selfPricing"));
    h.MyData_DHcurrency = QStringLiteral("EUR");
    h.MyData_DHpaymentMethodType = d.integer("MyData_paymentMethodType");
    // The net includes the document's expenses: 100.00 with expenses of 5.50 is staged as 105.50.
    // It is rounded after the addition.
    h.MyData_DHtotalNetValue = RoundAmount(d.number("NetAmount") + d.number("Expences"));
    if (!d.text("MyData_DHcorrelatedInvoices").isEmpty())
        h.MyData_DHcorrelatedInvoices = d.value("MyData_DHcorrelatedInvoices");
    h.MyData_DHtotalOtherTaxesAmount = totals[ChargeTotal::OtherTaxes];
    h.MyData_DHInsDate = now;
    h.MyData_DHUpdDate = now;
    h.MyData_DHinvCode = d.value("InvCode");

    if (accommodationTax) {
        h.MyData_DHtotalVatAmount = RoundAmount(d.number("VatAmount"));
        h.MyData_DHtotalGrossValue = RoundAmount(d.number("TotAmount"));
    } else {
        // Documents that carry no dispatch of goods.
        const bool noDispatch = between(t, 7, 12) || between(t, 15, 19) || t == 21 || t == 22 || between(t, 25, 27);
        // For the excluded types both dispatch fields stay unset, even when the document has
        // values for them.
        if (!noDispatch) {
            h.MyData_DHdispatchDate = d.value("InvDispatchDate");
            h.MyData_DHdispatchTime = d.value("InvDispatchTime");
        }
        h.MyData_DHvehicleNumber = d.value("TruckNo");
        const int purpose = d.integer("MyData_movePerpose");
        // Purposes 6 and 15 to 18 are left out of the header, as is a null one, which is tested
        // apart from its integer reading.
        if (!d.isNull("MyData_movePerpose") && purpose != 6 && !between(purpose, 15, 18))
            h.MyData_DHmovePurpose = purpose;
        if (d.integer("MyData_specialInvoiceCategory") > 0)
            h.MyData_DHspecialInvoiceCategory = d.integer("MyData_specialInvoiceCategory");
        h.MyData_DHtotalWithheldAmount = totals[ChargeTotal::Withheld];
        h.MyData_DHtotalFeesAmount = totals[ChargeTotal::Fees];
        h.MyData_DHtotalStampDutyAmount = totals[ChargeTotal::StampDuty];
        h.MyData_DHtotalDeductionsAmount = totals[ChargeTotal::Deductions];
        // The VAT that fees carry in their amount leaves the VAT total.
        h.MyData_DHtotalVatAmount = RoundAmount(d.number("VatAmount") - m_chargeSummary.feesVatTotal);
        h.DHreverseDeliveryNote = asFlag(d.flag("ReverseDeliveryNote"));
        const int reversePurpose = d.integer("ReverseDeliveryNotePurpose");
        if (t == InvoiceTypeId::DeliveryNote && between(reversePurpose, 1, 5))
            h.DHreverseDeliveryNotePurpose = reversePurpose;
    }
}

} // namespace qv::staging
