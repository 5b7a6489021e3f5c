#include "mydata/StagedDocumentBatch.h"

#include "shell/app/ChargeShapes.h"

#include "mydata/InvoiceTypeIds.h"
#include "shell/core/Rounding.h"
#include "shell/db/ColumnMap.h"
#include "shell/db/Database.h"
#include "shell/db/SqlFilter.h"
#include "shell/db/StoredDate.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <unordered_set>
#include <tuple>

namespace qv::mydata {

namespace {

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

// The keys padded to the next of a few fixed lengths with the last key again,
// so a batch query has only a few texts whatever the batch's size.
QList<int> paddedKeys(QList<int> keys)
{
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (keys.isEmpty())
        return keys;
    qsizetype length = 1;
    for (qsizetype step : {qsizetype(1), qsizetype(16), qsizetype(128), qsizetype(TStagedDocumentBatch::MaxKeys)})
        if (keys.size() <= step) {
            length = step;
            break;
        }
    const int last = keys.back();
    while (keys.size() < length)
        keys.append(last);
    return keys;
}

// The condition on a batch's keys: its text (made once per thread for each
// expression, kind and padded length, so a batch does not write out its
// placeholders again) and its values. On PostgreSQL the keys go as one array
// value: the server parses, binds and plans a single parameter instead of
// hundreds, and the text is the same whatever the batch's size.
struct BatchKeys {
    const QString* where = nullptr;
    QVariantList values;
    qsizetype count = 0; // of the keys
};

const QString& conditionText(const QString& expression, qsizetype keys, bool within, bool array)
{
    thread_local std::map<std::tuple<QString, qsizetype, bool, bool>, QString> texts;
    const auto [text, added] = texts.try_emplace({expression, array ? 0 : keys, within, array});
    if (added) {
        SqlFilter filter;
        if (within)
            filter.add(expression + QStringLiteral(" BETWEEN ? AND ?"), {0, 0});
        if (array)
            filter.add(expression + QStringLiteral(" = ANY(?::int[])"), {QString()});
        else
            filter.addIn(expression, QList<int>(keys, 0));
        text->second = filter.where();
    }
    return text->second;
}

// The keys' values for the condition: each padded key, or the keys as one
// array's text ("{1,2,3}").
void appendKeys(QVariantList& values, const QList<int>& padded, bool array)
{
    if (!array) {
        values.reserve(values.size() + padded.size());
        for (int k : padded)
            values.append(k);
        return;
    }
    QByteArray text;
    text.reserve(padded.size() * 8 + 2);
    text += '{';
    char digits[16];
    int previous = 0;
    for (qsizetype i = 0; i < padded.size(); ++i) {
        if (i > 0 && padded[i] == previous) // the padding repeats the last key
            continue;
        if (i > 0)
            text += ',';
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, padded[i]);
        text.append(digits, end - digits);
        previous = padded[i];
    }
    text += '}';
    values.append(QString::fromLatin1(text));
}

// "<expression> IN (?, ...)" over the padded keys, with its values.
BatchKeys keysIn(Engine engine, const QString& expression, const QList<int>& keys)
{
    BatchKeys batch;
    const QList<int> padded = paddedKeys(keys);
    const bool array = engine == Engine::PostgreSQL;
    batch.where = &conditionText(expression, padded.size(), false, array);
    batch.count = padded.size();
    appendKeys(batch.values, padded, array);
    return batch;
}

// The same within the range of the keys: the staged rows of a batch lie
// together in their table's key, and PostgreSQL then reads that part of its
// index instead of every row of the table. asList keeps the list of
// placeholders on PostgreSQL too, where its plan for an array is worse.
BatchKeys keysWithin(Engine engine, const QString& expression, const QList<int>& keys, bool asList = false)
{
    BatchKeys batch;
    const QList<int> padded = paddedKeys(keys);
    const bool array = engine == Engine::PostgreSQL && !asList;
    batch.where = &conditionText(expression, padded.size(), !keys.isEmpty(), array);
    batch.count = padded.size();
    if (!keys.isEmpty()) {
        const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
        batch.values << *low << *high;
    }
    appendKeys(batch.values, padded, array);
    return batch;
}

// The text of a batch query for a condition, made once per thread.
const QString& batchText(const QString& sql, const BatchKeys& keys)
{
    thread_local std::map<std::pair<const QString*, const QString*>, QString> texts;
    const auto [text, added] = texts.try_emplace({&sql, keys.where});
    if (added)
        text->second = sql.arg(*keys.where);
    return text->second;
}

QVariantList batchValues(const BatchKeys& keys, const QVariantList& before)
{
    return before.isEmpty() ? keys.values : before + keys.values;
}

// Adds a batch query to the reads sent together.
void addBatch(PipelinedRows& reads, const QString& sql, const BatchKeys& keys, const QVariantList& before = {})
{
    reads.add(batchText(sql, keys), batchValues(keys, before));
}

// The rows of a batch query; rowsPerKey is what to make room for at once.
template <class Row>
QList<Row> readBatch(TypedRows rows, const ColumnMap<Row>& map, const BatchKeys& keys, int rowsPerKey = 1)
{
    return map.readAll(std::move(rows), keys.count * rowsPerKey);
}

// ---- the queries (%1 is the IN list of the batch's keys) ----------------------------

// The headers with the customer they name (by the header's customer and VAT
// number, compared as the customer's column compares) and their document with
// its customer, series and payment method (as the documents' view joins them):
// the series' classification category and what the charge rows add to what is
// due beyond the gross value (those of a VAT category or none, as the view
// counts them): a row kept out of the amount due takes back what the gross
// value counts of it, a row in it adds what the gross value does not count of
// it (a charge of no myDATA type, a withholding stored with the sign of an
// addition). One query: each of the three finds its rows by the same keys,
// every join by a key (SQLite would read a parenthesised join on the right of
// a LEFT JOIN for every document), a row found when all its joins are. On
// PostgreSQL the documents are bounded by the batch's range of keys (?, ?
// before the keys' condition), which a hash join would otherwise find by
// reading every document of the company.
QString headersSqlOf(Engine engine)
{
    return QStringLiteral(
        "SELECT h.MyData_DHID, h.MyData_DHInvID, h.MyData_DHCustID, h.MyData_DHtransmissionFailure, "
        "h.MyData_DHCustBranchCode, h.MyData_DHinvCode, h.MyData_DHSeriesSr, h.MyData_DHinvAA, h.MyData_DHissueDate, "
        "it.MyData_invoiceTypeType, h.MyData_DHinvoiceTypeID, h.MyData_DHdispatchDate, h.MyData_DHdispatchTime, "
        "h.MyData_DHvehicleNumber, h.MyData_DHmovePurpose, h.MyData_DHvatPaymentSuspension, h.MyData_DHcurrency, "
        "h.MyData_DHcorrelatedInvoices, h.MyData_DHselfPricing, h.MyData_DHspecialInvoiceCategory, "
        "h.MyData_DHpaymentMethodType, h.MyData_DHtotalNetValue, h.MyData_DHtotalVatAmount, "
        "h.MyData_DHtotalWithheldAmount, h.MyData_DHtotalFeesAmount, h.MyData_DHtotalStampDutyAmount, "
        "h.MyData_DHtotalOtherTaxesAmount, h.MyData_DHtotalDeductionsAmount, h.MyData_DHtotalGrossValue, "
        "CASE WHEN cn.CountryID IS NOT NULL THEN c.CustID END AS CustomerFound, c.VatNum, cn.CountryInterCode, "
        "c.CustName, c.Address, c.StreetNumber, c.Zip, c.City, c.MyData_branchCode, "
        "CASE WHEN ic.CustID IS NOT NULL AND s.SeriesID IS NOT NULL AND p.PaymentID IS NOT NULL THEN i.InvID END "
        "AS DocumentFound, s.MyData_CharsCategoryID, "
        "COALESCE((SELECT SUM(CASE WHEN ea.ExpReducesAmount = 0 THEN 0 ELSE ea.ExpVal END "
        "- COALESCE(%1, 0) * ABS(ea.ExpVal)) FROM EXPENSESANAL ea JOIN EXPENSES e ON e.ExpID = ea.ExpID "
        "WHERE ea.InvId = i.InvID "
        "AND (e.ExpVatCat IS NULL OR e.ExpVatCat IN (SELECT VatID FROM VAT))), 0) AS DueBeyondGross "
        "FROM MyData_DocHeader h INNER JOIN AADE_InvoiceTypes it ON it.MyData_invoiceTypeID = h.MyData_DHinvoiceTypeID "
        "LEFT JOIN CUSTOMERS c ON c.CustID = h.MyData_DHCustID AND c.VatNum = h.MyData_DHVatNum "
        "LEFT JOIN COUNTRY cn ON cn.CountryID = c.CountryID "
        "LEFT JOIN INVOICES i ON i.InvID = h.MyData_DHInvID%3 LEFT JOIN CUSTOMERS ic ON ic.CustID = i.CustID "
        "LEFT JOIN SERIES s ON s.SeriesID = i.SeriesID LEFT JOIN PAYMENT p ON p.PaymentID = i.PaymentID "
        "WHERE %2")
        .arg(ChargeGrossSignSql(QStringLiteral("e.MyData_ExpType")), QStringLiteral("%1"),
             engine == Engine::PostgreSQL ? QStringLiteral(" AND i.InvID BETWEEN ? AND ?") : QString());
}

const QString& headersSql(Engine engine)
{
    static const QString sqlite = headersSqlOf(Engine::SQLite);
    static const QString postgres = headersSqlOf(Engine::PostgreSQL);
    return engine == Engine::PostgreSQL ? postgres : sqlite;
}

const QString kBranchesSql = QStringLiteral(
    "SELECT BRANCHID, COMPANY, ADDRESS, STREETNUMBER, ZIP, CITY, MYDATA_BRANCHCODE FROM BRANCH "
    "WHERE COMPANY = ? AND ISACTIVE = 1 AND %1");

const QString kCustBranchesSql = QStringLiteral(
    "SELECT CUSTBRANCHID, CUSTID, ADDRESS, STREETNUMBER, ZIP, CITY, MYDATA_BRANCHCODE FROM CUSTBRANCH "
    "WHERE ISACTIVE = 1 AND %1");

const QString kMarksSql = QStringLiteral("SELECT InvID, MARK FROM InvCorrelatedInvoices WHERE %1 ORDER BY InvID, MARK");

const QString kLinesSql = QStringLiteral(
    "SELECT dc.MyData_DHID, dc.MyData_DLID, dc.MyData_DLlineNum, dc.MyData_DLitemCode, dc.MyData_DLitemDescr, "
    "dc.MyData_DLquantity, dc.MyData_DLmeasurementUnit, dc.MyData_DLnetValue, dc.MyData_DLvatCategory, "
    "dc.MyData_DLvatAmount, dc.MyData_DLvatExemptionCategory, dc.MyData_DLdiscountOption, dc.MyData_MtrlAcnID, "
    "m.MtrType, m.ExpID FROM MyData_DocLines dc LEFT JOIN MTRLS m ON m.MtrlCode = dc.MyData_DLitemCode "
    "WHERE %1 ORDER BY dc.MyData_DHID, dc.MyData_DLID");

// The classification rows of the documents, put in staged order (their key)
// in memory: the server's sort of them took longer than the query without it;
// their codes are those of the type and category tables, read whole once a
// batch (a few dozen rows, each found by its key, as a join to them would
// find it for every row), and the entries of the lines and of the summary are
// made from them in memory (addClassifications).
const QString kClassesSql = QStringLiteral(
    "SELECT dc.MyData_DHID, dc.MyData_DCID, dc.MyData_DLID, dc.MyData_DCclassificationType, "
    "dc.MyData_DCclassificationCategory, dc.MyData_DCamount, dc.MyData_DClineNum FROM MyData_DocClass dc WHERE %1");
const QString kClassTypeCodesSql = QStringLiteral("SELECT MyData_CharsTypeID, MyData_CharsTypeCode FROM AADE_CharsType");
const QString kClassCategoryCodesSql =
    QStringLiteral("SELECT MyData_CharsCategoryID, MyData_CharsCategoryCode FROM AADE_CharsCategory");

// The codes of a classification table by their key.
std::unordered_map<int, QString> classCodes(TypedRows rows)
{
    std::unordered_map<int, QString> codes;
    while (rows.next())
        codes.emplace(rows.integer(0), rows.text(1));
    return codes;
}

// The charge lines summed per line, type and category, in staged order.
const QString kTaxesSql = QStringLiteral(
    "SELECT q.MyData_DHID, q.MyData_DELID, q.MyData_DELExpType, q.MyData_DELExpCatId, q.MyData_DELundValueTot, "
    "q.MyData_DELtaxAmountTot FROM ("
    "SELECT MyData_DHID, MyData_DELID, MyData_DELExpType, MyData_DELExpCatId, "
    "SUM(MyData_DELundValue) AS MyData_DELundValueTot, SUM(MyData_DELtaxAmount) AS MyData_DELtaxAmountTot "
    "FROM MyData_DocExpLines WHERE %1 "
    "GROUP BY MyData_DHID, MyData_DELID, MyData_DELExpType, MyData_DELExpCatId) q "
    "LEFT JOIN AADE_EXPENSES_CATEGORIES ec ON ec.MyData_ExpCategory = q.MyData_DELExpCatId "
    "AND ec.MyData_ExpType = q.MyData_DELExpType "
    "ORDER BY q.MyData_DHID, q.MyData_DELID");

const QString kCreditedTypesSql =
    QStringLiteral("SELECT MyData_DHInvID, MyData_DHinvoiceTypeID FROM MyData_DocHeader WHERE %1");

// ---- the records' columns -------------------------------------------------------------

// Columns that are only read have no value to write.
template <class Record>
QVariant noValue(const Record&)
{
    return {};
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
const ColumnMap<HeaderRow>& headerColumns()
{
    using R = HeaderRow;
    using H = TStagedHeaderRow;
    using C = TStagedCustomerRow;
    static const ColumnMap<R> map = ColumnMap<R>(QStringLiteral("MyData_DocHeader"))
        .column("MyData_DHID", &R::h, &H::MyData_DHID).column("MyData_DHInvID", &R::h, &H::MyData_DHInvID)
        .column("MyData_DHCustID", &R::h, &H::MyData_DHCustID)
        .column("MyData_DHtransmissionFailure", &R::h, &H::MyData_DHtransmissionFailure)
        .column("MyData_DHCustBranchCode", &R::h, &H::MyData_DHCustBranchCode)
        .column("MyData_DHinvCode", &R::h, &H::MyData_DHinvCode)
        .column("MyData_DHSeriesSr", &R::h, &H::MyData_DHSeriesSr)
        .column("MyData_DHinvAA", &R::h, &H::MyData_DHinvAA)
        .column(
            "MyData_DHissueDate", noValue<R>, [](R& r, const QVariant& v) { r.h.MyData_DHissueDate = StoredDate(v); },
            [](R& r, const TypedRows& rows, int column) { r.h.MyData_DHissueDate = rows.date(column); })
        .column("MyData_invoiceTypeType", &R::h, &H::MyData_invoiceTypeType)
        .column("MyData_DHinvoiceTypeID", &R::h, &H::MyData_DHinvoiceTypeID)
        .column(
            "MyData_DHdispatchDate", noValue<R>,
            [](R& r, const QVariant& v) { r.h.MyData_DHdispatchDate = StoredDate(v); },
            [](R& r, const TypedRows& rows, int column) { r.h.MyData_DHdispatchDate = rows.date(column); })
        .column(
            "MyData_DHdispatchTime", noValue<R>,
            [](R& r, const QVariant& v) {
                r.h.MyData_DHdispatchTime =
                    v.isNull() || !v.isValid() ? std::nullopt : std::optional<QTime>(StoredDateTime(v).time());
            },
            [](R& r, const TypedRows& rows, int column) {
                r.h.MyData_DHdispatchTime =
                    rows.isNull(column) ? std::nullopt : std::optional<QTime>(rows.timeOfDay(column));
            })
        .column("MyData_DHvehicleNumber", &R::h, &H::MyData_DHvehicleNumber)
        .column("MyData_DHmovePurpose", &R::h, &H::MyData_DHmovePurpose)
        .column("MyData_DHvatPaymentSuspension", &R::h, &H::MyData_DHvatPaymentSuspension)
        .column("MyData_DHcurrency", &R::h, &H::MyData_DHcurrency)
        .column("MyData_DHcorrelatedInvoices", &R::h, &H::MyData_DHcorrelatedInvoices)
        .column("MyData_DHselfPricing", &R::h, &H::MyData_DHselfPricing)
        .column("MyData_DHspecialInvoiceCategory", &R::h, &H::MyData_DHspecialInvoiceCategory)
        .column("MyData_DHpaymentMethodType", &R::h, &H::MyData_DHpaymentMethodType)
        .column("MyData_DHtotalNetValue", &R::h, &H::MyData_DHtotalNetValue)
        .column("MyData_DHtotalVatAmount", &R::h, &H::MyData_DHtotalVatAmount)
        .column("MyData_DHtotalWithheldAmount", &R::h, &H::MyData_DHtotalWithheldAmount)
        .column("MyData_DHtotalFeesAmount", &R::h, &H::MyData_DHtotalFeesAmount)
        .column("MyData_DHtotalStampDutyAmount", &R::h, &H::MyData_DHtotalStampDutyAmount)
        .column("MyData_DHtotalOtherTaxesAmount", &R::h, &H::MyData_DHtotalOtherTaxesAmount)
        .column("MyData_DHtotalDeductionsAmount", &R::h, &H::MyData_DHtotalDeductionsAmount)
        .column("MyData_DHtotalGrossValue", &R::h, &H::MyData_DHtotalGrossValue)
        .readOnly("CustomerFound", &R::CustomerFound)
        .column("VatNum", &R::customer, &C::VatNum).column("CountryInterCode", &R::customer, &C::CountryInterCode)
        .column("CustName", &R::customer, &C::CustName).column("Address", &R::customer, &C::Address)
        .column("StreetNumber", &R::customer, &C::StreetNumber).column("Zip", &R::customer, &C::Zip)
        .column("City", &R::customer, &C::City).column("MyData_branchCode", &R::customer, &C::MyData_branchCode)
        .readOnly("DocumentFound", &R::DocumentFound)
        .readOnly("MyData_CharsCategoryID", &R::MyData_CharsCategoryID)
        .readOnly("DueBeyondGross", &R::DueBeyondGross);
    return map;
}

// The columns of a company's or customer's branch, its key and owner named.
ColumnMap<TStagedSiteRow> siteColumns(const char* id, const char* owner)
{
    using S = TStagedSiteRow;
    return ColumnMap<S>(QString())
        .readOnly(id, &S::id).readOnly(owner, &S::owner)
        .readOnly("ADDRESS", &S::ADDRESS).readOnly("STREETNUMBER", &S::STREETNUMBER).readOnly("ZIP", &S::ZIP)
        .readOnly("CITY", &S::CITY).readOnly("MYDATA_BRANCHCODE", &S::MYDATA_BRANCHCODE);
}

using KeyedMark = Keyed<qint64>;
const ColumnMap<KeyedMark>& markColumns()
{
    static const ColumnMap<KeyedMark> map = keyedMap<qint64>("InvID").readOnly("MARK", &KeyedMark::row);
    return map;
}

using KeyedLine = Keyed<TStagedLineRow>;
const ColumnMap<KeyedLine>& lineColumns()
{
    using K = KeyedLine;
    using L = TStagedLineRow;
    static const ColumnMap<K> map = keyedMap<L>("MyData_DHID")
        .column("MyData_DLID", &K::row, &L::MyData_DLID).column("MyData_DLlineNum", &K::row, &L::MyData_DLlineNum)
        .column("MyData_DLitemCode", &K::row, &L::MyData_DLitemCode)
        .column("MyData_DLitemDescr", &K::row, &L::MyData_DLitemDescr)
        .column("MyData_DLquantity", &K::row, &L::MyData_DLquantity)
        .column("MyData_DLmeasurementUnit", &K::row, &L::MyData_DLmeasurementUnit)
        .column("MyData_DLnetValue", &K::row, &L::MyData_DLnetValue)
        .column("MyData_DLvatCategory", &K::row, &L::MyData_DLvatCategory)
        .column("MyData_DLvatAmount", &K::row, &L::MyData_DLvatAmount)
        .column("MyData_DLvatExemptionCategory", &K::row, &L::MyData_DLvatExemptionCategory)
        .column("MyData_DLdiscountOption", &K::row, &L::MyData_DLdiscountOption)
        .column("MyData_MtrlAcnID", &K::row, &L::MyData_MtrlAcnID).column("MtrType", &K::row, &L::MtrType)
        .column(
            "ExpID", noValue<K>, [](K& k, const QVariant& v) { k.row.chargeItem = !v.isNull() && v.isValid(); },
            [](K& k, const TypedRows& rows, int column) { k.row.chargeItem = !rows.isNull(column); });
    return map;
}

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
const ColumnMap<ClassRow>& classColumns()
{
    using C = ClassRow;
    static const ColumnMap<C> map = ColumnMap<C>(QStringLiteral("MyData_DocClass"))
        .readOnly("MyData_DHID", &C::MyData_DHID).readOnly("MyData_DCID", &C::MyData_DCID)
        .readOnly("MyData_DLID", &C::MyData_DLID)
        .readOnly("MyData_DCclassificationType", &C::type)
        .readOnly("MyData_DCclassificationCategory", &C::category)
        .readOnly("MyData_DCamount", &C::MyData_DCamount).readOnly("MyData_DClineNum", &C::MyData_DClineNum);
    return map;
}

// One entry per type and category of the rows given (in staged order): the
// amounts summed in that order, the entry in the place of its first row.
std::vector<TStagedClassRow> summedByTypeAndCategory(const std::vector<const ClassRow*>& rows)
{
    std::vector<TStagedClassRow> out;
    std::vector<std::pair<std::optional<int>, std::optional<int>>> keys;
    for (const ClassRow* r : rows) {
        const auto key = std::make_pair(r->type, r->category);
        const auto found = std::find(keys.begin(), keys.end(), key);
        if (found == keys.end()) {
            keys.push_back(key);
            out.push_back(TStagedClassRow{r->MyData_CharsTypeCode, r->MyData_CharsCategoryCode, r->MyData_DCamount, 0});
        } else {
            out[size_t(found - keys.begin())].amount += r->MyData_DCamount;
        }
    }
    return out;
}

// The entries of a document's lines and summary from its classification rows
// (in staged order). A line's entries are its rows as stored, numbered as
// stored; where the series imposes a category, one entry per category and
// type of the line, summed, numbered 1, 2, ... by category, then type (none
// first). The summary: one entry per type and category of the document,
// summed and rounded to the cent, numbered in the order its first row was staged.
void addClassifications(TStagedDocument& d, const std::vector<const ClassRow*>& rows)
{
    std::unordered_map<int, TStagedLineRow*> lines;
    for (TStagedLineRow& l : d.lines)
        lines.emplace(l.MyData_DLID, &l);
    if (d.seriesImposesCategory) {
        std::map<int, std::vector<const ClassRow*>> byLine;
        for (const ClassRow* r : rows)
            byLine[r->MyData_DLID].push_back(r);
        for (const auto& [dlid, lineRows] : byLine) {
            const auto line = lines.find(dlid);
            if (line == lines.end())
                continue;
            const std::vector<TStagedClassRow> sums = summedByTypeAndCategory(lineRows);
            // The category and type of each sum, in the sums' order (of their first rows).
            std::vector<std::pair<std::optional<int>, std::optional<int>>> keys;
            for (const ClassRow* r : lineRows) {
                const auto key = std::make_pair(r->category, r->type);
                if (std::find(keys.begin(), keys.end(), key) == keys.end())
                    keys.push_back(key);
            }
            // Numbered by category, then type, none first (as std::optional orders them).
            std::vector<size_t> index(keys.size());
            for (size_t i = 0; i < index.size(); ++i)
                index[i] = i;
            std::sort(index.begin(), index.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
            for (size_t n = 0; n < index.size(); ++n) {
                TStagedClassRow c = sums[index[n]];
                c.id = int(n + 1);
                line->second->classes.push_back(std::move(c));
            }
        }
    } else {
        for (const ClassRow* r : rows)
            if (const auto line = lines.find(r->MyData_DLID); line != lines.end())
                line->second->classes.push_back(TStagedClassRow{r->MyData_CharsTypeCode, r->MyData_CharsCategoryCode,
                                                                r->MyData_DCamount, r->MyData_DClineNum});
    }
    d.summaryClasses = summedByTypeAndCategory(rows);
    for (size_t n = 0; n < d.summaryClasses.size(); ++n) {
        d.summaryClasses[n].amount = RoundValue(d.summaryClasses[n].amount, -2);
        d.summaryClasses[n].id = int(n + 1);
    }
}

using KeyedTax = Keyed<TStagedTaxRow>;
const ColumnMap<KeyedTax>& taxColumns()
{
    using K = KeyedTax;
    using T = TStagedTaxRow;
    static const ColumnMap<K> map = keyedMap<T>("MyData_DHID")
        .column("MyData_DELID", &K::row, &T::MyData_DELID).column("MyData_DELExpType", &K::row, &T::MyData_DELExpType)
        .column("MyData_DELExpCatId", &K::row, &T::MyData_DELExpCatId)
        .column("MyData_DELundValueTot", &K::row, &T::MyData_DELundValueTot)
        .column("MyData_DELtaxAmountTot", &K::row, &T::MyData_DELtaxAmountTot);
    return map;
}

using KeyedType = Keyed<std::optional<int>>;
const ColumnMap<KeyedType>& creditedTypeColumns()
{
    static const ColumnMap<KeyedType> map =
        keyedMap<std::optional<int>>("MyData_DHInvID").readOnly("MyData_DHinvoiceTypeID", &KeyedType::row);
    return map;
}

} // namespace

double TStagedDocument::paidAmount() const
{
    // 8.2: the staging states the accommodation-tax receipt's total as its gross value.
    if (header.MyData_DHinvoiceTypeID == InvoiceTypeId::SelfSupply)
        return header.MyData_DHtotalGrossValue;
    return header.MyData_DHtotalGrossValue + dueBeyondGross;
}

TStagedDocumentBatch TStagedDocumentBatch::read(Database& db, const QVariant& companyId, std::span<const TMyDataListingRow> rows)
{
    TStagedDocumentBatch batch;
    for (size_t from = 0; from < rows.size(); from += MaxKeys)
        batch.readPart(db, companyId, rows.subspan(from, std::min(rows.size() - from, size_t(MaxKeys))));
    return batch;
}

namespace {

// The reads of the staged rows of documents by their headers' keys: their
// lines, charge lines, classification rows and the two code tables.
struct StagedRowsRead {
    BatchKeys lineKeys, taxKeys, classKeys;
};

StagedRowsRead addStagedRows(PipelinedRows& reads, Engine engine, const QList<int>& dhids)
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
    reads.add(kClassTypeCodesSql);
    reads.add(kClassCategoryCodesSql);
    return keys;
}

// Takes the reads of addStagedRows: the lines and charge lines to the
// documents staged(key) finds, the classification rows with their codes
// appended to classes.
template <class Staged>
void takeStagedRows(PipelinedRows& reads, const StagedRowsRead& keys, const Staged& staged, QList<ClassRow>& classes)
{
    for (KeyedLine& l : readBatch(reads.take(), lineColumns(), keys.lineKeys, 4))
        if (TStagedDocument* d = staged(l.key))
            d->lines.push_back(std::move(l.row));

    for (KeyedTax& t : readBatch(reads.take(), taxColumns(), keys.taxKeys))
        if (TStagedDocument* d = staged(t.key))
            d->taxes.push_back(std::move(t.row));

    QList<ClassRow> read = readBatch(reads.take(), classColumns(), keys.classKeys, 4);
    if (read.isEmpty()) {
        reads.skip();
        reads.skip();
        return;
    }
    const std::unordered_map<int, QString> types = classCodes(reads.take());
    const std::unordered_map<int, QString> categories = classCodes(reads.take());
    const auto codeOf = [](const std::unordered_map<int, QString>& codes, const std::optional<int>& id) {
        if (!id)
            return QString();
        const auto found = codes.find(*id);
        return found == codes.end() ? QString() : found->second;
    };
    for (ClassRow& c : read) {
        if (!staged(c.MyData_DHID))
            continue;
        c.MyData_CharsTypeCode = codeOf(types, c.type);
        c.MyData_CharsCategoryCode = codeOf(categories, c.category);
        classes.append(std::move(c));
    }
}

} // namespace

void TStagedDocumentBatch::readPart(Database& db, const QVariant& companyId, std::span<const TMyDataListingRow> rows)
{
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
        listedRows = addStagedRows(reads, engine, listedDhids);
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
    if (listedRows)
        takeStagedRows(reads, *listedRows, staged, classes);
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
        const StagedRowsRead keys = addStagedRows(again, engine, restaged);
        takeStagedRows(again, keys, staged, classes);
    }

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
