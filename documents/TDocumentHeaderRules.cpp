// The rules of the header: the checks and completions of a post, and what
// choosing a customer or a branch fills in.
#include "documents/TDocumentCalculator.h"
#include "documents/TDmNewInvSupport.h"

#include "shell/app/DocumentKinds.h"
#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"

namespace qv {

using namespace dmnewinv;

// ---------------------------------------------------------------------------
// Posting the header

int TDocumentCalculator::CountSeriesTypeMismatches()
{
    // A line whose item the lookup does not find is no mismatch. An item standing on two lines
    // counts twice and is listed twice.
    int count = 0;
    QStringList codes;
    for (const TInvLine& line : m_lines) {
        const std::optional<TMaterialInfo> m = m_lookups.FindMaterial(line.MtrlCode);
        if (m && m->Kind != FSeriesType) {
            ++count;
            codes << line.MtrlCode;
        }
    }
    // The list is rebuilt on every call and emptied when nothing mismatches, so a refusal never
    // shows the codes of an earlier check. The line break sets the codes apart from the message
    // runHeaderPostRules appends.
    FChkSeriesTypeMtrls = codes.isEmpty() ? QString() : codes.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    return count;
}

// True when the charges push the document below zero, either in what is due or in the gross value.
// With 10 due and a row of -15 that does not reduce the amount, due stays 10 but gross becomes -5,
// which is enough.
bool TDocumentCalculator::takesMoreThanItIsWorth()
{
    if (m_charges.isEmpty())
        return false;
    // What is due, and the gross value myDATA reckons: what is due with the
    // rows kept out of it (a withholding kept apart is still withheld).
    const double due = storedTotals().total;
    double gross = due;
    for (const TInvCharge& row : m_charges)
        if (!row.ExpReducesAmount)
            gross += row.ExpVal;
    // Rounded to cents before comparing, so a floating-point residue such as -0.001 counts as 0
    // and passes; a document worth exactly 0 passes too.
    return RoundValue(due, -2) < 0 || RoundValue(gross, -2) < 0;
}

// Throws at the first broken rule. The header is completed along the way, so a later refusal
// leaves the completions made before it in place.
void TDocumentCalculator::runHeaderPostRules()
{
    TInvHeader& h = m_header;
    if (h.SeriesID.value_or(0) == 0)
        throw Error(NoSeries);
    if (h.CustID.value_or(0) == 0)
        throw Error(NoCustomer);
    if (h.PaymentID.value_or(0) == 0)
        throw Error(NoPayment);

    // Lines, charges and item kinds can refuse the post only while changes are pending; without
    // any, a header passes here even with no lines.
    const bool pending = m_changeCount > 0;
    if (pending && m_lines.isEmpty())
        throw Error(NoLines);
    if (pending && takesMoreThanItIsWorth())
        throw Error(ChargesBeyondValue);
    // Under this edition setting the post ends here: the transport, manual number and delivery
    // note rules below do not run.
    if (m_edition.kindCheckOnlyGoodsOrServices) {
        if (pending && FSeriesType < 3 && CountSeriesTypeMismatches() > 0)
            throw Error(CheckSeriesAndItems);
        return;
    }
    // Counted even when nothing is pending, because the call also refreshes FChkSeriesTypeMtrls.
    const int mismatches = CountSeriesTypeMismatches();
    if (pending && !m_lines.isEmpty() && mismatches > 0)
        throw Error(QStringLiteral(" changecount %1\r\nInvLines %2- CheckSeriesType %3\r\n")
                        .arg(m_changeCount)
                        .arg(m_lines.size())
                        .arg(mismatches)
                    + FChkSeriesTypeMtrls + CheckSeriesAndItems);

    // isEmpty() is true for both an empty and a null QString; both leave here as null.
    for (QString* text : {&h.ShipKind, &h.Shipment, &h.FromLoc, &h.DestLoc, &h.TruckNo, &h.AAITCode, &h.ADAMCode,
                          &h.ADACode, &h.B2GPartyName, &h.B2G_OrganizationalUnitName, &h.B2G_OrganizationalUnitCode})
        if (text->isEmpty())
            *text = QString();

    // The free title belongs to the "other" purpose alone: required there, dropped with any
    // different purpose or none.
    if (h.MyData_movePerpose.value_or(0) != kOtherMovement)
        h.otherMovePurposeTitle = QString();
    else if (h.otherMovePurposeTitle.isEmpty())
        throw Error(NoOtherPurposeTitle);

    // In a manual series the number is not drawn but must already be in the header, where 0 counts
    // as none. A copy may lack it for the moment, but not once its header is in the Edit state,
    // which the last check refuses whatever the command.
    if (m_series && m_series->IsManual) {
        const bool noNumber = h.InvNum.value_or(0) == 0;
        if (noNumber && m_cmd != tInvCmd::cmcopyInvo)
            throw Error(NoNumber);
        if (m_lookups.InvoiceNumberTaken(h.InvID, h.InvDate.date(), *h.SeriesID, h.InvNum.value_or(0)))
            throw Error(ManualNumberUsed);
        if (noNumber && m_headerState == TRecordState::Edit)
            throw Error(NoNumber);
    }

    const int type = h.MyData_invoiceTypeID.value_or(0);
    // The purpose must lie between 1 and 5, and an unset one reads as 0; only a copy may still be
    // without it.
    if (type == InvoiceTypeId::DeliveryNote && m_series && m_series->ReverseDeliveryNote) {
        const int purpose = h.ReverseDeliveryNotePurpose.value_or(0);
        if ((purpose < 1 || purpose > 5) && m_cmd != tInvCmd::cmcopyInvo)
            throw Error(NoReversePurpose);
    } else if (type != InvoiceTypeId::DeliveryNote) {
        h.ReverseDeliveryNotePurpose.reset();
    }

    if (h.Start.StreetNumber.isEmpty())
        h.Start.StreetNumber = QString();
    if (h.Dlv.StreetNumber.isEmpty())
        h.Dlv.StreetNumber = QString();
    // The place texts are composed again from the address fields, overwriting what they held.
    // Without an address the present text stays.
    if (!h.Start.Address.isEmpty())
        h.FromLoc = PlaceText(h.Start).left(kFromLocWidth);
    if (!h.Dlv.Address.isEmpty())
        h.DestLoc = PlaceText(h.Dlv);
}

// ---------------------------------------------------------------------------
// Customer, branches and places

void TDocumentCalculator::getCustDetails(const QString& CustVat, int CustmId)
{
    if (m_edition.patients) {
        // A patient is found only by its own, non-empty VAT number and its id.
        const std::optional<TCustomerInfo> found = m_lookups.Customer(CustVat, CustmId);
        if (!found || found->VatNum.isEmpty() || found->VatNum != CustVat)
            throw Error(UnknownPatient);
        fillPatient(*found);
        return;
    }
    const std::optional<TCustomerInfo> found = m_lookups.Customer(CustVat, CustmId);
    if (!found)
        throw Error(UnknownCustomer);
    const TCustomerInfo& c = *found;
    fillCounterparty(c);
    if (!c.CustCode.isEmpty())
        m_header.CustCode = c.CustCode;
    // The header's exemption survives only if the series defines one and the header holds one. If
    // either is missing, the customer's replaces it, even when that is none.
    const bool seriesHasCategory = m_series && m_series->MyData_vatExemptionCategory;
    if (!(seriesHasCategory && m_header.MyData_vatExemptionCategory))
        m_header.MyData_vatExemptionCategory = c.MyData_vatExemptionCategory;
    // A customer without a price category or account gives 0, so the previous customer's value
    // does not linger.
    FPriceCatg = c.PriceCatg.value_or(0);
    FCustAcnID = c.CustAcnID.value_or(0);
    if (!c.AAITCode.isEmpty())
        m_header.AAITCode = c.AAITCode;
    if (!c.B2GPartyName.isEmpty())
        m_header.B2GPartyName = c.B2GPartyName;
    if (!c.B2G_OrganizationalUnitName.isEmpty())
        m_header.B2G_OrganizationalUnitName = c.B2G_OrganizationalUnitName;
    if (!c.B2G_OrganizationalUnitCode.isEmpty())
        m_header.B2G_OrganizationalUnitCode = c.B2G_OrganizationalUnitCode;
    // The branches of the previous customer are not this one's.
    m_header.CUSTBRANCHID.reset();
    // Must follow both the reset and fillCounterparty: with no branch set, it looks up the address
    // by the header's new VatNum and CustID.
    SetDefaultCustBranchDetails();
}

void TDocumentCalculator::fillCounterparty(const TCustomerInfo& c)
{
    editHeader();
    m_header.VatNum = c.VatNum;
    m_header.CustID = c.CustID;
    m_header.CustName = c.CustName;
    setLowVat(c.LowVat);
    // Taken over even when the customer has none; runHeaderPostRules then refuses the post until a
    // payment method is chosen.
    m_header.PaymentID = c.PaymentID;
    if (!c.RcptCardNum.isEmpty())
        m_header.RcptCardNum = c.RcptCardNum;
}

void TDocumentCalculator::fillPatient(const TCustomerInfo& c)
{
    fillCounterparty(c);
    if (!c.NoVatArticle.isEmpty())
        m_header.NoVatArticle = c.NoVatArticle;
    // The series' exemption stands; otherwise the patient's, or none.
    if (!(m_series && m_series->MyData_vatExemptionCategory))
        m_header.MyData_vatExemptionCategory = c.MyData_vatExemptionCategory;
    FCustAcnID = c.CustAcnID.value_or(0);
}

// Refreshes the price category alone, leaving the header as it is. The header's VatNum must
// already be this customer's; one not found gives 0.
void TDocumentCalculator::GetCustPriceCatg(int custId)
{
    const std::optional<TCustomerInfo> c = m_lookups.Customer(m_header.VatNum, custId);
    FPriceCatg = c ? c->PriceCatg.value_or(0) : 0;
}

void TDocumentCalculator::setPlace(bool start, const TPlaceInfo& place)
{
    const QString text = PlaceText(place);
    // The start's street number is not set here but by SetDefaultBranchDetails, since a branch
    // without one keeps the number already there.
    if (start) {
        m_header.Start.Address = place.Address;
        m_header.Start.BranchCode = place.BranchCode;
        m_header.Start.Zip = place.Zip;
        m_header.Start.City = place.City;
        m_header.FromLoc = text.left(kFromLocWidth);
    } else {
        m_header.Dlv.Address = place.Address;
        m_header.Dlv.BranchCode = place.BranchCode;
        m_header.Dlv.StreetNumber = place.StreetNumber;
        m_header.Dlv.Zip = place.Zip;
        m_header.Dlv.City = place.City;
        m_header.DestLoc = text;
    }
}

// Falls back to the company's own address both when no branch is set and when the lookup does not
// find it.
void TDocumentCalculator::SetDefaultBranchDetails()
{
    editHeader();
    if (m_header.BRANCHID) {
        if (const std::optional<TPlaceInfo> branch = m_lookups.CompanyBranch(*m_header.BRANCHID)) {
            setPlace(true, *branch);
            if (!branch->StreetNumber.isEmpty())
                m_header.Start.StreetNumber = branch->StreetNumber;
            return;
        }
    }
    const TPlaceInfo company = m_lookups.CompanyAddress();
    setPlace(true, company);
    m_header.Start.StreetNumber = company.StreetNumber;
}

void TDocumentCalculator::SetDefaultCustBranchDetails()
{
    editHeader();
    std::optional<TPlaceInfo> place;
    // A branch that is not found leaves the destination unchanged; it does not fall back to the
    // customer's address.
    if (m_header.CUSTBRANCHID) {
        place = m_lookups.CustomerBranch(*m_header.CUSTBRANCHID, m_header.CustID.value_or(0));
    } else if (m_header.CustID) {
        if (const std::optional<TCustomerInfo> c = m_lookups.Customer(m_header.VatNum, *m_header.CustID))
            place = TPlaceInfo{c->MyData_branchCode, c->Address, c->StreetNumber, c->Zip, c->City};
    }
    if (place)
        setPlace(false, *place);
}

void TDocumentCalculator::setBranchID(std::optional<int> branchId)
{
    editHeader();
    m_header.BRANCHID = branchId;
    SetDefaultBranchDetails();
}

void TDocumentCalculator::setCustBranchID(std::optional<int> custBranchId)
{
    editHeader();
    m_header.CUSTBRANCHID = custBranchId;
    // The branch id is stored in any case; only the refill of the destination depends on these
    // conditions.
    if (!FpCustNameCalc && FSeriesType != 2)
        SetDefaultCustBranchDetails();
}

// Returns 0 for a series that is not found, 1 for an inactive one and 2 for an active one.
int TDocumentCalculator::CheckCancelInvoSeries(int seriesId)
{
    const std::optional<TSeriesInfo> s = m_lookups.Series(seriesId);
    if (!s)
        return 0;
    return s->IsActive ? 2 : 1;
}


} // namespace qv
