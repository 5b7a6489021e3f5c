#pragma once

#include "shell/schema/SchemaCatalogue.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace qv {

class Database;

// The named views of the program (ShippedViews) as the server in use words
// their own texts, normalised (NormalisedSql), by name in lower case.
// PostgreSQL keeps a view as a parsed query and words it anew when asked
// (pg_get_viewdef), each major version its own way: each text is made a
// view, read back and dropped, in a transaction that is rolled back (two
// statements beside its own, whatever the number of views). SQLite keeps a
// view's text as it was written: that text is its wording, and no statement
// runs. A text the server refuses (something
// it reads is missing or otherwise) reads as an empty definition, which no
// view of a company has.
QMap<QString, QString> WordedProgramViews(Database& db, const QStringList& names);

// The catalogue a company of this program holds on the connection's server,
// for a comparison with the company's (actual): the carried one, where each
// of the program's views that actual words otherwise than the carried file
// is worded by this server from the program's own text. A view whose wording
// is the carried one's is the program's on any version of the server (a
// stored query words back into a text that makes the same query, as a dump
// restored on a later server relies on), so a company that is whole costs no
// statement more; one worded by another version, or changed, is worded here.
SchemaCatalogue ExpectedCatalogue(Database& db, const SchemaCatalogue& actual);

} // namespace qv
