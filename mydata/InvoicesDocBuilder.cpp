#include "mydata/InvoicesDocBuilder.h"

#include "mydata/InvoiceBuilder.h"
#include "mydata/InvoiceTypeIds.h"
#include "mydata/InvoicesDocCheck.h"
#include "mydata/MyDataInsert.h"
#include "mydata/StagedDocumentRows.h"
#include "shell/core/TextRoutines.h"
#include "shell/db/StoredValues.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"

#include <QDateTime>
#include <QSqlQuery>

#include <initializer_list>
#include <vector>

namespace qv::mydata {

namespace {

// ---- the detail queries --------------------------------------------------------

const QString kLinesSql = QStringLiteral(
    "SELECT dc.*, m.MtrType, m.ExpID FROM MyData_DocLines dc "
    "LEFT JOIN MTRLS m ON m.MtrlCode = dc.MyData_DLitemCode "
    "WHERE dc.MyData_DHID = ? ORDER BY dc.MyData_DLID");


// The classification rows of one line, each with its stored line number.
const QString kLineClassesSql = QStringLiteral(
    "SELECT dc.*, cc.MyData_CharsCategoryCode, ct.MyData_CharsTypeCode FROM MyData_DocClass dc "
    "LEFT JOIN AADE_CharsCategory cc ON cc.MyData_CharsCategoryID = dc.MyData_DCclassificationCategory "
    "LEFT JOIN AADE_CharsType ct ON ct.MyData_CharsTypeID = dc.MyData_DCclassificationType "
    "WHERE dc.MyData_DHID = ? AND dc.MyData_DLID = ? ORDER BY dc.MyData_DCID");

// A document whose series imposes a classification category: one entry per
// category and type of the line, summed, numbered 1, 2, ... by category, then
// type (nulls first).
const QString kLineClassSumsSql = QStringLiteral(
    "SELECT CAST(ROW_NUMBER() OVER (ORDER BY "
    "CASE WHEN q.MyData_DCclassificationCategory IS NULL THEN 0 ELSE 1 END, q.MyData_DCclassificationCategory, "
    "CASE WHEN q.MyData_DCclassificationType IS NULL THEN 0 ELSE 1 END, q.MyData_DCclassificationType) AS INTEGER) "
    "AS MyData_DClineNum, q.* FROM ("
    "SELECT dc.MyData_DHID, dc.MyData_DLID, dc.MyData_DCclassificationCategory, cc.MyData_CharsCategoryCode, "
    "dc.MyData_DCclassificationType, ct.MyData_CharsTypeCode, SUM(dc.MyData_DCamount) AS MyData_DCamount "
    "FROM MyData_DocClass dc "
    "LEFT JOIN AADE_CharsCategory cc ON cc.MyData_CharsCategoryID = dc.MyData_DCclassificationCategory "
    "LEFT JOIN AADE_CharsType ct ON ct.MyData_CharsTypeID = dc.MyData_DCclassificationType "
    "WHERE dc.MyData_DHID = ? AND dc.MyData_DLID = ? "
    "GROUP BY dc.MyData_DHID, dc.MyData_DLID, dc.MyData_DCclassificationCategory, cc.MyData_CharsCategoryCode, "
    "dc.MyData_DCclassificationType, ct.MyData_CharsTypeCode) q "
    "ORDER BY MyData_DClineNum");

// The series' classification category, and the amount paid: the document's
// total with VAT (one read of the documents' view).
const QString kDocumentSql =
    QStringLiteral("SELECT InvID, SpecialCharsCategoryID, TotAmount FROM V_INVOICES WHERE InvID = ?");

const QString kCreditedTypeSql =
    QStringLiteral("SELECT MyData_DHinvoiceTypeID FROM MyData_DocHeader WHERE MyData_DHInvID = ?");

const QString kCategory3 = QStringLiteral("category3");

void setAddress(TXMLAddressType address, const QString& street, const QString& number, const QString& zip,
                const QString& city)
{
    address.setStreet(street);
    address.setNumber(number.isEmpty() ? QStringLiteral("-") : number);
    address.setPostalCode(zip);
    address.setCity(city);
}

// Streets of master-data rows are cut to the 150 characters the schema allows.
QString masterStreet(const QString& street) { return street.left(150); }

// ---- one document -----------------------------------------------------------------

class Construction {
public:
    Construction(Database& db, const QSqlRecord& company, const TMyDataListingRow& row, TXMLAadeBookInvoiceType invoice)
        : m_db(db), m_company(company.isEmpty() ? DbRow() : DbRow(company)), m_row(row), m_invoice(invoice)
    {
    }

    // Fills the invoice; answers the document code.
    QString run()
    {
        openQueries();
        // Goods-movement documents of a delivery-note series carry no amounts.
        const bool deliveryNoteVariant = m_row.isDeliveryNote && IsDeliveryNoteInvoiceType(m_row.MyData_invoiceTypeType);

        if (m_rows.header.integer("MyData_DHtransmissionFailure") >= 1)
            m_invoice.setTransmissionFailure(m_rows.header.integer("MyData_DHtransmissionFailure"));
        issuer(m_row.isDeliveryNote); // documents that move goods name the place they leave from
        if (deliveryNoteVariant) {
            fullCounterpart(m_invoice.counterpart());
            deliveryNoteHeader();
            deliveryNoteLines();
            deliveryNoteSummary();
        } else {
            counterpart();
            header();
            payment();
            lines();
            taxes();
            summary();
        }

        const QString code = m_rows.header.text("MyData_DHinvCode");
        if (code.isEmpty())
            throw Error(TInvoicesDocBuilder::MissingInvCode);
        return code;
    }

private:
    void openQueries()
    {
        const int invId = m_row.MyData_DHInvID;
        m_rows = TStagedDocumentRows::read(m_db, m_company, invId, m_row.BRANCHID, m_row.CUSTBRANCHID);
        m_lines = AllRows(m_db.exec(kLinesSql, {m_rows.header.value("MyData_DHID")}));
        m_document = FirstRow(m_db.exec(kDocumentSql, {invId}));
    }

    // ---- parties ----

    void issuer(bool withNameAndAddress)
    {
        TXMLPartyType p = m_invoice.issuer();
        p.setVatNumber(m_company.text("AFM"));
        p.setCountry(m_company.text("CountryInterCode"));
        p.setBranch(m_rows.header.integer("MyData_DHCustBranchCode"));
        if (!withNameAndAddress)
            return;
        p.setName(m_company.text("NAME"));
        if (m_row.BRANCHID)
            setAddress(p.address(), masterStreet(m_rows.branch.text("ADDRESS")), m_rows.branch.text("STREETNUMBER"),
                       m_rows.branch.text("ZIP"), m_rows.branch.text("CITY"));
        else
            setAddress(p.address(), m_company.text("ADDRESS"), m_company.text("STREETNUMBER"), m_company.text("ZIP"),
                       m_company.text("CITY"));
    }

    int customerBranchCode() const
    {
        if (m_row.CUSTBRANCHID && !m_rows.custBranch.isNull("MYDATA_BRANCHCODE"))
            return m_rows.custBranch.integer("MYDATA_BRANCHCODE");
        return m_rows.customer.integer("MyData_branchCode");
    }

    void customerAddress(TXMLAddressType address) const
    {
        setAddress(address, masterStreet(m_rows.customer.text("Address")), m_rows.customer.text("StreetNumber"),
                   m_rows.customer.text("Zip"), m_rows.customer.text("City"));
    }

    void fullCounterpart(TXMLPartyType p) const
    {
        p.setVatNumber(m_rows.customer.text("VatNum"));
        p.setCountry(m_rows.customer.text("CountryInterCode"));
        p.setBranch(customerBranchCode());
        p.setName(m_rows.customer.text("CustName"));
        if (m_row.CUSTBRANCHID)
            setAddress(p.address(), masterStreet(m_rows.custBranch.text("ADDRESS")), m_rows.custBranch.text("STREETNUMBER"),
                       m_rows.custBranch.text("ZIP"), m_rows.custBranch.text("CITY"));
        else
            customerAddress(p.address());
    }

    void counterpart()
    {
        const int type = m_row.MyData_DHinvoiceTypeID.value_or(0);
        if (IntInArray(type, {InvoiceTypeId::RetailService, InvoiceTypeId::SimplifiedInvoice}))
            return;
        if (IntInArray(type,
                       {InvoiceTypeId::RetailSale, InvoiceTypeId::RetailCredit, InvoiceTypeId::RetailThirdParty})) {
            if (!m_row.isDeliveryNote)
                return;
            // A retail document that moves goods names its buyer, from the customer row only.
            TXMLPartyType p = m_invoice.counterpart();
            p.setVatNumber(m_rows.customer.text("VatNum"));
            p.setCountry(m_rows.customer.text("CountryInterCode"));
            p.setBranch(m_rows.customer.integer("MyData_branchCode"));
            p.setName(m_rows.customer.text("CustName"));
            customerAddress(p.address());
            return;
        }
        if (m_row.isDeliveryNote) {
            fullCounterpart(m_invoice.counterpart());
            return;
        }
        TXMLPartyType p = m_invoice.counterpart();
        p.setVatNumber(m_rows.customer.text("VatNum"));
        p.setCountry(m_rows.customer.text("CountryInterCode"));
        p.setBranch(m_rows.customer.integer("MyData_branchCode"));
        if (m_rows.customer.text("CountryInterCode") != QLatin1String("GR"))
            p.setName(m_rows.customer.text("CustName"));
        TXMLAddressType a = p.address();
        a.setPostalCode(m_rows.customer.text("Zip"));
        a.setCity(m_rows.customer.text("City"));
    }

    // ---- header ----

    void documentIdentity(TXMLInvoiceHeaderType h) const
    {
        h.setSeries(m_rows.header.text("MyData_DHSeriesSr"));
        h.setAa(QString::number(m_rows.header.longInteger("MyData_DHinvAA")));
        h.setIssueDate(StoredDateTime(m_rows.header.value("MyData_DHissueDate")).date());
        h.setInvoiceType(m_rows.header.text("MyData_invoiceTypeType"));
    }

    // Dispatch date and time, vehicle and purpose, and the two places. A missing
    // dispatch date is left out, so the pre-send check names it.
    void movement(TXMLInvoiceHeaderType h) const
    {
        const QDateTime dispatchDate = StoredDateTime(m_rows.header.value("MyData_DHdispatchDate"));
        if (dispatchDate.isValid())
            h.setDispatchDate(dispatchDate.date());
        if (!m_rows.header.isNull("MyData_DHdispatchTime"))
            h.setDispatchTime(StoredDateTime(m_rows.header.value("MyData_DHdispatchTime")).time());
        if (!m_rows.header.text("MyData_DHvehicleNumber").isEmpty())
            h.setVehicleNumber(m_rows.header.text("MyData_DHvehicleNumber"));
        h.setMovePurpose(m_rows.header.integer("MyData_DHmovePurpose"));

        TXMLOtherDeliveryNoteHeaderType places = h.otherDeliveryNoteHeader();
        setAddress(places.loadingAddress(), m_rows.loadingStreet(m_company, m_row.Start, m_row.OutOfStartLoc),
                   m_row.Start.StreetNumber, m_row.Start.Zip, m_row.Start.City);
        setAddress(places.deliveryAddress(), m_rows.deliveryStreet(m_row.Dlv, m_row.OutOfDlvLoc), m_row.Dlv.StreetNumber,
                   m_row.Dlv.Zip, m_row.Dlv.City);
        places.setStartShippingBranch(m_row.Start.BranchCode.value_or(0));
        places.setCompleteShippingBranch(m_row.Dlv.BranchCode.value_or(0));
    }

    void otherMovePurposeTitle(TXMLInvoiceHeaderType h) const
    {
        if (m_rows.header.integer("MyData_DHmovePurpose") == OtherMovePurpose)
            h.setOtherMovePurposeTitle(m_row.otherMovePurposeTitle);
    }

    void header()
    {
        TXMLInvoiceHeaderType h = m_invoice.invoiceHeader();
        documentIdentity(h);
        if (m_rows.header.flag("MyData_DHvatPaymentSuspension"))
            h.setVatPaymentSuspension(true);
        h.setCurrency(m_rows.header.text("MyData_DHcurrency"));
        const QString correlated = m_rows.header.text("MyData_DHcorrelatedInvoices");
        if (!correlated.isEmpty()) {
            bool ok = false;
            const qint64 mark = correlated.trimmed().toLongLong(&ok);
            if (ok)
                h.correlatedInvoices().add(mark);
            else // written as it stands, so the pre-send check names it and this document alone stays unsent
                h.insertChild("correlatedInvoices").text().set(correlated.toUtf8().constData());
        }
        if (m_rows.header.flag("MyData_DHselfPricing"))
            h.setSelfPricing(true);
        if (m_rows.header.integer("MyData_DHspecialInvoiceCategory") > 0)
            h.setSpecialInvoiceCategory(m_rows.header.integer("MyData_DHspecialInvoiceCategory"));
        if (m_row.isDeliveryNote) {
            movement(h);
            h.setIsDeliveryNote(true);
        }
        otherMovePurposeTitle(h);
        if (!IntInArray(m_row.MyData_DHinvoiceTypeID.value_or(0), {InvoiceTypeId::SupplementarySale,
                                                                   InvoiceTypeId::SupplementaryService,
                                                                   InvoiceTypeId::CorrelatedCredit})) {
            TXMLLongList marks = h.multipleConnectedMarks();
            for (qint64 mark : m_rows.correlatedMarks)
                marks.add(mark);
        }
    }

    void deliveryNoteHeader()
    {
        TXMLInvoiceHeaderType h = m_invoice.invoiceHeader();
        documentIdentity(h);
        movement(h);
        otherMovePurposeTitle(h);
        const std::optional<int> purpose = m_row.ReverseDeliveryNotePurpose;
        if (m_rows.header.text("MyData_invoiceTypeType") == QLatin1String("9.3") && m_row.ReverseDeliveryNote && purpose
            && *purpose >= 1 && *purpose <= 5) {
            h.setReverseDeliveryNote(true);
            h.setReverseDeliveryNotePurpose(*purpose);
        }
    }

    void payment()
    {
        TXMLPaymentMethodDetailType p = m_invoice.paymentMethods().add();
        p.setType(m_rows.header.integer("MyData_DHpaymentMethodType"));
        p.setAmount(m_document.number("TotAmount"));
    }

    // ---- lines, taxes, summary ----

    // Acquisition titles, and credits of them, are classified as expenses.
    bool expenseClassified() const
    {
        if (IntInArray(m_row.MyData_DHinvoiceTypeID.value_or(0),
                       {InvoiceTypeId::AcquisitionTitle, InvoiceTypeId::AcquisitionRefused}))
            return true;
        const int headerType = m_rows.header.integer("MyData_DHinvoiceTypeID");
        if (headerType != InvoiceTypeId::CorrelatedCredit || !m_row.InvIDS)
            return false;
        const int credited = m_db.scalar(kCreditedTypeSql, {*m_row.InvIDS}).toInt();
        return credited == InvoiceTypeId::AcquisitionTitle || credited == InvoiceTypeId::AcquisitionRefused;
    }

    template <class Entry>
    static void fillEntry(Entry e, const QString& type, const QString& category, double amount, int id)
    {
        if (!type.isEmpty())
            e.setClassificationType(type);
        e.setClassificationCategory(category);
        e.setAmount(amount);
        e.setId(id);
    }

    template <class Owner>
    void addEntry(Owner owner, const QString& type, const QString& category, double amount, int id) const
    {
        if (m_expenses)
            fillEntry(owner.expensesClassification().add(), type, category, amount, id);
        else
            fillEntry(owner.incomeClassification().add(), type, category, amount, id);
    }

    void itemData(TXMLInvoiceRowType d, const DbRow& line) const
    {
        d.setItemCode(line.text("MyData_DLitemCode"));
        d.setItemDescr(line.text("MyData_DLitemDescr"));
        d.setQuantity(line.number("MyData_DLquantity"));
        d.setMeasurementUnit(line.integer("MyData_DLmeasurementUnit"));
    }

    void lines()
    {
        m_expenses = expenseClassified();
        const bool summedClasses = m_document.found() && !m_document.isNull("SpecialCharsCategoryID");
        const QVariant dhid = m_rows.header.value("MyData_DHID");
        TXMLInvoiceRowTypeList rows = m_invoice.invoiceDetails();
        for (const DbRow& line : m_lines) {
            // A zero line of an item that stands for a charge travels as the charge.
            if (line.number("MyData_DLnetValue") == 0.0 && line.integer("MtrType") > 0 && !line.isNull("ExpID"))
                continue;
            TXMLInvoiceRowType d = rows.add();
            d.setLineNumber(line.integer("MyData_DLlineNum"));
            if (m_row.isDeliveryNote)
                itemData(d, line);
            d.setNetValue(line.number("MyData_DLnetValue"));
            d.setVatCategory(line.integer("MyData_DLvatCategory"));
            d.setVatAmount(line.number("MyData_DLvatAmount"));
            if (!line.isNull("MyData_DLvatExemptionCategory"))
                d.setVatExemptionCategory(line.integer("MyData_DLvatExemptionCategory"));
            if (line.flag("MyData_DLdiscountOption"))
                d.setDiscountOption(true);

            const QVariantList key = {dhid, line.value("MyData_DLID")};
            for (const DbRow& c : AllRows(m_db.exec(summedClasses ? kLineClassSumsSql : kLineClassesSql, key))) {
                const QString category = c.text("MyData_CharsCategoryCode");
                addEntry(d, c.text("MyData_CharsTypeCode"), category, c.number("MyData_DCamount"),
                         c.integer("MyData_DClineNum"));
                if (category.compare(QLatin1String("category1_95"), Qt::CaseInsensitive) == 0
                    && line.integer("MyData_MtrlAcnID") == NotVat195Account)
                    d.setNotVAT195(true);
            }
        }
    }

    void taxes()
    {
        const std::vector<DbRow> rows = StagedTaxLines(m_db, m_rows.header.value("MyData_DHID"));
        if (rows.empty())
            return;
        TXMLAadeBookInvoiceType_taxesTotals totals = m_invoice.taxesTotals();
        for (const DbRow& r : rows) {
            TXMLTaxTotalsType t = totals.add();
            const int type = r.integer("MyData_DELExpType");
            const int category = r.integer("MyData_DELExpCatId");
            t.setTaxType(type);
            t.setTaxCategory(type == 5 && category == 0 ? 1 : category);
            t.setUnderlyingValue(r.isNull("MyData_DELundValueTot") ? r.number("MyData_DELtaxAmountTot")
                                                                    : r.number("MyData_DELundValueTot"));
            t.setTaxAmount(r.number("MyData_DELtaxAmountTot"));
            t.setId(r.integer("MyData_DELID"));
        }
    }

    void totals(TXMLInvoiceSummaryType s, bool zero) const
    {
        auto total = [&](const char* column) { return zero ? 0.0 : m_rows.header.number(column); };
        s.setTotalNetValue(total("MyData_DHtotalNetValue"));
        s.setTotalVatAmount(total("MyData_DHtotalVatAmount"));
        s.setTotalWithheldAmount(total("MyData_DHtotalWithheldAmount"));
        s.setTotalFeesAmount(total("MyData_DHtotalFeesAmount"));
        s.setTotalStampDutyAmount(total("MyData_DHtotalStampDutyAmount"));
        s.setTotalOtherTaxesAmount(total("MyData_DHtotalOtherTaxesAmount"));
        s.setTotalDeductionsAmount(total("MyData_DHtotalDeductionsAmount"));
        s.setTotalGrossValue(total("MyData_DHtotalGrossValue"));
    }

    void summary()
    {
        TXMLInvoiceSummaryType s = m_invoice.invoiceSummary();
        totals(s, false);
        for (const DbRow& c : StagedSummaryClasses(m_db, m_rows.header.value("MyData_DHID")))
            addEntry(s, c.text("MyData_CharsTypeCode"), c.text("MyData_CharsCategoryCode"),
                     c.number("MyData_DCamountSummary"), c.integer("RowNum"));
    }

    // A goods-movement document carries no amounts: every line and the summary
    // are zero, classified as category3.
    void deliveryNoteLines()
    {
        TXMLInvoiceRowTypeList rows = m_invoice.invoiceDetails();
        for (const DbRow& line : m_lines) {
            TXMLInvoiceRowType d = rows.add();
            d.setLineNumber(line.integer("MyData_DLlineNum"));
            itemData(d, line);
            d.setNetValue(0);
            d.setVatCategory(8);
            d.setVatAmount(0);
            fillEntry(d.incomeClassification().add(), QString(), kCategory3, 0, 1);
        }
    }

    void deliveryNoteSummary()
    {
        TXMLInvoiceSummaryType s = m_invoice.invoiceSummary();
        totals(s, true);
        fillEntry(s.incomeClassification().add(), QString(), kCategory3, 0, 1);
    }

    Database& m_db;
    DbRow m_company;
    const TMyDataListingRow& m_row;
    TXMLAadeBookInvoiceType m_invoice;

    TStagedDocumentRows m_rows;
    std::vector<DbRow> m_lines;
    DbRow m_document; // SpecialCharsCategoryID, TotAmount
    bool m_expenses = false;
};

} // namespace

// ---- the builder --------------------------------------------------------------------

TInvoicesDocBuilder::TInvoicesDocBuilder(Database& db) : m_db(db)
{
    const DbRow company = ReadCompanyRow(db);
    if (company.found())
        m_company = company.record();
}

TXMLAadeBookInvoiceType TInvoicesDocBuilder::Build(TXMLInvoicesDoc& request, const TMyDataListingRow& row)
{
    return construct(request, row).invoice;
}

TInvoiceBuildResult TInvoicesDocBuilder::BuildForSend(TXMLInvoicesDoc& request, const TMyDataListingRow& row)
{
    TInvoiceBuildResult result = construct(request, row);
    result.problems = CheckInvoiceBeforeSend(result.invoice);
    return result;
}

TInvoiceBuildResult TInvoicesDocBuilder::construct(TXMLInvoicesDoc& request, const TMyDataListingRow& row)
{
    // The request carries one document at a time, whatever became of the last.
    request.clear();
    TInvoiceBuildResult result;
    result.invoice = request.add();
    result.invCode = Construction(m_db, m_company, row, result.invoice).run();
    return result;
}

} // namespace qv::mydata

namespace qv {

InvoiceBuilder StagingInvoiceBuilder()
{
    auto built = std::make_shared<std::optional<mydata::TInvoicesDocBuilder>>();
    return [built](Database& db, const TMyDataListingRow& row, mydata::TXMLInvoicesDoc& request) {
        if (!*built)
            built->emplace(db);
        (*built)->Build(request, row);
    };
}

} // namespace qv
