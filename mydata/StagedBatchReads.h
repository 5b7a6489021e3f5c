#pragma once

// Private to the sources of TStagedDocumentBatch: the batch's queries (%1 is
// the condition on the batch's keys, StagedBatchKeys.h) and the records their
// rows are read into.

#include "mydata/StagedDocumentBatch.h"
#include "shell/db/ColumnMap.h"
#include "shell/db/Dialect.h"

#include <QString>
#include <optional>
#include <unordered_map>

namespace qv::mydata::batch {

// ---- the queries (StagedBatchQueries.cpp) --------------------------------------------

// The headers with the customer they name and their document; on PostgreSQL
// bounded by the batch's range of documents (two values before the keys).
const QString& headersSql(Engine engine);
// The company's active branches (the company's key before the keys).
extern const QString kBranchesSql;
// The customers' active branches.
extern const QString kCustBranchesSql;
// The documents' correlated MARKs.
extern const QString kMarksSql;
// The staged lines with their materials' kind.
extern const QString kLinesSql;
// The classification rows, and the codes of their types and categories.
extern const QString kClassesSql;
extern const QString kClassTypeCodesSql;
extern const QString kClassCategoryCodesSql;
// The charge lines summed per line, type and category.
extern const QString kTaxesSql;
// The document types the documents are staged with.
extern const QString kCreditedTypesSql;

// The codes of a classification table by their key.
std::unordered_map<int, QString> classCodes(TypedRows rows);

// ---- the records' columns (StagedBatchColumns.cpp) -----------------------------------

// A row of a batch query: the key of the document (or line) it belongs to and
// the record.
template <class Row>
struct Keyed {
    int key = 0;
    int subKey = 0;
    Row row;
};

template <class Row>
ColumnMap<Keyed<Row>> keyedMap(const char* key, const char* subKey = nullptr)
{
    ColumnMap<Keyed<Row>> map{QString()};
    map.readOnly(key, &Keyed<Row>::key);
    if (subKey)
        map.readOnly(subKey, &Keyed<Row>::subKey);
    return map;
}

// A header row with its customer and its document, when found.
struct HeaderRow {
    TStagedHeaderRow h;
    std::optional<int> CustomerFound;
    TStagedCustomerRow customer;
    std::optional<int> DocumentFound;
    std::optional<int> MyData_CharsCategoryID;
    double DueBeyondGross = 0;
};
const ColumnMap<HeaderRow>& headerColumns();

// The columns of a company's or customer's branch, its key and owner named.
ColumnMap<TStagedSiteRow> siteColumns(const char* id, const char* owner);

using KeyedMark = Keyed<qint64>;
const ColumnMap<KeyedMark>& markColumns();

using KeyedLine = Keyed<TStagedLineRow>;
const ColumnMap<KeyedLine>& lineColumns();

// A classification row of a document as staged.
struct ClassRow {
    int MyData_DHID = 0;
    int MyData_DCID = 0;
    int MyData_DLID = 0;
    std::optional<int> type;
    std::optional<int> category;
    QString MyData_CharsTypeCode;     // from the type's row, when there is one
    QString MyData_CharsCategoryCode; // from the category's row, when there is one
    double MyData_DCamount = 0; // NULL reads as 0, as a sum of NULLs does
    int MyData_DClineNum = 0;
};
const ColumnMap<ClassRow>& classColumns();

using KeyedTax = Keyed<TStagedTaxRow>;
const ColumnMap<KeyedTax>& taxColumns();

using KeyedType = Keyed<std::optional<int>>;
const ColumnMap<KeyedType>& creditedTypeColumns();

} // namespace qv::mydata::batch
