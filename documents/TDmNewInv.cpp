#include "documents/TDmNewInv.h"
#include "documents/TDmNewInvSupport.h"

#include "documents/TDocumentIssuer.h"
#include "documents/TExchangeLog.h"
#include "documents/TInvoiceRepository.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"

#include <QLocale>
#include <cstdlib>
#include <stdexcept>

namespace qv {

namespace {

const char* const kNoSuchCode = "Ο κωδικός δεν υπάρχει.";
const char* const kInactiveMaterial = "Το είδος δεν είναι ενεργό!";
const char* const kWrongKind = "Επιλέξατε υπηρεσία αντί για είδος\r\nή το αντίθετο!";
const char* const kNoCashierDept =
    "Πρέπει να καταχωρήσετε τμήμα ταμειακής\rστο επιλεγμένο είδος\rγια να εκτυπωθεί στην ταμειακή!";
const char* const kNoQuantity = "Παρακαλώ καταχωρήστε ποσότητα";
const char* const kNoMaterial = "Πρέπει να επιλέξετε κάποιο είδος\r\nγια να καταχωρηθεί η γραμμή.";
const char* const kZeroLine = "Προσοχή η αξία της γραμμής είναι μηδέν.\r\nΕλέγξτε την τιμή.";
const char* const kManualToProvider =
    "Δεν επιτρέπεται η αποστολή χειρόγραφων παραστατικών\r\n\r\nσε πάροχο ηλεκτρ. τιμολόγησης!";
const char* const kByRoad = "Οδικώς";

constexpr int kRetailCustomers = 1901;

using dmnewinv::GuardScope;
using dmnewinv::IsRetailInvoiceType;

double Round2(double v) { return RoundValue(v, -2); }
double Round4(double v) { return RoundValue(v, -4); }
double Round8(double v) { return RoundValue(v, -8); }


// "0.00" with the workstation's decimal separator and without a minus on zero.
QString FormatAmount(double v)
{
    double r = Round2(v);
    if (r == 0)
        r = 0;
    QString text = QString::number(r, 'f', 2);
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

} // namespace

TDmNewInv::TDmNewInv(IDocumentLookups& lookups)
    : m_lookups(lookups), m_stored(std::make_unique<TStoredDocument>())
{
    LoadVatPercents();
}

TDmNewInv::TDmNewInv(IDocumentLookups& lookups, Database& db)
    : m_lookups(lookups),
      m_db(&db),
      m_repo(std::make_unique<TInvoiceRepository>(db)),
      m_issuer(std::make_unique<TDocumentIssuer>(db)),
      m_log(std::make_unique<TExchangeLog>(db)),
      m_stored(std::make_unique<TStoredDocument>())
{
    LoadVatPercents();
}

TDmNewInv::~TDmNewInv() = default;

Database& TDmNewInv::database() const
{
    requireDatabase();
    return *m_db;
}

void TDmNewInv::requireDatabase() const
{
    if (!m_db)
        throw std::logic_error("TDmNewInv: this operation needs the database");
}

void TDmNewInv::resetDocument()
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
    *m_stored = TStoredDocument{};
    m_changeCount = 0;
    m_series.reset();
    FSeriesType = 0;
}

// ---------------------------------------------------------------------------
// Opening

void TDmNewInv::newDocument(tInvCmd cmd, const TInvHeader& header)
{
    resetDocument();
    m_cmd = cmd;
    m_header = header;
    m_headerState = TRecordState::Insert;
    m_series = (header.SeriesID && *header.SeriesID > 0) ? m_lookups.Series(*header.SeriesID) : std::nullopt;
    FSeriesType = m_series ? m_series->SeriesType : 0;
    SetVatPercents();
}

void TDmNewInv::openDocument(tInvCmd cmd, const TInvDocument& document)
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
    if (!m_lines.isEmpty() && DoCalcTotals)
        getInvTotals();
}

// ---------------------------------------------------------------------------
// Header

void TDmNewInv::ensureHeaderEdit()
{
    if (m_headerState != TRecordState::Browse)
        return;
    if (m_readOnly)
        throw Error(QStringLiteral("Cannot modify a read-only dataset"));
    m_headerState = TRecordState::Edit;
}

void TDmNewInv::editHeader() { ensureHeaderEdit(); }

void TDmNewInv::postHeader()
{
    if (m_headerState == TRecordState::Browse)
        return;
    runHeaderPostRules();
    m_headerState = TRecordState::Browse;
    ++m_changeCount;
}

TInvHeader& TDmNewInv::headerForEdit()
{
    ensureHeaderEdit();
    return m_header;
}

bool TDmNewInv::vatInclusive() const
{
    return m_series && m_series->UsePrice == 2 && m_series->RetailVatMode == 1;
}

double TDmNewInv::vatPercent(int vatCat) const
{
    if (vatCat < 0 || vatCat >= int(fVatPerc.size()))
        return 0;
    return fVatPerc[size_t(vatCat)];
}

int TDmNewInv::seriesInvoiceType() const
{
    return m_series ? m_series->MyData_invoiceTypeID.value_or(0) : 0;
}

void TDmNewInv::setSeriesID(std::optional<int> seriesId)
{
    ensureHeaderEdit();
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

void TDmNewInv::seriesRules(const std::optional<TSeriesInfo>& previous, std::optional<int> previousId)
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
            throw Error(QString::fromUtf8(kManualToProvider));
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
    if (!IsDerivedCommand(m_cmd)) {
        if (FSeriesType == 2) {
            // A services series carries no transport data.
            m_header.FromLoc.clear();
            m_header.DestLoc.clear();
            m_header.ShipKind.clear();
            m_header.Shipment.clear();
            m_header.MyData_movePerpose.reset();
        } else {
            SetDefaultBranchDetails();
            if (m_header.CustID)
                SetDefaultCustBranchDetails();
            m_header.MyData_movePerpose = 1;
            m_header.Shipment = QString::fromUtf8(kByRoad);
        }
    }
    // The pricing mode may have changed with the series: every line is valued again.
    refreshAllLineFields();
    if (!m_lines.isEmpty())
        revalueLines(true);
}

void TDmNewInv::setInvDate(const QDateTime& date)
{
    ensureHeaderEdit();
    m_header.InvDate = date;
    SetVatPercents();
    if (!m_lines.isEmpty() && DoCalcTotals)
        getInvTotals();
}

void TDmNewInv::setLowVat(std::optional<int> lowVat)
{
    ensureHeaderEdit();
    m_header.LowVat = lowVat;
    // The percentages first, so that the lines are valued with the new regime.
    SetVatPercents();
    if (m_lines.isEmpty())
        return;
    if (m_header.Expences.value_or(0) > 0) {
        setExpences(std::nullopt);
        FLowVatChanged = true;
    } else {
        FLowVatChanged = false;
    }
    revalueLines(false);
    if (DoCalcTotals)
        getInvTotals();
}

double TDmNewInv::discountBase() const
{
    return vatInclusive() ? m_lns.lnsTotAmntPre : m_lns.lnsTotNetAmntPre;
}

void TDmNewInv::setDiscPerc(std::optional<double> percent)
{
    if (m_lineState != TRecordState::Browse)
        postLine();
    ensureHeaderEdit();
    m_header.DiscPerc = percent;
    if (fInvDiscCalc)
        return;
    if (!m_header.DiscPerc)
        m_header.DiscPerc = 0.0;
    GuardScope guard(fInvDiscCalc);
    m_header.Discount.reset();
    getInvTotals();
    m_header.Discount = Round2(*m_header.DiscPerc / 100.0 * discountBase());
    getInvTotals();
    if (!m_charges.isEmpty())
        RecalcExpAnal();
}

void TDmNewInv::setDiscount(std::optional<double> amount)
{
    ensureHeaderEdit();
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

void TDmNewInv::setExpences(std::optional<double> amount)
{
    ensureHeaderEdit();
    m_header.Expences = amount;
    if (!amount) {
        m_header.ExpDesc = QString();
        m_header.ExpVatCat.reset();
    }
    getInvTotals();
}

void TDmNewInv::setExpDesc(const QString& text)
{
    ensureHeaderEdit();
    m_header.ExpDesc = text;
    getInvTotals();
}

void TDmNewInv::setExpVatCat(std::optional<int> vatCat)
{
    ensureHeaderEdit();
    m_header.ExpVatCat = vatCat;
    getInvTotals();
}

void TDmNewInv::setTax(std::optional<double> amount)
{
    ensureHeaderEdit();
    m_header.Tax = amount;
    if (!amount)
        m_header.TaxDesc = QString();
    getInvTotals();
}

// ---------------------------------------------------------------------------
// VAT percentages

void TDmNewInv::LoadVatPercents() { m_vatRates = m_lookups.CurrentVatRates(); }

void TDmNewInv::SetVatPercents()
{
    if (!m_header.InvDate.isValid() || !m_header.LowVat)
        return;
    const int lowVat = *m_header.LowVat;
    for (int i = 0; i < int(fVatPerc.size()); ++i) {
        double percent = 0;
        if (lowVat < 2) {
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
// Line values

void TDmNewInv::refreshAllLineFields()
{
    for (TInvLine& line : m_lines)
        calcLineFields(line);
    if (m_lineState != TRecordState::Browse)
        calcLineFields(m_lineBuffer);
}

void TDmNewInv::calcLineFields(TInvLine& line)
{
    if (fLineCalc)
        return;
    GuardScope guard(fLineCalc);
    if (!line.MtrlID) {
        line.LnVatPercent = line.LnVatAmount = line.LnTotalAmount = 0;
        return;
    }
    line.LnVatPercent = vatPercent(line.VatCat);
    if (vatInclusive()) {
        // The VAT is what remains of the gross after the net.
        const double disc = line.LnDiscAmount.value_or(0);
        line.LnVatAmount =
            Round2(line.Qty * line.Price) - Round2(line.Qty * line.Price * disc / 100.0) - line.Amount;
    } else {
        line.LnVatAmount = Round2(line.LnVatPercent / 100.0 * line.Amount);
    }
    line.LnTotalAmount = line.Amount + line.LnVatAmount;
}

void TDmNewInv::CalcLineAmount(TInvLine& line)
{
    const int usePrice = m_series ? m_series->UsePrice : 0;
    const int mode = m_series ? m_series->RetailVatMode : 0;
    if (usePrice == 2 && mode == 1)
        line.Amount = Round2(line.Qty * line.Price / (1 + line.LnVatPercent / 100.0));
    else if (usePrice == 2 && mode != 0)
        return; // an unknown retail mode leaves the amount as it is
    else
        line.Amount = Round2(line.Qty * line.Price);
    calcLineFields(line);
}

void TDmNewInv::applyLineDiscount(TInvLine& line)
{
    const double gross = Round2(line.Qty * line.Price);
    const double percent = line.LnDiscAmount.value_or(0);
    if (vatInclusive()) {
        const double discount = Round2(line.Qty * line.Price * percent / 100.0);
        line.Amount = Round2((gross - discount) / (1 + line.LnVatPercent / 100.0));
    } else {
        line.Amount = Round2(gross - percent / 100.0 * gross);
    }
    calcLineFields(line);
}

// ---------------------------------------------------------------------------
// Line editing

void TDmNewInv::requireLineEdit(const char* what) const
{
    if (m_lineState == TRecordState::Browse)
        throw std::logic_error(std::string("TDmNewInv::") + what + ": no line is being edited");
}

TInvLine& TDmNewInv::editedLine() { return m_lineBuffer; }

const TInvLine& TDmNewInv::currentLine() const
{
    static const TInvLine none;
    if (m_lineState != TRecordState::Browse)
        return m_lineBuffer;
    if (m_curLine >= 0 && m_curLine < m_lines.size())
        return m_lines[m_curLine];
    return none;
}

void TDmNewInv::appendLine()
{
    if (m_lineState != TRecordState::Browse)
        postLine();
    ensureHeaderEdit();
    m_lineBuffer = TInvLine{};
    m_lineBuffer.InvID = m_header.InvID;
    m_editIndex = -1;
    m_lineState = TRecordState::Insert;
}

void TDmNewInv::editLine(int index)
{
    if (m_lineState == TRecordState::Edit && m_editIndex == index)
        return;
    if (m_lineState != TRecordState::Browse)
        postLine();
    if (index < 0 || index >= m_lines.size())
        throw std::out_of_range("TDmNewInv::editLine: no such line");
    ensureHeaderEdit();
    m_lineBuffer = m_lines[index];
    m_editIndex = index;
    m_curLine = index;
    m_lineState = TRecordState::Edit;
}

void TDmNewInv::cancelLine()
{
    m_lineState = TRecordState::Browse;
    m_editIndex = -1;
}

void TDmNewInv::setLineMtrlCode(const QString& code)
{
    requireLineEdit("setLineMtrlCode");
    const QString previous = m_lineBuffer.MtrlCode;
    m_lineBuffer.MtrlCode = code;
    if (code.isEmpty() || code == QLatin1String("0") || FpCustNameCalc)
        return;
    try {
        getMtrlDetails(code);
    } catch (...) {
        m_lineBuffer.MtrlCode = previous;
        throw;
    }
    if (niRepeatedInvLine)
        setLineQty(1);
}

void TDmNewInv::getMtrlDetails(const QString& code)
{
    requireLineEdit("getMtrlDetails");
    GuardScope filling(FpCustNameCalc);

    // Every refusal comes before the line is touched, so it keeps what it had.
    const std::optional<TMaterialInfo> found = m_lookups.FindMaterial(code);
    if (!found)
        throw Error(QString::fromUtf8(kNoSuchCode));
    const TMaterialInfo& m = *found;
    if (!m.IsActive)
        throw Error(QString::fromUtf8(kInactiveMaterial));
    if (m.Kind != FSeriesType)
        throw Error(QString::fromUtf8(kWrongKind));
    if (m_lookups.CashierType() > 0 && m_series && m_series->InvSigned &&
        (m_series->SrSaleMv == 120 || m_series->SrSaleMv == 150 || m_series->SrSaleMv == 160) &&
        !m.Cashier_DeptNum)
        throw Error(QString::fromUtf8(kNoCashierDept));

    TInvLine& line = editedLine();
    line.MtrlCode = m.MtrlCode;
    line.MtrlDesc = (m_series && m_series->UseMtrlDesc2) ? m.MtrlDesc2 : m.MtrlDesc;
    line.MtrType = m.MtrType;
    // The line's charge follows its material: a material without one (or a fee
    // item, whose charge is found through the material) leaves none behind.
    if (m.ExpID && line.MtrType == 0)
        line.ExpID = m.ExpID;
    else
        line.ExpID.reset();
    calcLineFields(line);

    if (m.MtrType > 0) {
        setLinePrice(0);
    } else {
        const int usePrice = m_series ? m_series->UsePrice : 0;
        const int zone = FPriceCatg >= 1 ? FPriceCatg % 100 : 0;
        const bool hasZone = zone >= 1 && zone <= 12;
        switch (usePrice) {
        case 0:
            setLinePrice(0);
            break;
        case 1:
            setLinePrice(hasZone ? m.PriceZone[size_t(zone - 1)] : m.Price);
            break;
        case 2:
            setLinePrice(hasZone ? m.PriceRetZone[size_t(zone - 1)] : m.PriceRet);
            break;
        default:
            break;
        }
    }

    line.MtrlID = m.MtrlID;
    line.VatCat = m.VatCat;
    line.Shortcut = m.Shortcut;
    calcLineFields(line);

    double qty = 1;
    if (m_lookups.IsHotelWorkstation() && m_header.HotelStartDate.isValid() && m_header.HotelEndDate.isValid())
        qty = double(std::llabs(m_header.HotelStartDate.secsTo(m_header.HotelEndDate)) / 86400);
    setLineQty(qty);
}

void TDmNewInv::lineValueChanged(TInvLine& line, bool revalueAmount)
{
    calcLineFields(line);
    if (fLineCalc || fLineAmountCalc)
        return;
    GuardScope guard(fLineAmountCalc);
    if (revalueAmount)
        CalcLineAmount(line);
    applyLineDiscount(line);
}

void TDmNewInv::setLineQty(double qty)
{
    requireLineEdit("setLineQty");
    TInvLine& line = editedLine();
    line.Qty = qty;
    lineValueChanged(line, true);
}

void TDmNewInv::setLinePrice(double price)
{
    requireLineEdit("setLinePrice");
    TInvLine& line = editedLine();
    line.Price = price;
    lineValueChanged(line, true);
}

void TDmNewInv::setLineDiscount(std::optional<double> percent)
{
    requireLineEdit("setLineDiscount");
    TInvLine& line = editedLine();
    line.LnDiscAmount = percent;
    lineValueChanged(line, false);
}

void TDmNewInv::setLineAmount(double amount)
{
    requireLineEdit("setLineAmount");
    TInvLine& line = editedLine();
    line.Amount = amount;
    calcLineFields(line);
    if (fLineCalc || fLineAmountCalc)
        return;
    GuardScope guard(fLineAmountCalc);
    // Without a quantity no unit price follows from the amount; the price
    // stays and the amount is valued from it.
    if (line.Qty != 0)
        line.Price = Round4(amount / line.Qty);
    line.LnDiscAmount.reset();
    calcLineFields(line);
    CalcLineAmount(line);
}

TInvLine& TDmNewInv::lineForEdit()
{
    requireLineEdit("lineForEdit");
    return m_lineBuffer;
}

void TDmNewInv::setLineMtrlDesc(const QString& text)
{
    requireLineEdit("setLineMtrlDesc");
    editedLine().MtrlDesc = text;
}

void TDmNewInv::postLine()
{
    if (m_lineState == TRecordState::Browse)
        return;
    TInvLine& line = editedLine();
    calcLineFields(line);

    // A line whose VAT came out 0 although its category carries VAT is valued again.
    if (line.LnVatAmount == 0 && line.LnVatPercent > 0)
        setLinePrice(line.Price);
    if (line.MtrlID && line.Qty == 0)
        throw Error(QString::fromUtf8(kNoQuantity));
    if (!line.MtrlID)
        throw Error(QString::fromUtf8(kNoMaterial));
    if (CheckZeroPrice) {
        if (line.MtrType > 0) {
            setLinePrice(0);
        } else {
            const bool movesValue = m_series && m_series->SrValMv != 0;
            if (movesValue && !IsRetailInvoiceType(seriesInvoiceType()) && !FCancelZeroAmnt &&
                m_cmd != tInvCmd::cmtransDaToInvo && line.LnTotalAmount == 0)
                throw Error(QString::fromUtf8(kZeroLine));
        }
    }

    if (line.InvLineID == 0)
        line.InvLineID = m_lookups.NextVal(QStringLiteral("InvLineID"));

    const bool inserted = m_lineState == TRecordState::Insert;
    if (inserted) {
        m_lines.append(line);
        m_curLine = int(m_lines.size()) - 1;
    } else {
        m_lines[m_editIndex] = line;
        m_curLine = m_editIndex;
    }
    m_lineState = TRecordState::Browse;
    m_editIndex = -1;
    m_linesInserted = inserted;
    m_linesEdited = !inserted;
    afterLinePosted(inserted);
}

void TDmNewInv::deleteLine(int index)
{
    if (m_lineState != TRecordState::Browse)
        cancelLine();
    if (index < 0 || index >= m_lines.size())
        throw std::out_of_range("TDmNewInv::deleteLine: no such line");
    const TInvLine line = m_lines[index];
    beforeLineDeleted(line);
    m_lines.removeAt(index);
    ensureHeaderEdit();
    m_curLine = int(m_lines.size()) - 1;
    afterLinesChanged();
}

void TDmNewInv::revalueLines(bool runDiscountHandler)
{
    if (m_lineState != TRecordState::Browse)
        postLine();
    for (int i = 0; i < m_lines.size(); ++i) {
        editLine(i);
        setLinePrice(m_lineBuffer.Price);
        if (runDiscountHandler && m_lineBuffer.LnDiscAmount.value_or(0) != 0)
            setLineDiscount(m_lineBuffer.LnDiscAmount);
        postLine();
    }
}

// ---------------------------------------------------------------------------
// Charges that lines bring

bool TDmNewInv::isWithholding(const TChargeInfo& charge)
{
    return charge.MyData_ExpType.value_or(0) == 1 && charge.MyData_ExpCatId.value_or(0) == 3;
}

bool TDmNewInv::withholdingApplies(const TInvLine& line) const
{
    return line.Amount > 300 && FCustAcnID != kRetailCustomers && !IsRetailInvoiceType(seriesInvoiceType());
}

int TDmNewInv::findChargeRow(int expId) const
{
    for (int i = 0; i < m_charges.size(); ++i)
        if (m_charges[i].ExpID == expId)
            return i;
    return -1;
}

void TDmNewInv::AddLineFeeCharge(int expId, double expVal) { appendCharge(expId, expVal); }

void TDmNewInv::AddLineCharge(int expId, double expVal) { appendCharge(expId, expVal); }

void TDmNewInv::afterLinePosted(bool inserted)
{
    const TInvLine line = m_lines[m_curLine];
    if (line.MtrType > 0) {
        // Fee item: its charge is counted per unit.
        const std::optional<TMaterialInfo> m = m_lookups.FindMaterial(line.MtrlCode);
        if (m && m->ExpID) {
            const double value = Round2(line.Qty * m->MtrExpVal);
            if (inserted) {
                AddLineFeeCharge(*m->ExpID, value);
            } else {
                const int row = findChargeRow(*m->ExpID);
                if (row >= 0) {
                    m_charges[row].ExpVal = value;
                    postChargeRow(m_charges[row]);
                }
            }
        }
    } else if (line.MtrType == 0 && line.ExpID) {
        const int expId = *line.ExpID;
        const std::optional<TChargeInfo> charge = m_lookups.Charge(expId);
        const bool withholding = charge && isWithholding(*charge);
        const std::optional<TMaterialInfo> m = m_lookups.FindMaterial(line.MtrlCode);
        const double value = Round2(line.Qty * (m ? m->MtrExpVal : 0));
        const int row = findChargeRow(expId);
        if (inserted) {
            if (withholding) {
                if (withholdingApplies(line))
                    AddLineCharge(expId, value);
            } else if (!(IsDerivedCommand(m_cmd) && m_series && m_series->SpecialInvoiceType == 1)) {
                AddLineCharge(expId, value);
            }
        } else if (row >= 0) {
            // A withholding that no longer applies to the line goes.
            if (withholding && !withholdingApplies(line)) {
                removeChargeRow(row);
            } else {
                m_charges[row].ExpVal = value;
                postChargeRow(m_charges[row]);
            }
        } else if (!withholding || withholdingApplies(line)) {
            AddLineCharge(expId, value);
        }
    }
    afterLinesChanged();
}

void TDmNewInv::beforeLineDeleted(const TInvLine& line)
{
    if (line.MtrType > 0) {
        const std::optional<TMaterialInfo> m = m_lookups.FindMaterial(line.MtrlCode);
        if (m && line.MtrlID && m->MtrlID == *line.MtrlID && m->ExpID) {
            const int row = findChargeRow(*m->ExpID);
            if (row >= 0)
                removeChargeRow(row);
        }
    } else if (line.MtrType == 0 && line.ExpID) {
        const int row = findChargeRow(*line.ExpID);
        if (row >= 0)
            removeChargeRow(row);
    }
}

void TDmNewInv::afterLinesChanged()
{
    const double percent = m_header.DiscPerc.value_or(0);
    if (percent > 0) {
        // Clear and set the percentage again, so the discount amount follows the new lines.
        setDiscPerc(std::nullopt);
        if (!m_charges.isEmpty())
            RecalcExpAnal();
        getInvTotals();
        setDiscPerc(percent);
    } else {
        if (!m_charges.isEmpty())
            RecalcExpAnal();
        getInvTotals();
    }
}

// ---------------------------------------------------------------------------
// Charge rows

void TDmNewInv::appendCharge(int expId, double expVal) { appendCharge(expId, expVal, -1); }

void TDmNewInv::appendCharge(int expId, double expVal, int expType)
{
    ensureHeaderEdit();
    TInvCharge row;
    row.InvId = m_header.InvID;
    // The counter goes down when a row is deleted, so after a deletion in the
    // middle its next value may belong to a row still there; a number is never
    // given twice, since the rows of a document are stored by it.
    bool taken = true;
    while (taken) {
        row.ExpAnalLineID = ++FExpAnalLineNum;
        taken = false;
        for (const TInvCharge& other : m_charges)
            taken = taken || other.ExpAnalLineID == row.ExpAnalLineID;
    }
    row.ExpID = expId;
    if (const std::optional<TChargeInfo> charge = m_lookups.Charge(expId)) {
        row.ExpType = charge->ExpType;
        row.ExpReducesAmount = charge->ExpReducesAmount;
        row.ExpName = charge->ExpName;
    }
    if (expType >= 0)
        row.ExpType = expType;
    row.ExpVal = expVal;
    m_charges.append(row);
    postChargeRow(m_charges.last());
}

void TDmNewInv::editCharge(int index, int expId, double expVal)
{
    if (index < 0 || index >= m_charges.size())
        throw std::out_of_range("TDmNewInv::editCharge: no such charge row");
    TInvCharge& row = m_charges[index];
    if (row.ExpID != expId) {
        row.ExpID = expId;
        if (const std::optional<TChargeInfo> charge = m_lookups.Charge(expId)) {
            row.ExpType = charge->ExpType;
            row.ExpReducesAmount = charge->ExpReducesAmount;
            row.ExpName = charge->ExpName;
        }
    }
    row.ExpVal = expVal;
    postChargeRow(row);
}

void TDmNewInv::deleteCharge(int index)
{
    if (index < 0 || index >= m_charges.size())
        throw std::out_of_range("TDmNewInv::deleteCharge: no such charge row");
    removeChargeRow(index);
}

void TDmNewInv::removeChargeRow(int index)
{
    m_charges.removeAt(index);
    --FExpAnalLineNum;
    ensureHeaderEdit();
    getInvTotals();
}

void TDmNewInv::postChargeRow(TInvCharge& row)
{
    CalcChargeValue(row);
    ensureHeaderEdit();
    getInvTotals();
}

void TDmNewInv::CalcChargeValue(TInvCharge& row)
{
    row.ExpVatVal = 0;
    const std::optional<TChargeInfo> charge = m_lookups.Charge(row.ExpID);
    if (!charge)
        return;
    switch (charge->ExpCalcMethod) {
    case 1:
        row.ExpVal = Round2(charge->ExpVal);
        break;
    case 2: {
        const TInvLine* carrier = nullptr;
        for (const TInvLine& line : m_lines) {
            if (line.MtrType == 0 && line.ExpID && *line.ExpID == row.ExpID) {
                carrier = &line;
                break;
            }
        }
        if (carrier) {
            row.ExpVal = Round2(charge->ExpVal / 100.0 * carrier->Amount);
        } else {
            SumLineTotals();
            row.ExpVal = Round2(m_lns.lnsTotNetAmnt * charge->ExpVal / 100.0);
        }
        break;
    }
    default: // valued on the document: kept as entered
        break;
    }
    if (charge->ExpVatCat > 0)
        row.ExpVatVal = Round2(vatPercent(charge->ExpVatCat) / 100.0 * row.ExpVal);
}

void TDmNewInv::RecalcExpAnal()
{
    {
        GuardScope suspendTotals(FEditExpAnal);
        for (int i = 0; i < m_charges.size(); ++i)
            postChargeRow(m_charges[i]);
    }
    getInvTotals();
}

void TDmNewInv::addCorrelated(qint64 mark)
{
    for (const TInvCorrelated& row : m_correlated)
        if (row.MARK == mark)
            return;
    ensureHeaderEdit();
    m_correlated.append(TInvCorrelated{m_header.InvID, mark});
}

// ---------------------------------------------------------------------------
// Totals

void TDmNewInv::SumLineTotals()
{
    m_lns = TLineTotals{};
    const bool noDiscount = m_header.Discount.value_or(0) == 0 && m_header.DiscPerc.value_or(0) == 0;
    const double percent = m_header.DiscPerc.value_or(0);
    for (TInvLine& line : m_lines) {
        calcLineFields(line);
        if (noDiscount) {
            m_lns.lnsTotNetAmnt += Round2(line.Amount);
            m_lns.lnsTotVat += line.LnVatAmount;
            m_lns.lnsTotAmnt += line.LnTotalAmount;
            m_lns.lnsTotNetAmntPre += line.Amount;
            m_lns.lnsTotAmntPre += line.LnTotalAmount;
        } else {
            // The document discount is spread over the lines by its percentage.
            const double net = Round2(line.Amount) - Round2(line.Amount * percent / 100.0);
            const double vat = Round2(line.LnVatPercent / 100.0 * net);
            m_lns.lnsTotNetAmnt += net;
            m_lns.lnsTotVat += vat;
            m_lns.lnsTotAmnt += net + vat;
            m_lns.lnsTotNetAmntPre += line.Amount;
            m_lns.lnsTotAmntPre += line.Amount + line.LnVatAmount;
        }
        m_lns.lnsTotQty += line.Qty;
    }
}

void TDmNewInv::SumStoredTotals()
{
    m_lns = TLineTotals{};
    for (const TVatAnalRow& row : *m_vatAnal) {
        m_lns.lnsTotNetAmnt += Round2(row.NetAmount);
        m_lns.lnsTotVat += row.VatAmount;
        m_lns.lnsTotAmnt += row.TotAmount;
        m_lns.lnsTotQty += row.Qty;
    }
}

void TDmNewInv::publishTotals(const TInvTotals& t)
{
    m_totals = t;
    FInvNetAmnt = FormatAmount(t.net);
    FInvVatAmnt = FormatAmount(t.vat);
    FInvTaxAmnt = FormatAmount(t.charges);
    FInvTotAmnt = FormatAmount(t.total);
    FInvTotalQty = FormatAmount(t.qty);
    BroadcastFormMessage(Msg::WM_INVOICE_TOTALS);
}

void TDmNewInv::getInvTotals()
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
        calculateTotals = true;
        publishTotals(t);
        calculateTotals = false;
        return;
    }

    SumLineTotals();
    TInvTotals t;
    t.net = m_lns.lnsTotNetAmnt;
    t.total = m_lns.lnsTotAmnt;
    t.qty = m_lns.lnsTotQty;
    t.vat = m_lns.lnsTotVat;
    t.charges = 0;
    if (Round2(t.net) != 0) {
        t.vat = t.total - t.net;
        // Charges that count in the amount due add their amount and VAT to the
        // total; the others (withholdings and the like) only show as charges.
        double includedAmount = 0, includedVat = 0, otherAmount = 0;
        for (const TInvCharge& row : m_charges) {
            if (row.ExpReducesAmount) {
                includedAmount += row.ExpVal;
                if (row.ExpVatVal > 0)
                    includedVat += row.ExpVatVal;
            } else {
                otherAmount += row.ExpVal;
            }
        }
        t.total += includedAmount + includedVat;
        t.vat += includedVat;
        t.charges = includedAmount + otherAmount;
        // The single document-level charge, with the VAT of its category.
        if (!m_header.ExpDesc.isEmpty() && m_header.Expences.value_or(0) > 0) {
            const double expences = *m_header.Expences;
            const double e = Round2(vatPercent(m_header.ExpVatCat.value_or(0)) / 100.0 * expences);
            t.total += expences + e;
            t.vat += e;
        }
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
    publishTotals(t);
}

void TDmNewInv::getVatAnal() { m_vatAnal = m_lookups.StoredVatAnalysis(m_header.InvID); }

} // namespace qv
