#include "providers/EpsilonInvoiceBuilder.h"

#include "mydata/InvoiceTypeIds.h"
#include "mydata/MyDataInsert.h"
#include "mydata/StagedDocumentRows.h"
#include "providers/ProviderListing.h"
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

constexpr int FreightAccount = 901;
constexpr int TaxRowAccount = -1;
constexpr int AccommodationTaxReceipt = 19; // 8.2 keeps its zero-priced fee items
constexpr int WithheldTax = 1;
constexpr int Deduction = 5;

OptText ifNotEmpty(const QString& text) { return text.isEmpty() ? OptText() : OptText(text); }
QString numberOrDash(const QString& number) { return number.isEmpty() ? QStringLiteral("-") : number; }
QString cutStreet(const QString& street) { return street.left(150); }

// One document being built.
class Construction {
public:
    Construction(Database& db, TEpsilonInvoiceBuilder& lookups, const TProviderDocumentRow& document)
        : m_db(db), m_lookups(lookups), m_doc(document), m_row(document.row)
    {
        read();
    }

    TRootDTO run()
    {
        issuer();
        counterpartAndDelivery();
        invoiceHeader();
        if (m_deliveryNoteShape)
            deliveryNoteLines();
        else
            generalRest();
        TInvoiceDTO& inv = m_root.Invoice;
        if (m_row.flag("MyData_paroxosSendEmail"))
            inv.Messages.push_back(TMessagesDTO{0, customer().text("Email"), {}, {}});
        const int failure = header().integer("MyData_DHtransmissionFailure");
        if (failure == 1 || failure == 2)
            inv.DelayedProcessCode = Clock::current().now().toString(QStringLiteral("yyyy.MM.dd.hh.mm.ss.zzz"));
        return std::move(m_root);
    }

    bool deliveryNoteShape() const { return m_deliveryNoteShape; }
    bool publicSector() const { return m_isB2G; }
    std::optional<QString> templateIdentifier() const
    {
        const QVariant v = m_db.scalar(kTemplateSql, {m_company.value("ProviderId")});
        if (v.isNull())
            return std::nullopt;
        return v.toString();
    }

private:
    void read()
    {
        const int invId = m_doc.MyData_DHInvID;
        m_company = ReadCompanyRow(m_db);
        m_rows = TStagedDocumentRows::read(m_db, m_company, invId, m_row.optInteger("BRANCHID"),
                                          m_row.optInteger("CUSTBRANCHID"));
        m_lines = m_lookups.DocumentLines(invId);
        if (m_doc.IsSimInvoice)
            m_xtraPos = m_lookups.XtraPosFields(m_doc.ExternalSystemId, m_doc.POSTempUid);
        m_typeKey = header().integer("MyData_DHinvoiceTypeID");
        m_typeCode = header().text("MyData_invoiceTypeType");
        m_isB2G = !m_row.isNull("AAITCode") && !m_row.isNull("ADAMCode") && !m_row.isNull("ADACode")
                  && !m_row.isNull("BudgetType");
        m_deliveryNote = m_row.flag("isDeliveryNote");
        m_deliveryNoteShape = m_deliveryNote && IsDeliveryNoteInvoiceType(m_typeCode);
        m_exemption = m_row.optInteger("MyData_vatExemptionCategory");
        if (m_exemption) {
            const QVariant ubl = m_db.scalar(kVatExemptionUblSql, {*m_exemption});
            if (!ubl.isNull())
                m_exemptionUbl = ubl.toString();
        }
        if (m_typeKey == CorrelatedCredit && !m_row.isNull("InvIDS")) {
            m_creditedTypeId = m_lookups.StagedInvoiceTypeOf(m_row.value("InvIDS"));
            m_creditOfAcquisition = m_creditedTypeId == AcquisitionTitle || m_creditedTypeId == AcquisitionRefused;
        }
    }

    const DbRow& header() const { return m_rows.header; }
    const DbRow& customer() const { return m_rows.customer; }

    void issuer()
    {
        TIssuerDTO& p = m_root.Invoice.Issuer;
        p.VatNumber = m_company.text("AFM");
        p.Country = m_company.text("CountryInterCode");
        p.Branch = header().integer("MyData_DHCustBranchCode");
        const TDocumentSite site = m_rows.issuingSite(m_company);
        p.Street = site.Address;
        p.StreetNumber = numberOrDash(site.StreetNumber);
        p.PostalCode = site.Zip;
        p.City = site.City;
    }

    TPlaceInfo deliveryPlace() const
    {
        return {m_row.optInteger("DlvBranchCode"), m_row.text("DlvAddress"), m_row.text("DlvStreetNum"),
                m_row.text("DlvZip"), m_row.text("DlvCity")};
    }

    void counterpartAndDelivery()
    {
        TCounterpartDTO& p = m_root.Invoice.Counterpart;
        const TDocumentSite site = m_rows.customerSite();
        p.VatNumber = customer().text("VatNum");
        p.Branch = TProviderLookups::CounterpartBranch(m_rows);
        p.Name = customer().text("CustName");
        p.Country = customer().text("CountryInterCode");
        p.StreetNumber = numberOrDash(site.StreetNumber);
        if (m_deliveryNoteShape) {
            p.Street = cutStreet(site.Address);
            p.PostalCode = site.Zip;
            p.City = site.City;
            p.Email = site.Email;
        } else {
            if (!site.Address.isEmpty())
                p.Street = cutStreet(site.Address);
            p.PostalCode = ifNotEmpty(site.Zip);
            p.City = ifNotEmpty(site.City);
            p.Email = ifNotEmpty(site.Email);
        }

        TDeliveryAddressDTO& d = m_root.Invoice.DeliveryAddress;
        const QString country = m_deliveryNoteShape && m_rows.hasCustBranch ? m_rows.custBranch.text("CountryInterCode")
                                                                             : customer().text("CountryInterCode");
        d.Country = ifNotEmpty(country);
        const TPlaceInfo dlv = deliveryPlace();
        d.City = dlv.City;
        d.Street = m_rows.deliveryStreet(dlv, m_row.flag("OutOfDlvLoc"));
        d.StreetNumber = ifNotEmpty(dlv.StreetNumber);
        d.PostalCode = dlv.Zip;
        if (!m_row.text("B2GPartyName").isEmpty())
            d.PartyName = m_row.text("B2GPartyName");
        else
            d.PartyName = ifNotEmpty(customer().text("B2GPartyName"));
    }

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
        h.VatPaymentSuspension = qint16(header().flag("MyData_DHvatPaymentSuspension") ? 1 : 0);
        const std::optional<int> movePurpose = header().optInteger("MyData_DHmovePurpose");
        if (movePurpose == OtherMovePurpose)
            h.OtherMovePurposeTitle = m_row.text("otherMovePurposeTitle");
        h.VehicleNumber = ifNotEmpty(m_row.text("TruckNo"));
        if (m_deliveryNoteShape) {
            h.MovePurpose = movePurpose.value_or(0);
            h.IsDeliveryNote = false;
            const std::optional<int> purpose = m_row.optInteger("ReverseDeliveryNotePurpose");
            if (m_typeCode == QLatin1String("9.3") && m_row.flag("ReverseDeliveryNote") && purpose && *purpose >= 1
                && *purpose <= 5) {
                h.ReverseDeliveryNote = true;
                h.ReverseDeliveryNotePurpose = QString::number(*purpose);
            }
            places(h.OtherDeliveryNoteHeader);
            return;
        }
        h.InvoiceTypeUbl = QStringList{QStringLiteral("5.1"), QStringLiteral("5.2"), QStringLiteral("11.4")}.contains(m_typeCode)
                               ? QStringLiteral("381")
                               : QStringLiteral("380");
        h.Currency = header().text("MyData_DHcurrency");
        if (!header().isNull("MyData_DHselfPricing"))
            h.SelfPricing = header().flag("MyData_DHselfPricing");
        h.MovePurpose = movePurpose;
        h.FuelInvoice = false;
        if (m_deliveryNote) {
            h.IsDeliveryNote = true;
            places(h.OtherDeliveryNoteHeader);
        }
    }

    void places(TOtherDeliveryNoteHeaderDTO& p) const
    {
        const TPlaceInfo start{m_row.optInteger("StartBranchCode"), m_row.text("StartAddress"),
                               m_row.text("StartStreetNum"), m_row.text("StartZip"), m_row.text("StartCity")};
        const TPlaceInfo dlv = deliveryPlace();
        p.OtherLoadingAddress = TOtherAddressDTO{m_rows.loadingStreet(m_company, start, m_row.flag("OutOfStartLoc")),
                                                 numberOrDash(start.StreetNumber), start.Zip, start.City};
        p.OtherDeliveryAddress = TOtherAddressDTO{m_rows.deliveryStreet(dlv, m_row.flag("OutOfDlvLoc")),
                                                  numberOrDash(dlv.StreetNumber), dlv.Zip, dlv.City};
        p.StartShippingBranch = start.BranchCode.value_or(0);
        p.CompleteShippingBranch = dlv.BranchCode.value_or(0);
    }

    // ---- the delivery-note shape ----

    void deliveryNoteLines()
    {
        int lineNumber = 0;
        for (const DbRow& line : m_lines) {
            TInvoiceDetailsDTO d;
            d.LineNumber = ++lineNumber;
            d.Quantity = line.number("Qty");
            d.EntityName = line.text("MtrlDesc");
            d.TotalValue = 0.0;
            d.VatCategory = 8;
            d.VatCategoryUbl = QStringLiteral("Z");
            d.MeasurementUnit = line.integer("MyData_measurementUnit");
            d.MeasurementUnitUbl = line.text("MeasurementUnitUbl");
            d.ClassificationCategory = QStringLiteral("category3");
            d.ItemCode = line.text("MtrlCode");
            m_root.Invoice.InvoiceDetails.push_back(std::move(d));
        }
        m_root.Invoice.PublishType = 1;
    }

    // ---- every other document ----

    void generalRest()
    {
        lines();
        payment();
        taxes();
        correlated();
        TInvoiceSummaryDTO& s = m_root.Invoice.InvoiceSummary;
        s.TotalNetValue = header().number("MyData_DHtotalNetValue");
        s.TotalVatAmount = header().number("MyData_DHtotalVatAmount");
        s.TotalValue = header().number("MyData_DHtotalGrossValue");
        publishing();
    }

    void lines()
    {
        const bool keepsFeeItems = m_row.integer("MyData_invoiceTypeID") == AccommodationTaxReceipt;
        int lineNumber = 0;
        for (const DbRow& line : m_lines) {
            const double expences = line.number("Expences"), net = line.number("NetAmount");
            const int account = line.integer("MtrlAcnID");
            if (expences > 0 && net == 0 && account == FreightAccount) {
                m_root.Invoice.InvoiceDetails.push_back(chargeLine(line, ++lineNumber));
                continue;
            }
            if (expences == 0 && net == 0 && line.number("Taxes") != 0 && account == TaxRowAccount)
                continue; // a tax row: it travels with the taxes
            if (net == 0 && account > 0 && line.integer("MtrType") > 0 && line.isNull("ExpID") && !keepsFeeItems)
                continue; // an item of no value that stands for a fee
            m_root.Invoice.InvoiceDetails.push_back(itemLine(line, ++lineNumber));
        }
    }

    int lowVat() const { return m_row.integer("LowVat"); }

    QString chargeVatCategoryUbl(int vatCategory) const
    {
        if ((lowVat() == 0 || lowVat() == 1) && !m_exemption)
            return QStringLiteral("S");
        if (lowVat() == 2 && vatCategory == 7 && m_exemption)
            return UblExemptCode(m_exemption, m_row.integer("CustAcnID"));
        return {};
    }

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
        classify(d, line, false);
        return d;
    }

    TInvoiceDetailsDTO itemLine(const DbRow& line, int lineNumber)
    {
        TInvoiceDetailsDTO d;
        d.LineNumber = lineNumber;
        d.Quantity = line.number("Qty");
        d.EntityName = line.text("MtrlDesc");
        const bool zeroValuedCredit =
            (m_typeKey == CorrelatedCredit || m_typeKey == UncorrelatedCredit) && m_row.integer("SpecialInvoiceType") == 1;
        d.NetValue = zeroValuedCredit ? 0 : line.number("NetAmount");
        d.TotalValue = line.number("NetAmount") + line.number("VatAmount");
        d.VatCategory = line.integer("VatCategory");
        d.VatCategoryUbl = UblItemVatCategory(lowVat(), d.VatCategory, m_exemption, m_row.integer("CustAcnID"));
        if (m_exemption && d.VatCategory == 7) {
            d.VatExemption = *m_exemption;
            if (m_exemptionUbl)
                d.VatExemptionUbl = m_exemptionUbl;
        }
        d.VatAmount = line.number("VatAmount");
        d.VatPercent = line.number("VatPerc");
        d.MeasurementUnit = std::max(0, line.integer("MyData_measurementUnit"));
        d.MeasurementUnitUbl = m_isB2G ? TProviderLookups::PeppolUnit(line) : line.text("MeasurementUnitUbl");
        classify(d, line, m_creditOfAcquisition);
        if (m_isB2G)
            d.CpvCode = TProviderLookups::CpvCode(line);
        if (m_deliveryNote)
            d.ItemCode = line.text("MtrlCode");
        return d;
    }

    // The income classification; an item of a credit of an acquisition title
    // is classified by the credited document's type.
    void classify(TInvoiceDetailsDTO& d, const DbRow& line, bool byCreditedType)
    {
        const int account = line.integer("MtrlAcnID");
        const int typeForType = byCreditedType ? m_creditedTypeId : m_typeKey;
        const bool special = !m_row.isNull("SpecialCharsCategoryID");
        const int typeForCategory = byCreditedType && !special ? m_creditedTypeId : m_typeKey;
        const int categoryKey = m_lookups.GetCharsCategory(typeForCategory, account);
        d.ClassificationCategory =
            m_lookups.GetCharsCategoryCode(special ? m_row.integer("SpecialCharsCategoryID") : categoryKey);
        const QString typeCode = m_lookups.GetCharsTypeCode(m_lookups.GetCharsType(
            categoryKey, typeForType, m_row.integer("CustAcnID"), line.integer("MtrlSpecialType"), account));
        if (!typeCode.isEmpty())
            d.ClassificationType = typeCode;
    }

    void payment()
    {
        TPaymentMethodsDTO p;
        p.PaymentType = header().integer("MyData_DHpaymentMethodType");
        const double prepaid = m_lookups.GetPOSCorrelatedAmount(m_doc.MyData_DHInvID, header().value("MyData_DHCustID"));
        const double rest = m_row.number("TotAmount") - prepaid;
        p.Amount = rest > 0 ? rest : 0;
        if (m_doc.IsSimInvoice && p.PaymentType == 7) {
            p.Signature = m_xtraPos.text("Signature");
            p.TransactionId = m_xtraPos.text("TransactionId");
            p.TipAmount = m_xtraPos.number("TipAmount");
            p.TerminalId = m_xtraPos.text("POSTerminalId");
            p.NspCode = m_xtraPos.text("nspCode");
        }
        m_root.Invoice.PaymentMethods.push_back(std::move(p));
    }

    void taxes()
    {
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
        if (!staged.isEmpty()) {
            const qint64 mark = TProviderLookups::CorrelatedMark(staged);
            list.push_back({m_db.scalar(kExternalIdOfMarkSql, {staged}).toString(), mark});
        }
        for (const qint64 mark : m_rows.correlatedMarks)
            list.push_back({m_db.scalar(kExternalIdOfMarkSql, {QString::number(mark)}).toString(), mark});
    }

    void publishing()
    {
        TInvoiceDTO& inv = m_root.Invoice;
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
        auto firstOf = [&](const char* column) -> OptText {
            if (!m_row.isNull(column))
                return m_row.text(column);
            if (!customer().isNull(column))
                return customer().text(column);
            return std::nullopt;
        };
        p.OrganizationalUnitName = firstOf("B2G_OrganizationalUnitName");
        p.OrganizationalUnitCode = firstOf("B2G_OrganizationalUnitCode");
        if (m_typeCode != QLatin1String("5.1") && m_typeCode != QLatin1String("5.2")) {
            p.Budget.BudgetType = m_row.integer("BudgetType");
            p.Budget.Identifier = m_row.text("ADACode");
        }
    }

    Database& m_db;
    TEpsilonInvoiceBuilder& m_lookups;
    const TProviderDocumentRow& m_doc;
    const DbRow& m_row;

    DbRow m_company;
    TStagedDocumentRows m_rows;
    std::vector<DbRow> m_lines;
    DbRow m_xtraPos;
    int m_typeKey = 0;
    QString m_typeCode;
    bool m_isB2G = false;
    bool m_deliveryNote = false;
    bool m_deliveryNoteShape = false;
    std::optional<int> m_exemption;
    OptText m_exemptionUbl;
    bool m_creditOfAcquisition = false;
    int m_creditedTypeId = 0;
    TRootDTO m_root;
};

} // namespace

TRootDTO TEpsilonInvoiceBuilder::Build(const TProviderDocumentRow& document)
{
    return Construction(m_db, *this, document).run();
}

Json TEpsilonInvoiceBuilder::Envelope(const TProviderDocumentRow& document)
{
    Construction construction(m_db, *this, document);
    const std::optional<QString> identifier = construction.templateIdentifier();
    const bool deliveryNote = construction.deliveryNoteShape();
    const bool publicSector = construction.publicSector();
    const TRootDTO root = construction.run();

    JsonObjectWriter envelope;
    envelope.always("externalSystemId", document.ExternalSystemId);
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
