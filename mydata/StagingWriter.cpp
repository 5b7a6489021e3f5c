#include "mydata/StagingWriter.h"

#include "mydata/StagingSource.h"
#include "shell/db/Database.h"
#include "shell/db/ExecWrite.h"

#include <functional>

namespace qv::staging {

namespace {

// Writes rows in statements of several rows each: 64 and 16 at a time, the
// rest in one statement, so a few prepared statements serve any number of
// rows and a document's few rows of a table are one statement. Each
// statement's answer (a RETURNING clause in suffix) goes to answer row by row.
template <class Record>
void insertInChunks(Database& db, const ColumnMap<Record>& map, const std::vector<Record>& rows, const QString& suffix = {},
                    const std::function<void(const DbRow&)>& answer = {})
{
    const auto write = [&](size_t from, size_t to) {
        const SqlStatement insert = map.insertRows(rows.begin() + qsizetype(from), rows.begin() + qsizetype(to));
        if (!answer) {
            // Outside Qt's layer: its PostgreSQL driver would write each of
            // the many values into the text of an EXECUTE.
            ExecWrite(db, insert.sql + suffix, insert.values);
            return;
        }
        for (const DbRow& r : AllRows(db.exec(insert.sql + suffix, insert.values)))
            answer(r);
    };
    size_t at = 0;
    for (const size_t chunk : {size_t(64), size_t(16)})
        for (; rows.size() - at >= chunk; at += chunk)
            write(at, at + chunk);
    if (at < rows.size())
        write(at, rows.size());
}

} // namespace

StagingWriter::StagingWriter(Database& db, const StagingSource& source)
    : m_db(db), m_source(source), m_staged(source.stagedTypes())
{
}

std::optional<int> StagingWriter::stagedType(const QVariant& invId)
{
    const int id = invId.toInt();
    const auto found = m_staged.constFind(id);
    if (found != m_staged.constEnd())
        return *found;
    if (m_source.knows(id))
        return std::nullopt;
    const DbRow h = FirstRow(m_db.exec(
        QStringLiteral("SELECT MyData_DHinvoiceTypeID FROM MyData_DocHeader WHERE MyData_DHInvID = ?"), {invId}));
    if (!h.found())
        return std::nullopt;
    return h.integer("MyData_DHinvoiceTypeID");
}

void StagingWriter::markCancelled(const QVariant& invId)
{
    flush();
    m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHIsCancel = 1 WHERE MyData_DHInvID = ?"), {invId});
}

void StagingWriter::write(TStagedDocument&& doc)
{
    m_staged.insert(doc.header.MyData_DHInvID, doc.header.MyData_DHinvoiceTypeID.toInt());
    m_pending.push_back(std::move(doc));
}

void StagingWriter::flush()
{
    if (m_pending.empty())
        return;
    // The document id is unique among headers: a header another
    // workstation has just written wins, and that document's rows are
    // not written.
    std::vector<TStagedHeader> headers;
    for (const TStagedDocument& d : m_pending)
        headers.push_back(d.header);
    QHash<int, int> keys;
    insertInChunks(m_db, stagedHeaders(), headers,
                   QStringLiteral(" ON CONFLICT (MyData_DHInvID) DO NOTHING RETURNING MyData_DHID, MyData_DHInvID"),
                   [&](const DbRow& k) { keys.insert(k.integer("MyData_DHInvID"), k.integer("MyData_DHID")); });
    std::vector<TStagedLine> lines;
    std::vector<TStagedClass> classes;
    std::vector<TStagedCharge> charges;
    for (TStagedDocument& d : m_pending) {
        const auto key = keys.constFind(d.header.MyData_DHInvID);
        if (key == keys.constEnd())
            continue;
        for (TStagedLine& l : d.lines)
            lines.push_back((l.MyData_DHID = *key, std::move(l)));
        for (TStagedClass& c : d.classes)
            classes.push_back((c.MyData_DHID = *key, std::move(c)));
        for (TStagedCharge& c : d.charges)
            charges.push_back((c.MyData_DHID = *key, std::move(c)));
    }
    m_pending.clear();
    insertInChunks(m_db, stagedLines(), lines);
    insertInChunks(m_db, stagedClasses(), classes);
    insertInChunks(m_db, stagedCharges(), charges);
}

} // namespace qv::staging
