#pragma once

#include "mydata/UnstagedDocuments.h"

#include <QList>
#include <QVariant>

namespace qv {

// The rows a submission window's grid shows below its listing for the
// documents its search could not stage: the state "Δεν ετοιμάστηκε για
// διαβίβαση", what the document has of the listing's columns, on red as a
// row with errors is, and the staging's reason in the messages column and as
// every cell's hint. Nothing of them is sent: the runs walk the listing only.
class TUnstagedRows {
public:
    void set(QList<TUnstagedDocument> documents) { m_documents = std::move(documents); }
    void clear() { m_documents.clear(); }
    int count() const { return int(m_documents.size()); }
    const TUnstagedDocument& at(int row) const { return m_documents.at(row); }

    // The cell of the row under a column of the listing (its field, whether
    // it holds amounts) in a role.
    QVariant data(int row, const QString& field, bool amount, int role) const;

private:
    QList<TUnstagedDocument> m_documents;
};

} // namespace qv
