/*
 * Builds the JSON envelope for one staged sales document. Each call creates a fresh
 * EpsilonConstruction, whose base class supplies the staged rows and the flags that choose the
 * shape; run() then fills the parts of m_root one after another and hands the tree over. Issuer,
 * counterpart and header are filled for both shapes, after which the document takes either
 * deliveryNoteLines() or generalRest(). Envelope() also needs the template identifier and the
 * flags, so it drives the construction itself instead of calling Build(). The database is only
 * read here.
 */
#include "providers/EpsilonInvoiceBuilder.h"

#include "shell/app/DocumentKinds.h"
#include "mydata/MyDataInsert.h"
#include "providers/ProviderListing.h"
#include "providers/StagedProviderDocument.h"
#include "shell/core/Clock.h"
#include "shell/core/TextRoutines.h"
#include "shell/db/Database.h"

namespace qv {

using namespace epsilon;

namespace {

using namespace InvoiceTypeId;

// The UBL code of an exemption of the myDATA list (NULL when it has none).
const QString kVatExemptionUblSql = QStringLiteral(
    "SELECT vu.VatExemptionUbl FROM AADE_VatExemptionCategory ex "
    "INNER JOIN VatExemptionsUbl vu ON vu.VatExemptionUblId = ex.VatExemptionUblId "
    "WHERE ex.MyData_vatExemptionCategory = ?");

// The document that received a MARK, by its external id.
const QString kExternalIdOfMarkSql = QStringLiteral("SELECT ExternalSystemId FROM INVOICES WHERE MyData_invoiceMark = ?");

const QString kTemplateSql = QStringLiteral("SELECT ParoxosTmplIdentifier FROM E_PROVIDERS WHERE ProviderId = ?");

// Values of MyData_DELExpType that taxes() treats apart from the rest: both get the UBL tax
// category "104", and a deduction also goes without a tax category number.
constexpr int WithheldTax = 1;
constexpr int Deduction = 5;

// One document being built.
class EpsilonConstruction : private TStagedProviderDocument {
public:
    // The base is constructed before this body runs, so m_row and m_db are ready for
    // readExemption(). The exemption has to be known before any line is built, because the VAT
    // codes of the lines depend on it.
    EpsilonConstruction(Database& db, TEpsilonInvoiceBuilder& lookups, const TProviderDocumentRow& document)
        : TStagedProviderDocument(db, lookups, document, PublicSectorWhen::AllCodes)
    {
        readExemption();
    }

    // Call it once per object: the result is moved out of m_root at the end, so a second call
    // would start from a moved-from tree. The header step comes before the shape is chosen because
    // both shapes need it.
    TRootDTO run()
    {
        issuer();
        counterpartAndDelivery();
        invoiceHeader();
        // The delivery-note shape skips payments, taxes, correlated documents and the summary, so
        // those lists stay empty and the three totals keep their default of 0.
        if (m_deliveryNoteShape)
            deliveryNoteLines();
        else
            generalRest();
        TInvoiceDTO& inv = m_root.Invoice;
        // The address comes from the customer record, not from the customer site that fills
        // Counterpart.Email. Cc and the template identifier stay unset.
        if (m_row.flag("MyData_paroxosSendEmail"))
            inv.Messages.push_back(TMessagesDTO{0, customer().text("Email"), {}, {}});
        // Only the values 1 and 2 give the document a delayed-process code, made from the current
        // time; with any other value the member stays unset.
        const int failure = header().integer("MyData_DHtransmissionFailure");
        if (failure == 1 || failure == 2)
            inv.DelayedProcessCode = Clock::current().now().toString(QStringLiteral("yyyy.MM.dd.hh.mm.ss.zzz"));
        // Returning a member would copy it, so the move is spelled out; it leaves m_root without
        // usable content.
        return std::move(m_root);
    }

    bool deliveryNoteShape() const { return m_deliveryNoteShape; }
    bool publicSector() const { return m_isB2G; }
    // Keeps NULL apart from an empty text: NULL gives nullopt, while an empty text comes back as a
    // set, empty value. Envelope() treats the two differently.
    std::optional<QString> templateIdentifier() const
    {
        const QVariant v = m_db.scalar(kTemplateSql, {m_company.value("ProviderId")});
        if (v.isNull())
            return std::nullopt;
        return v.toString();
    }

private:
    // Leaves three possible states: no exemption at all, a category without a UBL code, or both.
    // m_exemptionUbl is never set without m_exemption.
    void readExemption()
    {
        m_exemption = m_row.optInteger("MyData_vatExemptionCategory");
        if (m_exemption) {
            const QVariant ubl = m_db.scalar(kVatExemptionUblSql, {*m_exemption});
            if (!ubl.isNull())
                m_exemptionUbl = ubl.toString();
        }
    }

    // The branch number comes from the staged header, while the address comes from issuingSite();
    // the two sources have to describe the same branch.
    void issuer()
    {
        TIssuerDTO& p = m_root.Invoice.Issuer;
        p.VatNumber = m_company.text("AFM");
        p.Country = m_company.text("CountryInterCode");
        p.Branch = header().integer("MyData_DHCustBranchCode");
        const TDocumentSite site = issuingSite();
        p.Street = site.Address;
        p.StreetNumber = NumberOrDash(site.StreetNumber);
        p.PostalCode = site.Zip;
        p.City = site.City;
    }

    // Name, VAT number and country come from the customer, while the address and e-mail come from
    // customerSite(). The delivery-note shape sets street, postal code, city and e-mail even when
    // they are empty; the general shape leaves empty ones unset.
    void counterpartAndDelivery()
    {
        TCounterpartDTO& p = m_root.Invoice.Counterpart;
        const TDocumentSite site = customerSite();
        p.VatNumber = customer().text("VatNum");
        p.Branch = counterpartBranch();
        p.Name = customer().text("CustName");
        p.Country = customer().text("CountryInterCode");
        p.StreetNumber = NumberOrDash(site.StreetNumber);
        if (m_deliveryNoteShape) {
            p.Street = ProviderStreet(site.Address);
            p.PostalCode = site.Zip;
            p.City = site.City;
            p.Email = site.Email;
        } else {
            if (!site.Address.isEmpty())
                p.Street = ProviderStreet(site.Address);
            p.PostalCode = TextOrNothing(site.Zip);
            p.City = TextOrNothing(site.City);
            p.Email = TextOrNothing(site.Email);
        }

        TDeliveryAddressDTO& d = m_root.Invoice.DeliveryAddress;
        // The conditional applies to the whole && expression: only a delivery-note document with a
        // customer branch takes the branch's country, and all others take the customer's.
        const QString country = m_deliveryNoteShape && m_rows.hasCustBranch ? m_rows.custBranch.text("CountryInterCode")
                                                                             : customer().text("CountryInterCode");
        d.Country = TextOrNothing(country);
        const TPlaceInfo dlv = deliveryPlace();
        d.City = dlv.City;
        d.Street = deliveryStreet(dlv);
        // A missing street number is left unset here, whereas places() passes the same number
        // through NumberOrDash.
        d.StreetNumber = TextOrNothing(dlv.StreetNumber);
        d.PostalCode = dlv.Zip;
        d.PartyName = publicSectorPartyName();
    }

    // Sets the members common to both shapes first. The delivery-note shape then returns early, so
    // InvoiceTypeUbl and Currency stay empty and SelfPricing and FuelInvoice stay unset for it.
    void invoiceHeader()
    {
        TInvoiceHeaderDTO& h = m_root.Invoice.InvoiceHeader;
        h.Series = header().text("MyData_DHSeriesSr");
        h.Aa = int(header().longInteger("MyData_DHinvAA"));
        h.IssueDate = header().dateTime("MyData_DHissueDate").toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                      + QLatin1Char('Z');
        h.PaymentTerms = m_row.text("PaymentName");
        if (!header().isNull("MyData_DHdispatchDate"))
            h.DispatchDate = header().dateTime("MyData_DHdispatchDate").date().toString(QStringLiteral("yyyy-MM-dd"));
        h.InvoiceCode = header().text("MyData_DHinvCode");
        h.InvoiceType = m_typeCode;
        // Sent as the number 0 or 1 and set in either case, so a document without suspension
        // carries an explicit 0.
        h.VatPaymentSuspension = qint16(header().flag("MyData_DHvatPaymentSuspension") ? 1 : 0);
        // Stays optional because the shapes treat a missing purpose differently: the delivery note
        // sends 0, the general document leaves it unset. An unset value never equals
        // OtherMovePurpose, so no title is read for it.
        const std::optional<int> movePurpose = header().optInteger("MyData_DHmovePurpose");
        if (movePurpose == OtherMovePurpose)
            h.OtherMovePurposeTitle = m_row.text("otherMovePurposeTitle");
        h.VehicleNumber = TextOrNothing(m_row.text("TruckNo"));
        if (m_deliveryNoteShape) {
            h.MovePurpose = movePurpose.value_or(0);
            h.IsDeliveryNote = false;
            // Flag and purpose are set together or not at all; the purpose travels as text, so 3
            // becomes "3".
            if (const std::optional<int> purpose = reverseDeliveryNotePurpose()) {
                h.ReverseDeliveryNote = true;
                h.ReverseDeliveryNotePurpose = QString::number(*purpose);
            }
            places(h.OtherDeliveryNoteHeader);
            return;
        }
        h.InvoiceTypeUbl = ublInvoiceTypeCode();
        h.Currency = header().text("MyData_DHcurrency");
        // A NULL column leaves the member unset, which is different from an explicit false.
        if (!header().isNull("MyData_DHselfPricing"))
            h.SelfPricing = header().flag("MyData_DHselfPricing");
        h.MovePurpose = movePurpose;
        h.FuelInvoice = false;
        // A general document that also serves as a delivery note keeps its amounts and gains the
        // loading and delivery places.
        if (m_deliveryNote) {
            h.IsDeliveryNote = true;
            places(h.OtherDeliveryNoteHeader);
        }
    }

    // Used by both shapes. A place without a branch code is sent as branch 0 instead of being left
    // unset.
    void places(TOtherDeliveryNoteHeaderDTO& p) const
    {
        const TPlaceInfo start = startPlace();
        const TPlaceInfo dlv = deliveryPlace();
        // The values are positional: street, number, postal code, city. All four members have the
        // same type, so a swapped pair would still compile.
        p.OtherLoadingAddress =
            TOtherAddressDTO{loadingStreet(start), NumberOrDash(start.StreetNumber), start.Zip, start.City};
        p.OtherDeliveryAddress =
            TOtherAddressDTO{deliveryStreet(dlv), NumberOrDash(dlv.StreetNumber), dlv.Zip, dlv.City};
        p.StartShippingBranch = start.BranchCode.value_or(0);
        p.CompleteShippingBranch = dlv.BranchCode.value_or(0);
    }

    // ---- the delivery-note shape ----

    void deliveryNoteLines()
    {
        // Lines come straight from m_lines, without the charge lines that sentLines() can yield
        // for the general shape. The counter is raised before use, so the first line is number 1.
        int lineNumber = 0;
        for (const DbRow& line : m_lines) {
            TInvoiceDetailsDTO d;
            d.LineNumber = ++lineNumber;
            d.Quantity = line.number("Qty");
            d.EntityName = line.text("MtrlDesc");
            // TotalValue is optional and needs an explicit 0 to be set; NetValue, VatAmount and
            // VatPercent are already 0 by default.
            d.TotalValue = 0.0;
            d.VatCategory = 8;
            d.VatCategoryUbl = QStringLiteral("Z");
            d.MeasurementUnit = line.integer("MyData_measurementUnit");
            d.MeasurementUnitUbl = line.text("MeasurementUnitUbl");
            d.ClassificationCategory = QStringLiteral("category3");
            d.ItemCode = line.text("MtrlCode");
            m_root.Invoice.InvoiceDetails.push_back(std::move(d));
        }
        // Fixed here because publishing() runs only for the general shape.
        m_root.Invoice.PublishType = 1;
    }

    // ---- every other document ----

    void generalRest()
    {
        lines();
        payment();
        taxes();
        correlated();
        // The totals are taken from the staged header, not added up from the lines built above, so
        // a change to the line amounts does not alter them.
        TInvoiceSummaryDTO& s = m_root.Invoice.InvoiceSummary;
        s.TotalNetValue = header().number("MyData_DHtotalNetValue");
        s.TotalVatAmount = header().number("MyData_DHtotalVatAmount");
        s.TotalValue = header().number("MyData_DHtotalGrossValue");
        publishing();
    }

    void lines()
    {
        // The freight flag selects the columns to read: a charge line uses the expense amounts of
        // its row, an item line the quantity and net amount. Numbers are those given by
        // sentLines().
        for (const TSentLine& line : sentLines())
            m_root.Invoice.InvoiceDetails.push_back(line.freight ? chargeLine(line.row, line.number)
                                                                 : itemLine(line.row, line.number));
    }

    int lowVat() const { return m_row.integer("LowVat"); }

    // Without an exemption, LowVat 0 or 1 gives "S". LowVat 2 with VAT category 7 and an exemption
    // gives the code from UblExemptCode. Every other combination gives an empty text.
    QString chargeVatCategoryUbl(int vatCategory) const
    {
        if ((lowVat() == 0 || lowVat() == 1) && !m_exemption)
            return QStringLiteral("S");
        if (lowVat() == 2 && vatCategory == 7 && m_exemption)
            return UblExemptCode(m_exemption, m_row.integer("CustAcnID"));
        return {};
    }

    // Presents the row's expense as a single unit: with Expences 10.00 and ExpVatAmount 2.40 the
    // line has quantity 1, net value 10.00 and total value 12.40.
    TInvoiceDetailsDTO chargeLine(const DbRow& line, int lineNumber)
    {
        TInvoiceDetailsDTO d;
        d.LineNumber = lineNumber;
        d.Quantity = 1;
        d.EntityName = line.text("MtrlDesc");
        d.NetValue = line.number("Expences");
        d.TotalValue = line.number("Expences") + line.number("ExpVatAmount");
        d.VatCategory = line.integer("VatCategory");
        d.VatCategoryUbl = chargeVatCategoryUbl(d.VatCategory);
        if (m_exemption && d.VatCategory == 7)
            d.VatExemption = *m_exemption;
        if (m_exemption && m_exemptionUbl)
            d.VatExemptionUbl = m_exemptionUbl;
        d.VatAmount = line.number("ExpVatAmount");
        d.VatPercent = line.number("VatPerc");
        d.MeasurementUnit = 1;
        d.MeasurementUnitUbl = QStringLiteral("H87");
        classify(d, line, m_typeKey);
        return d;
    }

    TInvoiceDetailsDTO itemLine(const DbRow& line, int lineNumber)
    {
        TInvoiceDetailsDTO d;
        d.LineNumber = lineNumber;
        d.Quantity = line.number("Qty");
        d.EntityName = line.text("MtrlDesc");
        d.NetValue = zeroValuedCredit() ? 0 : line.number("NetAmount");
        d.TotalValue = line.number("NetAmount") + line.number("VatAmount");
        d.VatCategory = line.integer("VatCategory");
        d.VatCategoryUbl = UblItemVatCategory(lowVat(), d.VatCategory, m_exemption, m_row.integer("CustAcnID"));
        // An exemption belongs to the document, but only item lines of VAT category 7 carry it;
        // taxed lines of the same document go without.
        if (m_exemption && d.VatCategory == 7) {
            d.VatExemption = *m_exemption;
            if (m_exemptionUbl)
                d.VatExemptionUbl = m_exemptionUbl;
        }
        d.VatAmount = line.number("VatAmount");
        d.VatPercent = line.number("VatPerc");
        // Negative unit codes are raised to 0, so -1 is sent as 0.
        d.MeasurementUnit = std::max(0, line.integer("MyData_measurementUnit"));
        d.MeasurementUnitUbl = m_isB2G ? TProviderLookups::PeppolUnit(line) : line.text("MeasurementUnitUbl");
        classify(d, line, m_creditOfAcquisition ? m_creditedTypeId : m_typeKey);
        if (m_isB2G)
            d.CpvCode = TProviderLookups::CpvCode(line);
        if (m_deliveryNote)
            d.ItemCode = line.text("MtrlCode");
        return d;
    }

    // The income classification; an item of a credit of an acquisition title
    // is classified by the credited document's type.
    void classify(TInvoiceDetailsDTO& d, const DbRow& line, int lookupType) const
    {
        // The base class name is required: this method hides the base's classify, and the base's
        // version does the lookup.
        const TClassified c = TStagedProviderDocument::classify(lookupType, line);
        d.ClassificationCategory = c.categoryCode;
        // The category is set in every case, the type only when the lookup returned one.
        if (!c.typeCode.isEmpty())
            d.ClassificationType = c.typeCode;
    }

    // Adds exactly one payment, for the whole amount due. The terminal data is copied only when
    // the document is marked IsSimInvoice and the payment type is 7; otherwise those members stay
    // unset.
    void payment()
    {
        TPaymentMethodsDTO p;
        p.PaymentType = header().integer("MyData_DHpaymentMethodType");
        p.Amount = amountDue();
        if (m_doc.IsSimInvoice && p.PaymentType == 7) {
            p.Signature = m_terminal.Signature;
            p.TransactionId = m_terminal.TransactionId;
            p.TipAmount = m_terminal.TipAmount;
            p.TerminalId = m_terminal.TerminalId;
            p.NspCode = m_terminal.NspCode;
        }
        m_root.Invoice.PaymentMethods.push_back(std::move(p));
    }

    void taxes()
    {
        // For example, type 1 gets its category number and "104", type 2 its category number and
        // "ZZZ", and type 5 only "104".
        for (const DbRow& r : StagedTaxLines(m_db, header().value("MyData_DHID"))) {
            const int type = r.integer("MyData_DELExpType");
            TTaxesTotalsDTO t;
            t.TaxType = type;
            if (type != Deduction)
                t.TaxCategory = r.integer("MyData_DELExpCatId");
            t.TaxCategoryUbl = type == WithheldTax || type == Deduction ? QStringLiteral("104") : QStringLiteral("ZZZ");
            t.UnderlyingValue = r.number("MyData_DELundValueTot");
            t.TaxAmount = r.number("MyData_DELtaxAmountTot");
            t.TaxPercent = r.number("MyData_ExpValue");
            m_root.Invoice.TaxesTotals.push_back(std::move(t));
        }
    }

    void correlated()
    {
        auto& list = m_root.Invoice.CorrelatedInvoices;
        const QString staged = header().text("MyData_DHcorrelatedInvoices");
        // The MARK staged in the header goes first, followed by those in m_rows.correlatedMarks.
        // It is parsed before the query, so a text that is not a number stops the document without
        // a lookup.
        if (!staged.isEmpty()) {
            const qint64 mark = TProviderLookups::CorrelatedMark(staged);
            list.push_back({m_db.scalar(kExternalIdOfMarkSql, {staged}).toString(), mark});
        }
        // The MARK is turned back into text so that the query gets the same kind of parameter as
        // above. A NULL result becomes an empty external id, and the MARK is still sent.
        for (const qint64 mark : m_rows.correlatedMarks)
            list.push_back({m_db.scalar(kExternalIdOfMarkSql, {QString::number(mark)}).toString(), mark});
    }

    void publishing()
    {
        TInvoiceDTO& inv = m_root.Invoice;
        // Tested first, so a retail document leaves with publish type 0 and no public-sector
        // details, whatever m_isB2G says.
        if (IntInArray(m_typeKey, Retail)) {
            inv.PublishType = 0;
            return;
        }
        inv.PublishType = m_isB2G ? 2 : 1;
        if (!m_isB2G)
            return;
        TPublishDetailsDTO& p = inv.PublishDetails;
        p.ContractingAuthorityID = m_row.text("AAITCode");
        p.ContractIdentifier = m_row.text("ADAMCode");
        p.OrganizationalUnitName = publicSectorText("B2G_OrganizationalUnitName");
        p.OrganizationalUnitCode = publicSectorText("B2G_OrganizationalUnitCode");
        // Types 5.1 and 5.2 are sent without a budget; its members stay unset.
        if (m_typeCode != QLatin1String("5.1") && m_typeCode != QLatin1String("5.2")) {
            p.Budget.BudgetType = m_row.integer("BudgetType");
            p.Budget.Identifier = m_row.text("ADACode");
        }
    }

    // Both are filled once, by the constructor, and only read while the lines are built.
    std::optional<int> m_exemption;
    OptText m_exemptionUbl;
    TRootDTO m_root;
};

} // namespace

TRootDTO TEpsilonInvoiceBuilder::Build(const TProviderDocumentRow& document)
{
    return EpsilonConstruction(m_db, *this, document).run();
}

Json TEpsilonInvoiceBuilder::Envelope(const TProviderDocumentRow& document)
{
    // Kept as a named object because the envelope needs its flags and template as well as the
    // document. They are read before run(), which gives the tree away.
    EpsilonConstruction construction(m_db, *this, document);
    const std::optional<QString> identifier = construction.templateIdentifier();
    const bool deliveryNote = construction.deliveryNoteShape();
    const bool publicSector = construction.publicSector();
    const TRootDTO root = construction.run();

    JsonObjectWriter envelope;
    envelope.always("externalSystemId", document.ExternalSystemId);
    // A delivery note writes the identifier even when it is empty, other documents only when it
    // has text. A NULL template leaves the member out for both.
    if (identifier && (deliveryNote || !identifier->isEmpty()))
        envelope.always("identifier", *identifier);
    envelope.always("transmissionType", publicSector ? 5 : 0);
    envelope.always("source", root.toJson());
    return envelope.take();
}

QByteArray TEpsilonInvoiceBuilder::BuildInvoiceJson(const TProviderDocumentRow& document)
{
    return JsonTextOf(Envelope(document), JsonLayout::document());
}

} // namespace qv
