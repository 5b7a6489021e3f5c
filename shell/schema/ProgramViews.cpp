/*
 * Makes the program's views from the shipped definitions and carries other objects that depend on
 * them, or on a retyped column, across the change. A directive leads to make or retype; both take
 * the dependents away, change the schema and put the dependents back. What is refused goes through
 * sort into a Refused, which makeAll works off in the shipped order while adding to it. What still
 * cannot be restored is answered up to the caller, and KeepAdministratorsObjects writes such
 * objects to a file.
 */
#include "shell/schema/ProgramViews.h"

#include "shell/core/AppHome.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"
#include "shell/db/Database.h"
#include "shell/db/DatabaseSchema.h"
#include "shell/schema/SchemaUpgrade.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <pugixml.hpp>
#include <utility>

namespace qv {

namespace {

const QString ViewsFile = QStringLiteral(":/schema/dbviews.xml");

// The key form for toMake and programsParts, so that their lookups ignore case as isProgramView
// does.
QString lower(const QString& name) { return name.toLower(); }

// The statement's directive and its arguments: {VIEW:name}, {RETYPE:t:c:type}
// (the type keeps its own colon, TEXT:4000).
struct Directive {
    QString name;
    QStringList arguments;
};

// Answers nullopt for a statement that is not wholly a directive, so ordinary SQL passes through;
// a directive with too few arguments raises instead.
std::optional<Directive> directiveOf(const QString& statement)
{
    static const QRegularExpression form(QStringLiteral("^\\{(VIEW|RETYPE):([^{}]*)\\}$"));
    const QRegularExpressionMatch m = form.match(statement);
    if (!m.hasMatch())
        return std::nullopt;
    Directive d{m.captured(1), m.captured(2).split(QLatin1Char(':'))};
    const qsizetype expected = d.name == QLatin1String("VIEW") ? 1 : 3;
    // Splitting at each colon also cuts the type, so surplus pieces are joined back from the end:
    // {RETYPE:t:c:TEXT:4000} gives t, c, TEXT, 4000, and the last two become TEXT:4000, leaving
    // the three expected.
    while (d.arguments.size() > expected) {
        const QString last = d.arguments.takeLast();
        d.arguments.last() += QLatin1Char(':') + last;
    }
    if (d.arguments.size() != expected)
        throw Error(QStringLiteral("Λάθος στο σενάριο της αναβάθμισης: %1").arg(statement));
    return d;
}

} // namespace

QList<ProgramView> ShippedViews(Engine engine)
{
    if (!ShippedSchemaCarried())
        return {};
    QFile file(ViewsFile);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Δεν βρέθηκε το αρχείο των όψεων της βάσης δεδομένων."));
    const QByteArray bytes = file.readAll();
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size())))
        throw Error(QStringLiteral("Το αρχείο των όψεων της βάσης δεδομένων δεν είναι έγκυρο."));
    QList<ProgramView> views;
    // The order of the elements in the file becomes the order in which makeAll makes the views, so
    // a view has to stand after those it reads.
    for (pugi::xml_node view : doc.document_element().children("view")) {
        // A view without a script for this engine fails the whole list rather than being left out
        // of it.
        const std::optional<QString> sql = DbUpdateScriptOf(view, engine);
        if (!sql)
            throw Error(QStringLiteral("Το αρχείο των όψεων της βάσης δεδομένων δεν είναι έγκυρο."));
        views.append({QString::fromUtf8(view.attribute("name").value()), *sql});
    }
    return views;
}

ProgramViews::ProgramViews(Database& db) : m_db(db) {}

const QList<ProgramView>& ProgramViews::views()
{
    // The optional tells "not read yet" from "read and empty", so an empty list is not read again.
    if (!m_views)
        m_views = ShippedViews(m_db.engine());
    return *m_views;
}

bool ProgramViews::isProgramView(const QString& name)
{
    return std::any_of(views().begin(), views().end(),
                       [&](const ProgramView& v) { return v.name.compare(name, Qt::CaseInsensitive) == 0; });
}

QStringList ProgramViews::names()
{
    QStringList all;
    for (const ProgramView& v : views())
        all << v.name;
    return all;
}

// What putBack refused, sorted: the program's views to be made at their
// present definitions, each with what of it was not its definition (its
// comment, owner, grants) to put back once made; the others' objects refused
// whole, waiting for those; and those made again without some of their parts.
struct ProgramViews::Refused {
    QSet<QString> toMake;
    QMap<QString, DependentObject> programsParts;
    QList<DependentObject> waiting;
    QList<DependentObject> partly;
};

// Adds to what into already holds and clears nothing, so makeAll can call it repeatedly on the
// same Refused.
void ProgramViews::sort(const QList<DependentObject>& refused, Refused& into)
{
    for (const DependentObject& o : refused) {
        if (!o.refusedWhole()) {
            into.partly << o;
        } else if (o.isView() && o.own && isProgramView(o.name)) {
            // Made later in the order, at its present definition.
            into.toMake.insert(lower(o.name));
            // Only the parts are kept, since the view itself will come from the shipped script;
            // with the old statement left in, the former definition would be put back too.
            DependentObject parts = o;
            parts.statement.clear();
            parts.refused.clear();
            parts.step = 0;
            into.programsParts.insert(lower(o.name), parts);
        } else {
            into.waiting << o;
        }
    }
}

QList<DependentObject> ProgramViews::makeAll(Refused& refused)
{
    // Walks all the shipped views, not toMake, because sort may add names during the loop. If B
    // reads A and cannot be put back over the new A, B enters toMake and is made when the loop
    // reaches it, as it comes after A.
    for (const ProgramView& view : views()) {
        if (!refused.toMake.contains(lower(view.name)))
            continue;
        // What stands on the view is taken away before the drop, while its definitions can still
        // be read and nothing yet blocks the drop.
        QList<DependentObject> standing = DependentObjects::takeAway(m_db, view.name);
        m_db.execRaw(QStringLiteral("DROP VIEW IF EXISTS %1").arg(CheckedIdentifier(view.name)));
        for (const QString& statement : DatabaseSchema::splitStatements(view.sql))
            for (const QString& expanded : DatabaseSchema::expand(statement, m_db.dialect()))
                m_db.execRaw(expanded);
        // The view's own comment, owner and grants go first, ahead of the objects that stand on
        // it; take also removes the entry, so they are put back once.
        if (refused.programsParts.contains(lower(view.name)))
            standing.prepend(refused.programsParts.take(lower(view.name)));
        sort(DependentObjects::putBack(m_db, standing), refused);
        // Objects refused earlier may have been waiting for the view just made, so they are tried
        // again after each one. The list is emptied before the attempt because sort appends those
        // still refused; otherwise they would be listed twice.
        sort(DependentObjects::putBack(m_db, std::exchange(refused.waiting, {})), refused);
    }
    // Theirs that cannot be made again went with what they stood on.
    return refused.waiting + refused.partly;
}

// The order of the names and any duplicates do not matter, as they go into a set. A name that is
// not one of the program's views matches nothing in makeAll and is passed over silently, which is
// why directive checks it first.
QList<DependentObject> ProgramViews::make(const QStringList& names)
{
    Refused refused;
    for (const QString& name : names)
        refused.toMake.insert(lower(name));
    return makeAll(refused);
}

// When nothing is refused, toMake stays empty and makeAll makes no view.
QList<DependentObject> ProgramViews::putBackOrMake(const QList<DependentObject>& objects)
{
    Refused refused;
    sort(DependentObjects::putBack(m_db, objects), refused);
    return makeAll(refused);
}

QList<DependentObject> ProgramViews::retype(const QString& table, const QString& column, const QString& scriptType)
{
    const Dialect& d = m_db.dialect();
    const QString query = d.columnTypeQuery();
    // A dialect that gives no query for column types has its columns left as they are.
    if (query.isEmpty())
        return {};
    // Compared in the engine's own type name, so a command run again on a column already changed
    // does not disturb its dependents.
    if (m_db.scalar(query, {table, column}).toString() == d.typeName(scriptType))
        return {};
    const QList<DependentObject> standing = DependentObjects::takeAway(m_db, table, column);
    m_db.execRaw(d.retypeColumn(table, column, scriptType));
    return putBackOrMake(standing);
}

// Appends to lost without clearing it, so one list can gather the losses of several statements.
bool ProgramViews::directive(const QString& statement, QList<DependentObject>& lost)
{
    const std::optional<Directive> d = directiveOf(statement);
    if (!d)
        return false;
    if (d->name == QLatin1String("VIEW")) {
        if (!isProgramView(d->arguments[0]))
            throw Error(QStringLiteral("Λάθος στο σενάριο της αναβάθμισης: η προβολή %1 δεν είναι του προγράμματος.")
                            .arg(d->arguments[0]));
        lost += make({d->arguments[0]});
    } else {
        lost += retype(d->arguments[0], d->arguments[1], d->arguments[2]);
    }
    return true;
}

QList<DependentObject> ProgramViews::dropViewsThatNoLongerRead()
{
    QList<DependentObject> unread;
    for (const DependentObject& view : DependentObjects::viewsThatNoLongerRead(m_db)) {
        // A view of the program's is neither dropped nor answered here, even when it does not
        // read.
        if (isProgramView(view.name))
            continue;
        DependentObjects::drop(m_db, view);
        unread << view;
    }
    return unread;
}

QString ViewsMadeAgainText(const QStringList& names)
{
    return QStringLiteral("Οι εξής προβολές του προγράμματος έλειπαν από τη βάση δεδομένων ή διέφεραν από τον ορισμό "
                          "τους σε αυτή την έκδοση του προγράμματος και δημιουργήθηκαν ξανά: %1.")
        .arg(names.join(QStringLiteral(", ")));
}

QString KeptObjectsFile() { return AppHome::filePath(QStringLiteral("dbupd-kept.sql")); }

// The new entry is added by reading the whole file and writing it back with the addition. An empty
// lost still adds a heading and answers the closing sentence, so there should be something to
// keep.
QString KeepAdministratorsObjects(const Database& db, const QList<DependentObject>& lost)
{
    QByteArray kept;
    QFile before(KeptObjectsFile());
    if (before.exists()) {
        // A file that exists but cannot be read stops here, as going on would overwrite the
        // definitions it holds.
        if (!before.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Δεν ήταν δυνατό να διαβαστεί το αρχείο %1.").arg(KeptObjectsFile()));
        kept = before.readAll();
        before.close();
        if (!kept.isEmpty() && !kept.endsWith('\n'))
            kept += '\n';
    }
    const ConnectionSettings& company = db.settings();
    // The heading is an SQL comment, so the file stays a script. It names the database, or the
    // SQLite file when no database name is set.
    kept += QStringLiteral("-- %1: not made again by the upgrade of %2 (%3)\n")
                .arg(Clock::current().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     company.database.isEmpty() ? company.sqliteFile : company.database, engineName(db.engine()))
                .toUtf8();
    QStringList removed;
    QStringList without;
    // The definition is kept for objects refused whole and for those made without some parts
    // alike; only the wording told to the administrator differs.
    for (const DependentObject& o : lost) {
        kept += (o.definition() + QStringLiteral("\n")).toUtf8();
        if (o.refusedWhole())
            removed << DependentObjectText(o);
        for (const ObjectPart& part : o.partsRefused())
            without << DependentPartText(o, part);
    }
    // Written before the text is put together, so the administrator is not told of definitions
    // that were not saved; the extra newline leaves a blank line between entries.
    if (!WritePrivateFile(KeptObjectsFile(), kept + '\n'))
        throw Error(QStringLiteral("Δεν ήταν δυνατό να γραφτεί το αρχείο %1.").arg(KeptObjectsFile()));
    QStringList told;
    if (!removed.isEmpty())
        told << QStringLiteral("Η αναβάθμιση της βάσης δεδομένων δεν μπόρεσε να δημιουργήσει ξανά πάνω στη νέα της "
                               "μορφή τα εξής αντικείμενα, που δεν είναι του προγράμματος, και τα αφαίρεσε: %1.")
                    .arg(removed.join(QStringLiteral(", ")));
    if (!without.isEmpty())
        told << QStringLiteral("Η αναβάθμιση της βάσης δεδομένων δημιούργησε ξανά αντικείμενα που δεν είναι του "
                               "προγράμματος, χωρίς όμως τα εξής: %1.")
                    .arg(without.join(QStringLiteral(", ")));
    told << QStringLiteral("Οι ορισμοί τους φυλάχτηκαν στο αρχείο %1.").arg(KeptObjectsFile());
    return told.join(QStringLiteral("\r\n"));
}

} // namespace qv
