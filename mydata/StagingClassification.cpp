#include "mydata/Staging.h"

#include "mydata/MyDataInsert.h"
#include "shell/core/Rounding.h"
#include "shell/db/Database.h"
#include "shell/db/SchemaFunctions.h"

namespace qv::staging {

namespace {

// The classification rules are the schema's own, evaluated here as the
// database's functions evaluate them (-1 when no rule maps the arguments).
int charsCategoryOf(int invoiceTypeId, int mtrlAcnId)
{
    const QVariant v = MyDataCharsCategory(invoiceTypeId, mtrlAcnId);
    return v.isNull() ? -1 : v.toInt();
}

int charsTypeOf(int charsCategoryId, int invoiceTypeId, int custAcnId, int mtrlSpecialType, int mtrlAcnId)
{
    const QVariant v = MyDataCharsType(charsCategoryId, invoiceTypeId, custAcnId, mtrlSpecialType, mtrlAcnId);
    return v.isNull() ? -1 : v.toInt();
}

} // namespace

int Staging::classificationType()
{
    // A credit note of a purchase title is classified as the title was.
    const DbRow& d = m_doc;
    const int t = type();
    int relType = 0;
    bool fromTitle = false;
    if (t == 13 && !d.isNull("InvIDS")) {
        relType = m_out.stagedType(d.value("InvIDS")).value_or(0);
        fromTitle = relType == 11 || relType == 12;
    }
    return fromTitle ? relType : t;
}

// The classifications of the staged line n from its analysis row, numbered
// on from dcid; an item line (itemLine) keeps the largest, which follows the
// line's net when the lines are balanced.
void Staging::classifyLine(const StagingAnalysisRow& r, int n, int classType, int& dcid, WrittenLine* itemLine)
{
    const DbRow& d = m_doc;
    const int t = type();
    const bool creditNote = t == 13 || t == 14;
    int lineNum = 0;
    for (const StagingAnalysisRow& c : m_src.classifications(m_invId, r, t == 15 || t == 16)) {
        ++dcid;
        ++lineNum;
        const double cExpences = c.Expences, cNet = c.NetAmount;
        const int cAcn = c.MtrlAcnID.toInt();
        if (cExpences == 0 && cNet == 0 && c.Taxes != 0 && cAcn == -1)
            continue; // a charge line whose key is also this line's
        if (cExpences > 0 && cNet == 0 && cAcn == -1) {
            addClass(n, dcid, lineNum, 1562000, 1005, RoundAmount(cExpences));
            continue;
        }
        int written, k;
        if (!d.isNull("SpecialCharsCategoryID")) {
            written = d.integer("SpecialCharsCategoryID");
            k = charsCategoryOf(t, cAcn);
        } else {
            k = written = charsCategoryOf(classType, cAcn);
        }
        const int special = c.MtrlSpecialType.toInt();
        const int charsType = charsTypeOf(k, classType, d.integer("CustAcnID"), special, cAcn);
        const double classAmount = ((creditNote && special == 3) || m_dlvType) ? 0 : RoundAmount(cNet);
        addClass(n, dcid, lineNum, charsType, written, classAmount);
        if (itemLine && qAbs(classAmount) > qAbs(itemLine->classAmount)) {
            itemLine->classAmount = classAmount;
            itemLine->classIndex = int(m_staged.classes.size()) - 1;
        }
    }
}

// The classifications of line n of an accommodation-tax document: with the
// tax they carry.
void Staging::classifyAccommodationTaxLine(const StagingAnalysisRow& r, int n, int& dcid)
{
    int lineNum = 0;
    for (const StagingAnalysisRow& c : m_src.classifications(m_invId, r, false)) {
        ++dcid;
        ++lineNum;
        const double cExpences = c.Expences, cNet = c.NetAmount, cTaxes = c.Taxes;
        const int cAcn = c.MtrlAcnID.toInt();
        if (cExpences == 0 && cNet == 0 && cTaxes > 0 && cAcn == -1)
            continue;
        if (cExpences > 0 && cNet == 0 && cAcn == -1)
            addClass(n, dcid, lineNum, 1562000, 1005, RoundAmount(cExpences));
        else
            addClass(n, dcid, lineNum, QVariant(), charsCategoryOf(19, cAcn), RoundAmount(cTaxes));
    }
}

void Staging::addClass(int dlid, int dcid, int lineNum, const QVariant& type, const QVariant& category, double amount)
{
    m_staged.classes.push_back(TStagedClass{0, dlid, dcid, lineNum, type, category, amount});
}

} // namespace qv::staging

namespace qv {

int GetMyDataCharsCategory(Database& db, int invoiceTypeId, int mtrlAcnId)
{
    const QVariant v =
        db.scalar(QStringLiteral("SELECT fnGetmyDataCharsCategory(?, ?) AS CharsCategory"), {invoiceTypeId, mtrlAcnId});
    return v.isNull() ? -1 : v.toInt();
}

int GetMyDataCharsType(Database& db, int charsCategoryId, int invoiceTypeId, int custAcnId, int mtrlSpecialType,
                       int mtrlAcnId)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT fnGetmyDataCharsType(?, ?, ?, ?, ?) AS CharsType"),
                                 {charsCategoryId, invoiceTypeId, custAcnId, mtrlSpecialType, mtrlAcnId});
    return v.isNull() ? -1 : v.toInt();
}

} // namespace qv
