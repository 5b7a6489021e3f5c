#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qv {

class Database;

// One choice of a lookup (a myDATA code table, the countries): the key stored
// and the text shown.
struct LookupItem {
    QVariant key;
    QString text;
};

// The rows of a lookup query whose first column is the key and second the text.
QList<LookupItem> ReadLookup(Database& db, const QString& sql, const QVariantList& values = {});

// The countries, each shown as its code before its name ("1000 - Ελλάδα").
QList<LookupItem> CountryLookup(Database& db);

// The names of the current VAT categories in key order: a material's or a
// charge's VAT category is a position in this list.
QStringList CurrentVatNames(Database& db);

} // namespace qv
