/*
 * Turns a batch's keys into the condition of a query and the values bound to it. The keys are
 * sorted and padded, conditionText gives the text, appendKeys the values, and batchText puts the
 * condition into the query. The texts live in thread-local maps and BatchKeys points into one, so
 * it must not outlive the thread that made it.
 */
#include "mydata/StagedBatchKeys.h"

#include "mydata/StagedDocumentBatch.h"
#include "shell/db/SqlFilter.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <tuple>

namespace qv::mydata::batch {

namespace {

// The keys padded to the next of a few fixed lengths with the last key again,
// so a batch query has only a few texts whatever the batch's size.
QList<int> paddedKeys(QList<int> keys)
{
    // std::unique drops only equal neighbours, so the sort has to come first.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (keys.isEmpty())
        return keys;
    // Keys 3, 7, 7 become 3, 7 and are padded with 7 to 16; 20 keys go to 128. More than MaxKeys
    // keep their own number, as length stays 1 and nothing is appended.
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

const QString& conditionText(const QString& expression, qsizetype keys, bool within, bool array)
{
    thread_local std::map<std::tuple<QString, qsizetype, bool, bool>, QString> texts;
    // An array takes one placeholder whatever its size, so its texts share the count 0.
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
    // Room for the longest int, -2147483648 with 11 characters, so to_chars cannot run out of
    // space.
    char digits[16];
    int previous = 0;
    for (qsizetype i = 0; i < padded.size(); ++i) {
        // Testing i first keeps a first key of 0, which equals the starting value of previous.
        // Keys 3, 7, 7 give {3,7}.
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

} // namespace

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

BatchKeys keysWithin(Engine engine, const QString& expression, const QList<int>& keys, bool asList)
{
    BatchKeys batch;
    const QList<int> padded = paddedKeys(keys);
    const bool array = engine == Engine::PostgreSQL && !asList;
    // Without keys there is no range, so the text leaves out BETWEEN just as the values below
    // leave out low and high.
    batch.where = &conditionText(expression, padded.size(), !keys.isEmpty(), array);
    batch.count = padded.size();
    if (!keys.isEmpty()) {
        const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
        batch.values << *low << *high;
    }
    appendKeys(batch.values, padded, array);
    return batch;
}

const QString& batchText(const QString& sql, const BatchKeys& keys)
{
    // The cache goes by address, not by text, so sql has to be a string that stays unchanged while
    // the thread lives, such as the query constants; a temporary's address could come back with
    // another query.
    thread_local std::map<std::pair<const QString*, const QString*>, QString> texts;
    const auto [text, added] = texts.try_emplace({&sql, keys.where});
    if (added)
        text->second = sql.arg(*keys.where);
    return text->second;
}

// The values in before belong to placeholders ahead of the keys' condition, such as the company in
// kBranchesSql.
QVariantList batchValues(const BatchKeys& keys, const QVariantList& before)
{
    return before.isEmpty() ? keys.values : before + keys.values;
}

void addBatch(PipelinedRows& reads, const QString& sql, const BatchKeys& keys, const QVariantList& before)
{
    reads.add(batchText(sql, keys), batchValues(keys, before));
}

} // namespace qv::mydata::batch
