#pragma once

// Private to the staging's sources: the two reads of a batch of documents,
// their texts and the keys they bind.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qv {
class Dialect;
}

namespace qv::staging {

// The documents of a batch bound as one list: the keys padded with NULL to
// one of a few lengths (one document, a few, a whole batch), so each read is
// one of a few prepared statements.
constexpr int kBatchDocuments = 256;

struct BatchKeys {
    QString marks; // "(?, ?, ...)"
    QVariantList values;
};

BatchKeys batchKeys(const QList<int>& invIds);

// The texts of a batch's two reads for a number of keys, made once per thread,
// engine and number (each a few times the size of its key list): the
// documents, with the document type's code, whether each is staged already
// (and with which type), and the same of the document each one names; then
// every row of theirs the staging reads, told apart by the column Part.
struct BatchReads {
    QString documents, rows;
};
const BatchReads& batchReads(const Dialect& dialect, const BatchKeys& keys);

// The values the read of the rows binds: the batch's keys for each list of them.
QVariantList rowsValues(const Dialect& dialect, const QVariantList& keys);

// The columns of the analysis rows (V_INVOICES_VATANAL_myDATA) the staging
// reads, in the order the read of the rows gives them from the first on.
const QStringList& analysisColumns();

// V_INVOICES_VATANAL_myDATA's rows with the rates worked out once per VAT
// category, day and reduced-rate flag (StagingAnalysisSql).
QString analysisSql(const Dialect& dialect);

} // namespace qv::staging
