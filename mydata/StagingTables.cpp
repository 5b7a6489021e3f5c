/*
 * Ties the members of the four staging rows to the columns they are stored in, so the writer can
 * build its multi-row INSERTs without a column list of its own. Each function builds its map on
 * the first call and hands out that same map afterwards. StagingWriter::flush() uses the header
 * map first, because the keys answered by that insert go into MyData_DHID of the lines,
 * classifications and charges before their maps are used.
 */
#include "mydata/StagingTables.h"

namespace qv::staging {

// Has no column for MyData_DHID: the database gives the key, and flush() reads it back through
// RETURNING, matched to its document by MyData_DHInvID. That column must stay mapped, as the ON
// CONFLICT clause rests on it too. MyData_DHIsCancel is set later, by the UPDATE of
// markCancelled().
const ColumnMap<TStagedHeader>& stagedHeaders()
{
    using H = TStagedHeader;
    // A local static is initialised once, even when threads arrive together, and lives until the
    // program ends, so the returned reference stays valid. The compiler cannot check the quoted
    // names against the table; the last two have no MyData_ prefix.
    static const ColumnMap<H> map = ColumnMap<H>(QStringLiteral("MyData_DocHeader"))
        .column("MyData_DHtransmissionFailure", &H::MyData_DHtransmissionFailure)
        .column("MyData_DHtransFailureDate", &H::MyData_DHtransFailureDate)
        .column("MyData_DHInvID", &H::MyData_DHInvID).column("MyData_DHCustID", &H::MyData_DHCustID)
        .column("MyData_DHVatNum", &H::MyData_DHVatNum)
        .column("MyData_DHCustBranchCode", &H::MyData_DHCustBranchCode)
        .column("MyData_DHSeriesSr", &H::MyData_DHSeriesSr).column("MyData_DHinvAA", &H::MyData_DHinvAA)
        .column("MyData_DHissueDate", &H::MyData_DHissueDate)
        .column("MyData_DHinvoiceTypeID", &H::MyData_DHinvoiceTypeID)
        .column("MyData_DHvatPaymentSuspension", &H::MyData_DHvatPaymentSuspension)
        .column("MyData_DHselfPricing", &H::MyData_DHselfPricing)
        .column("MyData_DHcurrency", &H::MyData_DHcurrency)
        .column("MyData_DHpaymentMethodType", &H::MyData_DHpaymentMethodType)
        .column("MyData_DHtotalNetValue", &H::MyData_DHtotalNetValue)
        .column("MyData_DHcorrelatedInvoices", &H::MyData_DHcorrelatedInvoices)
        .column("MyData_DHtotalOtherTaxesAmount", &H::MyData_DHtotalOtherTaxesAmount)
        .column("MyData_DHInsDate", &H::MyData_DHInsDate).column("MyData_DHUpdDate", &H::MyData_DHUpdDate)
        .column("MyData_DHinvCode", &H::MyData_DHinvCode)
        .column("MyData_DHtotalVatAmount", &H::MyData_DHtotalVatAmount)
        .column("MyData_DHtotalGrossValue", &H::MyData_DHtotalGrossValue)
        .column("MyData_DHdispatchDate", &H::MyData_DHdispatchDate)
        .column("MyData_DHdispatchTime", &H::MyData_DHdispatchTime)
        .column("MyData_DHvehicleNumber", &H::MyData_DHvehicleNumber)
        .column("MyData_DHmovePurpose", &H::MyData_DHmovePurpose)
        .column("MyData_DHspecialInvoiceCategory", &H::MyData_DHspecialInvoiceCategory)
        .column("MyData_DHtotalWithheldAmount", &H::MyData_DHtotalWithheldAmount)
        .column("MyData_DHtotalFeesAmount", &H::MyData_DHtotalFeesAmount)
        .column("MyData_DHtotalStampDutyAmount", &H::MyData_DHtotalStampDutyAmount)
        .column("MyData_DHtotalDeductionsAmount", &H::MyData_DHtotalDeductionsAmount)
        .column("DHreverseDeliveryNote", &H::DHreverseDeliveryNote)
        .column("DHreverseDeliveryNotePurpose", &H::DHreverseDeliveryNotePurpose);
    return map;
}

// Lines of several documents share a statement, so each row carries its own MyData_DHID, 0 until
// flush() fills it in. A batch of 100 lines goes out as 64, 16, 16 and 4 rows.
const ColumnMap<TStagedLine>& stagedLines()
{
    using L = TStagedLine;
    static const ColumnMap<L> map = ColumnMap<L>(QStringLiteral("MyData_DocLines"))
        .column("MyData_DHID", &L::MyData_DHID).column("MyData_DLID", &L::MyData_DLID)
        .column("MyData_DLlineNum", &L::MyData_DLlineNum).column("MyData_DLquantity", &L::MyData_DLquantity)
        .column("MyData_DLmeasurementUnit", &L::MyData_DLmeasurementUnit)
        .column("MyData_DLnetValue", &L::MyData_DLnetValue).column("MyData_DLvatCategory", &L::MyData_DLvatCategory)
        .column("MyData_DLvatAmount", &L::MyData_DLvatAmount)
        .column("MyData_DLvatExemptionCategory", &L::MyData_DLvatExemptionCategory)
        .column("MyData_MtrlAcnID", &L::MyData_MtrlAcnID)
        .column("MyData_DLdiscountOption", &L::MyData_DLdiscountOption)
        .column("MyData_DLitemCode", &L::MyData_DLitemCode).column("MyData_DLitemDescr", &L::MyData_DLitemDescr);
    return map;
}

// flush() writes the lines before these rows, so a line is there when its classifications arrive.
const ColumnMap<TStagedClass>& stagedClasses()
{
    using C = TStagedClass;
    static const ColumnMap<C> map = ColumnMap<C>(QStringLiteral("MyData_DocClass"))
        .column("MyData_DHID", &C::MyData_DHID).column("MyData_DLID", &C::MyData_DLID)
        .column("MyData_DCID", &C::MyData_DCID).column("MyData_DClineNum", &C::MyData_DClineNum)
        .column("MyData_DCclassificationType", &C::MyData_DCclassificationType)
        .column("MyData_DCclassificationCategory", &C::MyData_DCclassificationCategory)
        .column("MyData_DCamount", &C::MyData_DCamount);
    return map;
}

// Has MyData_DHID but no MyData_DLID: a charge belongs to the document, not to one of its lines.
const ColumnMap<TStagedCharge>& stagedCharges()
{
    using C = TStagedCharge;
    static const ColumnMap<C> map = ColumnMap<C>(QStringLiteral("MyData_DocExpLines"))
        .column("MyData_DHID", &C::MyData_DHID).column("MyData_DELID", &C::MyData_DELID)
        .column("MyData_DELlineNum", &C::MyData_DELlineNum).column("MyData_DELExpType", &C::MyData_DELExpType)
        .column("MyData_DELExpCatId", &C::MyData_DELExpCatId).column("MyData_DELundValue", &C::MyData_DELundValue)
        .column("MyData_DELtaxAmount", &C::MyData_DELtaxAmount);
    return map;
}

} // namespace qv::staging
