#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class Database;

// What makes a dependent object whole beside its definition, made again
// after it, each on its own: a comment, a column's default, an index with its
// comment, statistics, its owner, its grants (the owner's own included).
struct ObjectPart {
    QString what; // "comment", "column comment", "default", "index", "statistics", "owner", "grants", "state"
    QString name; // the column, index, statistics or owning role it is of; empty for the others
    QStringList statements;
    // Run when the part is refused (its owner not given back: what it held
    // granted to it, so that it still reads the object).
    QStringList instead;
    QString refused; // why the engine refused it, when it did
};

// A view, materialised view, rule or trigger that stands on a table or a view
// of the schema, with what makes it again.
struct DependentObject {
    QString kind;     // "view", "materialized view", "rule", "trigger"
    QString schema;   // its schema (a rule's, a trigger's: its relation's); empty where the engine has none
    QString name;
    QString relation; // the table or view it is on (a view: itself), in its schema
    bool own = true;  // in the company's own schema, where the program's views are
    int step = 0;     // made again in ascending order of step
    // The statement that makes it again; empty for the view taken away
    // itself, which the program makes: only its parts are made again.
    QString statement;
    QList<ObjectPart> parts;
    QString refused; // why the engine refused to make it again, when it did

    bool isView() const { return kind.endsWith(QLatin1String("view")); }
    // Refused whole (not made again), or some of its parts.
    bool refusedWhole() const { return !refused.isEmpty(); }
    QList<ObjectPart> partsRefused() const;
    // Its name with its schema where that is not the company's ("shop.sales").
    QString shownName() const;
    QString shownRelation() const;
    // How it was made, to keep: its statements, each ending with ";" (the
    // parts refused alone, when it was made again without them).
    QString definition() const;
};

// The object as the administrator is told of it ("προβολή shop.sales"), and a
// part of it ("το ευρετήριο sales_day της υλοποιημένης προβολής shop.sales").
QString DependentObjectText(const DependentObject& object);
QString DependentPartText(const DependentObject& object, const ObjectPart& part);

// What stands on a table or a view, kept across a change that the engine
// refuses under it (a drop, a change of a column's type): its definitions
// read, it dropped, and made again after the change, in the caller's
// transaction, whole (see ObjectPart). On an engine that keeps no such ties
// (SQLite) a view stands over what it no longer reads (viewsThatNoLongerRead
// finds those that cannot), and only the triggers of a view taken away go
// with it.
class DependentObjects {
public:
    // What stands on the relation (or only on the given column of it), at any
    // depth, read and then dropped, the deepest first; a view taken away
    // whole (no column) comes first, as the object of its own parts. Raises
    // qv::Error, dropping nothing, when something stands on it that the
    // upgrade cannot take away and make again (another kind of object, or
    // one of a role the upgrading one cannot act for), naming each.
    static QList<DependentObject> takeAway(Database& db, const QString& relation, const QString& column = {});
    // Made again in ascending order of step, each object and each of its
    // parts in a savepoint of the caller's transaction (one refused leaves
    // the transaction whole); those refused, whole or in part, are answered,
    // in order.
    static QList<DependentObject> putBack(Database& db, const QList<DependentObject>& objects);
    // The views that no longer read what they stand on (SQLite; none where
    // the engine refuses such a change), refused: why. Each is asked: a
    // statement a view.
    static QList<DependentObject> viewsThatNoLongerRead(Database& db);
    // Drops a view found so, inside the caller's transaction.
    static void drop(Database& db, const DependentObject& object);
};

} // namespace qv
