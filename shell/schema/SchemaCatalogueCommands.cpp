#include "shell/schema/SchemaCatalogueCommands.h"

#include "shell/db/DatabaseSchema.h"

#include <QRegularExpression>

namespace qv {

namespace {

using Kind = CatalogueDifference::Kind;

QRegularExpression pattern(const QString& text)
{
    return QRegularExpression(text, QRegularExpression::CaseInsensitiveOption);
}

// A name as a statement may write it: plain or quoted.
QString named(const QString& name)
{
    return QStringLiteral("\"?") + QRegularExpression::escape(name) + QStringLiteral("\"?");
}

QRegularExpression tableMade(const QString& table)
{
    return pattern(QStringLiteral("\\bCREATE\\s+(?:TEMP\\w*\\s+)?TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?%1\\s*\\(|"
                                  "\\bRENAME\\s+TO\\s+%1(?![\\w\"])")
                       .arg(named(table)));
}

// The number of arguments of the function a CREATE FUNCTION makes, its
// parameter list starting at `open`.
int argumentsFrom(const QString& text, qsizetype open)
{
    int depth = 0;
    int commas = 0;
    bool any = false;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            if (--depth == 0)
                return any ? commas + 1 : 0;
        } else if (depth == 1) {
            if (c == QLatin1Char(','))
                ++commas;
            else if (!c.isSpace())
                any = true;
        }
    }
    return -1;
}

// Whether one command's statements make or change the object.
bool makes(const QStringList& statements, const CatalogueDifference& d)
{
    const QString all = statements.join(QLatin1Char('\n'));
    switch (d.kind) {
    case Kind::MissingTable:
        return all.contains(tableMade(d.name));
    case Kind::MissingColumn:
    case Kind::ColumnType: {
        static const QString altered = QStringLiteral(
            "\\bALTER\\s+TABLE\\s+(?:IF\\s+EXISTS\\s+)?(?:ONLY\\s+)?%1\\s+(?:ADD|ALTER)\\s+(?:COLUMN\\s+)?"
            "(?:IF\\s+NOT\\s+EXISTS\\s+)?%2(?![\\w\"])");
        if (all.contains(pattern(altered.arg(named(d.table), named(d.name)))))
            return true;
        if (!all.contains(tableMade(d.table)))
            return false;
        // The table made here with the column: in a CREATE TABLE's list (the
        // table's own, or the one a rebuild renames to it).
        const QRegularExpression listed = pattern(QStringLiteral("[(,]\\s*%1\\s").arg(named(d.name)));
        static const QRegularExpression create = pattern(QStringLiteral("\\bCREATE\\s+(?:TEMP\\w*\\s+)?TABLE\\b"));
        for (const QString& s : statements)
            if (s.contains(create) && s.contains(listed))
                return true;
        return false;
    }
    case Kind::MissingView:
    case Kind::ViewDefinition:
        return all.contains(pattern(
            QStringLiteral("\\bCREATE\\s+(?:OR\\s+REPLACE\\s+)?(?:TEMP\\w*\\s+)?VIEW\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?%1[\\s(]")
                .arg(named(d.name))));
    case Kind::MissingIndex:
    case Kind::IndexDefinition:
        return all.contains(pattern(QStringLiteral("\\bCREATE\\s+(?:UNIQUE\\s+)?INDEX\\s+(?:CONCURRENTLY\\s+)?"
                                                   "(?:IF\\s+NOT\\s+EXISTS\\s+)?%1\\s+ON\\b")
                                        .arg(named(d.name))));
    case Kind::MissingFunction:
    case Kind::FunctionDefinition: {
        const QRegularExpression created = pattern(
            QStringLiteral("\\bCREATE\\s+(?:OR\\s+REPLACE\\s+)?FUNCTION\\s+%1\\s*(?=\\()").arg(named(d.name)));
        for (auto it = created.globalMatch(all); it.hasNext();)
            if (argumentsFrom(all, it.next().capturedEnd()) == d.arity)
                return true;
        return false;
    }
    }
    return false;
}

// A command's statement as the engine runs it: the views' directives of the
// upgrade ({RETYPE:table:column:type} changes a column's type where the engine
// has types to change; {VIEW:name} makes a view of dbviews.xml, which no
// command makes) as what they run.
QStringList commandStatements(const QString& piece, const Dialect& dialect)
{
    static const QRegularExpression directive(QStringLiteral("^\\{(VIEW|RETYPE):([^{}]*)\\}$"));
    const QRegularExpressionMatch m = directive.match(piece);
    if (!m.hasMatch())
        return DatabaseSchema::expand(piece, dialect);
    if (m.captured(1) == QLatin1String("VIEW"))
        return {};
    const QStringList a = m.captured(2).split(QLatin1Char(':'));
    if (a.size() < 3)
        return {};
    const QString retype = dialect.retypeColumn(a[0], a[1], a.mid(2).join(QLatin1Char(':')));
    return retype.isEmpty() ? QStringList() : QStringList{retype};
}

std::optional<int> lastMaking(const QList<QStringList>& expanded, const QList<TDbUpdateCommand>& commands,
                              const CatalogueDifference& d)
{
    for (qsizetype i = commands.size() - 1; i >= 0; --i)
        if (makes(expanded[i], d))
            return commands[i].DBVersion;
    return std::nullopt;
}

} // namespace

std::optional<int> CommandMaking(const CatalogueDifference& difference, const QList<TDbUpdateCommand>& commands,
                                 Engine engine)
{
    const auto dialect = Dialect::create(engine);
    QList<QStringList> expanded;
    expanded.reserve(commands.size());
    for (const TDbUpdateCommand& c : commands) {
        QStringList statements;
        for (const QString& piece : DatabaseSchema::splitStatements(c.SQLCmd))
            statements << commandStatements(piece.trimmed(), *dialect);
        expanded << statements;
    }
    // The index of a table's UNIQUE constraint has no name of its own (its
    // object is "TABLE(UNIQUE ...)"): the command that makes its table.
    static const QRegularExpression plainName(QStringLiteral("^\\w+$"));
    if ((difference.kind == Kind::MissingIndex || difference.kind == Kind::IndexDefinition)
        && !plainName.match(difference.name).hasMatch()) {
        CatalogueDifference table = difference;
        table.kind = Kind::MissingTable;
        table.name = difference.table;
        return lastMaking(expanded, commands, table);
    }
    return lastMaking(expanded, commands, difference);
}

} // namespace qv
