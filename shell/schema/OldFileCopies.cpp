#include "shell/schema/OldFileCopies.h"

#include "shell/schema/AdministratorsUpgrades.h"
#include "shell/schema/FirstReleaseRecord.h"

#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <sstream>

namespace qv {

namespace {

// Ends a set-aside file this program took over (or recovered from).
const QByteArray TakenOverMark = QByteArrayLiteral("<!-- Οι εντολές του μεταφέρθηκαν στο dbupd-local.xml. -->\n");

// What a command ran on each engine, as far as telling two apart goes: the
// programs before read a command of the old file so, and a copy of it is the
// same command whatever its form.
QStringList scriptsOf(const pugi::xml_node& command)
{
    QStringList scripts;
    for (const Engine engine : {Engine::SQLite, Engine::PostgreSQL})
        scripts << ComparableScript(DbUpdateScriptOf(command, engine).value_or(QString()));
    return scripts;
}

void setNumber(pugi::xml_node command, const char* attribute, int number)
{
    command.remove_attribute(attribute);
    command.append_attribute(attribute) = number;
}

// A copy of a command of the old file, numbered now so, in the form the
// administrator's file is read in: what the programs before ran of it on
// each engine (one plain <sql> where that is the same), its comments kept,
// what they passed over left out. One they could run nowhere is copied as it
// was written, for the administrator to mend.
pugi::xml_node appendCopyAsItRan(pugi::xml_node commands, const pugi::xml_node& old, int now)
{
    const std::optional<QString> sqlite = DbUpdateScriptOf(old, Engine::SQLite);
    const std::optional<QString> postgres = DbUpdateScriptOf(old, Engine::PostgreSQL);
    if (!sqlite && !postgres) {
        pugi::xml_node copy = commands.append_copy(old);
        for (pugi::xml_node child : copy.children()) {
            if (ElementNamed(child, "dbversion"))
                child.text().set(now);
        }
        return copy;
    }
    pugi::xml_node copy = commands.append_child("command");
    for (pugi::xml_node child : old.children()) {
        if (child.type() == pugi::node_comment)
            copy.append_copy(child);
    }
    copy.append_child("dbversion").text().set(now);
    const auto addSql = [&](const QString& script, const char* engine) {
        pugi::xml_node sql = copy.append_child("sql");
        if (engine)
            sql.append_attribute("engine") = engine;
        sql.append_child(pugi::node_cdata).set_value((QLatin1Char('\n') + script + QLatin1Char('\n')).toUtf8().constData());
    };
    if (sqlite && postgres && *sqlite == *postgres) {
        addSql(*sqlite, nullptr);
    } else {
        if (sqlite)
            addSql(*sqlite, "sqlite");
        if (postgres)
            addSql(*postgres, "postgresql");
    }
    return copy;
}

const char* const NewFileComment =
    "\n  Οι δικές σας εντολές αναβάθμισης της βάσης δεδομένων, στη μορφή του dbupd.xml:\n"
    "  <command><dbversion>αριθμός</dbversion><sql>εντολές, χωρισμένες με γραμμές GO</sql></command>.\n"
    "  Ο σταθμός εργασίας-διακομιστής εκτελεί κάθε εντολή μία φορά, μετά τις εντολές του\n"
    "  προγράμματος, κατά αύξουσα σειρά αριθμού. Οι αριθμοί είναι δικοί σας: δεν συγκρίνονται\n"
    "  με το DBVersion ούτε με τις εντολές του προγράμματος. Μια εντολή αναγνωρίζεται από τον\n"
    "  αριθμό και το κείμενό της: όταν αλλάξει αφού εκτελέστηκε, δεν ξανατρέχει. Μια νέα εντολή\n"
    "  παίρνει νέο αριθμό, στο τέλος. Τα olddbversion και oldprogramversion των εντολών που\n"
    "  μεταφέρθηκαν από το παλιό dbupd.xml μένουν όπως είναι.\n";

} // namespace

OldFileCommands AdministratorsCommandsOf(const UpgradeFile& old, const QList<TDbUpdateCommand>& programs, Engine engine)
{
    struct OldCommand {
        pugi::xml_node node;
        int number = 0;
        std::optional<QString> script;
    };
    QList<OldCommand> commands;
    for (pugi::xml_node node : old.doc().document_element().children()) {
        if (IsCommandElement(node))
            commands.append({node, old.numberAsReadBefore(node), DbUpdateScriptOf(node, engine)});
    }

    // The program that wrote the file shipped the commands up to the last it
    // holds as this program ships it: an earlier wording below that is still
    // the program's. Above it, and past the last command any program before
    // the record shipped, a command is the administrator's, whatever its
    // number.
    QHash<int, QString> shipped;
    for (const TDbUpdateCommand& c : programs)
        shipped.insert(c.DBVersion, ComparableScript(c.SQLCmd));
    OldFileCommands found;
    for (const OldCommand& c : commands) {
        if (c.number <= SchemaRecord::LastCommandBeforeTheRecord && c.script
            && shipped.value(c.number) == ComparableScript(*c.script))
            found.programsUpTo = std::max(found.programsUpTo, c.number);
    }
    for (const OldCommand& c : commands) {
        if (!(c.number <= found.programsUpTo && shipped.contains(c.number)))
            found.theirs.append(c.node);
    }
    return found;
}

void LoadOrBeginAdministratorsFile(UpgradeFile& file)
{
    if (QFile::exists(file.path())) {
        file.loadStrictly();
        return;
    }
    pugi::xml_node declaration = file.doc().append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    file.doc().append_child(pugi::node_comment).set_value(NewFileComment);
    file.doc().append_child("commands");
}

bool HasNumberBefore(const pugi::xml_node& command) { return bool(command.attribute(NumberBeforeAttribute)); }

QList<MovedCommand> CopyToAdministratorsFile(UpgradeFile& file, const UpgradeFile& old, const OldFileCommands& found,
                                             OldFileCopies copies, const QList<TDbUpdateCommand>& programs)
{
    pugi::xml_node commands = file.commandsRoot();
    QList<std::pair<int, pugi::xml_node>> there;
    QSet<int> taken;
    int last = 0;
    for (pugi::xml_node command : commands.children()) {
        if (!IsCommandElement(command))
            continue;
        const int number = file.numberOf(command);
        there.append({number, command});
        taken.insert(number);
        last = std::max(last, number);
    }
    const auto copiedBefore = [&](const pugi::xml_node& command, int number) -> std::optional<int> {
        for (const auto& [now, copy] : there) {
            if (copy.attribute(NumberBeforeAttribute).as_int(-1) == number && scriptsOf(copy) == scriptsOf(command))
                return now;
        }
        return std::nullopt;
    };
    const auto copiedByTheFirstRelease = [&](const pugi::xml_node& command) -> std::optional<pugi::xml_node> {
        for (const auto& [now, copy] : there) {
            if (!HasNumberBefore(copy) && scriptsOf(copy) == scriptsOf(command))
                return copy;
        }
        return std::nullopt;
    };
    const auto numbered = [&](pugi::xml_node copy, int number) {
        setNumber(copy, NumberBeforeAttribute, number);
        setNumber(copy, ProgramsBeforeAttribute, found.programsUpTo);
    };

    QList<MovedCommand> moved;
    bool changed = false;
    for (const pugi::xml_node& command : found.theirs) {
        const int number = old.numberAsReadBefore(command);
        if (const std::optional<int> now = copiedBefore(command, number)) {
            if (copies == OldFileCopies::OfThisProgram)
                moved.append({number, *now});
            continue;
        }
        if (copies == OldFileCopies::AlsoOfTheFirstRelease) {
            if (const std::optional<pugi::xml_node> copy = copiedByTheFirstRelease(command)) {
                numbered(*copy, number);
                changed = true;
                continue;
            }
            if (FirstReleaseRecord::movedByIt(number, programs))
                continue; // it moved the command, and the administrator took it out since
        }
        const int now = taken.contains(number) ? last + 1 : number;
        numbered(appendCopyAsItRan(commands, command, now), number);
        taken.insert(now);
        last = std::max(last, now);
        moved.append({number, now});
        changed = true;
    }
    if (changed) {
        std::ostringstream text;
        file.doc().save(text, "  ", pugi::format_default, pugi::encoding_utf8);
        if (!WritePrivateFile(file.path(), QByteArray::fromStdString(text.str())))
            throw Error(QStringLiteral("Αδυναμία εγγραφής του αρχείου %1").arg(file.path()));
    }
    return moved;
}

bool MarkedAsTakenOver(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.seek(std::max<qint64>(0, file.size() - TakenOverMark.size() - 2));
    return file.readAll().contains(TakenOverMark);
}

void MarkAsTakenOver(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::Append) || file.write(QByteArrayLiteral("\n") + TakenOverMark) < 0)
        throw Error(QStringLiteral("Αδυναμία εγγραφής του αρχείου %1").arg(path));
}

QString MovedLines(const QList<MovedCommand>& moved)
{
    QStringList lines;
    for (const MovedCommand& m : moved) {
        lines << (m.before == m.now ? QStringLiteral("- η εντολή %1, με τον ίδιο αριθμό").arg(m.before)
                                    : QStringLiteral("- η εντολή %1, με τον αριθμό %2").arg(m.before).arg(m.now));
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString OldFileLock() { return AdministratorsUpgradeFile() + QStringLiteral(".lock"); }

} // namespace qv
