/*
 * Builds the provider 1 document for one staged sales document, as a TRootDT tree or as its JSON
 * text. Build creates a short-lived OrvelikConstruction, whose run chooses between the
 * delivery-note shape and the general shape, then adds the presentation data common to both and
 * hands the finished invoice over. The steps read the staged header, document row, lines, customer
 * and company through the TStagedProviderDocument base and write into one shared m_invoice.
 * Payments and taxes are first gathered in working lists that are never written, so each list has
 * to be moved into its keyed map once it is complete. The VAT analyses and charge descriptions
 * come from the SQL below, whose parameters are bound by position.
 */
#include "providers/OrvelikInvoiceBuilder.h"

#include "shell/app/DocumentKinds.h"
#include "mydata/MyDataInsert.h"
#include "providers/ProviderListing.h"
#include "providers/StagedProviderDocument.h"
#include "shell/core/Errors.h"
#include "shell/core/TextRoutines.h"
#include "shell/db/Database.h"

namespace qv {

using namespace orvelik;

namespace {

// ---- what the builder reads besides the staging rows ----------------------------

// The charge lines with their VAT category and rate; parameters: the
// document's type, date, reduced-VAT mode (twice) and id.
const QString kTaxesDescriptionsSql = QStringLiteral(
    "SELECT q.*, VatMyData(CASE WHEN CAST(? AS INTEGER) = 19 THEN 0 ELSE q.IsVAT END, q.VatPerc, ?, ?) AS VatCategory "
    "FROM (SELECT ea.*, CASE WHEN ea.ExpVatCat = 4 THEN 0 ELSE 1 END AS IsVAT, "
    "VatPercent(ea.ExpVatCat, ?, CASE WHEN CAST(? AS INTEGER) = 1 THEN 1 ELSE 0 END) AS VatPerc "
    "FROM V_EXPENSESANAL ea WHERE ea.InvId = ?) q ORDER BY q.ExpAnalLineID");

// The document's VAT analysis per rate and myDATA category; parameters: the
// document's type, date, reduced-VAT mode and id.
const QString kVatAnalysisSql = QStringLiteral(
    "SELECT k.VatPerc, SUM(k.NetAmount) AS NetAmount, SUM(k.Amount) AS Amount, SUM(k.VatAmount) AS VatAmount, "
    "SUM(k.TotAmount) AS TotAmount, k.VatCategory FROM ("
    "SELECT f.*, VatMyData(CASE WHEN CAST(? AS INTEGER) = 19 THEN 0 ELSE (CASE WHEN f.VatCat = 4 THEN 0 ELSE 1 END) END, "
    "f.VatPerc, ?, ?) AS VatCategory FROM ("
    "SELECT InvID, VatPerc, VatCat, SUM(Qty) AS Qty, SUM(NetAmount) AS NetAmount, SUM(Amount) AS Amount, "
    "SUM(VatAmount) AS VatAmount, SUM(PayAmount + VatAmount) AS TotAmount FROM V_InvoiceVat WHERE InvID = ? "
    "GROUP BY InvID, VatPerc, VatCat) f) k "
    "GROUP BY k.VatPerc, k.VatCategory ORDER BY k.VatCategory, k.VatPerc");

// The VAT of the charge lines per charge VAT category; parameters: the
// document's type, date, reduced-VAT mode, date, reduced-VAT mode and id.
const QString kTaxVatAnalysisSql = QStringLiteral(
    "SELECT g.*, VatMyData(CASE WHEN CAST(? AS INTEGER) = 19 THEN 0 ELSE g.IsVAT END, g.VatPerc, ?, ?) AS VatCategory "
    "FROM (SELECT f.*, CASE WHEN f.ExpVatCat = 4 THEN 0 ELSE 1 END AS IsVAT, VatPercent(f.ExpVatCat, ?, ?) AS VatPerc "
    "FROM (SELECT InvID, ExpVatCat, SUM(ExpVal) AS TotExpAmount, SUM(ExpVatVal) AS TotExpVatAmount "
    "FROM V_EXPENSESANAL WHERE InvID = ? GROUP BY InvID, ExpVatCat) f) g ORDER BY g.ExpVatCat");

// Used only as the last choice of movePurposeText, when the document has neither its own shipping
// text nor the "other" purpose.
const QString kMovePurposeNameSql =
    QStringLiteral("SELECT MyData_movePerposeName FROM AADE_MovePerpose WHERE MyData_movePerpose = ?");

// ---- the document types the rules name ----------------------------------------------

using namespace InvoiceTypeId;

// Among the retail types, only these may name a buyer, and only when the document also moves
// goods; see counterpart().
const QList<int> RetailCounterpartInvoiceTypeIds = {RetailSale, RetailCredit, RetailThirdParty};
// For these types the general shape writes neither a move purpose nor its free-text title, even
// when the staging row holds one.
const QList<int> ServiceInvoiceTypeIds = {7, 8, 9, SupplementaryService, RetailService}; // 2.1 to 2.4, 11.2
// Compared with the category key that classify returns, not with the category code that is
// written. The line's account must match as well before NotVat195 is set.
constexpr int NotVat195Category = 1095;

// The one category of the delivery-note shape, used for its lines and its summary alike, with no
// classification type and amount 0.
const QString Category3 = QStringLiteral("category3");

// ---- small rules ----------------------------------------------------------------------

QString dateText(const QDateTime& d) { return d.date().toString(QStringLiteral("yyyy-MM-dd")); }
// Fractions of a second are dropped, and an invalid QTime gives an empty string.
QString timeText(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }

// Street and Number receive a value even when the text is empty, whereas PostalCode and City are
// plain strings that are left out when empty. Callers that must omit the street and number set the
// members one by one instead.
TAddressDT address(const QString& street, const QString& number, const QString& zip, const QString& city)
{
    TAddressDT a;
    a.Street = street;
    a.Number = NumberOrDash(number);
    a.PostalCode = zip;
    a.City = city;
    return a;
}

// One document being built.
class OrvelikConstruction : private TStagedProviderDocument {
public:
    OrvelikConstruction(Database& db, TOrvelikInvoiceBuilder& lookups, const TProviderDocumentRow& document)
        : TStagedProviderDocument(db, lookups, document, PublicSectorWhen::AnyCode)
    {
    }

    // Meant to be called once: the invoice is a member, so it is moved out explicitly to avoid a
    // copy, and the object has nothing usable left afterwards.
    TInvoiceDT run()
    {
        if (m_deliveryNoteShape)
            deliveryNoteShape();
        else
            generalShape();
        extra();
        return std::move(m_invoice);
    }

private:
    // A date stored without a time of day takes the document's start time.
    QString issueTime() const
    {
        const QDateTime issued = header().dateTime("MyData_DHissueDate");
        // Midnight is read as "no time given". An issue date stored as 00:00:00 with InvStTime
        // 14:30 gives 14:30:00, while one stored as 09:15 keeps 09:15:00. A document really issued
        // at midnight takes the start time too.
        if (issued.time() == QTime(0, 0))
            return timeText(m_row.dateTime("InvStTime").time());
        return timeText(issued.time());
    }

    // Decides between the expenses and the income list. Both itemLine and summary ask it, so that
    // the item lines and the summary rows of one document land on the same side.
    bool expensesClassified() const
    {
        return m_typeKey == AcquisitionTitle || m_typeKey == AcquisitionRefused || m_creditOfAcquisition;
    }

    // ---- parts both shapes share ----

    void issuer(bool withNameAndAddress)
    {
        TIssuerDT& p = m_invoice.Issuer;
        p.VatNumber = m_company.text("AFM");
        p.Country = m_company.text("CountryInterCode");
        p.Branch = header().integer("MyData_DHCustBranchCode");
        // The VAT number, country and branch are always given. The delivery-note shape also asks
        // for the name and address, while the general shape does so only when the document moves
        // goods.
        if (!withNameAndAddress)
            return;
        p.Name = m_company.text("NAME");
        const TDocumentSite site = issuingSite();
        p.Address = address(site.Address, site.StreetNumber, site.Zip, site.City);
    }

    // The full buyer of a document that moves goods, shared by the delivery-note shape and the
    // non-retail documents of the general shape. Branch and address come from the base's
    // counterpartBranch and customerSite rather than straight from the customer row.
    void movementCounterpart()
    {
        TCounterpartDT& p = m_invoice.Counterpart;
        p.VatNumber = customer().text("VatNum");
        p.Country = customer().text("CountryInterCode");
        p.Branch = counterpartBranch();
        p.Name = customer().text("CustName");
        const TDocumentSite site = customerSite();
        p.Address = address(ProviderStreet(site.Address), site.StreetNumber, site.Zip, site.City);
    }

    // Holds only the header members that follow the same rule in both shapes. The move purpose is
    // left to the callers because their conditions for it differ.
    void identity(TInvoiceHeaderDT& h) const
    {
        h.Series = header().text("MyData_DHSeriesSr");
        h.Aa = QString::number(header().longInteger("MyData_DHinvAA"));
        h.IssueDate = dateText(header().dateTime("MyData_DHissueDate"));
        h.IssueTime = issueTime();
        // Date and time of dispatch are tested separately, so a document may carry one without the
        // other; a null leaves the member unset.
        if (!header().isNull("MyData_DHdispatchDate"))
            h.DispatchDate = dateText(header().dateTime("MyData_DHdispatchDate"));
        if (!header().isNull("MyData_DHdispatchTime"))
            h.DispatchTime = timeText(header().dateTime("MyData_DHdispatchTime").time());
        h.VehicleNumber = TextOrNothing(m_row.text("TruckNo"));
        h.InvoiceType = m_typeCode;
        h.VatPaymentSuspension = header().flag("MyData_DHvatPaymentSuspension");
    }

    // The loading and delivery places of a document that moves goods.
    void places(TInvoiceHeaderDT& h) const
    {
        const TPlaceInfo start = startPlace();
        const TPlaceInfo dlv = deliveryPlace();
        TOtherDeliveryNoteHeaderDT& p = h.OtherDeliveryNoteHeader;
        p.LoadingAddress = address(loadingStreet(start), start.StreetNumber, start.Zip, start.City);
        p.DeliveryAddress = address(deliveryStreet(dlv), dlv.StreetNumber, dlv.Zip, dlv.City);
        // A place without a branch code is written as branch 0, not left out.
        p.StartShippingBranch = start.BranchCode.value_or(0);
        p.CompleteShippingBranch = dlv.BranchCode.value_or(0);
    }

    // Only the type may be missing: an empty one leaves the member unset, but the category is
    // assigned even when empty. The id is the caller's choice, 1 for the single entry of a line
    // and a running number in the summary.
    static TClassificationDT classification(const QString& type, const QString& category, double amount, int id)
    {
        TClassificationDT c;
        if (!type.isEmpty())
            c.ClassificationType = type;
        c.ClassificationCategory = category;
        c.Amount = amount;
        c.Id = id;
        return c;
    }

    // ---- the delivery-note shape ----

    void deliveryNoteShape()
    {
        // Set to false explicitly here, whereas the general shape sets it only to true, for a SIM
        // invoice, and otherwise leaves it unset.
        m_invoice.IsUnsigned = false;
        // Only the value 1 is passed on; with another value the member stays unset rather than
        // being written as 0.
        if (header().integer("MyData_DHtransmissionFailure") == 1)
            m_invoice.TransmissionFailure = 1;
        issuer(true);
        movementCounterpart();

        TInvoiceHeaderDT& h = m_invoice.InvoiceHeader;
        identity(h);
        // Taken without a null test, unlike in the general shape, where a null or a service type
        // leaves the purpose out.
        h.MovePurpose = header().integer("MyData_DHmovePurpose");
        places(h);
        if (header().integer("MyData_DHmovePurpose") == OtherMovePurpose)
            h.OtherMovePurposeTitle = m_row.text("otherMovePurposeTitle");
        // The flag and its purpose are set together or not at all, so a reader never meets one
        // without the other.
        if (const std::optional<int> purpose = reverseDeliveryNotePurpose()) {
            h.ReverseDeliveryNote = true;
            h.ReverseDeliveryNotePurpose = *purpose;
        }

        // Lines are numbered 1, 2, 3 by their position in m_lines; the general shape takes its
        // numbers from sentLines() instead.
        int lineNumber = 0;
        for (const DbRow& line : m_lines) {
            TInvoiceDetailsDT d;
            d.Name = line.text("MtrlDesc");
            d.ItemDescr = d.Name;
            d.Code = line.text("MtrlCode");
            d.ItemCode = d.Code;
            d.LineNumber = ++lineNumber;
            d.Quantity = line.number("Qty");
            if (line.integer("MyData_measurementUnit") > 0)
                d.MeasurementUnit = line.integer("MyData_measurementUnit");
            d.MeasurementUnitName = line.text("Shortcut");
            // These lines carry quantities but no values: net value, VAT and price keep their
            // default 0. The fixed category 8 has to agree with the single VAT analysis row added
            // after the loop.
            d.VatCategory = 8;
            d.IncomeClassification.push_back(classification(QString(), Category3, 0, 1));
            m_invoice.InvoiceDetails.push_back(std::move(d));
        }

        // One row is enough whatever the number of lines, because each line is classified under
        // the same category with amount 0: three lines still add up to one row of 0.
        m_invoice.InvoiceSummary.IncomeClassification.push_back(classification(QString(), Category3, 0, 1));
        // The values are category, rate, net value and VAT amount, in the order the struct
        // declares them. Reordering its members would silently change the meaning here and in the
        // two analysis methods.
        m_invoice.InvoiceVatAnalysis.push_back(TVatAnalysisDT{8, 0, 0, 0});
        // Neither payment methods nor taxes: the working lists stay empty.
        m_invoice.movePaymentMethods();
        m_invoice.moveTaxesTotals();
    }

    // ---- the general shape ----

    void generalShape()
    {
        if (header().integer("MyData_DHtransmissionFailure") == 1)
            m_invoice.TransmissionFailure = 1;
        // The terminal id depends on this flag alone. The external system id and the terminal data
        // in extra() also need a non-empty ExternalSystemId.
        if (m_doc.IsSimInvoice) {
            m_invoice.TidNsp = m_terminal.TerminalId;
            m_invoice.IsUnsigned = true;
        }
        issuer(m_deliveryNote);
        counterpart();
        if (m_isB2G) {
            ublFields();
            publicSector();
        }
        invoiceHeader();
        payment();
        lines();
        taxes();
        taxesDescriptions();
        summary();
        // Amount and percent are tested for null and not for zero, so a stored discount of 0 still
        // gives the member a value.
        if (!m_row.isNull("Discount"))
            m_invoice.InvoiceTotalDiscount.TotalDiscountAmount = m_row.number("Discount");
        if (!m_row.isNull("DiscPerc"))
            m_invoice.InvoiceTotalDiscount.TotalDiscountPercent = m_row.number("DiscPerc");
        vatAnalysis();
        taxVatAnalysis();
    }

    // Retail types return early and normally leave the counterpart wholly unset, which keeps it
    // out of the text. Other types get the full movement buyer when goods move, and otherwise a
    // reduced one without street or number.
    void counterpart()
    {
        TCounterpartDT& p = m_invoice.Counterpart;
        if (IntInArray(m_typeKey, Retail)) {
            if (!IntInArray(m_typeKey, RetailCounterpartInvoiceTypeIds) || !m_deliveryNote)
                return;
            // A retail document that moves goods names its buyer, from the customer row only.
            p.VatNumber = customer().text("VatNum");
            p.Country = customer().text("CountryInterCode");
            // The branch is read from the customer row here and in the reduced form below, not
            // through counterpartBranch() as in movementCounterpart().
            p.Branch = customer().integer("MyData_branchCode");
            p.Name = customer().text("CustName");
            p.Address = address(ProviderStreet(customer().text("Address")), customer().text("StreetNumber"),
                                customer().text("Zip"), customer().text("City"));
            return;
        }
        if (m_deliveryNote) {
            movementCounterpart();
            return;
        }
        p.VatNumber = customer().text("VatNum");
        p.Country = customer().text("CountryInterCode");
        p.Branch = customer().integer("MyData_branchCode");
        // The name is added only for customers outside Greece. Case is ignored, so "gr" counts as
        // Greek, but an empty country code differs from "GR" and therefore gets the name.
        if (customer().text("CountryInterCode").compare(QLatin1String("GR"), Qt::CaseInsensitive) != 0)
            p.Name = customer().text("CustName");
        // Set directly rather than through address(), which would also give Street and Number a
        // value.
        p.Address.PostalCode = customer().text("Zip");
        p.Address.City = customer().text("City");
    }

    // The three addresses are filled member by member and leave Number unset. The delivery party
    // takes its name from publicSectorPartyName(), not from the customer row.
    void ublFields()
    {
        TUblFieldsDT& u = m_invoice.UblFields;
        u.InvoiceTypeCode = ublInvoiceTypeCode();
        const TDocumentSite issuing = issuingSite();
        u.IssuerInfo.Name = m_company.text("NAME");
        u.IssuerInfo.Address.Street = issuing.Address;
        u.IssuerInfo.Address.PostalCode = issuing.Zip;
        u.IssuerInfo.Address.City = issuing.City;
        const TDocumentSite buyer = customerSite();
        u.CounterInfo.Name = customer().text("CustName");
        u.CounterInfo.Address.Street = ProviderStreet(buyer.Address);
        u.CounterInfo.Address.PostalCode = buyer.Zip;
        u.CounterInfo.Address.City = buyer.City;
        u.Delivery.Name = publicSectorPartyName();
        const TPlaceInfo dlv = deliveryPlace();
        u.Delivery.Address.City = dlv.City;
        u.Delivery.Address.Street = deliveryStreet(dlv);
        u.Delivery.Address.PostalCode = dlv.Zip;
    }

    void publicSector()
    {
        TB2GDT& b = m_invoice.B2G;
        b.AccountingCustomerPartyId = m_row.text("AAITCode");
        b.ContractDocumentId = m_row.text("ADAMCode");
        // For type 5.1 both members stay unset, so the project reference is empty and is left out
        // of the text.
        if (m_typeCode != QLatin1String("5.1")) {
            b.ProjectReference.PrjType = m_row.integer("BudgetType");
            b.ProjectReference.PrjId = m_row.text("ADACode");
        }
        b.BuyerReference.OrgUnitName = publicSectorText("B2G_OrganizationalUnitName");
        b.BuyerReference.OrgUnitCode = publicSectorText("B2G_OrganizationalUnitCode");
    }

    void invoiceHeader()
    {
        TInvoiceHeaderDT& h = m_invoice.InvoiceHeader;
        if (m_doc.IsSimInvoice && !m_doc.ExternalSystemId.isEmpty())
            h.ExternalSystemId = m_doc.ExternalSystemId;
        identity(h);
        const bool service = IntInArray(m_typeKey, ServiceInvoiceTypeIds);
        // A null purpose stays unset, and a service never gets one. The title further down repeats
        // the service test so that it cannot appear on a document whose purpose was withheld.
        if (!service && !header().isNull("MyData_DHmovePurpose"))
            h.MovePurpose = header().integer("MyData_DHmovePurpose");
        h.Currency = header().text("MyData_DHcurrency");
        const QString correlated = header().text("MyData_DHcorrelatedInvoices");
        // The staged text yields at most one mark; an empty text leaves the list empty, and an
        // empty list is not written.
        if (!correlated.isEmpty())
            h.CorrelatedInvoices.push_back(TProviderLookups::CorrelatedMark(correlated));
        if (!service && header().integer("MyData_DHmovePurpose") == OtherMovePurpose)
            h.OtherMovePurposeTitle = m_row.text("otherMovePurposeTitle");
        // Zero or less means no special category, and the member stays unset.
        if (header().integer("MyData_DHspecialInvoiceCategory") > 0)
            h.SpecialInvoiceCategory = header().integer("MyData_DHspecialInvoiceCategory");
        // These three types never receive the connected marks. The others take the staged list as
        // it is, and it is left out when it has no entries.
        if (!IntInArray(m_typeKey, {SupplementarySale, SupplementaryService, CorrelatedCredit}))
            h.MultipleConnectedMarks = m_rows.correlatedMarks;
        if (m_deliveryNote) {
            h.IsDeliveryNote = true;
            places(h);
        }
    }

    // Always adds exactly one payment, covering the whole amount due. The constructor takes the
    // amount before the type, the reverse of the member order; the info is empty and so is not
    // written.
    void payment()
    {
        // Prepayments by card already correlated with the document are not paid again.
        m_invoice.PaymentMethodsList.emplace_back(amountDue(), header().integer("MyData_DHpaymentMethodType"), QString());
        // Has to follow the insertion: only the keyed map is written, so an entry left in the
        // working list would be missing from the text.
        m_invoice.movePaymentMethods();
    }

    void lines()
    {
        // The item lines of a credit for an acquisition are classified by the rules of the type
        // being credited, not of the credit itself. Freight lines do not use this value and go by
        // the document's own type.
        const int lookupType = m_creditOfAcquisition ? m_creditedTypeId : m_typeKey;
        for (const TSentLine& line : sentLines())
            m_invoice.InvoiceDetails.push_back(line.freight ? freightLine(line.row, line.number)
                                                            : itemLine(line.row, line.number, lookupType));
    }

    void commonLineValues(TInvoiceDetailsDT& d, const DbRow& line) const
    {
        // Has to come first, because the exemption test at the end of this method and
        // publicSectorLine both read the category from d.
        d.VatCategory = line.integer("VatCategory");
        if (!line.isNull("LnDiscAmount") && line.number("LnDiscAmount") > 0)
            d.DiscountPercent = line.number("LnDiscAmount");
        if (!line.isNull("discvalue") && line.number("discvalue") > 0)
            d.DiscountAmount = line.number("discvalue");
        d.VatPercent = line.number("VatPerc");
        // The exemption is stored once for the document but applies only to lines of category 7.
        // With exemption 3 on the document, a category 7 line gets 3 and a category 1 line beside
        // it gets none.
        if (!m_row.isNull("MyData_vatExemptionCategory") && d.VatCategory == 7)
            d.VatExemptionCategory = m_row.integer("MyData_vatExemptionCategory");
    }

    // Presents the freight charge of a staged line as a line of its own with quantity 1. Price,
    // net value and value before discount are therefore the same figure: a charge of 12.50 appears
    // as 12.50 in all three, and again as the classified amount.
    TInvoiceDetailsDT freightLine(const DbRow& line, int lineNumber)
    {
        TInvoiceDetailsDT d;
        d.Name = line.text("MtrlDesc");
        d.Code = QStringLiteral("FREIGHT");
        d.LineNumber = lineNumber;
        d.Quantity = 1;
        if (m_deliveryNote) {
            d.ItemDescr = d.Name;
            d.ItemCode = d.Code;
        }
        d.MeasurementUnit = 1;
        const double expences = line.number("Expences");
        d.NetValueBeforeDiscount = expences;
        d.NetValue = expences;
        d.Price = expences;
        // The VAT of the charge has its own column; VatAmount on the same row is what itemLine
        // uses for the goods.
        d.VatAmount = line.number("ExpVatAmount");
        commonLineValues(d, line);
        d.MeasurementUnitName = QStringLiteral("ΤΕΜ");
        d.PriceIncludeVAT = 0;
        const TClassified c = classify(m_typeKey, line);
        d.IncomeClassification.push_back(classification(c.typeCode, c.categoryCode, expences, 1));
        return d;
    }

    TInvoiceDetailsDT itemLine(const DbRow& line, int lineNumber, int lookupType)
    {
        TInvoiceDetailsDT d;
        d.Name = line.text("MtrlDesc");
        d.Code = line.text("MtrlCode");
        d.LineNumber = lineNumber;
        d.Quantity = line.number("Qty");
        if (m_deliveryNote) {
            d.ItemDescr = d.Name;
            d.ItemCode = d.Code;
        }
        // A unit code of zero or less is treated as missing and leaves the member unset.
        if (line.integer("MyData_measurementUnit") > 0)
            d.MeasurementUnit = line.integer("MyData_measurementUnit");
        // A zero-valued credit keeps the defaults of 0 for these three, but quantity and VAT are
        // still sent. A line with net 100 and VAT 24 goes out as net 0 and VAT 24, and
        // vatAnalysis() applies the same rule to its rows.
        if (!zeroValuedCredit()) {
            d.NetValueBeforeDiscount = line.number("fAmount");
            d.NetValue = line.number("NetAmount");
            d.Price = line.number("Price");
        }
        d.VatAmount = line.number("VatAmount");
        commonLineValues(d, line);
        d.MeasurementUnitName = line.text("Shortcut");
        // Read from the document row, so the item lines of one document share the same mode;
        // freight lines always use 0.
        d.PriceIncludeVAT = m_row.integer("RetailVatMode");
        // Written only when true; a null or false option leaves the member unset instead of
        // sending false.
        if (!line.isNull("MyData_discountOption") && line.flag("MyData_discountOption"))
            d.DiscountOption = true;
        // Must run after commonLineValues, since the UBL category is worked out from the VAT
        // category set there.
        if (m_isB2G)
            publicSectorLine(d, line);

        const TClassified c = classify(lookupType, line);
        // Narrower than the test on the net value above: in a zero-valued credit only lines of
        // special type 3 are classified with 0, and the others keep their NetAmount.
        const bool zero = zeroValuedCredit() && line.integer("MtrlSpecialType") == 3;
        TClassificationDT entry = classification(c.typeCode, c.categoryCode, zero ? 0 : line.number("NetAmount"), 1);
        if (expensesClassified())
            d.ExpensesClassification.push_back(std::move(entry));
        else
            d.IncomeClassification.push_back(std::move(entry));
        // Needs both the category chosen by classify and the account of the item; either one alone
        // leaves the flag unset.
        if (c.categoryKey == NotVat195Category && line.integer("MtrlAcnID") == NotVat195Account)
            d.NotVat195 = true;
        return d;
    }

    // The UBL codes of a line of a public-sector document; each rule replaces
    // what an earlier one set.
    void publicSectorLine(TInvoiceDetailsDT& d, const DbRow& line) const
    {
        // The exemption is passed as an optional, so a missing one stays distinct from a stored 0.
        // An empty answer leaves UblVatCategory unset.
        const QString ubl = UblItemVatCategory(m_row.integer("LowVat"), d.VatCategory,
                                               m_row.optInteger("MyData_vatExemptionCategory"), m_row.integer("CustAcnID"));
        if (!ubl.isEmpty())
            d.UblVatCategory = ubl;
        d.UblMeasurementUnit = TProviderLookups::PeppolUnit(line);
        d.UblCpvCode = TProviderLookups::CpvCode(line);
    }

    void taxes()
    {
        // Staged tax lines belong to the staging header, hence the lookup by MyData_DHID, while
        // the charge queries below go by MyData_DHInvID.
        for (const DbRow& r : StagedTaxLines(m_db, header().value("MyData_DHID"))) {
            const int type = r.integer("MyData_DELExpType");
            OptFloat factor;
            OptText category;
            if (m_isB2G) {
                factor = r.optNumber("MyData_ExpValue");
                // Types 1 and 5 get "104" and the rest "ZZZ". Outside the public sector both the
                // factor and the category stay unset.
                category = type == 1 || type == 5 ? QStringLiteral("104") : QStringLiteral("ZZZ");
            }
            // The constructor order differs from the member order: the id is third, then the
            // underlying value, then the tax. The last two are both doubles, so swapping them
            // would compile without complaint.
            m_invoice.TaxesTotalsList.emplace_back(type, r.integer("MyData_DELExpCatId"), r.integer("MyData_DELID"),
                                                   r.number("MyData_DELundValueTot"), r.number("MyData_DELtaxAmountTot"),
                                                   factor, category);
        }
        m_invoice.moveTaxesTotals();
    }

    // The order is fixed as type, date, reduced-VAT mode. Callers pick p[0], p[1] and p[2] and
    // repeat the date and mode wherever the SQL has a second pair of placeholders, so a change
    // here or in a query must be matched in the other.
    QVariantList vatParameters() const
    {
        return {m_row.value("MyData_invoiceTypeID"), header().dateTime("MyData_DHissueDate"), m_row.integer("LowVat")};
    }

    void taxesDescriptions()
    {
        const QVariantList p = vatParameters();
        int lineId = 0;
        for (const DbRow& r : AllRows(m_db.exec(kTaxesDescriptionsSql, {p[0], p[1], p[2], p[1], p[2], m_doc.MyData_DHInvID}))) {
            // A charge is skipped only when both myDATA codes are null and its type is 9999. The
            // test stands before the counter moves, so of three charges with the second skipped,
            // the others are numbered 1 and 2.
            if (r.isNull("MyData_ExpType") && r.isNull("MyData_ExpCatId") && r.integer("ExpType") == 9999)
                continue;
            TTaxesDescriptionsDT t;
            t.LineId = ++lineId;
            t.TaxDescription = r.text("ExpName");
            t.TaxAmount = r.number("ExpVal");
            t.TaxVatAmount = r.number("ExpVatVal");
            t.VatCategory = r.integer("VatCategory");
            t.TaxType = r.integer("MyData_ExpType");
            t.TaxVatPercent = r.number("VatPerc");
            t.TaxCategoryId = r.integer("MyData_ExpCatId");
            m_invoice.TaxesDescriptions.push_back(std::move(t));
        }
    }

    // The totals are copied from the staged header and not added up from the lines built earlier.
    // The printed gross value comes from the document row, so it can differ from TotalGrossValue.
    void summary()
    {
        TInvoiceSummaryDT& s = m_invoice.InvoiceSummary;
        s.TotalNetValue = header().number("MyData_DHtotalNetValue");
        s.TotalVatAmount = header().number("MyData_DHtotalVatAmount");
        s.TotalWithheldAmount = header().number("MyData_DHtotalWithheldAmount");
        s.TotalFeesAmount = header().number("MyData_DHtotalFeesAmount");
        s.TotalStampDutyAmount = header().number("MyData_DHtotalStampDutyAmount");
        s.TotalOtherTaxesAmount = header().number("MyData_DHtotalOtherTaxesAmount");
        s.TotalDeductionsAmount = header().number("MyData_DHtotalDeductionsAmount");
        s.TotalGrossValue = header().number("MyData_DHtotalGrossValue");
        s.TotalPrintGrossValue = m_row.number("TotAmount");
        // Only classified rows count, numbered from 1 in staged order.
        int rowNumber = 0;
        for (const DbRow& c : StagedSummaryClasses(m_db, header().value("MyData_DHID"))) {
            if (c.isNull("MyData_DCclassificationCategory"))
                continue;
            TClassificationDT entry = classification(c.text("MyData_CharsTypeCode"), c.text("MyData_CharsCategoryCode"),
                                                     c.number("MyData_DCamountSummary"), ++rowNumber);
            // The same choice as in itemLine; the running number does not depend on which list
            // receives the row.
            if (expensesClassified())
                s.ExpensesClassification.push_back(std::move(entry));
            else
                s.IncomeClassification.push_back(std::move(entry));
        }
    }

    void vatAnalysis()
    {
        const QVariantList p = vatParameters();
        for (const DbRow& r : AllRows(m_db.exec(kVatAnalysisSql, {p[0], p[1], p[2], m_doc.MyData_DHInvID}))) {
            // Drops negative rows that carry no VAT: an amount of -5 with VAT 0 is skipped, while
            // -5 with VAT -1.20 is kept, and so is a row of 0.
            if (r.number("Amount") < 0 && r.number("VatAmount") == 0)
                continue;
            m_invoice.InvoiceVatAnalysis.push_back(TVatAnalysisDT{r.integer("VatCategory"), r.number("VatPerc"),
                                                                  zeroValuedCredit() ? 0 : r.number("NetAmount"),
                                                                  r.number("VatAmount")});
        }
    }

    void taxVatAnalysis()
    {
        const QVariantList p = vatParameters();
        for (const DbRow& r : AllRows(m_db.exec(kTaxVatAnalysisSql, {p[0], p[1], p[2], p[1], p[2], m_doc.MyData_DHInvID}))) {
            const int category = r.integer("VatCategory");
            // Charges without VAT are left out only under categories 7 and 8. A category 1 row
            // with VAT 0 is still listed, as is a category 7 row whose VAT is not 0.
            if (r.number("TotExpVatAmount") == 0 && (category == 7 || category == 8))
                continue;
            m_invoice.InvoiceTaxVatAnalysis.push_back(
                TVatAnalysisDT{category, r.number("VatPerc"), r.number("TotExpAmount"), r.number("TotExpVatAmount")});
        }
    }

    // ---- the presentation data, both shapes ----

    void extra()
    {
        // Reads only staged data and never the parts built before it, so one method serves both
        // shapes; the general flag marks the members that the delivery-note shape leaves unset.
        TExtraDT& e = m_invoice.Extra;
        const bool general = !m_deliveryNoteShape;
        e.InvoiceRemarks = TextOrNothing(m_row.text("Remarks"));
        // Set only when true; otherwise the member stays unset instead of stating false.
        if (m_row.flag("MyData_paroxosSendEmail"))
            e.CustomerSendEmail = true;
        e.SalerName = m_company.text("NAME");
        e.SalerActivity = m_company.text("ACTIVITY");
        const TDocumentSite issuing = issuingSite();
        e.SalerStreetName = issuing.Address;
        e.SalerTk = issuing.Zip;
        e.SalerCity = issuing.City;
        // The district is a column of the company row, so it is added only when the document has
        // no branch whose address it could be mixed with.
        if (!m_rows.hasBranch)
            e.SalerAdditionalStreetName = TextOrNothing(m_company.text("DISTRICT"));
        e.SalerPhone = TextOrNothing(issuing.Phone);
        e.SalerEmail = TextOrNothing(m_company.text("EMAIL"));
        e.SalerWebsite = TextOrNothing(m_company.text("WEBSITE"));
        e.SalerGemh = TextOrNothing(m_company.text("GemiNum"));
        e.SalerVat = m_company.text("AFM");
        e.SalerDoyCode = m_company.integer("DOYDATA");
        e.SalerDoyName = m_company.text("DOYNAME");

        e.CustomerName = customer().text("CustName");
        e.CustomerActivity = TextOrNothing(customer().text("JobType"));
        e.CustomerVat = customer().text("VatNum");
        if (customer().integer("DOYDATA") > 0)
            e.CustomerDoyCode = customer().integer("DOYDATA");
        e.CustomerDoyName = TextOrNothing(customer().text("DOYNAME"));
        const TDocumentSite buyer = customerSite();
        // With a customer branch, or in the delivery-note shape, the value is given even when
        // empty. Only a general document without a customer branch passes it through
        // TextOrNothing.
        auto site = [&](const QString& value) -> OptText {
            if (m_rows.hasCustBranch || !general)
                return value;
            return TextOrNothing(value);
        };
        e.CustomerStreetName = site(buyer.Address);
        e.CustomerTk = site(buyer.Zip);
        e.CustomerCity = site(buyer.City);
        e.CustomerPhone = site(buyer.Phone);
        e.CustomerEmail = site(buyer.Email);

        e.ShipmentName = TextOrNothing(m_row.text("Shipment"));
        e.LoadingAddress = TextOrNothing(m_row.text("FromLoc"));
        e.DestinationAddress = TextOrNothing(m_row.text("DestLoc"));
        if (!m_row.text("PaymentName").isEmpty())
            e.PaymentMethodName = m_row.text("PaymentName");
        e.MovePurpose = movePurposeText();
        e.VehicleNumber = TextOrNothing(m_row.text("TruckNo"));
        if (general) {
            if (!m_row.isNull("HotelStartDate"))
                e.HotelStartDate = dateText(m_row.dateTime("HotelStartDate"));
            if (!m_row.isNull("HotelEndDate"))
                e.HotelEndDate = dateText(m_row.dateTime("HotelEndDate"));
            e.HotelRoom = TextOrNothing(m_row.text("HotelRoom"));
            e.AltCustName = TextOrNothing(m_row.text("AltCustName"));
            e.NationalID = TextOrNothing(m_row.text("NationalID"));
            e.AltCustAddress = TextOrNothing(m_row.text("AltCustAddress"));
            e.VatExemptionCategoryName = TextOrNothing(m_row.text("MyData_vatExemptionCategoryName"));
        }
        if (!m_row.text("PrintName").isEmpty())
            e.InvoiceTypeName = m_row.text("PrintName");
        e.SalerTitle = TextOrNothing(m_company.text("TITLE"));
        // Stricter than the test for TidNsp in generalShape: a SIM invoice without an external
        // system id gets the terminal id but none of these four.
        if (general && m_doc.IsSimInvoice && !m_doc.ExternalSystemId.isEmpty()) {
            e.Signature = m_terminal.Signature;
            e.TipAmount = m_terminal.TipAmount;
            e.TransactionId = m_terminal.TransactionId;
            e.NspCode = m_terminal.NspCode;
        }
    }

    // The first source that applies wins: the document's own shipping text, then the free title of
    // the "other" purpose, and last the name from the purpose table. The query runs only when the
    // first two do not apply, and a null purpose matches no row in it.
    QString movePurposeText() const
    {
        if (!m_row.text("ShipKind").isEmpty())
            return m_row.text("ShipKind");
        if (header().integer("MyData_DHmovePurpose") == OtherMovePurpose)
            return m_row.text("otherMovePurposeTitle");
        return m_db.scalar(kMovePurposeNameSql, {header().value("MyData_DHmovePurpose")}).toString();
    }

    // Filled in place by the steps above and given away by run().
    TInvoiceDT m_invoice;
};

} // namespace

// The root always holds exactly one invoice. The construction object is a temporary that lasts
// until the end of the statement, which is enough because run() returns the invoice by value.
TRootDT TOrvelikInvoiceBuilder::Build(const TProviderDocumentRow& document)
{
    TRootDT root;
    root.Invoices.push_back(OrvelikConstruction(m_db, *this, document).run());
    return root;
}

// Builds the tree afresh on each call, running the queries again, so the text reflects the staging
// rows as they are at that moment. A caller that needs both the tree and the text can call Build
// once and pass the result to DocumentText.
QByteArray TOrvelikInvoiceBuilder::BuildInvoiceJson(const TProviderDocumentRow& document)
{
    return DocumentText(Build(document));
}

} // namespace qv
