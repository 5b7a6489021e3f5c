#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class Database;

// A view, materialised view, rule or trigger that stands on a table or a view
// of the schema, with what makes it again.
struct DependentObject {
    QString kind;     // "view", "materialized view", "rule", "trigger"
    QString name;
    QString relation; // the table or view it is on (a view: itself)
    int step = 0;     // made again in ascending order of step
    QString statement;
    QStringList after; // its comment and grants
    QString refused;   // why the engine refused to make it again, when it did

    bool operator==(const DependentObject& other) const
    {
        return kind == other.kind && name == other.name && relation == other.relation;
    }
    bool isView() const { return kind.endsWith(QLatin1String("view")); }
    // How it was made, to keep: its statements, each ending with ";".
    QString definition() const;
};

// What stands on a table or a view, kept across a change that the engine
// refuses under it (a drop, a change of a column's type): its definitions
// read, it dropped, and made again after the change, in the caller's
// transaction. On an engine that keeps no such ties (SQLite) nothing stands
// in the way: a view there reads what is there when it is read, and
// viewsThatNoLongerRead finds those that cannot.
class DependentObjects {
public:
    // What stands on the relation (or only on the given column of it), at any
    // depth, read and then dropped, the deepest first.
    static QList<DependentObject> takeAway(Database& db, const QString& relation, const QString& column = {});
    // Made again in ascending order of step, each in a savepoint of the
    // caller's transaction (one refused leaves the transaction whole); those
    // refused are answered, in order.
    static QList<DependentObject> putBack(Database& db, const QList<DependentObject>& objects);
    // The views that no longer read what they stand on (SQLite; none where
    // the engine refuses such a change). Each is asked: a statement a view.
    static QList<DependentObject> viewsThatNoLongerRead(Database& db);
    // Drops a view found so, inside the caller's transaction.
    static void drop(Database& db, const DependentObject& object);
};

} // namespace qv
