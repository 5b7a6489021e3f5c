#include "mydata/StagedDocumentBatch.h"

#include "shell/app/DocumentKinds.h"
#include "mydata/StagedBatchClassifications.h"
#include "mydata/StagedBatchKeys.h"
#include "mydata/StagedBatchReads.h"
#include "shell/db/Database.h"

#include <algorithm>
#include <unordered_set>
#include <tuple>

namespace qv::mydata {

double TStagedDocument::paidAmount() const
{
    // The staging states the accommodation-tax receipt's total as its gross value.
    if (header.MyData_DHinvoiceTypeID == InvoiceTypeId::SelfSupply)
        return header.MyData_DHtotalGrossValue;
    return header.MyData_DHtotalGrossValue + dueBeyondGross;
}

TStagedDocumentBatch TStagedDocumentBatch::read(Database& db, const QVariant& companyId, std::span<const TMyDataListingRow> rows,
                                                TClassificationCodes& codes)
{
    TStagedDocumentBatch batch;
    for (size_t from = 0; from < rows.size(); from += MaxKeys)
        batch.readPart(db, companyId, rows.subspan(from, std::min(rows.size() - from, size_t(MaxKeys))), codes);
    return batch;
}

namespace batch {
namespace {

// The reads of the staged rows of documents by their headers' keys: their
// lines, charge lines, classification rows and, when none are kept, the two
// code tables.
struct StagedRowsRead {
    BatchKeys lineKeys, taxKeys, classKeys;
    bool codes = false;
};

StagedRowsRead addStagedRows(PipelinedRows& reads, Engine engine, const QList<int>& dhids, bool withCodes)
{
    StagedRowsRead keys;
    // The lines by the list of their keys: for an array PostgreSQL's plan
    // expects a handful of lines and compares each line's item code with
    // every material's in the case-insensitive collation, at twice the time.
    keys.lineKeys = keysWithin(engine, QStringLiteral("dc.MyData_DHID"), dhids, true);
    addBatch(reads, kLinesSql, keys.lineKeys);
    keys.taxKeys = keysWithin(engine, QStringLiteral("MyData_DHID"), dhids);
    addBatch(reads, kTaxesSql, keys.taxKeys);
    keys.classKeys = keysWithin(engine, QStringLiteral("dc.MyData_DHID"), dhids);
    addBatch(reads, kClassesSql, keys.classKeys);
    if (withCodes) {
        reads.add(kClassTypeCodesSql);
        reads.add(kClassCategoryCodesSql);
        keys.codes = true;
    }
    return keys;
}

// Takes the reads of addStagedRows: the lines and charge lines to the
// documents staged(key) finds, the classification rows appended to classes
// (without their codes), the code tables into codes when they were read.
template <class Staged>
void takeStagedRows(PipelinedRows& reads, const StagedRowsRead& keys, const Staged& staged, QList<ClassRow>& classes,
                    TClassificationCodes& codes)
{
    for (KeyedLine& l : readBatch(reads.take(), lineColumns(), keys.lineKeys, 4))
        if (TStagedDocument* d = staged(l.key))
            d->lines.push_back(std::move(l.row));

    for (KeyedTax& t : readBatch(reads.take(), taxColumns(), keys.taxKeys))
        if (TStagedDocument* d = staged(t.key))
            d->taxes.push_back(std::move(t.row));

    QList<ClassRow> read = readBatch(reads.take(), classColumns(), keys.classKeys, 4);
    if (keys.codes) {
        if (read.isEmpty()) {
            reads.skip();
            reads.skip();
            return;
        }
        codes.types = classCodes(reads.take());
        codes.categories = classCodes(reads.take());
        codes.read = true;
    }
    for (ClassRow& c : read)
        if (staged(c.MyData_DHID))
            classes.append(std::move(c));
}

// Whether a code table lacks a key the rows name.
bool lacksAny(const TClassificationCodes& codes, const QList<ClassRow>& classes)
{
    const auto lacks = [](const std::unordered_map<int, QString>& table, const std::optional<int>& id) {
        return id && !table.count(*id);
    };
    return std::ranges::any_of(
        classes, [&](const ClassRow& c) { return lacks(codes.types, c.type) || lacks(codes.categories, c.category); });
}

// The rows' codes from the tables.
void giveCodes(const TClassificationCodes& codes, QList<ClassRow>& classes)
{
    const auto codeOf = [](const std::unordered_map<int, QString>& table, const std::optional<int>& id) {
        if (!id)
            return QString();
        const auto found = table.find(*id);
        return found == table.end() ? QString() : found->second;
    };
    for (ClassRow& c : classes) {
        c.MyData_CharsTypeCode = codeOf(codes.types, c.type);
        c.MyData_CharsCategoryCode = codeOf(codes.categories, c.category);
    }
}

} // namespace
} // namespace batch

void TStagedDocumentBatch::readPart(Database& db, const QVariant& companyId, std::span<const TMyDataListingRow> rows,
                                    TClassificationCodes& codes)
{
    using namespace batch;
    QList<int> invIds, listedDhids, branchIds, custBranchIds, creditedAsked;
    for (const TMyDataListingRow& r : rows) {
        invIds << r.MyData_DHInvID;
        if (r.MyData_DHID)
            listedDhids << r.MyData_DHID;
        if (r.BRANCHID)
            branchIds << *r.BRANCHID;
        if (r.CUSTBRANCHID)
            custBranchIds << *r.CUSTBRANCHID;
        if (r.InvIDS)
            creditedAsked << *r.InvIDS;
    }
    if (invIds.isEmpty())
        return;

    // Every read of the batch asked for at once (on PostgreSQL in one
    // pipeline: the server runs the staged rows' queries while the client
    // reads the headers) and taken in this order. The staged rows are asked
    // for by the header keys of the listing; a document staged again since
    // (its header's key changed) has its rows read after the rest. The
    // credited documents' types are asked for every document that names one
    // and kept for the credit notes.
    const Engine engine = db.engine();
    PipelinedRows reads(db);
    QVariantList range;
    if (engine == Engine::PostgreSQL) {
        const auto [low, high] = std::minmax_element(invIds.begin(), invIds.end());
        range << *low << *high;
    }
    const BatchKeys headerKeys = keysIn(engine, QStringLiteral("h.MyData_DHInvID"), invIds);
    reads.add(batchText(headersSql(engine), headerKeys), batchValues(headerKeys, range));
    const BatchKeys branchKeys = keysIn(engine, QStringLiteral("BRANCHID"), branchIds);
    if (!branchIds.isEmpty())
        addBatch(reads, kBranchesSql, branchKeys, {companyId});
    const BatchKeys custBranchKeys = keysIn(engine, QStringLiteral("CUSTBRANCHID"), custBranchIds);
    if (!custBranchIds.isEmpty())
        addBatch(reads, kCustBranchesSql, custBranchKeys);
    const BatchKeys markKeys = keysIn(engine, QStringLiteral("InvID"), invIds);
    addBatch(reads, kMarksSql, markKeys);
    std::optional<StagedRowsRead> listedRows;
    if (!listedDhids.isEmpty())
        listedRows = addStagedRows(reads, engine, listedDhids, !codes.read);
    const BatchKeys creditedKeys = keysIn(engine, QStringLiteral("MyData_DHInvID"), creditedAsked);
    if (!creditedAsked.isEmpty())
        addBatch(reads, kCreditedTypesSql, creditedKeys);

    // The headers; the documents of the batch are those that have one.
    std::unordered_map<int, TStagedDocument*> byDhid;
    std::vector<TStagedDocument*> read;
    for (HeaderRow& r : readBatch(reads.take(), headerColumns(), headerKeys)) {
        TStagedDocument& d = m_documents[r.h.MyData_DHInvID];
        d = TStagedDocument{};
        d.header = std::move(r.h);
        if (r.CustomerFound)
            d.customer = std::move(r.customer);
        // The document itself: whether its series imposes a category, and
        // what is withheld from its payment.
        d.documentFound = r.DocumentFound.has_value();
        d.seriesImposesCategory = d.documentFound && r.MyData_CharsCategoryID.has_value();
        d.dueBeyondGross = d.documentFound ? r.DueBeyondGross : 0;
        byDhid[d.header.MyData_DHID] = &d;
        read.push_back(&d);
    }
    if (read.empty())
        return;
    auto document = [&](int invId) -> TStagedDocument* {
        const auto found = m_documents.find(invId);
        return found == m_documents.end() ? nullptr : &found->second;
    };
    auto staged = [&](int dhid) -> TStagedDocument* {
        const auto found = byDhid.find(dhid);
        return found == byDhid.end() ? nullptr : found->second;
    };
    std::unordered_set<int> credited;
    for (const TMyDataListingRow& r : rows)
        if (TStagedDocument* d = document(r.MyData_DHInvID)) {
            if (d->header.MyData_DHinvoiceTypeID == InvoiceTypeId::CorrelatedCredit && r.InvIDS)
                credited.insert(*r.InvIDS);
        }

    // Branches by their key, given to the documents that name them.
    std::unordered_map<int, TStagedSiteRow> branches;
    if (!branchIds.isEmpty()) {
        static const ColumnMap<TStagedSiteRow> columns = siteColumns("BRANCHID", "COMPANY");
        for (TStagedSiteRow& b : readBatch(reads.take(), columns, branchKeys))
            branches.emplace(b.id, std::move(b));
    }
    std::unordered_map<int, TStagedSiteRow> custBranches;
    if (!custBranchIds.isEmpty()) {
        static const ColumnMap<TStagedSiteRow> columns = siteColumns("CUSTBRANCHID", "CUSTID");
        for (TStagedSiteRow& b : readBatch(reads.take(), columns, custBranchKeys))
            custBranches.emplace(b.id, std::move(b));
    }
    for (const TMyDataListingRow& r : rows) {
        TStagedDocument* d = document(r.MyData_DHInvID);
        if (!d)
            continue;
        if (r.BRANCHID)
            if (const auto b = branches.find(*r.BRANCHID); b != branches.end())
                d->branch = b->second;
        if (r.CUSTBRANCHID)
            if (const auto b = custBranches.find(*r.CUSTBRANCHID);
                b != custBranches.end() && d->header.MyData_DHCustID == b->second.owner)
                d->custBranch = b->second;
    }

    for (const KeyedMark& m : readBatch(reads.take(), markColumns(), markKeys))
        if (TStagedDocument* d = document(m.key))
            d->correlatedMarks.push_back(m.row);

    // The lines, charge lines and classification rows.
    QList<ClassRow> classes;
    // Codes kept from a batch before are read again only for a key they lack.
    const bool codesKept = codes.read;
    if (listedRows)
        takeStagedRows(reads, *listedRows, staged, classes, codes);
    std::unordered_map<int, int> creditedTypes;
    if (!creditedAsked.isEmpty())
        for (const KeyedType& t : readBatch(reads.take(), creditedTypeColumns(), creditedKeys))
            if (credited.count(t.key))
                creditedTypes.emplace(t.key, t.row.value_or(0));
    const std::unordered_set<int> listed(listedDhids.begin(), listedDhids.end());
    QList<int> restaged;
    for (const TStagedDocument* d : read)
        if (!listed.count(d->header.MyData_DHID))
            restaged << d->header.MyData_DHID;
    if (!restaged.isEmpty()) {
        PipelinedRows again(db);
        const StagedRowsRead keys = addStagedRows(again, engine, restaged, !codes.read);
        takeStagedRows(again, keys, staged, classes, codes);
    }
    if (codesKept && lacksAny(codes, classes)) {
        codes.types = classCodes(TypedRows(db, kClassTypeCodesSql));
        codes.categories = classCodes(TypedRows(db, kClassCategoryCodesSql));
    }
    giveCodes(codes, classes);

    // The classification entries of the lines and the summary, from each
    // document's rows in staged order.
    std::sort(classes.begin(), classes.end(), [](const ClassRow& a, const ClassRow& b) {
        return std::tie(a.MyData_DHID, a.MyData_DCID) < std::tie(b.MyData_DHID, b.MyData_DCID);
    });
    std::unordered_map<int, std::vector<const ClassRow*>> classesOf;
    for (const ClassRow& c : std::as_const(classes))
        classesOf[c.MyData_DHID].push_back(&c);
    for (TStagedDocument* d : read)
        if (const auto found = classesOf.find(d->header.MyData_DHID); found != classesOf.end())
            addClassifications(*d, found->second);

    if (!creditedTypes.empty())
        for (const TMyDataListingRow& r : rows)
            if (TStagedDocument* d = document(r.MyData_DHInvID); d && r.InvIDS)
                if (const auto t = creditedTypes.find(*r.InvIDS); t != creditedTypes.end())
                    d->creditedType = t->second;
}

std::optional<TStagedDocument> TStagedDocumentBatch::take(int invId)
{
    const auto found = m_documents.find(invId);
    if (found == m_documents.end())
        return std::nullopt;
    std::optional<TStagedDocument> d = std::move(found->second);
    m_documents.erase(found);
    return d;
}

} // namespace qv::mydata
