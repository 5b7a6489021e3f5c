#pragma once

// Private to the staging's sources: writing the staged documents of a batch.

#include "mydata/StagingTables.h"

#include <QHash>
#include <QVariant>
#include <optional>
#include <vector>

namespace qv {
class Database;
}

namespace qv::staging {

class StagingSource;

// Holds the staged documents of a batch and writes them together: the
// headers (answering their keys), then the lines, classifications and charge
// lines of all of them.
class StagingWriter {
public:
    StagingWriter(Database& db, const StagingSource& source);

    // Whether the document has a staging header, and the document type it was
    // staged with (0 when NULL).
    std::optional<int> stagedType(const QVariant& invId);
    // Marks the header of a document as cancelled.
    void markCancelled(const QVariant& invId);
    void write(TStagedDocument&& doc);
    void flush();

private:
    Database& m_db;
    const StagingSource& m_source;
    QHash<int, int> m_staged; // headers there or pending: the document type
    std::vector<TStagedDocument> m_pending;
};

} // namespace qv::staging
