/*
 * Ties the columns of the batch's queries, by name, to the fields of the records their rows are
 * read into. readPart and its helpers hand a map to readBatch with the rows taken from the
 * pipeline, then use each record's key to find its document. Apart from the branches' map, the
 * maps are function-local statics, made at the first call and shared as const references. A column
 * renamed in a query has to be renamed here too.
 */
#include "mydata/StagedBatchReads.h"

#include "shell/db/StoredDate.h"

namespace qv::mydata::batch {

namespace {

// Columns that are only read have no value to write.
template <class Record>
QVariant noValue(const Record&)
{
    return {};
}

} // namespace

// One row fills the staged header, the customer and the document's own fields. The last two come
// from LEFT JOINs and may be missing, so readPart takes the customer only when CustomerFound has a
// value, and the category and DueBeyondGross only when DocumentFound has one.
const ColumnMap<HeaderRow>& headerColumns()
{
    using R = HeaderRow;
    using H = TStagedHeaderRow;
    using C = TStagedCustomerRow;
    // The dates and the time have two readers each, from a QVariant and from TypedRows by column
    // number; both have to give the same result, so change them together.
    static const ColumnMap<R> map = ColumnMap<R>(QStringLiteral("MyData_DocHeader"))
        .column("MyData_DHID", &R::h, &H::MyData_DHID).column("MyData_DHInvID", &R::h, &H::MyData_DHInvID)
        .column("MyData_DHCustID", &R::h, &H::MyData_DHCustID)
        .column("MyData_DHtransmissionFailure", &R::h, &H::MyData_DHtransmissionFailure)
        .column("MyData_DHCustBranchCode", &R::h, &H::MyData_DHCustBranchCode)
        .column("MyData_DHinvCode", &R::h, &H::MyData_DHinvCode)
        .column("MyData_DHSeriesSr", &R::h, &H::MyData_DHSeriesSr)
        .column("MyData_DHinvAA", &R::h, &H::MyData_DHinvAA)
        .column(
            "MyData_DHissueDate", noValue<R>, [](R& r, const QVariant& v) { r.h.MyData_DHissueDate = StoredDate(v); },
            [](R& r, const TypedRows& rows, int column) { r.h.MyData_DHissueDate = rows.date(column); })
        .column("MyData_invoiceTypeType", &R::h, &H::MyData_invoiceTypeType)
        .column("MyData_DHinvoiceTypeID", &R::h, &H::MyData_DHinvoiceTypeID)
        .column(
            "MyData_DHdispatchDate", noValue<R>,
            [](R& r, const QVariant& v) { r.h.MyData_DHdispatchDate = StoredDate(v); },
            [](R& r, const TypedRows& rows, int column) { r.h.MyData_DHdispatchDate = rows.date(column); })
        .column(
            "MyData_DHdispatchTime", noValue<R>,
            [](R& r, const QVariant& v) {
                // A missing time becomes nullopt, not 00:00, which is a valid time of day. Only
                // the time is kept: a stored 14:30 gives 14:30 whatever its date.
                r.h.MyData_DHdispatchTime =
                    v.isNull() || !v.isValid() ? std::nullopt : std::optional<QTime>(StoredDateTime(v).time());
            },
            [](R& r, const TypedRows& rows, int column) {
                r.h.MyData_DHdispatchTime =
                    rows.isNull(column) ? std::nullopt : std::optional<QTime>(rows.timeOfDay(column));
            })
        .column("MyData_DHvehicleNumber", &R::h, &H::MyData_DHvehicleNumber)
        .column("MyData_DHmovePurpose", &R::h, &H::MyData_DHmovePurpose)
        .column("MyData_DHvatPaymentSuspension", &R::h, &H::MyData_DHvatPaymentSuspension)
        .column("MyData_DHcurrency", &R::h, &H::MyData_DHcurrency)
        .column("MyData_DHcorrelatedInvoices", &R::h, &H::MyData_DHcorrelatedInvoices)
        .column("MyData_DHselfPricing", &R::h, &H::MyData_DHselfPricing)
        .column("MyData_DHspecialInvoiceCategory", &R::h, &H::MyData_DHspecialInvoiceCategory)
        .column("MyData_DHpaymentMethodType", &R::h, &H::MyData_DHpaymentMethodType)
        .column("MyData_DHtotalNetValue", &R::h, &H::MyData_DHtotalNetValue)
        .column("MyData_DHtotalVatAmount", &R::h, &H::MyData_DHtotalVatAmount)
        .column("MyData_DHtotalWithheldAmount", &R::h, &H::MyData_DHtotalWithheldAmount)
        .column("MyData_DHtotalFeesAmount", &R::h, &H::MyData_DHtotalFeesAmount)
        .column("MyData_DHtotalStampDutyAmount", &R::h, &H::MyData_DHtotalStampDutyAmount)
        .column("MyData_DHtotalOtherTaxesAmount", &R::h, &H::MyData_DHtotalOtherTaxesAmount)
        .column("MyData_DHtotalDeductionsAmount", &R::h, &H::MyData_DHtotalDeductionsAmount)
        .column("MyData_DHtotalGrossValue", &R::h, &H::MyData_DHtotalGrossValue)
        .readOnly("CustomerFound", &R::CustomerFound)
        .column("VatNum", &R::customer, &C::VatNum).column("CountryInterCode", &R::customer, &C::CountryInterCode)
        .column("CustName", &R::customer, &C::CustName).column("Address", &R::customer, &C::Address)
        .column("StreetNumber", &R::customer, &C::StreetNumber).column("Zip", &R::customer, &C::Zip)
        .column("City", &R::customer, &C::City).column("MyData_branchCode", &R::customer, &C::MyData_branchCode)
        .readOnly("DocumentFound", &R::DocumentFound)
        .readOnly("MyData_CharsCategoryID", &R::MyData_CharsCategoryID)
        .readOnly("DueBeyondGross", &R::DueBeyondGross);
    return map;
}

// Serves both branch queries, whose columns differ only in the names of key and owner. Each call
// builds a new map, so readPart keeps its two in statics. It checks the owner of a customer's
// branch against the header's MyData_DHCustID; the company is already fixed by its query's
// condition.
ColumnMap<TStagedSiteRow> siteColumns(const char* id, const char* owner)
{
    using S = TStagedSiteRow;
    return ColumnMap<S>(QString())
        .readOnly(id, &S::id).readOnly(owner, &S::owner)
        .readOnly("ADDRESS", &S::ADDRESS).readOnly("STREETNUMBER", &S::STREETNUMBER).readOnly("ZIP", &S::ZIP)
        .readOnly("CITY", &S::CITY).readOnly("MYDATA_BRANCHCODE", &S::MYDATA_BRANCHCODE);
}

// The key is the document's InvID, not its staged header's key. A document with several MARKs has
// a row for each, appended in the query's ascending order.
const ColumnMap<KeyedMark>& markColumns()
{
    static const ColumnMap<KeyedMark> map = keyedMap<qint64>("InvID").readOnly("MARK", &KeyedMark::row);
    return map;
}

const ColumnMap<KeyedLine>& lineColumns()
{
    using K = KeyedLine;
    using L = TStagedLineRow;
    // ExpID is read only for being there. It is NULL when no material has the line's item code and
    // when the material's own ExpID is NULL; chargeItem is false in both cases, and true even for
    // a key of 0.
    static const ColumnMap<K> map = keyedMap<L>("MyData_DHID")
        .column("MyData_DLID", &K::row, &L::MyData_DLID).column("MyData_DLlineNum", &K::row, &L::MyData_DLlineNum)
        .column("MyData_DLitemCode", &K::row, &L::MyData_DLitemCode)
        .column("MyData_DLitemDescr", &K::row, &L::MyData_DLitemDescr)
        .column("MyData_DLquantity", &K::row, &L::MyData_DLquantity)
        .column("MyData_DLmeasurementUnit", &K::row, &L::MyData_DLmeasurementUnit)
        .column("MyData_DLnetValue", &K::row, &L::MyData_DLnetValue)
        .column("MyData_DLvatCategory", &K::row, &L::MyData_DLvatCategory)
        .column("MyData_DLvatAmount", &K::row, &L::MyData_DLvatAmount)
        .column("MyData_DLvatExemptionCategory", &K::row, &L::MyData_DLvatExemptionCategory)
        .column("MyData_DLdiscountOption", &K::row, &L::MyData_DLdiscountOption)
        .column("MyData_MtrlAcnID", &K::row, &L::MyData_MtrlAcnID).column("MtrType", &K::row, &L::MtrType)
        .column(
            "ExpID", noValue<K>, [](K& k, const QVariant& v) { k.row.chargeItem = !v.isNull() && v.isValid(); },
            [](K& k, const TypedRows& rows, int column) { k.row.chargeItem = !rows.isNull(column); });
    return map;
}

// The two code strings of ClassRow have no column here: giveCodes fills them from the type and
// category keys, leaving them empty for a NULL key. The rows come in no set order until readPart
// sorts them.
const ColumnMap<ClassRow>& classColumns()
{
    using C = ClassRow;
    static const ColumnMap<C> map = ColumnMap<C>(QStringLiteral("MyData_DocClass"))
        .readOnly("MyData_DHID", &C::MyData_DHID).readOnly("MyData_DCID", &C::MyData_DCID)
        .readOnly("MyData_DLID", &C::MyData_DLID)
        .readOnly("MyData_DCclassificationType", &C::type)
        .readOnly("MyData_DCclassificationCategory", &C::category)
        .readOnly("MyData_DCamount", &C::MyData_DCamount).readOnly("MyData_DClineNum", &C::MyData_DClineNum);
    return map;
}

// Each record is a sum over the charge rows alike in document, MyData_DELID, type and category:
// two with tax amounts 1.50 and 2.50 arrive as one with 4.00.
const ColumnMap<KeyedTax>& taxColumns()
{
    using K = KeyedTax;
    using T = TStagedTaxRow;
    static const ColumnMap<K> map = keyedMap<T>("MyData_DHID")
        .column("MyData_DELID", &K::row, &T::MyData_DELID).column("MyData_DELExpType", &K::row, &T::MyData_DELExpType)
        .column("MyData_DELExpCatId", &K::row, &T::MyData_DELExpCatId)
        .column("MyData_DELundValueTot", &K::row, &T::MyData_DELundValueTot)
        .column("MyData_DELtaxAmountTot", &K::row, &T::MyData_DELtaxAmountTot);
    return map;
}

// Here the key is the InvID of the credited document, which a listing row names in InvIDS. A NULL
// type stays nullopt in the record and becomes 0 in readPart.
const ColumnMap<KeyedType>& creditedTypeColumns()
{
    static const ColumnMap<KeyedType> map =
        keyedMap<std::optional<int>>("MyData_DHInvID").readOnly("MyData_DHinvoiceTypeID", &KeyedType::row);
    return map;
}

} // namespace qv::mydata::batch
