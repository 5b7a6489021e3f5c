#pragma once

// Private to the sources of TStagedDocumentBatch: the batch's keys as the
// reads bind them, and the reads sent together.

#include "shell/db/ColumnMap.h"
#include "shell/db/Dialect.h"
#include "shell/db/TypedRows.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace qv::mydata::batch {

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

// "<expression> IN (?, ...)" over the padded keys, with its values.
BatchKeys keysIn(Engine engine, const QString& expression, const QList<int>& keys);

// The same within the range of the keys: the staged rows of a batch lie
// together in their table's key, and PostgreSQL then reads that part of its
// index instead of every row of the table. asList keeps the list of
// placeholders on PostgreSQL too, where its plan for an array is worse.
BatchKeys keysWithin(Engine engine, const QString& expression, const QList<int>& keys, bool asList = false);

// The text of a batch query for a condition, made once per thread.
const QString& batchText(const QString& sql, const BatchKeys& keys);

// The values of a batch query: those before the keys' condition, then the keys'.
QVariantList batchValues(const BatchKeys& keys, const QVariantList& before);

// Adds a batch query to the reads sent together.
void addBatch(PipelinedRows& reads, const QString& sql, const BatchKeys& keys, const QVariantList& before = {});

// The rows of a batch query; rowsPerKey is what to make room for at once.
template <class Row>
QList<Row> readBatch(TypedRows rows, const ColumnMap<Row>& map, const BatchKeys& keys, int rowsPerKey = 1)
{
    return map.readAll(std::move(rows), keys.count * rowsPerKey);
}

} // namespace qv::mydata::batch
