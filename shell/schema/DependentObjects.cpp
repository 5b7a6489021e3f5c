#include "shell/schema/DependentObjects.h"

#include "shell/db/Database.h"
#include "shell/db/Dialect.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"

#include <algorithm>

namespace qv {

namespace {

QString ended(QString statement)
{
    statement = statement.trimmed();
    if (!statement.endsWith(QLatin1Char(';')))
        statement += QLatin1Char(';');
    return statement;
}

QString quoted(const QString& name) { return QuotedIdentifier(name); }

} // namespace

QString DependentObject::definition() const
{
    QStringList statements;
    if (!refused.isEmpty())
        statements << QStringLiteral("-- ") + refused.simplified();
    statements << ended(statement);
    for (const QString& line : after)
        statements << ended(line);
    return statements.join(QLatin1Char('\n'));
}

QList<DependentObject> DependentObjects::takeAway(Database& db, const QString& relation, const QString& column)
{
    const QString query = db.dialect().dependentObjectsQuery();
    if (query.isEmpty())
        return {};
    QList<DependentObject> objects;
    for (const DbRow& row : AllRows(db.exec(query, {column, relation}))) {
        DependentObject o;
        o.kind = row.text("kind");
        o.name = row.text("name");
        o.relation = row.text("relation");
        o.step = row.integer("step");
        o.statement = row.text("statement");
        o.after = row.text("after").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        objects << o;
    }
    // The deepest first: what reads an object goes before it. A trigger goes
    // with its view.
    for (auto o = objects.crbegin(); o != objects.crend(); ++o) {
        if (o->kind == QLatin1String("rule"))
            db.execRaw(QStringLiteral("DROP RULE IF EXISTS %1 ON %2").arg(quoted(o->name), quoted(o->relation)));
        else if (o->isView())
            drop(db, *o);
    }
    return objects;
}

QList<DependentObject> DependentObjects::putBack(Database& db, const QList<DependentObject>& objects)
{
    QList<DependentObject> ordered = objects;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const DependentObject& a, const DependentObject& b) { return a.step < b.step; });
    QList<DependentObject> refused;
    for (const DependentObject& o : ordered) {
        try {
            Transaction savepoint(db);
            db.execRaw(o.statement);
            for (const QString& line : o.after)
                db.execRaw(line);
            savepoint.commit();
        } catch (const DbError& e) {
            refused << o;
            refused.last().refused = e.message();
        }
    }
    return refused;
}

QList<DependentObject> DependentObjects::viewsThatNoLongerRead(Database& db)
{
    const QString query = db.dialect().viewsToAskQuery();
    if (query.isEmpty())
        return {};
    QList<DependentObject> views;
    for (const DbRow& row : AllRows(db.exec(query))) {
        DependentObject v;
        v.kind = QStringLiteral("view");
        v.name = row.text("name");
        v.relation = v.name;
        v.statement = row.text("sql");
        views << v;
    }
    QList<DependentObject> unread;
    for (const DependentObject& v : views) {
        try {
            db.exec(QStringLiteral("SELECT * FROM %1 WHERE 0 = 1").arg(quoted(v.name))).finish();
        } catch (const DbError&) {
            unread << v;
        }
    }
    return unread;
}

void DependentObjects::drop(Database& db, const DependentObject& object)
{
    db.execRaw(QStringLiteral("DROP %1 IF EXISTS %2")
                   .arg(object.kind == QLatin1String("materialized view") ? QStringLiteral("MATERIALIZED VIEW")
                                                                          : QStringLiteral("VIEW"),
                        quoted(object.name)));
}

} // namespace qv
