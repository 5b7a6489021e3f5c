#pragma once

#include "shell/db/Dialect.h"
#include "shell/schema/DependentObjects.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qv {

class Database;

// One of the program's views at its present definition.
struct ProgramView {
    QString name;
    QString sql;
};

// The views the program makes, for the engine, in the order they are made
// (each after those it reads): resources/schema/dbviews.xml, apart from the
// numbered commands, which never make a view. None while a test plays a
// version of the program that carries no schema of this one's
// (ShippedSchemaCarried). Raises qv::Error when the file cannot be read.
QList<ProgramView> ShippedViews(Engine engine);

// The program's views made at their present definitions, and the objects of
// others (the administrator's views, rules, triggers) that stand on what the
// upgrade changes kept: their definitions read, dropped, and made again after
// the change. Inside the caller's transaction; what of the administrator's
// cannot be made again over the new definitions is answered, for the caller
// to keep (KeepAdministratorsObjects) once its transaction is committed.
class ProgramViews {
public:
    explicit ProgramViews(Database& db);

    bool isProgramView(const QString& name);
    // Their names, in the order they are made.
    QStringList names();
    // Each named view made at its present definition, in the order they are
    // made: what stands on it is kept; a view of the program's that cannot be
    // made again from its own definition over the new one is made at its
    // present definition too.
    QList<DependentObject> make(const QStringList& names);
    // {RETYPE:table:column:type}: the column's type changed to the type of
    // the creation script while it has another, what reads it kept.
    QList<DependentObject> retype(const QString& table, const QString& column, const QString& scriptType);
    // Runs an upgrade command's statement when it is one of the views'
    // directives ({VIEW:name}, {RETYPE:...}); answers whether it was. What of
    // the administrator's could not be made again is added to lost.
    bool directive(const QString& statement, QList<DependentObject>& lost);
    // The administrator's views that read no more (where the engine lets them
    // stand, SQLite), dropped: the views' upkeep after a change.
    QList<DependentObject> dropViewsThatNoLongerRead();

private:
    struct Refused;
    void sort(const QList<DependentObject>& refused, Refused& into);
    // The views to make made at their present definitions, in the order they
    // are made, each with what stands on it kept; what of the others' could
    // not be made again, whole or in part, is answered.
    QList<DependentObject> makeAll(Refused& refused);
    QList<DependentObject> putBackOrMake(const QList<DependentObject>& objects);
    // Read once asked: a start with nothing to do makes no view.
    const QList<ProgramView>& views();

    Database& m_db;
    std::optional<QList<ProgramView>> m_views;
};

// What the administrator is told of the program's views that a start found
// missing, or otherwise than this server words the program's own text, and
// made again at their present definitions.
QString ViewsMadeAgainText(const QStringList& names);

// The home's file that keeps the definitions of the administrator's objects
// the upgrade could not make again: <home>/dbupd-kept.sql, private.
QString KeptObjectsFile();
// Their definitions added to that file (whatever it held stays), and what
// the administrator is told, naming each object not made again and each
// part an object was made again without (an index, its owner, its grants).
// Raises qv::Error when the file cannot be written.
QString KeepAdministratorsObjects(const Database& db, const QList<DependentObject>& lost);

} // namespace qv
