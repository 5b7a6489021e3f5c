#include "mydata/Staging.h"

#include "shell/core/Rounding.h"
#include "shell/core/TextRoutines.h"

namespace qv::staging {

TStagedLine Staging::stagedLine(int n)
{
    TStagedLine line;
    line.MyData_DLID = n;
    line.MyData_DLlineNum = n;
    return line;
}

void Staging::lines()
{
    const DbRow& d = m_doc;
    const int t = type();
    const bool isDlv = d.flag("isDeliveryNote");
    const bool creditNote = t == 13 || t == 14;

    const int classType = classificationType();

    int n = 0;
    int dcid = 0;
    std::vector<WrittenLine> itemLines;
    bool netForcedToZero = false;
    for (const StagingAnalysisRow& r : m_src.analysis(m_invId, false)) {
        const double amount = r.Amount, expences = r.Expences, taxes = r.Taxes;
        const double vat = r.VatAmount, expVat = r.ExpVatAmount;
        const int expVatCat = r.ExpVatCat;
        if (r.RowKind == 2 && !r.InvLineID.isNull())
            m_chargeVatIds.insert(r.InvLineID.toInt(), r.MyData_VatId);
        if (RoundValue(r.fAmount, 0) == 0 && amount == 0 && expences == 0 && taxes != 0)
            continue; // a charge line: it goes to the charge lines
        if (amount == 0 && expences == 0 && vat == 0 && expVat == 0 && taxes == 0 && !isDlv && !between(t, 20, 24))
            continue;

        ++n;
        const bool transport = (expVatCat > 0 && expences > 0 && expVat > 0) || (expences > 0 && r.LowVat == 2);
        TStagedLine line = stagedLine(n);
        if (isDlv) {
            line.MyData_DLquantity = transport ? QVariant(1) : r.TotQty;
            line.MyData_DLmeasurementUnit = transport ? QVariant(1) : r.MyData_measurementUnit;
        }
        double net;
        if (expVatCat >= 0 && expences > 0) {
            net = RoundAmount(r.NetAmount + expences);
        } else if (creditNote && r.SpecialInvoiceType == 1) {
            net = 0;
            netForcedToZero = true;
            m_staged.header.MyData_DHtotalNetValue = 0;
        } else {
            net = RoundAmount(r.NetAmount);
        }
        line.MyData_DLnetValue = net;
        const QVariant vatCategory = (isDlv && m_dlvType) ? QVariant(8) : r.MyData_VatId;
        line.MyData_DLvatCategory = vatCategory;
        line.MyData_DLvatAmount = RoundAmount((expVatCat > 0 && expences > 0 && expVat > 0) ? vat + expVat : vat);
        if (!vatCategory.isNull() && IntInArray(vatCategory.toInt(), {7, 8}))
            line.MyData_DLvatExemptionCategory = d.value("MyData_vatExemptionCategory");
        const QVariant mtrlAcn = m_src.materialAccount(m_invId, r.InvLineID);
        if (!mtrlAcn.isNull() && mtrlAcn.toInt() > 0)
            line.MyData_MtrlAcnID = mtrlAcn.toInt();
        if (!r.MyData_discountOption.isNull())
            line.MyData_DLdiscountOption = asFlag(StoredAs<bool>::from(r.MyData_discountOption));
        if (isDlv) {
            line.MyData_DLitemCode = transport ? QStringLiteral("ΜΤΦΡ") : r.MtrlCode;
            line.MyData_DLitemDescr = (transport ? r.ExpDesc : r.MtrlDesc).left(300);
        }
        m_staged.lines.push_back(line);
        if (r.RowKind == 1)
            itemLines.push_back({n, r.InvLineID.toInt(), -1, 0});

        WrittenLine* itemLine = !itemLines.empty() && itemLines.back().n == n ? &itemLines.back() : nullptr;
        classifyLine(r, n, classType, dcid, itemLine);
    }
    // Lines of goods-movement documents carry no amounts, nor do the lines
    // of a VAT-credit credit note.
    if (!(isDlv && m_dlvType) && !netForcedToZero)
        balanceLinesToTheirCategories(itemLines);
}

// The lines carry each its own rounding of the document discount and the
// VAT; the document rounds them once per VAT category. The lines of each
// category are moved by whole cents so that they add up to the
// category's net and VAT, and the InvoicesDoc's summary (the document's
// totals) is the sum of its lines. A category's VAT on the lines is all of
// its VAT but that of the document's own charge (on a line of its own) and
// that the fees carry in their amount: the VAT of the other charge rows
// stands on the lines too, on a line of its own where no item line has
// the charge's VAT category.
void Staging::balanceLinesToTheirCategories(std::vector<WrittenLine>& lines)
{
    const QHash<int, int> categoryOf = m_src.lineCategories(m_invId);
    for (const StagingCategory& c : m_categories) {
        const int vatCat = *c.VatCat;
        std::vector<TStagedLine*> members;
        std::vector<WrittenLine*> written;
        for (WrittenLine& line : lines)
            if (categoryOf.value(line.invLineId, -1) == vatCat) {
                members.push_back(&m_staged.lines[size_t(line.n - 1)]);
                written.push_back(&line);
            }
        const double linesVat = c.VatAmount - c.ExpVatAmount - m_chargeSummary.feesVat.value(vatCat, 0);
        if (members.empty()) {
            chargesVatLine(vatCat, RoundAmount(linesVat));
            continue;
        }
        std::vector<double> nets, vats;
        for (const TStagedLine* line : members) {
            nets.push_back(line->MyData_DLnetValue);
            vats.push_back(line->MyData_DLvatAmount);
        }
        const std::vector<qint64> netMoves = centsToTotal(nets, c.NetAmount);
        const std::vector<qint64> vatMoves = centsToTotal(vats, linesVat);
        for (size_t i = 0; i < members.size(); ++i) {
            if (netMoves[i] == 0 && vatMoves[i] == 0)
                continue;
            TStagedLine& line = *members[i];
            line.MyData_DLnetValue = RoundAmount(line.MyData_DLnetValue + double(netMoves[i]) / 100);
            line.MyData_DLvatAmount = RoundAmount(line.MyData_DLvatAmount + double(vatMoves[i]) / 100);
            // The line's classification follows its net.
            const WrittenLine& w = *written[i];
            if (netMoves[i] != 0 && w.classIndex >= 0)
                m_staged.classes[size_t(w.classIndex)].MyData_DCamount =
                    RoundAmount(w.classAmount + double(netMoves[i]) / 100);
        }
    }
}

// A line without net of its own for the VAT of charge rows whose VAT
// category no item line has; its myDATA VAT category is theirs.
void Staging::chargesVatLine(int vatCat, double vat)
{
    if (vat == 0)
        return;
    for (const StagingCharge& charge : m_charges) {
        if (charge.ExpVatCat != vatCat)
            continue;
        const QVariant vatId = m_chargeVatIds.value(charge.ExpAnalLineID);
        if (vatId.isNull())
            continue;
        TStagedLine line = stagedLine(int(m_staged.lines.size()) + 1);
        line.MyData_DLnetValue = 0;
        line.MyData_DLvatCategory = vatId;
        line.MyData_DLvatAmount = vat;
        m_staged.lines.push_back(line);
        return;
    }
}

// Lines and classifications of an accommodation-tax document: only the rows
// without an amount of their own, classified with the tax they carry.
void Staging::accommodationTaxLines()
{
    const DbRow& d = m_doc;
    int n = 0;
    int dcid = 0;
    for (const StagingAnalysisRow& r : m_src.analysis(m_invId, true)) {
        ++n;
        const double expences = r.Expences, vat = r.VatAmount, expVat = r.ExpVatAmount;
        const int expVatCat = r.ExpVatCat;
        TStagedLine line = stagedLine(n);
        line.MyData_DLnetValue = RoundAmount((expVatCat >= 0 && expences > 0) ? r.NetAmount + expences : r.NetAmount);
        line.MyData_DLvatCategory = 8;
        line.MyData_DLvatAmount = RoundAmount((expVatCat > 0 && expences > 0 && expVat > 0) ? vat + expVat : vat);
        line.MyData_DLvatExemptionCategory = d.value("MyData_vatExemptionCategory");
        m_staged.lines.push_back(line);

        classifyAccommodationTaxLine(r, n, dcid);
    }
}

} // namespace qv::staging
