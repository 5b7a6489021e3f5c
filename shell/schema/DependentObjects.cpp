/*
 * Takes views and rules off a relation so that it can be changed, then makes them again with their
 * parts. takeAway reads what the dialect's query lists, raises an error before dropping if
 * something cannot be restored, and drops in reverse order; the caller makes its change and hands
 * the same list to putBack, which returns what the engine refused. Both work in the caller's
 * transaction. The refused text of an object or part is the signal they share: it is empty unless
 * an attempt failed, and definition builds the SQL to keep from it.
 */
#include "shell/schema/DependentObjects.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/Dialect.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <iterator>

namespace qv {

namespace {

// The text may already carry its terminator: "SELECT 1 " becomes "SELECT 1;", and "SELECT 1;"
// stays as it is.
QString ended(QString statement)
{
    statement = statement.trimmed();
    if (!statement.endsWith(QLatin1Char(';')))
        statement += QLatin1Char(';');
    return statement;
}

// A name read from the catalogue, in its schema where the engine has them.
QString qualified(const QString& schema, const QString& name)
{
    // Schema and name are quoted apart: quoting shop.sales in one piece would name a single object
    // with a dot in its name.
    return schema.isEmpty() ? QuotedIdentifier(name) : QuotedIdentifier(schema) + QLatin1Char('.') + QuotedIdentifier(name);
}

QStringList texts(const QJsonValue& value)
{
    // A value that is missing or no array gives an empty list, so a part answered with three
    // entries gets no instead statements.
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list << item.toString();
    return list;
}

// The parts as the dependents' query answers them: [what, name, statements
// [, instead]] each.
QList<ObjectPart> partsOf(const QString& json)
{
    QList<ObjectPart> parts;
    for (const QJsonValue& value : QJsonDocument::fromJson(json.toUtf8()).array()) {
        const QJsonArray a = value.toArray();
        parts.append({a.at(0).toString(), a.at(1).toString(), texts(a.at(2)), texts(a.at(3)), {}});
    }
    return parts;
}

// Runs statements in a savepoint of the caller's transaction; the engine's
// reason when it refuses one (nothing of them stays then).
QString refusal(Database& db, const QStringList& statements)
{
    // An exception skips the commit, so the savepoint's work is undone and the caller's
    // transaction can go on. Errors other than DbError pass through to the caller.
    try {
        Transaction savepoint(db);
        for (const QString& statement : statements)
            db.execRaw(statement);
        savepoint.commit();
        return {};
    } catch (const DbError& e) {
        // Empty means success to the callers, so a refusal without a message still needs some
        // text.
        return e.message().isEmpty() ? QStringLiteral("?") : e.message();
    }
}

// The object as it is told: its kind's word, in the nominative ("προβολή
// shop.sales") or after what of it is told ("της προβολής shop.sales"), its
// name, and a rule's or trigger's relation.
QString spokenOf(const DependentObject& o, bool genitive)
{
    static const struct {
        const char* kind;
        const char* nominative;
        const char* genitive;
    } words[] = {
        {"materialized view", "υλοποιημένη προβολή", "της υλοποιημένης προβολής"},
        {"rule", "κανόνας", "του κανόνα"},
        {"trigger", "σκανδάλη", "της σκανδάλης"},
        {"view", "προβολή", "της προβολής"},
    };
    const auto* w = std::find_if(std::begin(words), std::end(words),
                                 [&](const auto& candidate) { return o.kind == QLatin1String(candidate.kind); });
    // A kind outside the table is spoken of as a view, which is why view must stay the last entry.
    if (w == std::end(words))
        w = std::end(words) - 1;
    const QString word = QString::fromUtf8(genitive ? w->genitive : w->nominative);
    if (o.isView())
        return QStringLiteral("%1 %2").arg(word, o.shownName());
    return QStringLiteral("%1 %2 (στο %3)").arg(word, o.name, o.shownRelation());
}

} // namespace

QList<ObjectPart> DependentObject::partsRefused() const
{
    // Empty for an object putBack refused whole as well, since its parts were not tried;
    // definition therefore asks refusedWhole first.
    QList<ObjectPart> refusedParts;
    for (const ObjectPart& part : parts)
        if (!part.refused.isEmpty())
            refusedParts << part;
    return refusedParts;
}

QString DependentObject::shownName() const
{
    return own || schema.isEmpty() ? name : schema + QLatin1Char('.') + name;
}

QString DependentObject::shownRelation() const
{
    return own || schema.isEmpty() ? relation : schema + QLatin1Char('.') + relation;
}

QString DependentObject::definition() const
{
    QStringList statements;
    if (refusedWhole()) {
        // simplified folds the engine's message into one line; a line break in it would end the
        // SQL comment and leave the rest to be read as a statement.
        statements << QStringLiteral("-- ") + refused.simplified() << ended(statement);
        for (const ObjectPart& part : parts)
            for (const QString& line : part.statements)
                statements << ended(line);
        return statements.join(QLatin1Char('\n'));
    }
    for (const ObjectPart& part : partsRefused()) {
        statements << QStringLiteral("-- %1 %2: %3").arg(DependentPartText(*this, part), part.refused.simplified());
        for (const QString& line : part.statements)
            statements << ended(line);
    }
    return statements.join(QLatin1Char('\n'));
}

QString DependentObjectText(const DependentObject& o) { return spokenOf(o, false); }

QString DependentPartText(const DependentObject& o, const ObjectPart& part)
{
    const QString of = spokenOf(o, true);
    if (part.what == QLatin1String("index"))
        return QStringLiteral("το ευρετήριο %1 %2").arg(part.name, of);
    if (part.what == QLatin1String("statistics"))
        return QStringLiteral("τα στατιστικά %1 %2").arg(part.name, of);
    if (part.what == QLatin1String("owner"))
        return QStringLiteral("ο ιδιοκτήτης %1 %2 (ανήκει πλέον στον ρόλο της αναβάθμισης, που έδωσε στον %1 τα "
                              "δικαιώματα που είχε)")
            .arg(part.name, of);
    if (part.what == QLatin1String("grants"))
        return QStringLiteral("τα δικαιώματα %1").arg(of);
    if (part.what == QLatin1String("column comment"))
        return QStringLiteral("το σχόλιο της στήλης %1 %2").arg(part.name, of);
    if (part.what == QLatin1String("default"))
        return QStringLiteral("η προεπιλεγμένη τιμή της στήλης %1 %2").arg(part.name, of);
    if (part.what == QLatin1String("state"))
        return QStringLiteral("η κατάσταση %1").arg(of);
    // Reached by "comment" and by a kind with no branch above.
    return QStringLiteral("το σχόλιο %1").arg(of);
}

QList<DependentObject> DependentObjects::takeAway(Database& db, const QString& relation, const QString& column)
{
    const QString query = db.dialect().dependentObjectsQuery();
    if (query.isEmpty())
        return {};
    QList<DependentObject> objects;
    QStringList cannot;
    // The query takes the column first and the relation second, the reverse of this method's
    // parameters; an empty column asks about the whole relation.
    for (const DbRow& row : AllRows(db.exec(query, {column, relation}))) {
        DependentObject o;
        o.kind = row.text("kind");
        o.schema = row.text("schema");
        o.name = row.text("name");
        o.relation = row.text("relation");
        o.own = row.integer("own") != 0;
        o.step = row.integer("step");
        o.statement = row.text("statement");
        o.parts = partsOf(row.text("parts"));
        const QString owner = row.text("blocked");
        if (o.kind == QLatin1String("other"))
            cannot << o.name;
        else if (!owner.isEmpty())
            cannot << QStringLiteral("%1 (του ρόλου %2, για τον οποίο ο ρόλος της αναβάθμισης δεν μπορεί να ενεργήσει)")
                          .arg(DependentObjectText(o), owner);
        objects << o;
    }
    // Checked after the rows are read and before the first drop, so the message names the
    // obstacles together and the schema is still untouched.
    if (!cannot.isEmpty())
        throw Error(QStringLiteral("Η αναβάθμιση της βάσης δεδομένων πρέπει να αλλάξει το %1, αλλά στηρίζονται σε αυτό "
                                   "τα εξής, που δεν μπορεί να αφαιρέσει και να δημιουργήσει ξανά: %2.\r\n"
                                   "Αφαιρέστε τα, ξεκινήστε ξανά το πρόγραμμα και δημιουργήστε τα ξανά μετά την "
                                   "αναβάθμιση.")
                        .arg(column.isEmpty() ? relation : relation + QLatin1Char('.') + column,
                             cannot.join(QStringLiteral(", "))));
    // The deepest first: what reads an object goes before it. A trigger goes
    // with its view; the view taken away itself is the caller's to drop.
    for (auto o = objects.crbegin(); o != objects.crend(); ++o) {
        // The list is walked backwards, so the query must give an object before those that read
        // it: for sales, then a report over sales, the report goes first.
        if (o->kind == QLatin1String("rule"))
            db.execRaw(QStringLiteral("DROP RULE IF EXISTS %1 ON %2")
                           .arg(QuotedIdentifier(o->name), qualified(o->schema, o->relation)));
        else if (o->isView() && !o->statement.isEmpty())
            drop(db, *o);
    }
    // In the query's order, not that of the drops, and with the view that has no statement still
    // in it for the sake of its parts.
    return objects;
}

QList<DependentObject> DependentObjects::putBack(Database& db, const QList<DependentObject>& objects)
{
    QList<DependentObject> ordered = objects;
    // Stable, so objects of one step keep the order they were given in: steps 2, 1, 2 run as 1,
    // the first 2, then the second.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const DependentObject& a, const DependentObject& b) { return a.step < b.step; });
    QList<DependentObject> refused;
    for (DependentObject o : ordered) {
        // An object with no statement gets no new reason below, so an old one would survive and
        // make definition treat it as refused whole.
        o.refused.clear();
        if (!o.statement.isEmpty()) {
            o.refused = refusal(db, {o.statement});
            if (o.refusedWhole()) {
                refused << o;
                // The parts belong to the object and would fail without it.
                continue;
            }
        }
        bool partRefused = false;
        for (ObjectPart& part : o.parts) {
            part.refused = refusal(db, part.statements);
            if (part.refused.isEmpty())
                continue;
            partRefused = true;
            // The outcome of the fallback is ignored: the part stays refused either way, and the
            // first reason is the one reported.
            if (!part.instead.isEmpty())
                refusal(db, part.instead);
        }
        if (partRefused)
            refused << o;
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
            // The condition lets no row through, yet the engine must still resolve the view's
            // tables and columns, which is where a broken view fails. finish releases the
            // statement, which could otherwise stand in the way of a later drop.
            db.exec(QStringLiteral("SELECT * FROM %1 WHERE 0 = 1").arg(QuotedIdentifier(v.name))).finish();
        } catch (const DbError& e) {
            // Filled in like an object that putBack refused whole, so DependentObjectText and
            // definition work on it too.
            unread << v;
            unread.last().refused = e.message().isEmpty() ? QStringLiteral("?") : e.message();
        }
    }
    return unread;
}

void DependentObjects::drop(Database& db, const DependentObject& object)
{
    // PostgreSQL refuses DROP VIEW for a materialized view, hence the separate keyword. Without
    // CASCADE it also refuses while another view reads this one, which is why takeAway goes
    // deepest first.
    db.execRaw(QStringLiteral("DROP %1 IF EXISTS %2")
                   .arg(object.kind == QLatin1String("materialized view") ? QStringLiteral("MATERIALIZED VIEW")
                                                                          : QStringLiteral("VIEW"),
                        qualified(object.schema, object.name)));
}

} // namespace qv
