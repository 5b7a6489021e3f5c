/*
 * Loads everything the staging needs of a batch of documents with two reads in the constructor,
 * then answers from memory. The first read gives the documents and what is staged already; the
 * second gives their rows, which the column Part sends to separate tables keyed by document. The
 * methods that follow filter, group, sort or add up those rows without another query. A document
 * with no rows of some kind gives an empty list.
 */
#include "mydata/StagingSource.h"

#include "mydata/StagingReads.h"
#include "shell/db/Database.h"
#include "shell/db/TypedRows.h"

#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>

namespace qv::staging {

namespace {

// The reference is to the stored rows, or to one shared empty list, so callers copy before they
// filter or sort.
template <class Row>
const std::vector<Row>& rowsOf(const QHash<int, std::vector<Row>>& rows, int invId)
{
    static const std::vector<Row> none;
    const auto found = rows.constFind(invId);
    return found == rows.constEnd() ? none : *found;
}

// The analysis row at the query's position, its columns from the
// position of the first on, in the order of analysisColumns().
StagingAnalysisRow analysisRow(const TypedRows& q, int at)
{
    // Each i++ takes the next column, so the order of these statements is what ties a value to its
    // field.
    StagingAnalysisRow r;
    int i = at;
    r.InvLineID = q.value(i++);
    r.RowKind = q.integer(i++);
    r.Amount = q.number(i++);
    r.PayAmount = q.number(i++);
    r.Expences = q.number(i++);
    r.Taxes = q.number(i++);
    r.VatAmount = q.number(i++);
    r.ExpVatAmount = q.number(i++);
    r.ExpVatCat = q.integer(i++);
    r.fAmount = q.number(i++);
    r.NetAmount = q.number(i++);
    r.TotQty = q.value(i++);
    r.VatPerc = q.value(i++);
    r.LowVat = q.integer(i++);
    r.SpecialInvoiceType = q.integer(i++);
    r.MyData_VatId = q.value(i++);
    r.MtrlAcnID = q.value(i++);
    r.MtrlSpecialType = q.value(i++);
    r.MtrlCode = q.text(i++);
    r.MtrlDesc = q.text(i++);
    r.ExpDesc = q.text(i++);
    r.MyData_measurementUnit = q.value(i++);
    r.MyData_discountOption = q.value(i++);
    return r;
}

// V_INVOICES_VATANAL_myDATA_grp1: the rows of one key and VAT category
// added up per material category, special type and rate.
std::vector<StagingAnalysisRow> grouped(const std::vector<StagingAnalysisRow>& rows)
{
    // first points into the rows passed in, which have to stay unchanged while the groups are in
    // use.
    struct Sums {
        const StagingAnalysisRow* first;
        double qty = 0, net = 0, expences = 0, taxes = 0;
    };
    std::vector<Sums> groups;
    const auto sameGroup = [](const StagingAnalysisRow& a, const StagingAnalysisRow& b) {
        return a.MtrlAcnID == b.MtrlAcnID && a.MtrlSpecialType == b.MtrlSpecialType && a.VatPerc == b.VatPerc;
    };
    for (const StagingAnalysisRow& r : rows) {
        auto g = std::find_if(groups.begin(), groups.end(), [&](const Sums& s) { return sameGroup(*s.first, r); });
        // A new group starts with zero sums; the row that opened it is added below like the
        // others.
        if (g == groups.end())
            g = groups.insert(groups.end(), Sums{&r});
        g->qty += r.TotQty.toDouble();
        g->net += r.NetAmount;
        g->expences += r.Expences;
        g->taxes += r.Taxes;
    }
    std::vector<StagingAnalysisRow> out;
    for (const Sums& s : groups) {
        // Only the grouping columns and the sums are filled, which is all the classifying and the
        // sort read. Two rows of one account, special type and rate with nets 10 and 5 become one
        // row of 15.
        StagingAnalysisRow sum;
        sum.MtrlAcnID = s.first->MtrlAcnID;
        sum.MtrlSpecialType = s.first->MtrlSpecialType;
        sum.VatPerc = s.first->VatPerc;
        sum.TotQty = s.qty;
        sum.NetAmount = s.net;
        sum.Expences = s.expences;
        sum.Taxes = s.taxes;
        out.push_back(std::move(sum));
    }
    return out;
}

} // namespace

StagingSource::StagingSource(Database& db, const QList<int>& invIds) : m_db(db)
{
    const BatchKeys keys = batchKeys(invIds);
    const BatchReads& reads = batchReads(m_db.dialect(), keys);
    for (DbRow& r : AllRows(m_db.exec(reads.documents, keys.values))) {
        const int invId = r.integer("InvID");
        if (!r.isNull("StagedHeader"))
            m_staged.insert(invId, r.integer("StagedType"));
        // An id known but absent from the staged ones was looked up and has no header.
        m_known.insert(invId);
        if (!r.isNull("InvIDS")) {
            const int named = r.integer("InvIDS");
            if (!r.isNull("NamedHeader"))
                m_staged.insert(named, r.integer("NamedType"));
            m_known.insert(named);
        }
        // The row is moved away last, after its fields have been read.
        m_docs.insert(invId, std::move(r));
    }
    // Ids for which the read gave no row count as known too, without a staged type.
    for (int id : invIds)
        m_known.insert(id);

    // Typed values: on PostgreSQL the driver's QVariant of each of these
    // many values costs more than the server's work.
    TypedRows q(m_db, reads.rows, rowsValues(m_db.dialect(), keys.values));
    int part = -1, inv = -1, k = -1, dNum = -1, a = -1;
    while (q.next()) {
        // Column positions are looked up at the first row and kept, since all the parts share one
        // set of columns.
        if (part < 0) {
            part = q.indexOf(QStringLiteral("Part"));
            inv = q.indexOf(QStringLiteral("InvID"));
            k = q.indexOf(QStringLiteral("K1"));
            dNum = q.indexOf(QStringLiteral("D1"));
            a = q.indexOf(analysisColumns().first());
        }
        const int invId = q.integer(inv);
        // Counts from 1 like the column names: key(2) is K2, next to K1. This relies on the K
        // columns being adjacent, as number does on the D columns.
        const auto key = [&](int i) { return q.optInteger(k + i - 1); };
        const auto number = [&](int i) { return q.number(dNum + i - 1); };
        switch (q.integer(part)) {
        case 0:
            m_analysis[invId].push_back(analysisRow(q, a));
            break;
        case 1:
            m_categories[invId].push_back(
                StagingCategory{key(1), number(1), number(2), number(3), number(4), number(5), number(6), number(7)});
            break;
        case 2:
            // The values follow the order of the struct's fields, not that of the columns, so
            // amounts stand between keys.
            m_charges[invId].push_back(StagingCharge{key(1).value_or(0), key(2), number(1), number(2), key(3), key(4),
                                                     key(5), key(6)});
            break;
        case 3:
            m_lineCategories[invId].insert(key(1).value_or(0), key(2).value_or(0));
            break;
        case 4: {
            QHash<int, QVariant>& accounts = m_accounts[invId];
            const int line = key(1).value_or(0);
            // The first account read for a line is kept, even a NULL one; later rows of the same
            // line are ignored.
            if (!accounts.contains(line))
                accounts.insert(line, q.value(k + 1));
            break;
        }
        }
    }
}

DbRow StagingSource::document(int invId) const
{
    const auto found = m_docs.constFind(invId);
    if (found == m_docs.constEnd())
        return {};
    // These are all the document's category rows, including those without a VAT category that
    // vatCategories leaves out.
    const std::vector<StagingCategory>& categories = rowsOf(m_categories, invId);
    // No rows give NULL rather than 0, as SUM does in SQL.
    const auto sum = [&](double StagingCategory::*column) -> QVariant {
        if (categories.empty())
            return QVariant(QMetaType(QMetaType::Double));
        double s = 0;
        for (const StagingCategory& c : categories)
            s += c.*column;
        return s;
    };
    // The totals go on a copy, so the stored row stays as it was read and a second call does not
    // append them twice.
    QSqlRecord record = found->record();
    const QVariant pay = sum(&StagingCategory::PayAmount), vat = sum(&StagingCategory::VatAmount);
    // TotAmount is built from the other sums: a PayAmount of 110.00 and a VatAmount of 26.40 give
    // 136.40.
    const std::pair<const char*, QVariant> totals[] = {
        {"NetAmount", sum(&StagingCategory::NetAmount)},
        {"Amount", sum(&StagingCategory::Amount)},
        {"VatAmount", vat},
        {"TotAmount", categories.empty() ? QVariant(QMetaType(QMetaType::Double)) : QVariant(pay.toDouble() + vat.toDouble())}};
    for (const auto& [name, value] : totals) {
        QSqlField field(QLatin1String(name), QMetaType(QMetaType::Double));
        field.setValue(value);
        record.append(field);
    }
    // Every document's record has the same columns: looked up once.
    if (!m_documentColumns)
        m_documentColumns = std::make_shared<const DbColumns>(record);
    return DbRow(record, m_documentColumns);
}

std::vector<StagingCharge> StagingSource::charges(int invId) const { return rowsOf(m_charges, invId); }

std::vector<StagingAnalysisRow> StagingSource::analysis(int invId, bool withoutAmount) const
{
    std::vector<StagingAnalysisRow> rows = rowsOf(m_analysis, invId);
    // PayAmount is Amount plus Expences, so this also drops the row of the document's own charge
    // and keeps the charge rows, whose value is in Taxes.
    if (withoutAmount)
        std::erase_if(rows, [](const StagingAnalysisRow& r) { return r.Amount != 0 || r.PayAmount != 0; });
    return rows;
}

std::vector<StagingAnalysisRow> StagingSource::classifications(int invId, const StagingAnalysisRow& row, bool selfSupply) const
{
    const QVariant& vatId = row.MyData_VatId;
    const QVariant& key = row.InvLineID;
    std::vector<StagingAnalysisRow> rows;
    if (vatId.isNull() || key.isNull())
        return rows; // compared with NULL, nothing matches
    // RowKind is not compared, so an item line and a charge row with the same key and VAT category
    // come back together; the classifying tells them apart by account and amounts.
    for (const StagingAnalysisRow& r : rowsOf(m_analysis, invId))
        if (!r.MyData_VatId.isNull() && r.MyData_VatId.toInt() == vatId.toInt() && !r.InvLineID.isNull()
            && r.InvLineID.toInt() == key.toInt())
            rows.push_back(r);
    if (selfSupply)
        rows = grouped(rows);
    // Largest quantity first, then lowest rate, with NULL counting as 0. Classifications are
    // numbered in this order, and the stable sort leaves ties as they were read.
    std::stable_sort(rows.begin(), rows.end(), [](const StagingAnalysisRow& a, const StagingAnalysisRow& b) {
        if (a.TotQty.toDouble() != b.TotQty.toDouble())
            return a.TotQty.toDouble() > b.TotQty.toDouble();
        return a.VatPerc.toDouble() < b.VatPerc.toDouble();
    });
    return rows;
}

QVariant StagingSource::materialAccount(int invId, const QVariant& invLineId) const
{
    // A document or line without an entry gives a null QVariant, the same as a line whose account
    // is NULL.
    return invLineId.isNull() ? QVariant() : m_accounts.value(invId).value(invLineId.toInt());
}

std::vector<StagingCategory> StagingSource::vatCategories(int invId) const
{
    std::vector<StagingCategory> rows = rowsOf(m_categories, invId);
    // Balancing the lines dereferences VatCat without a check and relies on this filter.
    std::erase_if(rows, [](const StagingCategory& r) { return !r.VatCat; });
    return rows;
}

} // namespace qv::staging
