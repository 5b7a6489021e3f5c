/*
 * Turns the staging rows of one listed document into one myDATA invoice element.
 * TInvoicesDocBuilder keeps the company row, the code tables and any rows read ahead; construct()
 * fetches the document's rows, empties the request, adds an invoice and lets a short-lived
 * Construction fill it. Construction::run() chooses between two shapes: a pure goods-movement
 * document with zero amounts, or a full invoice with payment, lines, taxes and totals.
 * BuildForSend() adds the pre-send check to the same path, and StagingInvoiceBuilder() wraps one
 * builder per run for the sending code.
 */
#include "mydata/InvoicesDocBuilder.h"

#include "mydata/InvoiceBuilder.h"
#include "shell/app/DocumentKinds.h"
#include "mydata/InvoicesDocCheck.h"
#include "mydata/MyDataInsert.h"
#include "mydata/StagedDocumentRows.h"
#include "shell/app/ChargeShapes.h"
#include "shell/core/TextRoutines.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"

#include <initializer_list>
#include <optional>

namespace qv::mydata {

namespace {

const QString kCategory3 = QStringLiteral("category3");

// The address is a handle on its element, so writing through this copy changes the request itself.
void setAddress(TXMLAddressType address, const QString& street, const QString& number, const QString& zip,
                const QString& city)
{
    address.setStreet(street);
    // A missing street number goes out as "-" and not as an empty text.
    address.setNumber(number.isEmpty() ? QStringLiteral("-") : number);
    address.setPostalCode(zip);
    address.setCity(city);
}

// Streets of master-data rows are cut to the 150 characters the schema allows.
QString masterStreet(const QString& street) { return street.left(150); }

// ---- one document -----------------------------------------------------------------

class Construction {
public:
    // Keeps references to the company, the rows and the listing row, so all three must outlive the
    // object; construct() uses it as a temporary while they stand.
    Construction(const TInvoicesDocBuilder::Issuer& company, const TStagedDocument& rows, const TMyDataListingRow& row,
                 TXMLAadeBookInvoiceType invoice)
        : m_company(company), m_rows(rows), m_header(rows.header), m_row(row), m_invoice(invoice)
    {
    }

    // Fills the invoice; answers the document code.
    QString run()
    {
        // Goods-movement documents of a delivery-note series carry no amounts.
        const bool deliveryNoteVariant = m_row.isDeliveryNote && IsDeliveryNoteInvoiceType(m_row.MyData_invoiceTypeType);

        // Zero means no failure to report, and the element is then left out.
        if (m_header.MyData_DHtransmissionFailure >= 1)
            m_invoice.setTransmissionFailure(m_header.MyData_DHtransmissionFailure);
        issuer(m_row.isDeliveryNote); // documents that move goods name the place they leave from
        // Both conditions count: an ordinary invoice that also moves goods has isDeliveryNote set
        // but takes the second branch, keeping its amounts and getting its movement data from
        // header().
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

        // The code is tested last, so when this throws the request already holds a filled invoice;
        // construct() clears it before the next document.
        const QString code = m_header.MyData_DHinvCode;
        if (code.isEmpty())
            throw Error(TInvoicesDocBuilder::MissingInvCode);
        return code;
    }

private:
    // ---- parties ----

    // A row that was not found reads as empty texts, as a missing site does.
    static const TStagedSiteRow& site(const std::optional<TStagedSiteRow>& s)
    {
        // Static, because a reference to it is returned and must stay valid after the call.
        static const TStagedSiteRow none;
        return s ? *s : none;
    }
    const TStagedCustomerRow& customer() const
    {
        static const TStagedCustomerRow none;
        return m_rows.customer ? *m_rows.customer : none;
    }

    // The VAT number, country and branch go out for every document; name and address only where
    // asked. The branch code comes from the staged header, while the address comes from the branch
    // row or the company.
    void issuer(bool withNameAndAddress)
    {
        TXMLPartyType p = m_invoice.issuer();
        p.setVatNumber(m_company.AFM);
        p.setCountry(m_company.CountryInterCode);
        p.setBranch(m_header.MyData_DHCustBranchCode);
        if (!withNameAndAddress)
            return;
        p.setName(m_company.NAME);
        // A document with a branch uses that branch's row even when it was not found: its address
        // then goes out empty and does not fall back to the company's.
        if (m_row.BRANCHID) {
            const TStagedSiteRow& b = site(m_rows.branch);
            setAddress(p.address(), masterStreet(b.ADDRESS), b.STREETNUMBER, b.ZIP, b.CITY);
        } else {
            setAddress(p.address(), m_company.ADDRESS, m_company.STREETNUMBER, m_company.ZIP, m_company.CITY);
        }
    }

    // The customer site's own code wins when it has one, a stored 0 included; without a site, a
    // site row or a code, the customer's code is used.
    int customerBranchCode() const
    {
        if (m_row.CUSTBRANCHID && m_rows.custBranch && m_rows.custBranch->MYDATA_BRANCHCODE)
            return *m_rows.custBranch->MYDATA_BRANCHCODE;
        return customer().MyData_branchCode;
    }

    void customerAddress(TXMLAddressType address) const
    {
        const TStagedCustomerRow& c = customer();
        setAddress(address, masterStreet(c.Address), c.StreetNumber, c.Zip, c.City);
    }

    // Names the customer whatever the country, with the address of the site delivered to if the
    // document has one. Used by goods-movement documents and by invoices that move goods.
    void fullCounterpart(TXMLPartyType p) const
    {
        const TStagedCustomerRow& c = customer();
        p.setVatNumber(c.VatNum);
        p.setCountry(c.CountryInterCode);
        p.setBranch(customerBranchCode());
        p.setName(c.CustName);
        if (m_row.CUSTBRANCHID) {
            const TStagedSiteRow& b = site(m_rows.custBranch);
            setAddress(p.address(), masterStreet(b.ADDRESS), b.STREETNUMBER, b.ZIP, b.CITY);
        } else {
            customerAddress(p.address());
        }
    }

    // How much of the customer is stated depends on the document type and on whether goods move:
    // nothing, the customer row alone, the full party with its site, or a short form.
    void counterpart()
    {
        // A document without a type reads as 0, which is in neither list below, so it is treated
        // as an ordinary invoice.
        const int type = m_row.MyData_DHinvoiceTypeID.value_or(0);
        // Types 11.2 and 11.3 get no counterpart, even when the document moves goods.
        if (IntInArray(type, {InvoiceTypeId::RetailService, InvoiceTypeId::SimplifiedInvoice}))
            return;
        const TStagedCustomerRow& c = customer();
        if (IntInArray(type,
                       {InvoiceTypeId::RetailSale, InvoiceTypeId::RetailCredit, InvoiceTypeId::RetailThirdParty})) {
            if (!m_row.isDeliveryNote)
                return;
            // A retail document that moves goods names its buyer, from the customer row only.
            TXMLPartyType p = m_invoice.counterpart();
            p.setVatNumber(c.VatNum);
            p.setCountry(c.CountryInterCode);
            p.setBranch(c.MyData_branchCode);
            p.setName(c.CustName);
            customerAddress(p.address());
            return;
        }
        if (m_row.isDeliveryNote) {
            fullCounterpart(m_invoice.counterpart());
            return;
        }
        // An ordinary invoice that moves no goods: the name is added only for a customer outside
        // Greece, and the address is just postal code and city.
        TXMLPartyType p = m_invoice.counterpart();
        p.setVatNumber(c.VatNum);
        p.setCountry(c.CountryInterCode);
        p.setBranch(c.MyData_branchCode);
        if (c.CountryInterCode != QLatin1String("GR"))
            p.setName(c.CustName);
        TXMLAddressType a = p.address();
        a.setPostalCode(c.Zip);
        a.setCity(c.City);
    }

    // ---- header ----

    void documentIdentity(TXMLInvoiceHeaderType h) const
    {
        h.setSeries(m_header.MyData_DHSeriesSr);
        h.setAa(QString::number(m_header.MyData_DHinvAA));
        h.setIssueDate(m_header.MyData_DHissueDate);
        h.setInvoiceType(m_header.MyData_invoiceTypeType);
    }

    // The addresses of the sites the loading and delivery streets are told apart from.
    QString issuingAddress() const { return m_row.BRANCHID ? site(m_rows.branch).ADDRESS : m_company.ADDRESS; }
    // Follows the same choice as fullCounterpart(): with a customer site its address is used,
    // empty if the row was not found, otherwise the customer's own.
    QString customerSiteAddress() const
    {
        return m_row.CUSTBRANCHID ? site(m_rows.custBranch).ADDRESS : customer().Address;
    }

    // Dispatch date and time, vehicle and purpose, and the two places. A missing
    // dispatch date is left out, so the pre-send check names it.
    void movement(TXMLInvoiceHeaderType h) const
    {
        if (m_header.MyData_DHdispatchDate.isValid())
            h.setDispatchDate(m_header.MyData_DHdispatchDate);
        if (m_header.MyData_DHdispatchTime)
            h.setDispatchTime(*m_header.MyData_DHdispatchTime);
        if (!m_header.MyData_DHvehicleNumber.isEmpty())
            h.setVehicleNumber(m_header.MyData_DHvehicleNumber);
        h.setMovePurpose(m_header.MyData_DHmovePurpose);

        TXMLOtherDeliveryNoteHeaderType places = h.otherDeliveryNoteHeader();
        // Each street is worked out against the address of the issuing or receiving site, while
        // number, postal code and city are taken from the listing row as they are.
        setAddress(places.loadingAddress(), LoadingStreet(issuingAddress(), m_row.Start, m_row.OutOfStartLoc),
                   m_row.Start.StreetNumber, m_row.Start.Zip, m_row.Start.City);
        setAddress(places.deliveryAddress(), DeliveryStreet(customerSiteAddress(), m_row.Dlv, m_row.OutOfDlvLoc),
                   m_row.Dlv.StreetNumber, m_row.Dlv.Zip, m_row.Dlv.City);
        // A place without a branch code is sent as branch 0.
        places.setStartShippingBranch(m_row.Start.BranchCode.value_or(0));
        places.setCompleteShippingBranch(m_row.Dlv.BranchCode.value_or(0));
    }

    // The title belongs to purpose 19 alone; with any other purpose a title stored in the row is
    // not sent.
    void otherMovePurposeTitle(TXMLInvoiceHeaderType h) const
    {
        if (m_header.MyData_DHmovePurpose == OtherMovePurpose)
            h.setOtherMovePurposeTitle(m_row.otherMovePurposeTitle);
    }

    // Optional flags are written only when set, so an absent element stands for "no". Shares
    // documentIdentity(), movement() and otherMovePurposeTitle() with deliveryNoteHeader().
    void header()
    {
        TXMLInvoiceHeaderType h = m_invoice.invoiceHeader();
        documentIdentity(h);
        if (m_header.MyData_DHvatPaymentSuspension)
            h.setVatPaymentSuspension(true);
        h.setCurrency(m_header.MyData_DHcurrency);
        const QString& correlated = m_header.MyData_DHcorrelatedInvoices;
        if (!correlated.isEmpty()) {
            bool ok = false;
            // Spaces around the number are allowed, but the rest must be one whole number: " 4001
            // " is added as 4001, while "12a" fails and takes the branch below.
            const qint64 mark = correlated.trimmed().toLongLong(&ok);
            if (ok)
                h.correlatedInvoices().add(mark);
            else // written as it stands, so the pre-send check names it and this document alone stays unsent
                h.insertChild("correlatedInvoices").text().set(correlated.toUtf8().constData());
        }
        if (m_header.MyData_DHselfPricing)
            h.setSelfPricing(true);
        if (m_header.MyData_DHspecialInvoiceCategory > 0)
            h.setSpecialInvoiceCategory(m_header.MyData_DHspecialInvoiceCategory);
        if (m_row.isDeliveryNote) {
            movement(h);
            h.setIsDeliveryNote(true);
        }
        otherMovePurposeTitle(h);
        // Types 1.6, 2.4 and 5.1 do not get their related marks in this list; for them only the
        // correlatedInvoices written above is sent.
        if (!IntInArray(m_row.MyData_DHinvoiceTypeID.value_or(0), {InvoiceTypeId::SupplementarySale,
                                                                   InvoiceTypeId::SupplementaryService,
                                                                   InvoiceTypeId::CorrelatedCredit})) {
            TXMLLongList marks = h.multipleConnectedMarks();
            for (qint64 mark : m_rows.correlatedMarks)
                marks.add(mark);
        }
    }

    // Leaves out what header() writes about money, such as the currency, and also the
    // isDeliveryNote flag, which only the full invoice shape sets.
    void deliveryNoteHeader()
    {
        TXMLInvoiceHeaderType h = m_invoice.invoiceHeader();
        documentIdentity(h);
        movement(h);
        otherMovePurposeTitle(h);
        const std::optional<int> purpose = m_row.ReverseDeliveryNotePurpose;
        // The reverse flag and its purpose go out together or not at all: type 9.3 with purpose 3
        // writes both, while purpose 6, no purpose or another type writes neither.
        if (m_header.MyData_invoiceTypeType == QLatin1String("9.3") && m_row.ReverseDeliveryNote && purpose
            && *purpose >= 1 && *purpose <= 5) {
            h.setReverseDeliveryNote(true);
            h.setReverseDeliveryNotePurpose(*purpose);
        }
    }

    // Writes exactly one payment method, whatever the document. If the document's own row was not
    // found, the amount is 0 and the method is still stated.
    void payment()
    {
        TXMLPaymentMethodDetailType p = m_invoice.paymentMethods().add();
        p.setType(m_header.MyData_DHpaymentMethodType);
        p.setAmount(m_rows.documentFound ? m_rows.paidAmount() : 0.0);
    }

    // ---- lines, taxes, summary ----

    // Acquisition titles, and credits of them, are classified as expenses.
    bool expenseClassified() const
    {
        // The first test goes by the document's own type. A 5.1 credit takes the kind of the
        // document it credits: crediting a 3.1 (key 11) makes it an expense, crediting a 1.6 (key
        // 6) does not. A credit that names no document counts as income.
        if (IntInArray(m_row.MyData_DHinvoiceTypeID.value_or(0),
                       {InvoiceTypeId::AcquisitionTitle, InvoiceTypeId::AcquisitionRefused}))
            return true;
        if (m_header.MyData_DHinvoiceTypeID != InvoiceTypeId::CorrelatedCredit || !m_row.InvIDS)
            return false;
        const int credited = m_rows.creditedType.value_or(0);
        return credited == InvoiceTypeId::AcquisitionTitle || credited == InvoiceTypeId::AcquisitionRefused;
    }

    // Works for income and expense entries alike. An empty type is left out of the entry, which
    // the category3 entries of goods-movement documents rely on.
    template <class Entry>
    static void fillEntry(Entry e, const QString& type, const QString& category, double amount, int id)
    {
        if (!type.isEmpty())
            e.setClassificationType(type);
        e.setClassificationCategory(category);
        e.setAmount(amount);
        e.setId(id);
    }

    // Takes a line or the summary as owner. The side is chosen by m_expenses, so lines() must have
    // run before the first entry is added.
    template <class Owner>
    void addEntry(Owner owner, const TStagedClassRow& c) const
    {
        if (m_expenses)
            fillEntry(owner.expensesClassification().add(), c.MyData_CharsTypeCode, c.MyData_CharsCategoryCode, c.amount,
                      c.id);
        else
            fillEntry(owner.incomeClassification().add(), c.MyData_CharsTypeCode, c.MyData_CharsCategoryCode, c.amount,
                      c.id);
    }

    void itemData(TXMLInvoiceRowType d, const TStagedLineRow& line) const
    {
        d.setItemCode(line.MyData_DLitemCode);
        d.setItemDescr(line.MyData_DLitemDescr);
        d.setQuantity(line.MyData_DLquantity);
        d.setMeasurementUnit(line.MyData_DLmeasurementUnit);
    }

    void lines()
    {
        // Decided once here for the whole document; summary() reads the same flag later, which is
        // why run() calls lines() first.
        m_expenses = expenseClassified();
        TXMLInvoiceRowTypeList rows = m_invoice.invoiceDetails();
        for (const TStagedLineRow& line : m_rows.lines) {
            // A zero line of an item that stands for a charge travels as the charge.
            if (line.MyData_DLnetValue == 0.0 && line.MtrType > 0 && line.chargeItem)
                continue;
            TXMLInvoiceRowType d = rows.add();
            d.setLineNumber(line.MyData_DLlineNum);
            // Item code, description, quantity and unit are sent only when the document moves
            // goods.
            if (m_row.isDeliveryNote)
                itemData(d, line);
            d.setNetValue(line.MyData_DLnetValue);
            d.setVatCategory(line.MyData_DLvatCategory);
            d.setVatAmount(line.MyData_DLvatAmount);
            if (line.MyData_DLvatExemptionCategory)
                d.setVatExemptionCategory(*line.MyData_DLvatExemptionCategory);
            if (line.MyData_DLdiscountOption)
                d.setDiscountOption(true);
            for (const TStagedClassRow& c : line.classes) {
                addEntry(d, c);
                // Needs both the line's account 995 and a category1_95 entry among its
                // classifications. The flag is set on the line, not on the entry, so one match is
                // enough.
                if (line.MyData_MtrlAcnID == NotVat195Account
                    && c.MyData_CharsCategoryCode.compare(QLatin1String("category1_95"), Qt::CaseInsensitive) == 0)
                    d.setNotVAT195(true);
            }
        }
    }

    void taxes()
    {
        // Leaves before taxesTotals() is touched, so a document without taxes states no totals
        // element of its own here.
        if (m_rows.taxes.empty())
            return;
        TXMLAadeBookInvoiceType_taxesTotals totals = m_invoice.taxesTotals();
        for (const TStagedTaxRow& r : m_rows.taxes) {
            TXMLTaxTotalsType t = totals.add();
            const int type = r.MyData_DELExpType;
            const int category = r.MyData_DELExpCatId;
            t.setTaxType(type);
            // A type 5 tax stored without a category goes out as category 1; for other types a 0
            // stays 0.
            t.setTaxCategory(type == 5 && category == 0 ? 1 : category);
            // Without a stored underlying value the tax amount stands in: a tax of 12.50 with none
            // is sent with 12.50 in both places.
            t.setUnderlyingValue(r.MyData_DELundValueTot.value_or(r.MyData_DELtaxAmountTot));
            t.setTaxAmount(r.MyData_DELtaxAmountTot);
            t.setId(r.MyData_DELID);
        }
    }

    // Serves both shapes: with `zero` set every amount is written as 0 whatever the staging holds,
    // so the elements are present but empty of value. The amounts are gathered in TSummaryTotals
    // first, because the gross total is computed from them.
    void totals(TXMLInvoiceSummaryType s, bool zero) const
    {
        auto total = [&](double value) { return zero ? 0.0 : value; };
        TSummaryTotals t;
        t.net = total(m_header.MyData_DHtotalNetValue);
        t.vat = total(m_header.MyData_DHtotalVatAmount);
        t[ChargeTotal::Withheld] = total(m_header.MyData_DHtotalWithheldAmount);
        t[ChargeTotal::Fees] = total(m_header.MyData_DHtotalFeesAmount);
        t[ChargeTotal::StampDuty] = total(m_header.MyData_DHtotalStampDutyAmount);
        t[ChargeTotal::OtherTaxes] = total(m_header.MyData_DHtotalOtherTaxesAmount);
        t[ChargeTotal::Deductions] = total(m_header.MyData_DHtotalDeductionsAmount);
        s.setTotalNetValue(t.net);
        s.setTotalVatAmount(t.vat);
        s.setTotalWithheldAmount(t[ChargeTotal::Withheld]);
        s.setTotalFeesAmount(t[ChargeTotal::Fees]);
        s.setTotalStampDutyAmount(t[ChargeTotal::StampDuty]);
        s.setTotalOtherTaxesAmount(t[ChargeTotal::OtherTaxes]);
        s.setTotalDeductionsAmount(t[ChargeTotal::Deductions]);
        // The sum of the summary's parts, as myDATA defines it (the staging
        // states the same); an accommodation-tax receipt states its total.
        const bool statedTotal = m_header.MyData_DHinvoiceTypeID == InvoiceTypeId::SelfSupply;
        // Zero comes first, then the stated total of type 8.2, then the computed sum. A stored
        // gross total that differs from its parts is therefore sent only for 8.2.
        s.setTotalGrossValue(zero ? 0.0 : statedTotal ? m_header.MyData_DHtotalGrossValue : t.gross());
    }

    // The summary's classification entries come ready from the staging and are not added up from
    // the lines here, so the two agree only as far as the staging made them agree.
    void summary()
    {
        TXMLInvoiceSummaryType s = m_invoice.invoiceSummary();
        totals(s, false);
        for (const TStagedClassRow& c : m_rows.summaryClasses)
            addEntry(s, c);
    }

    // A goods-movement document carries no amounts: every line and the summary
    // are zero, classified as category3.
    void deliveryNoteLines()
    {
        // Unlike lines(), this skips no line: a zero line of a charge item is listed too, and its
        // item data is always stated.
        TXMLInvoiceRowTypeList rows = m_invoice.invoiceDetails();
        for (const TStagedLineRow& line : m_rows.lines) {
            TXMLInvoiceRowType d = rows.add();
            d.setLineNumber(line.MyData_DLlineNum);
            itemData(d, line);
            // Fixed values replace what the staging row holds for net, VAT category and VAT
            // amount.
            d.setNetValue(0);
            d.setVatCategory(8);
            d.setVatAmount(0);
            fillEntry(d.incomeClassification().add(), QString(), kCategory3, 0, 1);
        }
    }

    // One category3 entry of 0 covers all the lines, which carry the same category.
    void deliveryNoteSummary()
    {
        TXMLInvoiceSummaryType s = m_invoice.invoiceSummary();
        totals(s, true);
        fillEntry(s.incomeClassification().add(), QString(), kCategory3, 0, 1);
    }

    // Only references up to m_row; m_invoice is a handle on the element in the request, so what is
    // set through it is in the request at once.
    const TInvoicesDocBuilder::Issuer& m_company;
    const TStagedDocument& m_rows;
    const TStagedHeaderRow& m_header;
    const TMyDataListingRow& m_row;
    TXMLAadeBookInvoiceType m_invoice;
    bool m_expenses = false;
};

} // namespace

// ---- the builder --------------------------------------------------------------------

TInvoicesDocBuilder::TInvoicesDocBuilder(Database& db) : m_db(db)
{
    // Read once for the builder's life, so a company changed later needs a new builder. Without a
    // company row the issuer's fields keep their empty defaults, and building still goes on.
    const DbRow company = ReadCompanyRow(db);
    if (company.found())
        m_company = {company.value("COMPANY"), company.text("AFM"),         company.text("CountryInterCode"),
                     company.text("NAME"),     company.text("ADDRESS"),     company.text("STREETNUMBER"),
                     company.text("ZIP"),      company.text("CITY")};
}

// Reads the rows of many documents together, for construct() to take one by one. A second call
// replaces the batch, so documents not yet built from the first are read singly again.
void TInvoicesDocBuilder::ReadAhead(std::span<const TMyDataListingRow> rows)
{
    m_batch = TStagedDocumentBatch::read(m_db, m_company.COMPANY, rows, m_codes);
}

// Gives the invoice alone: the document code is dropped and no pre-send check is made. A missing
// code still throws, as in BuildForSend().
TXMLAadeBookInvoiceType TInvoicesDocBuilder::Build(TXMLInvoicesDoc& request, const TMyDataListingRow& row)
{
    return construct(request, row).invoice;
}

// The check needs the finished invoice, so it runs after construct(). What it finds is handed back
// in `problems` for the caller to act on and is not thrown.
TInvoiceBuildResult TInvoicesDocBuilder::BuildForSend(TXMLInvoicesDoc& request, const TMyDataListingRow& row)
{
    TInvoiceBuildResult result = construct(request, row);
    result.problems = CheckInvoiceBeforeSend(result.invoice);
    return result;
}

// The invoice in the result lives inside `request`, so it is good only until the next build clears
// that request.
TInvoiceBuildResult TInvoicesDocBuilder::construct(TXMLInvoicesDoc& request, const TMyDataListingRow& row)
{
    // Rows read ahead are used first; a document outside the batch is read as a batch of one, so
    // building works with or without ReadAhead().
    std::optional<TStagedDocument> rows = m_batch.take(row.MyData_DHInvID);
    if (!rows)
        rows = TStagedDocumentBatch::read(m_db, m_company.COMPANY, std::span(&row, 1), m_codes).take(row.MyData_DHInvID);
    // A document without staging header builds from empty rows and is refused
    // for its missing code.
    const TStagedDocument staged = rows ? std::move(*rows) : TStagedDocument{};

    // The request carries one document at a time, whatever became of the last.
    request.clear();
    TInvoiceBuildResult result;
    result.invoice = request.add();
    // `staged` and `row` must stand until run() returns, as Construction only refers to them.
    result.invCode = Construction(m_company, staged, row, result.invoice).run();
    return result;
}

} // namespace qv::mydata

namespace qv {

// Both functions share one holder, so the reset at the start of a run reaches the builder that the
// first one fills, also through copies of the InvoiceBuilder.
InvoiceBuilder StagingInvoiceBuilder()
{
    // One TInvoicesDocBuilder a run: made at the run's first document.
    auto built = std::make_shared<std::optional<mydata::TInvoicesDocBuilder>>();
    // The first function builds a document, the second begins a run: it drops the builder and with
    // it the company row, the code tables and any batch.
    return InvoiceBuilder(
        [built](Database& db, const TMyDataListingRow& row, mydata::TXMLInvoicesDoc& request) {
            // The database is taken from the first document after a reset; the builder then keeps
            // using that one, so a run must pass the same database throughout.
            if (!*built)
                built->emplace(db);
            (*built)->Build(request, row);
        },
        [built] { built->reset(); });
}

} // namespace qv
