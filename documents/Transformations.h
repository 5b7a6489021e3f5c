#pragma once

#include <QList>
#include <QString>

namespace qv {

class Database;

// Which documents a transformed document (TransferMode 1) was made from, and
// which were made from a document: the one answer for every road that asks.
// A document is made from the documents of its own customer that its lines
// name (one document made into another) or whose MARK it correlates
// (delivery notes made into one invoice), issued or only saved. Its issue
// marks those fully transformed, its delete gives those back, its "Προήλθε
// από" lists those; such a source is not deleted or cancelled while a
// document made from it stands, and its "Μετασχηματίστηκε σε" opens that
// document. The header's InvIDS is not read for it: it names a single source
// (that of a cancellation, or of one document transformed) and may disagree
// with the lines once these or the customer were changed; a note of another
// customer is never one the document can take.
class TTransformations {
public:
    explicit TTransformations(Database& db) : m_db(db) {}

    // The documents the document was made from, each once, in id order.
    QList<int> SourcesOf(int madeInvId);

    // A document made from a source, as a refusal names it.
    struct TMade {
        int InvID = 0;
        QString InvCode; // series code and number, "-0" while only saved
        bool issued = false;
    };
    // The documents made from the source: the issued ones first, each group
    // in the order they were written.
    QList<TMade> MadeFrom(int sourceInvId);

    // The statement SourcesOf runs (its two parameters: the document's id), for a log.
    static QString SourcesSql();

private:
    Database& m_db;
};

} // namespace qv
