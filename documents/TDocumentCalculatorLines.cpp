/*
 * Values the lines of an invoice-like document and keeps its charge rows and totals in step with
 * them. One line at a time is edited, in m_lineBuffer: a setter checks the limits, revalues net,
 * VAT and total, and takes its change back if the document total would go too high. Posting checks
 * the buffer, copies it into m_lines, brings the charge rows that depend on the line up to date
 * and then refreshes discount and totals. Guard flags such as fLineCalc, fLineAmountCalc and
 * FEditExpAnal keep these steps from setting each other off, and fNotTyped lifts the total check
 * while the program itself revalues.
 */
#include "documents/TDocumentCalculator.h"
#include "documents/TDmNewInvSupport.h"

#include "shell/app/ChargeShapes.h"
#include "shell/app/DocumentKinds.h"
#include "shell/core/AmountBounds.h"
#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"

#include <QScopedValueRollback>
#include <cstdlib>
#include <stdexcept>

namespace qv {

namespace {


// Compared with FCustAcnID in withholdingApplies: a document on this account brings no
// withholding, whatever its lines amount to.
constexpr int kRetailCustomers = 1901;

using dmnewinv::GuardScope;
using dmnewinv::IsRetailInvoiceType;


} // namespace

// ---------------------------------------------------------------------------
// Line values

void TDocumentCalculator::refreshAllLineFields()
{
    for (TInvLine& line : m_lines)
        calcLineFields(line);
    // The buffer is a separate copy of the line, so the loop over m_lines does not reach it. In
    // Browse it only holds a leftover and is skipped.
    if (m_lineState != TRecordState::Browse)
        calcLineFields(m_lineBuffer);
}

// Derives VAT percent, VAT and total from VatCat and the net Amount, which it never changes. With
// VAT on top, a net of 100 at 24 % gives VAT 24 and total 124. With VAT included, quantity 2 at 62
// has a gross of 124, so a net of 100 leaves 24 as VAT.
void TDocumentCalculator::calcLineFields(TInvLine& line)
{
    if (fLineCalc)
        return;
    GuardScope guard(fLineCalc);
    // Without a material the line counts as 0 in VAT and total even when Amount is set.
    // getMtrlDetails relies on the id being filled in before the line is finally valued.
    if (!line.MtrlID) {
        line.LnVatPercent = line.LnVatAmount = line.LnTotalAmount = 0;
        return;
    }
    line.LnVatPercent = vatPercent(line.VatCat);
    if (vatInclusive()) {
        // The VAT is what remains of the gross after the net.
        line.LnVatAmount = inclusiveGross(line) - line.Amount;
    } else {
        line.LnVatAmount = RoundAmount(line.LnVatPercent / 100.0 * line.Amount);
    }
    line.LnTotalAmount = line.Amount + line.LnVatAmount;
}

// LnDiscAmount is a percentage here, and none counts as 0. Quantity 3 at 9.99 with 10 % gives
// 29.97 less 3.00, so 26.97.
double TDocumentCalculator::inclusiveGross(const TInvLine& line)
{
    // The discount is reckoned on the line's value to the cent, as the
    // document's views reckon it: the line's net and VAT both come from this
    // one gross, so neither goes below zero, and a line at 0 % has no VAT.
    const double gross = RoundAmount(line.Qty * line.Price);
    return gross - RoundAmount(gross * line.LnDiscAmount.value_or(0) / 100.0);
}

// Sets the net from quantity and price. The VAT-inclusive branch divides by LnVatPercent, so
// calcLineFields must have run for the current VAT category; a gross of 124 at 24 % gives 100. The
// plain branch leaves the discount out, and applyLineDiscount takes it off afterwards.
void TDocumentCalculator::CalcLineAmount(TInvLine& line)
{
    const int usePrice = m_series ? m_series->UsePrice : 0;
    const int mode = m_series ? m_series->RetailVatMode : 0;
    if (usePrice == 2 && mode == 1)
        line.Amount = RoundAmount(inclusiveGross(line) / (1 + line.LnVatPercent / 100.0));
    else if (usePrice == 2 && mode != 0)
        return; // an unknown retail mode leaves the amount as it is
    else
        line.Amount = RoundAmount(line.Qty * line.Price);
    calcLineFields(line);
}

// Starts again from quantity and price, not from the present Amount, so repeated calls take the
// discount only once and clearing it brings the full amount back.
void TDocumentCalculator::applyLineDiscount(TInvLine& line)
{
    if (vatInclusive()) {
        line.Amount = RoundAmount(inclusiveGross(line) / (1 + line.LnVatPercent / 100.0));
    } else {
        line.Amount = AmountLessPercent(RoundAmount(line.Qty * line.Price), line.LnDiscAmount.value_or(0));
    }
    calcLineFields(line);
}

// ---------------------------------------------------------------------------
// Line editing

void TDocumentCalculator::requireLineEdit(const char* what) const
{
    // Outside an edit the buffer holds no live line, so a write to it would be lost. This is a
    // calling mistake, hence logic_error and not the Error used for refused input.
    if (m_lineState == TRecordState::Browse)
        throw std::logic_error(std::string("TDocumentCalculator::") + what + ": no line is being edited");
}

TInvLine& TDocumentCalculator::editedLine() { return m_lineBuffer; }

// Gives the buffer during an edit, otherwise the posted line at m_curLine. The reference into
// m_lines holds only until that list changes.
const TInvLine& TDocumentCalculator::currentLine() const
{
    // Static, so the reference stays valid when there is no current line, as when m_curLine is -1
    // after the last line was deleted.
    static const TInvLine none;
    if (m_lineState != TRecordState::Browse)
        return m_lineBuffer;
    if (m_curLine >= 0 && m_curLine < m_lines.size())
        return m_lines[m_curLine];
    return none;
}

// An open line is posted first. If its checks throw, that line stays in edit and no new one is
// started.
void TDocumentCalculator::appendLine()
{
    if (m_lineState != TRecordState::Browse)
        postLine();
    editHeader();
    m_lineBuffer = TInvLine{};
    m_lineBuffer.InvID = m_header.InvID;
    // A new line has no place in m_lines yet. With -1, totalBeyondBounds finds no old value to
    // take off.
    m_editIndex = -1;
    m_lineState = TRecordState::Insert;
}

// Opening the line that is already in edit does nothing, so values typed so far are not
// overwritten by the posted copy.
void TDocumentCalculator::editLine(int index)
{
    if (m_lineState == TRecordState::Edit && m_editIndex == index)
        return;
    if (m_lineState != TRecordState::Browse)
        postLine();
    // Tested after the post, because posting an inserted line makes the list longer: with three
    // posted lines and a fourth in the buffer, index 3 becomes valid here.
    if (index < 0 || index >= m_lines.size())
        throw std::out_of_range("TDocumentCalculator::editLine: no such line");
    editHeader();
    m_lineBuffer = m_lines[index];
    m_editIndex = index;
    m_curLine = index;
    m_lineState = TRecordState::Edit;
}

// Edits touch only the buffer, so leaving the edit state is enough to drop them. m_lines and the
// charge rows were not changed.
void TDocumentCalculator::cancelLine()
{
    m_lineState = TRecordState::Browse;
    m_editIndex = -1;
}

// An empty code or "0" is stored without a lookup and leaves the rest of the line alone. The same
// holds while FpCustNameCalc is up, which keeps a fill in progress from starting another.
void TDocumentCalculator::setLineMtrlCode(const QString& code)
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
    // Comes after the fill, so it overrides the quantity that getMtrlDetails chose.
    if (FRepeatedInvLine)
        setLineQty(1);
}

// Fills the edited line from the material: description, charge, price, id, VAT category and lastly
// quantity. Price and quantity go through their setters, so limits and revaluation apply to them
// too.
void TDocumentCalculator::getMtrlDetails(const QString& code)
{
    requireLineEdit("getMtrlDetails");
    GuardScope filling(FpCustNameCalc);

    // Every refusal comes before the line is touched, so it keeps what it had.
    const std::optional<TMaterialInfo> found = m_lookups.FindMaterial(code);
    if (!found)
        throw Error(NoSuchCode);
    const TMaterialInfo& m = *found;
    // Without the full item rules the checks on activity, kind and cashier department do not
    // apply, and the shorter fill is used.
    if (!m_edition.fullItemRules) {
        fillItemOnly(m, code);
        return;
    }
    if (!m.IsActive)
        throw Error(InactiveMaterial);
    if (m.Kind != FSeriesType)
        throw Error(WrongKind);
    // With a cashier type set, the three receipt kinds of a signed series need a material that has
    // a department number. Other documents take the material without one.
    if (m_lookups.CashierType() > 0 && m_series && m_series->InvSigned &&
        (m_series->SrSaleMv == SaleKind::RetailReceipt || m_series->SrSaleMv == SaleKind::ReturnReceipt
         || m_series->SrSaleMv == SaleKind::Cancellation) &&
        !m.Cashier_DeptNum)
        throw Error(NoCashierDept);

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

    const int usePrice = m_series ? m_series->UsePrice : 0;
    // A fee item is priced 0 because its value reaches the document through a charge row; see
    // afterLinePosted. A UsePrice outside 0 to 2 leaves the price as it is.
    if (m.MtrType > 0)
        setLinePrice(0);
    else if (usePrice >= 0 && usePrice <= 2)
        setLinePrice(itemPrice(m));

    // On a new line the price was set while there was no id, so VAT percent and total were still
    // 0. Once id and VAT category are in, the fields can be worked out, and setLineQty below
    // values the net again with the right percentage.
    line.MtrlID = m.MtrlID;
    line.VatCat = m.VatCat;
    line.Shortcut = m.Shortcut;
    calcLineFields(line);

    double qty = 1;
    if (const std::optional<int> nights = stayNights(); nights && m_lookups.IsHotelWorkstation())
        qty = *nights;
    setLineQty(qty);
}

// Counts by calendar date and ignores the time of day: 10 June to 13 June is 3. The absolute value
// gives the same for swapped dates, and a missing date gives no value at all.
std::optional<int> TDocumentCalculator::stayNights() const
{
    if (!m_header.HotelStartDate.isValid() || !m_header.HotelEndDate.isValid())
        return std::nullopt;
    return int(std::llabs(m_header.HotelStartDate.date().daysTo(m_header.HotelEndDate.date())));
}

// Every line is edited and posted in turn, so its charge rows and the totals follow the new
// quantity.
void TDocumentCalculator::setLinesQtyToStay()
{
    const std::optional<int> nights = stayNights();
    if (!nights || *nights < 1)
        return; // a stay of no night leaves the quantities as they are
    // The loop sees posted lines only; posting the open one first gives it the nights as well.
    if (m_lineState != TRecordState::Browse)
        postLine();
    for (int i = 0; i < m_lines.size(); ++i) {
        editLine(i);
        setLineQty(*nights);
        postLine();
    }
}

// Keeps the code as it was asked for, and does not write MtrType or ExpID, unlike the full fill.
void TDocumentCalculator::fillItemOnly(const TMaterialInfo& m, const QString& code)
{
    TInvLine& line = editedLine();
    line.MtrlCode = code;
    line.MtrlDesc = m.MtrlDesc;
    setLinePrice(itemPrice(m));
    line.MtrlID = m.MtrlID;
    line.VatCat = m.VatCat;
    line.Shortcut = m.Shortcut;
    calcLineFields(line);
    // A further line comes with quantity 1; the first one keeps what it has.
    if (!m_lines.isEmpty() && m_cmd != tInvCmd::cmcopyInvo && m_cmd != tInvCmd::cmcancelInvo)
        setLineQty(1);
}

// The series decides between the Price and PriceRet families; without a series, or with another
// UsePrice, the price is 0.
double TDocumentCalculator::itemPrice(const TMaterialInfo& m) const
{
    // The zone is the last two digits of the category: 203 gives zone 3, stored at index 2. 113
    // gives 13, which is no zone, so the base price is used.
    const int zone = FPriceCatg >= 1 ? FPriceCatg % 100 : 0;
    const bool hasZone = zone >= 1 && zone <= 12;
    switch (m_series ? m_series->UsePrice : 0) {
    case 1:
        return hasZone ? m.PriceZone[size_t(zone - 1)] : m.Price;
    case 2:
        return hasZone ? m.PriceRetZone[size_t(zone - 1)] : m.PriceRet;
    default:
        return 0;
    }
}

// Common path after a change of quantity, price or discount. The flag keeps the amount steps from
// starting again inside themselves.
void TDocumentCalculator::lineValueChanged(TInvLine& line, bool revalueAmount)
{
    // Must come first, since both amount steps may divide by the VAT percent it sets.
    calcLineFields(line);
    if (fLineCalc || fLineAmountCalc)
        return;
    GuardScope guard(fLineAmountCalc);
    if (revalueAmount)
        CalcLineAmount(line);
    // Runs in both cases and has the last word on Amount, because the plain branch of
    // CalcLineAmount ignores the discount.
    applyLineDiscount(line);
}

// Runs before a setter stores anything, so a value refused here needs no undoing. The discount is
// checked against the line's rounded value before discount.
void TDocumentCalculator::refuseBeyondBounds(double qty, double price, std::optional<double> discount)
{
    TAmountBounds::CheckLineValue(qty, price);
    if (discount)
        TAmountBounds::CheckLineDiscount(RoundAmount(qty * price), *discount);
}

bool TDocumentCalculator::totalBeyondBounds(const TInvLine& line) const
{
    // The document's total as this line's post would make it, from the
    // posted lines' total: the field is refused before the line is left. A
    // revaluation of every line changes nothing the user typed (fNotTyped);
    // the save checks the exact totals (checkBounds) whatever road wrote them.
    if (fNotTyped)
        return false;
    // m_totals.total already contains the posted version of an edited line, so that is taken off
    // first: 500 with an old line of 100 and a new one of 150 gives 550. An inserted line replaces
    // nothing.
    const double replaced = m_lineState == TRecordState::Edit && m_editIndex >= 0 && m_editIndex < m_lines.size()
                                ? m_lines[m_editIndex].LnTotalAmount
                                : 0.0;
    return std::fabs(m_totals.total - replaced + line.LnTotalAmount) > TAmountBounds::MaxAmount;
}

// The effect on the document total is known only after revaluation, so the quantity is stored,
// valued and tested. On refusal the old one is put back and valued again before the throw.
void TDocumentCalculator::setLineQty(double qty)
{
    requireLineEdit("setLineQty");
    TInvLine& line = editedLine();
    refuseBeyondBounds(qty, line.Price, line.LnDiscAmount);
    const double before = line.Qty;
    line.Qty = qty;
    lineValueChanged(line, true);
    if (totalBeyondBounds(line)) {
        line.Qty = before;
        lineValueChanged(line, true);
        throw Error(TAmountBounds::TotalBeyond);
    }
}

// Works like setLineQty. It is also called with the price unchanged, by checkEditedLine and
// revalueLines, just to have the line valued again.
void TDocumentCalculator::setLinePrice(double price)
{
    requireLineEdit("setLinePrice");
    TInvLine& line = editedLine();
    refuseBeyondBounds(line.Qty, price, line.LnDiscAmount);
    const double before = line.Price;
    line.Price = price;
    lineValueChanged(line, true);
    if (totalBeyondBounds(line)) {
        line.Price = before;
        lineValueChanged(line, true);
        throw Error(TAmountBounds::TotalBeyond);
    }
}

// No value clears the discount. Quantity and price are unchanged, so only the discount step is
// repeated.
void TDocumentCalculator::setLineDiscount(std::optional<double> percent)
{
    requireLineEdit("setLineDiscount");
    TInvLine& line = editedLine();
    refuseBeyondBounds(line.Qty, line.Price, percent);
    const std::optional<double> before = line.LnDiscAmount;
    line.LnDiscAmount = percent;
    lineValueChanged(line, false);
    if (totalBeyondBounds(line)) {
        line.LnDiscAmount = before;
        lineValueChanged(line, false);
        throw Error(TAmountBounds::TotalBeyond);
    }
}

// Works backwards from a typed amount to a unit price, then values the line from that price, so
// the result can differ by rounding: 100 for quantity 3 at two price decimals gives 33.33 and ends
// as 99.99. In the VAT-inclusive branch the typed amount counts as gross: 124 for quantity 2 gives
// price 62 and, at 24 %, a net of 100.
void TDocumentCalculator::setLineAmount(double amount)
{
    requireLineEdit("setLineAmount");
    TAmountBounds::CheckAmount(amount);
    TInvLine& line = editedLine();
    // The whole line is kept, since amount, price and discount all change below and must go back
    // together.
    const TInvLine before = line;
    line.Amount = amount;
    calcLineFields(line);
    if (fLineCalc || fLineAmountCalc)
        return;
    GuardScope guard(fLineAmountCalc);
    // Without a quantity no unit price follows from the amount; the price
    // stays and the amount is valued from it.
    if (line.Qty != 0)
        line.Price = RoundValue(amount / line.Qty, -m_edition.typedAmountPriceDecimals);
    // The new price already yields the typed amount; a discount left in place would be taken off
    // it at the next valuation.
    line.LnDiscAmount.reset();
    try {
        // The price was only just derived, so the check on the typed amount at the top could not
        // cover it.
        refuseBeyondBounds(line.Qty, line.Price, std::nullopt);
    } catch (...) {
        line = before;
        throw;
    }
    calcLineFields(line);
    CalcLineAmount(line);
    if (totalBeyondBounds(line)) {
        line = before;
        throw Error(TAmountBounds::TotalBeyond);
    }
}

// Gives direct access to the buffer, past the limits and revaluation of the setters. Posting
// recomputes VAT and total from Amount, but does not derive Amount from a changed quantity or
// price.
TInvLine& TDocumentCalculator::lineForEdit()
{
    requireLineEdit("lineForEdit");
    return m_lineBuffer;
}

void TDocumentCalculator::setLineMtrlDesc(const QString& text)
{
    requireLineEdit("setLineMtrlDesc");
    editedLine().MtrlDesc = text;
}

// A failed check throws before anything is placed, so the line stays in edit and can be corrected
// or cancelled.
void TDocumentCalculator::postLine()
{
    if (m_lineState == TRecordState::Browse)
        return;
    checkEditedLine();
    placeEditedLine();
}

void TDocumentCalculator::checkEditedLine()
{
    TInvLine& line = editedLine();
    // Fields may have been written through lineForEdit, so VAT and total are refreshed before the
    // checks read them.
    calcLineFields(line);

    // A line whose VAT came out 0 although its category carries VAT is valued again.
    if (m_edition.revalueZeroVatLines && line.LnVatAmount == 0 && line.LnVatPercent > 0)
        setLinePrice(line.Price);
    if (line.MtrlID && line.Qty == 0)
        throw Error(NoQuantity);
    if (!line.MtrlID)
        throw Error(NoMaterial);
    if (FCheckZeroPrice) {
        if (line.MtrType > 0) {
            setLinePrice(0);
        } else {
            // A zero total is refused only where the series moves value, the invoice type is not a
            // retail one, FCancelZeroAmnt is off and the command is not cmtransDaToInvo.
            const bool movesValue = m_series && m_series->SrValMv != 0;
            if (movesValue && !IsRetailInvoiceType(seriesInvoiceType()) && !FCancelZeroAmnt &&
                m_cmd != tInvCmd::cmtransDaToInvo && line.LnTotalAmount == 0)
                throw Error(ZeroLine);
        }
    }
}

// Appends or replaces the line, then hands over to afterLinePosted, which finds it by m_curLine;
// the index and the Browse state must therefore be set before that call.
void TDocumentCalculator::placeEditedLine()
{
    const TInvLine& line = editedLine();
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

// An open line is dropped, not posted, so the index refers to the posted lines as they stand.
void TDocumentCalculator::deleteLine(int index)
{
    if (m_lineState != TRecordState::Browse)
        cancelLine();
    if (index < 0 || index >= m_lines.size())
        throw std::out_of_range("TDocumentCalculator::deleteLine: no such line");
    // Must run before the removal: the line's charge row is found by counting the lines that bring
    // the charge, and this line has to be among them.
    beforeLineDeleted(index);
    m_lines.removeAt(index);
    editHeader();
    // The last remaining line becomes current, or -1 when none is left.
    m_curLine = int(m_lines.size()) - 1;
    afterLinesChanged();
}

// Sends every posted line through edit, pricing and post again at its own price, so changed series
// or VAT settings reach amounts, charge rows and totals.
void TDocumentCalculator::revalueLines(bool runDiscountHandler)
{
    if (m_lineState != TRecordState::Browse)
        postLine();
    // Puts the flag back to its earlier value, even when a line throws on the way.
    const QScopedValueRollback<bool> notTyped(fNotTyped, true);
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

bool TDocumentCalculator::isWithholding(const TChargeInfo& charge)
{
    // A missing type or category counts as 0 and so does not match.
    return charge.MyData_ExpType.value_or(0) == 1 && charge.MyData_ExpCatId.value_or(0) == 3;
}

// The limit is tested on each line's own net and is exclusive: 300.00 brings no withholding,
// 300.01 does, and two lines of 200 bring none.
bool TDocumentCalculator::withholdingApplies(const TInvLine& line) const
{
    return line.Amount > 300 && FCustAcnID != kRetailCustomers && !IsRetailInvoiceType(seriesInvoiceType());
}

// The indices are in list order, and a row's place among them is what pairs it with a line from
// carriersOf. Read them again after rows are added or removed.
QList<int> TDocumentCalculator::chargeRowsOf(int expId) const
{
    QList<int> rows;
    for (int i = 0; i < m_charges.size(); ++i)
        if (m_charges[i].ExpID == expId)
            rows << i;
    return rows;
}

QList<int> TDocumentCalculator::carriersOf(const TChargeInfo& charge) const
{
    const bool withholding = isWithholding(charge);
    QList<int> lines;
    for (int i = 0; i < m_lines.size(); ++i) {
        const TInvLine& line = m_lines[i];
        if (line.MtrType == 0 && line.ExpID && *line.ExpID == charge.ExpID && (!withholding || withholdingApplies(line)))
            lines << i;
    }
    return lines;
}

// Brings the charge rows into step with the line just posted, then refreshes discount and totals.
// fNotTyped is up, so a row added here is not refused for the document total.
void TDocumentCalculator::afterLinePosted(bool inserted)
{
    const QScopedValueRollback<bool> notTyped(fNotTyped, true);
    const TInvLine line = m_lines[m_curLine];
    if (line.MtrType > 0) {
        // Fee item: its charge is counted per unit.
        const std::optional<TMaterialInfo> m = m_lookups.FindMaterial(line.MtrlCode);
        if (m && m->ExpID) {
            // Three units at 0.50 each make 1.50. This is the entered value; CalcChargeValue
            // replaces it for charges with method 1 or 2.
            const double value = RoundAmount(line.Qty * m->MtrExpVal);
            if (inserted) {
                appendCharge(*m->ExpID, value);
            } else {
                const QList<int> rows = chargeRowsOf(*m->ExpID);
                if (!rows.isEmpty()) {
                    m_charges[rows.first()].ExpVal = value;
                    postChargeRow(m_charges[rows.first()]);
                }
            }
        }
    } else if (line.MtrType == 0 && line.ExpID) {
        const int expId = *line.ExpID;
        const std::optional<TChargeInfo> charge = m_lookups.Charge(expId);
        const std::optional<TMaterialInfo> m = m_lookups.FindMaterial(line.MtrlCode);
        const double value = RoundAmount(line.Qty * (m ? m->MtrExpVal : 0));
        if (charge && isWithholding(*charge)) {
            // One row for each line the withholding applies to: the k-th row
            // goes with the k-th such line (CalcChargeValue).
            const QList<int> carriers = carriersOf(*charge);
            QList<int> rows = chargeRowsOf(expId);
            // An edit can move a line across the limit, so the number of rows is matched first.
            // Removing from the end keeps the remaining indices in rows valid.
            while (rows.size() > carriers.size())
                removeChargeRow(rows.takeLast());
            while (rows.size() < carriers.size()) {
                appendCharge(expId, value);
                rows = chargeRowsOf(expId);
            }
            // Is -1 when the withholding no longer applies to the posted line; then there is no
            // row of its own to value.
            const qsizetype own = carriers.indexOf(m_curLine);
            if (!inserted && own >= 0) {
                m_charges[rows[own]].ExpVal = value;
                postChargeRow(m_charges[rows[own]]);
            }
        } else {
            // The row that goes with this line, when it has one.
            const qsizetype own = charge ? carriersOf(*charge).indexOf(m_curLine) : 0;
            // An unknown charge cannot be matched to its lines, so own is 0 above and the first
            // row is used.
            const QList<int> rows = chargeRowsOf(expId);
            if (inserted) {
                if (!(IsDerivedCommand(m_cmd) && m_series && m_series->SpecialInvoiceType == 1))
                    appendCharge(expId, value);
            } else if (own >= 0 && own < rows.size()) {
                m_charges[rows[own]].ExpVal = value;
                postChargeRow(m_charges[rows[own]]);
            } else {
                // The edited line brings the charge but no row stands at its place, so one is
                // added.
                appendCharge(expId, value);
            }
        }
    }
    afterLinesChanged();
}

void TDocumentCalculator::beforeLineDeleted(int index)
{
    const TInvLine line = m_lines[index];
    if (line.MtrType > 0) {
        const std::optional<TMaterialInfo> m = m_lookups.FindMaterial(line.MtrlCode);
        if (m && line.MtrlID && m->MtrlID == *line.MtrlID && m->ExpID) {
            const QList<int> rows = chargeRowsOf(*m->ExpID);
            if (!rows.isEmpty())
                removeChargeRow(rows.first());
        }
    } else if (line.MtrType == 0 && line.ExpID) {
        // The row that goes with the line (the line is still in the document).
        const std::optional<TChargeInfo> charge = m_lookups.Charge(*line.ExpID);
        const QList<int> rows = chargeRowsOf(*line.ExpID);
        const qsizetype own = charge ? carriersOf(*charge).indexOf(index) : 0;
        // A line the withholding does not apply to has position -1 and takes no row with it.
        if (own >= 0 && own < rows.size())
            removeChargeRow(rows[own]);
    }
}

void TDocumentCalculator::afterLinesChanged()
{
    const double percent = m_header.DiscPerc.value_or(0);
    if (percent > 0) {
        // Clear and set the percentage again, so the discount amount follows the new lines.
        setDiscPerc(std::nullopt);
        // Charge rows can be a percentage of line amounts, so they are revalued before the totals
        // that include them.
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

void TDocumentCalculator::appendCharge(int expId, double expVal) { appendCharge(expId, expVal, -1); }

// An expType of 0 or more overrides the type found for the charge; the two-argument form passes -1
// to keep it.
void TDocumentCalculator::appendCharge(int expId, double expVal, int expType)
{
    TAmountBounds::CheckAmount(expVal);
    editHeader();
    const int numberBefore = FExpAnalLineNum;
    TInvCharge row;
    row.InvId = m_header.InvID;
    // The counter goes down when a row is deleted, so after a deletion in the
    // middle its next value may belong to a row still there; a number is never
    // given twice, since the rows of a document are stored by it.
    bool taken = true;
    // With rows 1, 2 and 3, deleting row 2 lowers the counter to 2. The next try is 3, still in
    // use, so the new row gets 4.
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
    // The row is valued as an element of the list, not as the local copy, because CalcChargeValue
    // finds its line through its position there.
    postChargeRow(m_charges.last());
    // The row's final value is known only after posting, so the check comes last and is handed an
    // undo that removes the row and restores the counter.
    if (!fNotTyped && !FEditExpAnal)
        refuseTotalBeyondBounds([this, numberBefore] {
            m_charges.removeLast();
            FExpAnalLineNum = numberBefore;
        });
}

void TDocumentCalculator::editCharge(int index, int expId, double expVal)
{
    if (index < 0 || index >= m_charges.size())
        throw std::out_of_range("TDocumentCalculator::editCharge: no such charge row");
    TAmountBounds::CheckAmount(expVal);
    TInvCharge& row = m_charges[index];
    // Kept for the undo below, since the charge, its type and its value may all change.
    const TInvCharge before = row;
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
    if (!fNotTyped && !FEditExpAnal)
        refuseTotalBeyondBounds([this, index, &before] { m_charges[index] = before; });
}

void TDocumentCalculator::deleteCharge(int index)
{
    if (index < 0 || index >= m_charges.size())
        throw std::out_of_range("TDocumentCalculator::deleteCharge: no such charge row");
    removeChargeRow(index);
}

// Later rows move down one index but keep their ExpAnalLineID, which is why appendCharge has to
// test for numbers in use.
void TDocumentCalculator::removeChargeRow(int index)
{
    m_charges.removeAt(index);
    --FExpAnalLineNum;
    editHeader();
    getInvTotals();
}

void TDocumentCalculator::postChargeRow(TInvCharge& row)
{
    CalcChargeValue(row);
    editHeader();
    getInvTotals();
}

// Sets a row's value by the method of its charge, then its sign, then its VAT. The row must be an
// element of m_charges, as its address gives its position.
void TDocumentCalculator::CalcChargeValue(TInvCharge& row)
{
    // Cleared first, so a row with an unknown charge or one without a VAT category ends with no
    // VAT.
    row.ExpVatVal = 0;
    const std::optional<TChargeInfo> charge = m_lookups.Charge(row.ExpID);
    if (!charge)
        return;
    switch (charge->ExpCalcMethod) {
    case 1:
        row.ExpVal = RoundAmount(charge->ExpVal);
        break;
    case 2: {
        // A percentage of the line the row goes with (the k-th row of the
        // charge with the k-th line that brings it); of the document's net
        // for a row without a line of its own.
        const QList<int> rows = chargeRowsOf(row.ExpID);
        const QList<int> carriers = carriersOf(*charge);
        const qsizetype at = &row - m_charges.constData();
        const qsizetype own = at >= 0 && at < m_charges.size() ? rows.indexOf(int(at)) : -1;
        if (own >= 0 && own < carriers.size()) {
            row.ExpVal = RoundAmount(charge->ExpVal / 100.0 * m_lines[carriers[own]].Amount);
        } else {
            // Refreshes the line sums, so the percentage is taken from the present net: 3 % of
            // 1,000 gives 30.
            SumLineTotals();
            row.ExpVal = RoundAmount(m_lns.lnsTotNetAmnt * charge->ExpVal / 100.0);
        }
        break;
    }
    default: // valued on the document: kept as entered
        break;
    }
    // Withholdings and deductions are taken from the document, whatever the
    // sign they were entered with; the others are added to it.
    row.ExpVal = SignedChargeAmount(ChargeShapeOf(charge->MyData_ExpType, row.ExpType), row.ExpVal);
    // Uses the value after its sign was set, so VAT follows it: -30 at 24 % gives -7.20.
    if (charge->ExpVatCat > 0)
        row.ExpVatVal = RoundAmount(vatPercent(charge->ExpVatCat) / 100.0 * row.ExpVal);
}

void TDocumentCalculator::RecalcExpAnal()
{
    {
        // The flag covers just the loop. It is down again before the closing getInvTotals, which
        // works from rows that are all revalued.
        GuardScope suspendTotals(FEditExpAnal);
        for (int i = 0; i < m_charges.size(); ++i)
            postChargeRow(m_charges[i]);
    }
    getInvTotals();
}

// A mark already listed is ignored before editHeader is reached, so a repeat changes nothing.
void TDocumentCalculator::addCorrelated(qint64 mark)
{
    for (const TInvCorrelated& row : m_correlated)
        if (row.MARK == mark)
            return;
    editHeader();
    m_correlated.append(TInvCorrelated{m_header.InvID, mark});
}


// Counts posted lines by their total with VAT; a line still in the buffer is not included, while
// fee items priced 0 are.
int TDocumentCalculator::GetLinesWithZeroAmnt() const
{
    int count = 0;
    for (const TInvLine& line : m_lines)
        if (line.LnTotalAmount == 0)
            ++count;
    return count;
}

} // namespace qv
