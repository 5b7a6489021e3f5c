#include "documents/TDocumentCalculator.h"
#include "documents/TDmNewInvSupport.h"
#include "documents/TInvoiceRepository.h"

#include "shell/core/AmountBounds.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Errors.h"
#include "shell/core/GreekFigures.h"
#include "shell/core/Rounding.h"

#include <QScopedValueRollback>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace qv {

namespace {

using dmnewinv::GuardScope;

double Round8(double v) { return RoundValue(v, -8); }

} // namespace

TDocumentCalculator::TDocumentCalculator(IDocumentLookups& lookups, TDocumentEdition edition)
    : m_lookups(lookups), m_edition(std::move(edition)), FCheckZeroPrice(m_edition.zeroValueLinesRefused)
{
    LoadVatPercents();
}

void TDocumentCalculator::resetDocument()
{
    m_header = TInvHeader{};
    m_headerState = TRecordState::Browse;
    m_lines.clear();
    m_charges.clear();
    m_correlated.clear();
    m_lineState = TRecordState::Browse;
    m_editIndex = -1;
    m_curLine = -1;
    m_vatAnal.reset();
    FExpAnalLineNum = 0;
    m_linesInserted = m_linesEdited = false;
    m_changeCount = 0;
    m_offered.reset();
    m_series.reset();
    FSeriesType = 0;
}

// ---------------------------------------------------------------------------
// Opening

void TDocumentCalculator::newDocument(tInvCmd cmd, const TInvHeader& header)
{
    resetDocument();
    m_cmd = cmd;
    m_header = header;
    m_headerState = TRecordState::Insert;
    m_series = (header.SeriesID && *header.SeriesID > 0) ? m_lookups.Series(*header.SeriesID) : std::nullopt;
    FSeriesType = m_series ? m_series->SeriesType : 0;
    SetVatPercents();
}

void TDocumentCalculator::openDocument(tInvCmd cmd, const TInvDocument& document)
{
    resetDocument();
    m_cmd = cmd;
    m_header = document.header;
    m_headerState = TRecordState::Browse;
    m_lines = document.lines;
    m_charges = document.charges;
    m_correlated = document.correlated;
    m_curLine = m_lines.isEmpty() ? -1 : 0;
    // Charge rows are numbered on from the largest stored number.
    FExpAnalLineNum = 0;
    for (const TInvCharge& row : m_charges)
        FExpAnalLineNum = std::max(FExpAnalLineNum, row.ExpAnalLineID);
    m_series = (m_header.SeriesID && *m_header.SeriesID > 0) ? m_lookups.Series(*m_header.SeriesID) : std::nullopt;
    FSeriesType = m_series ? m_series->SeriesType : 0;
    SetVatPercents();
    refreshAllLineFields();
    if (!m_lines.isEmpty() && FDoCalcTotals)
        getInvTotals();
}

void TDocumentCalculator::insertHeader(tInvCmd cmd)
{
    resetDocument();
    m_readOnly = false;
    m_cmd = cmd;
    m_headerState = TRecordState::Insert;
}

TInvDocument TDocumentCalculator::currentDocument() const
{
    TInvDocument doc{m_header, m_lines, m_charges, m_correlated};
    for (TInvLine& line : doc.lines)
        line.InvID = m_header.InvID;
    for (TInvCharge& row : doc.charges)
        row.InvId = m_header.InvID;
    for (TInvCorrelated& mark : doc.correlated)
        mark.InvID = m_header.InvID;
    return doc;
}

void TDocumentCalculator::markSaved(const TInvDocument& written)
{
    m_header.InvID = written.header.InvID;
    m_header.ExternalSystemId = written.header.ExternalSystemId;
    m_lineBuffer.InvID = written.header.InvID;
    m_lines = written.lines;
    m_charges = written.charges;
    m_correlated = written.correlated;
    m_changeCount = 0;
    m_offered.reset();
    FCalculateTotals = true;
}

void TDocumentCalculator::postAll(bool revalueZeroVat)
{
    if (m_lineState != TRecordState::Browse)
        postLine();
    if (revalueZeroVat && m_edition.revalueZeroVatLines && m_header.LowVat.value_or(0) != 2) {
        // A line without VAT is valued again, in case its VAT came out 0 by mistake.
        const QScopedValueRollback<bool> notTyped(fNotTyped, true);
        const int current = m_curLine;
        for (int i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i].LnVatAmount != 0)
                continue;
            editLine(i);
            setLinePrice(m_lineBuffer.Price);
            postLine();
        }
        if (current >= 0 && current < m_lines.size())
            m_curLine = current;
    }
    if (m_headerState != TRecordState::Browse)
        postHeader();
}

void TDocumentCalculator::markOffered()
{
    if (m_headerState == TRecordState::Insert && m_header.InvID <= 0)
        m_offered = StoredHeaderValues(m_header);
}

bool TDocumentCalculator::Untouched() const
{
    return m_offered && m_header.InvID <= 0 && m_lines.isEmpty() && m_charges.isEmpty() && m_correlated.isEmpty()
           && m_lineState == TRecordState::Browse && StoredHeaderValues(m_header) == *m_offered;
}

bool TDocumentCalculator::Modified() const
{
    return m_changeCount > 0 || m_headerState != TRecordState::Browse || m_lineState != TRecordState::Browse;
}

void TDocumentCalculator::restoreHeader(const THeaderState& saved)
{
    m_header = saved.header;
    m_headerState = saved.state;
    m_changeCount = saved.changeCount;
}

void TDocumentCalculator::restoreDocument(const TDocumentState& saved)
{
    restoreHeader(saved.header);
    m_lines = saved.lines;
    m_charges = saved.charges;
    m_correlated = saved.correlated;
    m_lineBuffer.InvID = m_header.InvID;
}

// ---------------------------------------------------------------------------
// Header

void TDocumentCalculator::editHeader()
{
    if (m_headerState != TRecordState::Browse)
        return;
    if (m_readOnly)
        throw Error(ReadOnly);
    m_headerState = TRecordState::Edit;
}

void TDocumentCalculator::postHeader()
{
    if (m_headerState == TRecordState::Browse)
        return;
    runHeaderPostRules();
    m_headerState = TRecordState::Browse;
    ++m_changeCount;
}

TInvHeader& TDocumentCalculator::headerForEdit()
{
    editHeader();
    return m_header;
}

bool TDocumentCalculator::vatInclusive() const
{
    return m_series && m_series->UsePrice == 2 && m_series->RetailVatMode == 1;
}

double TDocumentCalculator::vatPercent(int vatCat) const
{
    if (vatCat < 0 || vatCat >= int(fVatPerc.size()))
        return 0;
    return fVatPerc[size_t(vatCat)];
}

int TDocumentCalculator::seriesInvoiceType() const
{
    return m_series ? m_series->MyData_invoiceTypeID.value_or(0) : 0;
}

std::optional<TSeriesSettings> TDocumentCalculator::seriesSettings() const
{
    if (!m_series)
        return std::nullopt;
    return TSeriesSettings{m_series->MyData_invoiceTypeID, m_series->MyData_vatExemptionCategory, m_series->isDeliveryNote};
}

void TDocumentCalculator::takeSeriesSettings(const TSeriesSettings& now)
{
    if (!m_series)
        return;
    if (!m_header.MyData_invoiceTypeID || m_header.MyData_invoiceTypeID == m_series->MyData_invoiceTypeID)
        m_header.MyData_invoiceTypeID = now.MyData_invoiceTypeID;
    if (m_header.MyData_vatExemptionCategory == m_series->MyData_vatExemptionCategory)
        m_header.MyData_vatExemptionCategory = now.MyData_vatExemptionCategory;
    m_series->MyData_invoiceTypeID = now.MyData_invoiceTypeID;
    m_series->MyData_vatExemptionCategory = now.MyData_vatExemptionCategory;
    m_series->isDeliveryNote = now.isDeliveryNote;
}

void TDocumentCalculator::setSeriesID(std::optional<int> seriesId)
{
    editHeader();
    const std::optional<int> previousId = m_header.SeriesID;
    m_header.SeriesID = seriesId;
    if (vMyDataInvType)
        return;
    GuardScope guard(vMyDataInvType);
    const std::optional<TSeriesInfo> previous = m_series;
    m_series = (seriesId && *seriesId > 0) ? m_lookups.Series(*seriesId) : std::nullopt;
    FSeriesType = m_series ? m_series->SeriesType : 0;
    seriesRules(previous, previousId);
}

void TDocumentCalculator::seriesRules(const std::optional<TSeriesInfo>& previous, std::optional<int> previousId)
{
    // A manually numbered series that transmits may not go to the provider.
    if (m_series && FMyDataRec.IsParoxos && m_series->IsManual && m_series->MyData_sendDoc == 1) {
        const int saleMv = m_series->SrSaleMv;
        const int submitType = FMyDataRec.ParoxosSubmitType;
        if (submitType == 0 || (submitType == 1 && (saleMv == 130 || saleMv == 140))
            || (submitType == 2 && (saleMv == 120 || saleMv == 150))) {
            // The choice fails: the document keeps the series it had.
            m_header.SeriesID = previousId;
            m_series = previous;
            FSeriesType = m_series ? m_series->SeriesType : 0;
            throw Error(ManualToProvider);
        }
    }
    if (m_series) {
        m_header.MyData_invoiceTypeID = m_series->MyData_invoiceTypeID;
        // A series without exemption category clears the document's.
        m_header.MyData_vatExemptionCategory = m_series->MyData_vatExemptionCategory;
    } else {
        m_header.MyData_invoiceTypeID.reset();
        m_header.MyData_vatExemptionCategory.reset();
    }
    if (!IsDerivedCommand(m_cmd))
        applyTransportDefaults();
    // The pricing mode may have changed with the series: every line is valued
    // again, the one being typed too (in place: it is not posted for it), so a
    // price typed before the change is read as the series chosen last reads it.
    refreshAllLineFields();
    if (m_lineState != TRecordState::Browse && m_lineBuffer.MtrlID)
        setLinePrice(m_lineBuffer.Price);
    if (m_lines.isEmpty())
        return;
    if (m_edition.seriesRefillsLines)
        refillLinesFromItems();
    else
        revalueLines(true);
}

void TDocumentCalculator::applyTransportDefaults()
{
    if (FSeriesType == 2) {
        // A services series carries no transport data.
        m_header.FromLoc.clear();
        m_header.DestLoc.clear();
        m_header.ShipKind.clear();
        m_header.Shipment.clear();
        if (!m_edition.plainTransport)
            m_header.MyData_movePerpose.reset();
    } else if (m_edition.plainTransport) {
        m_header.FromLoc = OurPremises;
        m_header.DestLoc = TheirPremises;
        m_header.ShipKind = ForSale;
        m_header.Shipment = ByRoad;
    } else {
        SetDefaultBranchDetails();
        if (m_header.CustID)
            SetDefaultCustBranchDetails();
        m_header.MyData_movePerpose = 1;
        m_header.Shipment = ByRoad;
    }
}

void TDocumentCalculator::refillLinesFromItems()
{
    // Each line is filled anew from its item (description, VAT category,
    // unit and, on a new document, quantity 1), keeping the price it had.
    if (m_lineState != TRecordState::Browse)
        postLine();
    for (int i = 0; i < m_lines.size(); ++i) {
        editLine(i);
        const double price = m_lineBuffer.Price;
        getMtrlDetails(m_lineBuffer.MtrlCode);
        setLinePrice(price);
        if (m_lineBuffer.LnDiscAmount.value_or(0) != 0)
            setLineDiscount(m_lineBuffer.LnDiscAmount);
        postLine();
    }
}

void TDocumentCalculator::setInvDate(const QDateTime& date)
{
    editHeader();
    m_header.InvDate = date;
    SetVatPercents();
    if (!m_lines.isEmpty() && FDoCalcTotals)
        getInvTotals();
}

void TDocumentCalculator::setLowVat(std::optional<int> lowVat)
{
    editHeader();
    m_header.LowVat = lowVat;
    // The percentages first, so that the lines are valued with the new regime.
    SetVatPercents();
    if (m_lines.isEmpty())
        return;
    if (m_edition.lowVatClearsDocumentCharge && m_header.Expences.value_or(0) > 0) {
        setExpences(std::nullopt);
        FLowVatChanged = true;
    } else {
        FLowVatChanged = false;
    }
    revalueLines(false);
    if (FDoCalcTotals)
        getInvTotals();
}

double TDocumentCalculator::discountBase() const
{
    return vatInclusive() ? m_lns.lnsTotAmntPre : m_lns.lnsTotNetAmntPre;
}

void TDocumentCalculator::setDiscPerc(std::optional<double> percent)
{
    if (percent)
        TAmountBounds::CheckPercent(*percent);
    if (m_lineState != TRecordState::Browse)
        postLine();
    editHeader();
    m_header.DiscPerc = percent;
    if (fInvDiscCalc)
        return;
    if (!m_header.DiscPerc)
        m_header.DiscPerc = 0.0;
    GuardScope guard(fInvDiscCalc);
    m_header.Discount.reset();
    getInvTotals();
    m_header.Discount = RoundAmount(*m_header.DiscPerc / 100.0 * discountBase());
    getInvTotals();
    if (!m_charges.isEmpty())
        RecalcExpAnal();
}

void TDocumentCalculator::setDiscount(std::optional<double> amount)
{
    if (amount)
        TAmountBounds::CheckAmount(*amount);
    editHeader();
    m_header.Discount = amount;
    if (fInvDiscCalc)
        return;
    if (!m_header.Discount)
        m_header.Discount = 0.0;
    GuardScope guard(fInvDiscCalc);
    m_header.DiscPerc.reset();
    getInvTotals();
    const double base = discountBase();
    if (base != 0) {
        m_header.DiscPerc = Round8(*m_header.Discount / base * 100.0);
    } else {
        // Nothing to discount yet: no percentage can be derived, and an amount
        // that no percentage carries would never reach the lines.
        m_header.DiscPerc = 0.0;
        m_header.Discount = 0.0;
    }
    getInvTotals();
    if (!m_charges.isEmpty())
        RecalcExpAnal();
}

void TDocumentCalculator::setExpences(std::optional<double> amount)
{
    if (amount)
        TAmountBounds::CheckAmount(*amount);
    editHeader();
    const TInvHeader before = m_header;
    m_header.Expences = amount;
    if (!amount) {
        m_header.ExpDesc = QString();
        m_header.ExpVatCat.reset();
    }
    getInvTotals();
    refuseTotalBeyondBounds([&] { m_header = before; });
}

void TDocumentCalculator::setExpDesc(const QString& text)
{
    editHeader();
    m_header.ExpDesc = text;
    getInvTotals();
}

void TDocumentCalculator::setExpVatCat(std::optional<int> vatCat)
{
    editHeader();
    m_header.ExpVatCat = vatCat;
    getInvTotals();
}

void TDocumentCalculator::setTax(std::optional<double> amount)
{
    if (amount)
        TAmountBounds::CheckAmount(*amount);
    editHeader();
    const TInvHeader before = m_header;
    m_header.Tax = amount;
    if (!amount)
        m_header.TaxDesc = QString();
    getInvTotals();
    refuseTotalBeyondBounds([&] { m_header = before; });
}

void TDocumentCalculator::refuseTotalBeyondBounds(const std::function<void()>& putBack)
{
    if (std::fabs(m_totals.total) <= TAmountBounds::MaxAmount)
        return;
    putBack();
    getInvTotals();
    throw Error(TAmountBounds::TotalBeyond);
}

void TDocumentCalculator::checkBounds(const TStoredTotals& totals) const
{
    for (const TInvLine& line : m_lines)
        refuseBeyondBounds(line.Qty, line.Price, line.LnDiscAmount);
    for (const TInvCharge& row : m_charges) {
        TAmountBounds::CheckAmount(row.ExpVal);
        TAmountBounds::CheckAmount(row.ExpVatVal);
    }
    for (const std::optional<double>& amount : {m_header.Expences, m_header.Tax, m_header.Discount})
        if (amount)
            TAmountBounds::CheckAmount(*amount);
    for (double total : {totals.net, totals.vat, totals.total, m_totals.total})
        TAmountBounds::CheckTotal(total);
}

// ---------------------------------------------------------------------------
// VAT percentages

void TDocumentCalculator::LoadVatPercents() { m_vatRates = m_lookups.CurrentVatRates(); }

void TDocumentCalculator::SetVatPercents()
{
    if (!m_header.InvDate.isValid() || !m_header.LowVat)
        return;
    const int lowVat = *m_header.LowVat;
    for (int i = 0; i < int(fVatPerc.size()); ++i) {
        double percent = 0;
        if (m_edition.vatByDocumentDate) {
            // The rates of the document's date, for the categories 0 to 4.
            if (lowVat < 2 && i <= 4)
                percent = m_lookups.VatPercentOn(i, m_header.InvDate, lowVat == 1);
        } else if (lowVat < 2) {
            for (const TVatRate& rate : m_vatRates) {
                if (rate.VatID == i) {
                    percent = lowVat == 1 ? rate.VatLowPercent : rate.VatPercent;
                    break;
                }
            }
        }
        fVatPerc[size_t(i)] = percent;
    }
    refreshAllLineFields();
}

// ---------------------------------------------------------------------------
// Totals

void TDocumentCalculator::SumLineTotals()
{
    // The document discount and the VAT are reckoned once per VAT category,
    // on the sums of its lines, as the stored document, its ledger rows and
    // its transmission count them: never line by line, which may differ by
    // cents.
    struct CategorySums {
        double net = 0;       // the lines' amounts
        double fAmount = 0;   // quantity × price of each line, to the cent
        double discvalue = 0; // each line's discount on that, to the cent
    };
    m_lns = TLineTotals{};
    std::map<int, CategorySums> categories;
    for (TInvLine& line : m_lines) {
        calcLineFields(line);
        CategorySums& c = categories[line.VatCat];
        const double gross = RoundAmount(line.Qty * line.Price);
        c.net += line.Amount;
        c.fAmount += gross;
        c.discvalue += RoundAmount(gross * line.LnDiscAmount.value_or(0) / 100.0);
        m_lns.lnsTotNetAmntPre += line.Amount;
        m_lns.lnsTotAmntPre += line.Amount + line.LnVatAmount;
        m_lns.lnsTotQty += line.Qty;
    }
    const double percent = m_header.DiscPerc.value_or(0);
    const bool vatIncluded = m_series && m_series->RetailVatMode == 1;
    for (const auto& [vatCat, c] : categories) {
        const double net = c.net - RoundAmount(c.net * percent / 100.0);
        // With VAT-inclusive prices the VAT is what remains of the gross after
        // the net; a category at 0 % has none.
        const double vat = vatIncluded && vatPercent(vatCat) != 0
                               ? RoundAmount(c.fAmount - c.discvalue - RoundAmount((c.fAmount - c.discvalue) * percent / 100.0) - net)
                               : RoundAmount(net * vatPercent(vatCat) / 100.0);
        m_lns.lnsTotNetAmnt += net;
        m_lns.lnsTotVat += vat;
        m_lns.lnsTotAmnt += net + vat;
    }
}

void TDocumentCalculator::SumStoredTotals()
{
    m_lns = TLineTotals{};
    for (const TVatAnalRow& row : *m_vatAnal) {
        m_lns.lnsTotNetAmnt += RoundAmount(row.NetAmount);
        m_lns.lnsTotVat += row.VatAmount;
        m_lns.lnsTotAmnt += row.TotAmount;
        m_lns.lnsTotQty += row.Qty;
    }
}

void TDocumentCalculator::publishTotals(const TInvTotals& t)
{
    m_totals = t;
    FInvNetAmnt = GreekFigure(t.net);
    FInvVatAmnt = GreekFigure(t.vat);
    FInvTaxAmnt = GreekFigure(t.charges);
    FInvTotAmnt = GreekFigure(t.total);
    FInvTotalQty = GreekFigure(t.qty);
    if (!m_quietTotals)
        BroadcastFormMessage(Msg::WM_INVOICE_TOTALS);
}

TTotalTexts TDocumentCalculator::totalTextsAsTyped() const
{
    const TDocumentCalculator* shown = this;
    std::optional<TDocumentCalculator> typed;
    if (m_lineState != TRecordState::Browse) {
        // The line posted on a copy of the document, which no one is told of.
        typed.emplace(*this);
        typed->m_quietTotals = true;
        try {
            typed->postLine();
        } catch (const DbError&) {
            throw;
        } catch (const Error&) {
            // Refused as it stands: counted as it reads all the same. The
            // posted lines' totals kept an edited line's value from before,
            // which it no longer shows.
            typed->placeEditedLine();
        }
        shown = &*typed;
    }
    return {shown->FInvNetAmnt, shown->FInvVatAmnt, shown->FInvTaxAmnt, shown->FInvTotAmnt, shown->FInvTotalQty};
}

void TDocumentCalculator::getInvTotals()
{
    if (FEditExpAnal)
        return;
    const bool fromStored =
        m_vatAnal && !m_vatAnal->isEmpty() && m_headerState == TRecordState::Browse;
    if (fromStored) {
        // A saved document shown unchanged: the totals of its stored analysis.
        SumStoredTotals();
        TInvTotals t = m_totals;
        t.net = m_lns.lnsTotNetAmnt;
        t.vat = m_lns.lnsTotVat;
        t.total = m_lns.lnsTotAmnt;
        t.qty = m_lns.lnsTotQty;
        FCalculateTotals = true;
        publishTotals(t);
        FCalculateTotals = false;
        return;
    }

    publishTotals(m_edition.discountOnDocumentSum ? totalsOfDocumentSum() : totalsOfLines());
}

TInvTotals TDocumentCalculator::totalsOfDocumentSum()
{
    // The lines as one sum; the document discount, where a document has one,
    // scales the gross by the discounted share of the net.
    SumLineTotals(); // the sums a discount or a charge is reckoned on
    TInvTotals t;
    for (const TInvLine& line : m_lines) {
        t.net += RoundAmount(line.Amount);
        t.vat += line.LnVatAmount;
        t.total += line.LnTotalAmount;
        t.qty += line.Qty;
    }
    if (t.net == 0)
        return t;
    const TInvHeader& h = m_header;
    if (h.Discount.value_or(0) > 0 || h.DiscPerc.value_or(0) > 0) {
        const double p = h.DiscPerc.value_or(0);
        t.total = (t.net - t.net * p / 100.0) * t.total / t.net;
        t.net -= RoundAmount(t.net * p / 100.0);
    }
    t.vat = t.total - t.net;
    if (!h.ExpDesc.isEmpty() && h.Expences.value_or(0) > 0) {
        const double e = RoundAmount(vatPercent(h.ExpVatCat.value_or(0)) / 100.0 * *h.Expences);
        t.vat += e;
        t.total += *h.Expences + e;
    }
    return t;
}

TInvTotals TDocumentCalculator::totalsOfLines()
{
    SumLineTotals();
    TInvTotals t;
    t.net = m_lns.lnsTotNetAmnt;
    t.total = m_lns.lnsTotAmnt;
    t.qty = m_lns.lnsTotQty;
    t.vat = m_lns.lnsTotVat;
    t.charges = 0;
    if (RoundAmount(t.net) != 0) {
        // What is due is what the document stores (its views' totals): the
        // lines, the charge rows that count in the amount due and the
        // document's own charge, with the VAT of each VAT category reckoned
        // once on its sum. The charges shown are the rows' amounts, those
        // kept apart (withholdings and the like) too.
        const TStoredTotals stored = storedTotals();
        t.vat = stored.vat;
        t.total = stored.total;
        for (const TInvCharge& row : m_charges)
            t.charges += row.ExpVal;
    } else if (!m_charges.isEmpty() && m_lookups.IsHotelWorkstation()) {
        // An accommodation-fee document: its charges are its value.
        double chargesVat = 0;
        for (const TInvCharge& row : m_charges) {
            t.charges += row.ExpVal;
            if (row.ExpVatVal > 0)
                chargesVat += row.ExpVatVal;
        }
        t.total += t.charges + chargesVat;
        t.vat += chargesVat;
    }
    return t;
}

TStoredTotals TDocumentCalculator::storedTotals()
{
    struct Category {
        double net = 0;       // the lines' amounts
        double fAmount = 0;   // quantity × price of each line, to the cent
        double discvalue = 0; // each line's discount on that, to the cent
        double taxes = 0;     // the charge rows
        double withheld = 0;  // of them, those that do not count in the amount due
        double expences = 0;  // the document's own charge
    };
    std::map<std::optional<int>, Category> categories; // none: a charge without VAT category
    for (const TInvLine& line : m_lines) {
        Category& c = categories[line.VatCat];
        const double gross = RoundAmount(line.Qty * line.Price);
        c.net += line.Amount;
        c.fAmount += gross;
        c.discvalue += RoundAmount(gross * line.LnDiscAmount.value_or(0) / 100.0);
    }
    for (const TInvCharge& row : m_charges) {
        const std::optional<TChargeInfo> charge = m_lookups.Charge(row.ExpID);
        Category& c = categories[charge ? std::optional<int>(charge->ExpVatCat) : std::nullopt];
        c.taxes += row.ExpVal;
        if (!row.ExpReducesAmount)
            c.withheld += row.ExpVal;
    }
    if (m_header.Expences.value_or(0) != 0)
        categories[m_header.ExpVatCat].expences += *m_header.Expences;

    const double percent = m_header.DiscPerc.value_or(0);
    const bool vatIncluded = m_series && m_series->RetailVatMode == 1;
    TStoredTotals t;
    for (const auto& [vatCat, c] : categories) {
        const double discount = RoundAmount(c.net * percent / 100.0);
        const double net = c.net - discount;
        const double payable = c.net + c.taxes + c.expences - discount - c.withheld;
        const double rate = vatCat ? vatPercent(*vatCat) : 0;
        const double chargesVat = RoundAmount(c.expences * rate / 100.0) + RoundAmount(c.taxes * rate / 100.0);
        const double vat = vatIncluded && rate != 0
                               ? RoundAmount(c.fAmount - c.discvalue - RoundAmount((c.fAmount - c.discvalue) * percent / 100.0) - net
                                        + RoundAmount(c.expences * rate / 100.0))
                                     + RoundAmount(c.taxes * rate / 100.0)
                               : RoundAmount(net * rate / 100.0) + chargesVat;
        t.net += net;
        t.vat += vat;
        t.total += payable + vat;
    }
    t.net = RoundAmount(t.net);
    t.vat = RoundAmount(t.vat);
    t.total = RoundAmount(t.total);
    return t;
}

void TDocumentCalculator::getVatAnal() { m_vatAnal = m_lookups.StoredVatAnalysis(m_header.InvID); }

} // namespace qv

