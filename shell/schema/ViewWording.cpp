/*
 * Works out how the connected server words the program's views, so that a company's catalogue can
 * be compared with what that server would hold. ExpectedCatalogue picks the views whose
 * definitions differ and passes only those to WordedProgramViews, which has the server reword them
 * in a transaction it never commits. Both match views by lower-case name.
 */
#include "shell/schema/ViewWording.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/DatabaseSchema.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"
#include "shell/schema/ProgramViews.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace qv {

namespace {

// Matches everything up to the view's name, so "-- note\nCREATE VIEW v AS SELECT 1" leaves "AS
// SELECT 1". Dot matches line ends so that a block comment may span lines.
const QRegularExpression& viewHead()
{
    static const QRegularExpression head(
        QStringLiteral("^(?:\\s|--[^\\n]*(?:\\n|$)|/\\*.*?\\*/)*CREATE\\s+VIEW\\s+(?:\"(?:[^\"]|\"\")*\"|[A-Za-z0-9_$]+)\\s*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return head;
}

// The program's view's CREATE VIEW (comments before it aside), placeholders
// filled in for the engine, from its name on ("AS SELECT ..."): what any name makes the same view of.
QString bodyOf(const ProgramView& view, const Dialect& dialect)
{
    // Pieces are expanded before matching, and the first statement with a CREATE VIEW head wins;
    // others are passed over.
    for (const QString& piece : DatabaseSchema::splitStatements(view.sql))
        for (const QString& statement : DatabaseSchema::expand(piece, dialect)) {
            const QRegularExpressionMatch m = viewHead().match(statement);
            if (m.hasMatch())
                return statement.mid(m.capturedEnd());
        }
    throw Error(QStringLiteral("Το αρχείο των όψεων της βάσης δεδομένων δεν είναι έγκυρο: %1.").arg(view.name));
}

} // namespace

QMap<QString, QString> WordedProgramViews(Database& db, const QStringList& names)
{
    const Dialect& dialect = db.dialect();
    QStringList wanted;
    for (const QString& name : names)
        wanted << name.toLower();
    QMap<QString, QString> worded;
    QJsonArray texts;
    for (const ProgramView& view : ShippedViews(db.engine())) {
        if (!wanted.contains(view.name.toLower()))
            continue;
        const QString body = bodyOf(view, dialect);
        // The program's own text goes in first: it is the whole answer where the dialect has no
        // setup, and is replaced below for each view the query returns.
        worded.insert(view.name.toLower(), NormalisedSql(body));
        texts.append(QJsonObject{{QStringLiteral("name"), view.name}, {QStringLiteral("body"), body}});
    }
    const QString setup = dialect.viewWordingSetup();
    if (setup.isEmpty() || texts.isEmpty())
        return worded;
    // Nothing of it stays: the function and the views it makes go with the
    // rollback.
    Transaction tx(db);
    db.execRaw(setup);
    // All the bodies travel as one JSON array in a single parameter, so the query runs once
    // however many views there are.
    for (const DbRow& row : AllRows(db.exec(dialect.viewWordingQuery(),
                                            {QString::fromUtf8(QJsonDocument(texts).toJson(QJsonDocument::Compact))})))
        worded.insert(row.text("name").toLower(), NormalisedSql(row.text("definition")));
    return worded;
}

SchemaCatalogue ExpectedCatalogue(Database& db, const SchemaCatalogue& actual)
{
    SchemaCatalogue expected = SchemaCatalogue::carried(db.engine());
    QStringList otherwise;
    for (const CatalogueView& view : expected.views) {
        // A view missing from actual is not reworded; it keeps its carried definition, so the
        // comparison can still show it as absent.
        const auto held = actual.views.constFind(view.name.toLower());
        if (held != actual.views.constEnd() && held->definition != view.definition)
            otherwise << view.name;
    }
    if (otherwise.isEmpty())
        return expected;
    const QMap<QString, QString> worded = WordedProgramViews(db, otherwise);
    for (auto text = worded.constBegin(); text != worded.constEnd(); ++text) {
        const auto view = expected.views.find(text.key());
        if (view != expected.views.end())
            view->definition = *text;
    }
    return expected;
}

} // namespace qv
