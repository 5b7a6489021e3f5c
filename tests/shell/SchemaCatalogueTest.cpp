/*
 * Checks the schema catalogue that a build carries, and the comparison that tells how a company's
 * database departs from it. The tests run per engine create a company's schema, read or compare
 * it, and for the comparison spoil copies with raw DDL and check the kind and object of what is
 * reported. The plain tests open no database: they work on carried or hand-made catalogues and
 * bare strings, and cover the file form, the Greek messages, the search for the command behind an
 * object and the normalising of SQL. The view statements gathered in one helper serve both the
 * spoiled copies and the random rewriting at the end.
 */
#include "shell/core/Errors.h"
#include "shell/db/DatabaseSchema.h"
#include "shell/schema/ProgramViews.h"
#include "shell/schema/SchemaCatalogue.h"
#include "shell/schema/SchemaCatalogueCommands.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <functional>
#include <random>

using namespace qv;

namespace {

// The carried catalogue's file as it is compiled in (not spelled anew).
QByteArray carriedFile(Engine engine)
{
    // Read from the Qt resources, so a file newly written to the source tree is not seen until the
    // next build. A resource that does not open gives an empty array, which the caller then
    // reports as "(nothing)" on the carried side.
    QFile file(QStringLiteral(":/schema/") + SchemaCatalogue::fileName(engine));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of a catalogue's text that carry objects (the comments aside).
QList<QByteArray> objectLines(const QByteArray& text)
{
    // The lines are kept untrimmed, so a difference in leading or trailing blanks still counts. A
    // comment needs its '#' as the very first character; an indented one would pass for an object.
    QList<QByteArray> lines;
    for (const QByteArray& l : text.split('\n'))
        if (!l.trimmed().isEmpty() && !l.startsWith('#'))
            lines << l;
    return lines;
}

// The first line where two catalogues' texts part, as "carried: ... / made: ...".
std::string firstDifference(const QByteArray& carried, const QByteArray& made)
{
    const QList<QByteArray> a = objectLines(carried), b = objectLines(made);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QByteArray x = i < a.size() ? a[i] : QByteArray("(nothing)");
        const QByteArray y = i < b.size() ? b[i] : QByteArray("(nothing)");
        if (x != y)
            return "the first difference, line " + std::to_string(i + 1) + " of the objects:\n  carried: "
                   + x.toStdString() + "\n  made:    " + y.toStdString();
    }
    // An empty string means the object lines agree; the tests compare with "" so that a failure
    // prints the message itself.
    return {};
}

// A suite of its own, so that the name filter in the failure message below can run the rewriting
// of the files without the other tests.
class CarriedCatalogue : public test::EngineTest {};

} // namespace

// The catalogue the program carries is what its own creation makes of a new
// company (the creation script, then every command it ships), in either
// edition. QV_WRITE_CATALOGUE=1 writes it into resources/schema/ instead.
TEST_P(CarriedCatalogue, IsWhatTheProgramsCreationMakesOfANewCompanyInEitherEdition)
{
    test::CreateCompanySchema(db(), DatabaseSchema::NormalEdition);
    const QByteArray made = SchemaCatalogue::read(db()).text();
    // Any value that is not empty switches to writing, "0" included; unset or empty means compare.
    if (!qEnvironmentVariableIsEmpty("QV_WRITE_CATALOGUE")) {
        QFile file(QDir(QStringLiteral(QV_SCHEMA_SOURCE_DIR)).filePath(SchemaCatalogue::fileName(engine())));
        // The assertion ends the test here if the file cannot be opened, before anything is
        // written. Truncating matters when the new text is shorter than the old, whose tail would
        // otherwise remain.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.fileName().toStdString();
        file.write(made);
        // Skipping also leaves the test, because the resource compiled into this run is still the
        // former one and comparing with it would fail needlessly.
        GTEST_SKIP() << "written " << file.fileName().toStdString() << ": build again to carry it";
    }
    const QByteArray carried = carriedFile(engine());
    // Comparing the first difference, not the two whole texts, keeps the failure short and lets
    // the files' comment lines differ.
    EXPECT_EQ(firstDifference(carried, made), "")
        << "The carried catalogue " << SchemaCatalogue::fileName(engine()).toStdString()
        << " is not what the program's creation makes. Make it again with\n"
           "  QV_WRITE_CATALOGUE=1 tools/test -R CarriedCatalogue\nand build again.";

    // The doctors' edition gets a database of its own and is held against the schema just made,
    // not against the carried file. A stale file therefore fails the check above without also
    // failing this one.
    test::TestDatabase doctors(engine());
    test::CreateCompanySchema(doctors.db(), DatabaseSchema::DoctorsEdition);
    EXPECT_EQ(firstDifference(made, SchemaCatalogue::read(doctors.db()).text()), "")
        << "the doctors' edition makes another schema: each edition needs a catalogue of its own";
}

QV_INSTANTIATE_ENGINES(CarriedCatalogue);

// ---- the comparison ---------------------------------------------------------------

namespace {

using Kind = CatalogueDifference::Kind;

// The statements that make the program's views on the engine, placeholders
// filled in: the creation script's first definitions, then the present ones.
QStringList viewStatements(Engine engine)
{
    // The order of this list is a rule: viewStatement takes the first match as the old definition
    // and the last as the present one. The creation script holds other statements too, hence the
    // filter on "CREATE VIEW"; the shipped views' texts are taken whole.
    const auto dialect = Dialect::create(engine);
    QStringList statements;
    for (const QString& piece : DatabaseSchema::splitStatements(DatabaseSchema::scriptFor(0)))
        for (const QString& s : DatabaseSchema::expand(piece, *dialect))
            if (s.contains(QStringLiteral("CREATE VIEW")))
                statements << s;
    for (const ProgramView& view : ShippedViews(engine))
        for (const QString& piece : DatabaseSchema::splitStatements(view.sql))
            statements << DatabaseSchema::expand(piece, *dialect);
    return statements;
}

// The first (the creation script's) or the present statement that makes the view.
QString viewStatement(Engine engine, const QString& view, bool last)
{
    // The blank required after the name keeps a longer name from matching: V_CUST does not find
    // V_CUST_TAKINGS. The name goes into the pattern unescaped, so it must be made of letters,
    // digits and underscores. Letter case has to match as well.
    const QRegularExpression creates(QStringLiteral("CREATE\\s+VIEW\\s+%1\\s").arg(view));
    QStringList found;
    for (const QString& s : viewStatements(engine))
        if (s.contains(creates))
            found << s;
    // Throwing stops a test whose view no longer exists under that name; taking the first or last
    // of an empty list would be undefined.
    if (found.isEmpty())
        throw Error(QStringLiteral("nothing makes ") + view);
    return last ? found.last() : found.first();
}

} // namespace

namespace qv {
// Failures name the difference.
inline void PrintTo(const CatalogueDifference& d, std::ostream* os)
{
    *os << int(d.kind) << " " << d.object().toStdString() << " (expected " << d.expected.left(200).toStdString()
        << ", actual " << d.actual.left(200).toStdString() << ")";
}
} // namespace qv

namespace {

// The part of a difference that the table of changes can state for both engines: its kind and the
// object's name. The definitions are left out because their wording depends on the engine. The
// defaulted equality is what comparing two vectors of these rests on.
struct Found {
    Kind kind;
    QString object;
    bool operator==(const Found&) const = default;
};

// Has to stand in the namespace of Found, where argument-dependent lookup finds it when GoogleTest
// prints a vector of them.
std::ostream& operator<<(std::ostream& os, const Found& f)
{
    return os << int(f.kind) << " " << f.object.toStdString();
}

// A change made to a new company, and what the comparison must find of it.
struct SchemaChange {
    // Shown by SCOPED_TRACE, which is how a failure in the shared loop tells the change it belongs
    // to.
    const char* what;
    // Takes the engine because the DDL differs between the two; the statements run in the order
    // listed.
    std::function<QStringList(Engine)> statements; // none: not on this engine
    // Compared as an ordered list, so a change with several findings must name them in the order
    // reported. Empty with statements present means the comparison must stay silent.
    std::vector<Found> found;
};

const std::vector<SchemaChange>& schemaChanges()
{
    // Each entry is run on its own copy, so none may rely on another having run. On SQLite the
    // retyped column also leaves PortBefore behind, and the single expected finding shows that the
    // extra column goes unreported.
    static const std::vector<SchemaChange> changes = {
        {"a column dropped",
         [](Engine) { return QStringList{QStringLiteral("ALTER TABLE MyData_DocHeader DROP COLUMN MyData_DHSendAttemptDate")}; },
         {{Kind::MissingColumn, QStringLiteral("MyData_DocHeader.MyData_DHSendAttemptDate")}}},
        {"a column of another type",
         [](Engine e) {
             // SQLite changes no column's type: the column is made anew.
             return e == Engine::PostgreSQL
                        ? QStringList{QStringLiteral("ALTER TABLE E_PROVIDERS ALTER COLUMN ProviderSendPort TYPE SMALLINT")}
                        : QStringList{QStringLiteral("ALTER TABLE E_PROVIDERS RENAME COLUMN ProviderSendPort TO PortBefore"),
                                      QStringLiteral("ALTER TABLE E_PROVIDERS ADD COLUMN ProviderSendPort INTEGER")};
         },
         {{Kind::ColumnType, QStringLiteral("E_PROVIDERS.ProviderSendPort")}}},
        {"a column's default lost",
         [](Engine e) {
             // The default is part of a column's definition, so losing it is reported as
             // ColumnType and not as a kind of its own. SQLite has no statement to drop a default,
             // so the change is skipped there.
             return e == Engine::PostgreSQL
                        ? QStringList{QStringLiteral("ALTER TABLE ePelatesCorrelated ALTER COLUMN InsDate DROP DEFAULT")}
                        : QStringList();
         },
         {{Kind::ColumnType, QStringLiteral("ePelatesCorrelated.InsDate")}}},
        {"a table dropped",
         [](Engine) { return QStringList{QStringLiteral("DROP TABLE CarFactories")}; },
         {{Kind::MissingTable, QStringLiteral("CarFactories")}}},
        {"a view dropped",
         [](Engine) { return QStringList{QStringLiteral("DROP VIEW V_INVOICELINES_PAROXOS")}; },
         {{Kind::MissingView, QStringLiteral("V_INVOICELINES_PAROXOS")}}},
        {"a view at an older definition",
         [](Engine e) {
             // The view is dropped first because CREATE VIEW fails on a name in use. Passing false
             // picks the creation script's statement, which has to differ from the present one for
             // this case to find anything.
             return QStringList{QStringLiteral("DROP VIEW V_CUST_TAKINGS"),
                                viewStatement(e, QStringLiteral("V_CUST_TAKINGS"), false)};
         },
         {{Kind::ViewDefinition, QStringLiteral("V_CUST_TAKINGS")}}},
        {"a view made again from its command's text written otherwise",
         [](Engine e) {
             // Starts from the present definition, so that nothing but the writing changes.
             QString text = viewStatement(e, QStringLiteral("V_CUST_TAKINGS"), true);
             // The replacement still contains a newline, so a "--" comment within the text ends
             // where it did. These replacements do not look at quotes: the view's quoted texts
             // must hold no newline or comma, or its meaning would change too.
             text.replace(QLatin1Char('\n'), QStringLiteral(" \r\n\t  "));
             text.replace(QLatin1Char(','), QStringLiteral(" ,"));
             // The newline after the leading comment is needed, or the comment would swallow the
             // start of CREATE VIEW.
             return QStringList{QStringLiteral("DROP VIEW V_CUST_TAKINGS"),
                                QStringLiteral("-- made again\n") + text + QStringLiteral(" ;")};
         },
         {}},
        {"an index dropped",
         [](Engine) { return QStringList{QStringLiteral("DROP INDEX IX_INVOICES_InvNum")}; },
         {{Kind::MissingIndex, QStringLiteral("IX_INVOICES_InvNum")}}},
        {"an index at an older definition",
         [](Engine) {
             // Made again under the same name with other content, so the finding must be one
             // IndexDefinition, not a missing index beside an added one.
             return QStringList{QStringLiteral("DROP INDEX IX_INVOICES_CarrierID"),
                                QStringLiteral("CREATE INDEX IX_INVOICES_CarrierID ON INVOICES (CarrierID)")};
         },
         {{Kind::IndexDefinition, QStringLiteral("IX_INVOICES_CarrierID")}}},
        {"a table's UNIQUE constraint dropped",
         [](Engine e) {
             // The finding names the table and the columns of the constraint, not IX_SENDMAIL1: a
             // constraint is known by what it covers.
             return e == Engine::PostgreSQL ? QStringList{QStringLiteral("ALTER TABLE SENDMAIL DROP CONSTRAINT IX_SENDMAIL1")}
                                            : QStringList();
         },
         {{Kind::MissingIndex, QStringLiteral("SENDMAIL(UNIQUE INVID,CUSTID)")}}},
        {"a function's body replaced",
         [](Engine e) {
             // Name, argument and return type stay as they were, so the body is what differs. The
             // "(1)" in the finding is the number of arguments.
             return e == Engine::PostgreSQL
                        ? QStringList{QStringLiteral("CREATE OR REPLACE FUNCTION TryConvertInt(v text) RETURNS integer "
                                                     "LANGUAGE sql IMMUTABLE AS $$ SELECT NULL::integer $$")}
                        : QStringList();
         },
         {{Kind::FunctionDefinition, QStringLiteral("TryConvertInt(1)")}}},
        {"a function dropped",
         [](Engine e) {
             // The argument types pick out one overload. The carried catalogue also has this name
             // with 5 arguments, so the finding must say which one is gone, here "(4)".
             return e == Engine::PostgreSQL
                        ? QStringList{QStringLiteral("DROP FUNCTION fnGetmyDataCharsType(integer, integer, integer, integer)")}
                        : QStringList();
         },
         {{Kind::MissingFunction, QStringLiteral("fnGetmyDataCharsType(4)")}}},
        {"an administrator's table, view, column, index and function",
         [](Engine e) {
             // The order counts: ShopMark must exist before its index, and SHOPNOTES before its
             // own. The view, column and first index lean on the program's tables, which must not
             // make those tables differ.
             QStringList s{QStringLiteral("CREATE TABLE SHOPNOTES (Note VARCHAR(100), InvID INTEGER)"),
                           QStringLiteral("CREATE VIEW V_SHOP_INVOICES AS SELECT InvID, InvNum FROM V_INVOICES"),
                           QStringLiteral("ALTER TABLE INVOICES ADD COLUMN ShopMark INTEGER"),
                           QStringLiteral("CREATE INDEX IX_SHOP_MARK ON INVOICES (ShopMark)"),
                           QStringLiteral("CREATE UNIQUE INDEX IX_SHOP_NOTE ON SHOPNOTES (Note)")};
             // The second function shares the name TryConvertInt but takes two arguments.
             // Functions are told apart by name and number of arguments, so it must not be taken
             // for a changed TryConvertInt(1).
             if (e == Engine::PostgreSQL)
                 s << QStringLiteral("CREATE FUNCTION ShopRate(v integer) RETURNS integer LANGUAGE sql AS $$ SELECT v $$")
                   << QStringLiteral("CREATE FUNCTION TryConvertInt(v text, fallback integer) RETURNS integer "
                                     "LANGUAGE sql AS $$ SELECT fallback $$");
             return s;
         },
         {}},
    };
    return changes;
}

class CatalogueComparison : public test::EngineTest {};

} // namespace

TEST_P(CatalogueComparison, FindsWhatIsMissingOrOtherwiseAndNeverWhatAnAdministratorAdded)
{
    // This company stays whole for the entire test and serves as the template for the copies
    // below.
    test::CreateCompanySchema(db(), DatabaseSchema::NormalEdition);
    // An assertion, since a difference already present in the untouched company would turn up
    // again in the findings of each change.
    ASSERT_EQ(CompanySchemaDifferences(db()), QList<CatalogueDifference>());
    for (const SchemaChange& change : schemaChanges()) {
        SCOPED_TRACE(change.what);
        const QStringList statements = change.statements(engine());
        if (statements.isEmpty())
            continue;
        // A fresh copy per change keeps the changes from piling up; the copy is released at the
        // end of the round.
        const std::unique_ptr<test::TestDatabase> company = test::TestDatabase::copyOf(testDb());
        for (const QString& s : statements)
            company->db().execRaw(s);
        // Narrows the differences to kind and object, the two things a SchemaChange states.
        std::vector<Found> found;
        for (const CatalogueDifference& d : CompanySchemaDifferences(company->db()))
            found.push_back({d.kind, d.object()});
        // An expectation and not an assertion, so one failing change does not hide the results of
        // those after it.
        EXPECT_EQ(found, change.found);
    }
}

// One statement; on a server that words the program's views otherwise than
// the carried file (another major version of PostgreSQL), their wording
// beside it, in two and their transaction's two.
TEST_P(CatalogueComparison, ACompanyThatIsWholeIsCheckedInOneStatement)
{
    test::CreateCompanySchema(db(), DatabaseSchema::NormalEdition);
    const SchemaCatalogue& carried = SchemaCatalogue::carried(engine()); // read once a run
    // Reading the catalogue runs statements itself, so it has to be done before counting is
    // switched on.
    const bool wordedAsCarried = carried.serverMajor == SchemaCatalogue::read(db()).serverMajor;
    db().countStatements(true);
    EXPECT_EQ(CompanySchemaDifferences(db()), QList<CatalogueDifference>());
    const Database::StatementCounts counts = db().statementCounts();
    // With the same server major version exactly one statement may run. Otherwise the limit is 1
    // for the check, 2 for the wording and 2 for the transaction, 5 in all.
    if (wordedAsCarried)
        EXPECT_EQ(counts.executed, 1u) << db().countedStatements().join(QLatin1Char('\n')).toStdString();
    else
        EXPECT_LE(counts.executed, 5u) << db().countedStatements().join(QLatin1Char('\n')).toStdString();
    // Holds in both cases: checking must not commit anything to the company's database, even when
    // it opens a transaction for the wording.
    EXPECT_EQ(counts.commits, 0u);
    db().countStatements(false);
}

// What the comparison tells of a column: the program's definition and the
// database's, the names as the program spells them on either engine.
TEST_P(CatalogueComparison, ADifferenceTellsBothDefinitionsInTheProgramsNames)
{
    test::CreateCompanySchema(db(), DatabaseSchema::NormalEdition);
    // The same column is spoiled in two ways, giving two kinds of finding below: PostgreSQL widens
    // its type, while on SQLite the rename makes it missing under its own name.
    db().execRaw(engine() == Engine::PostgreSQL
                     ? QStringLiteral("ALTER TABLE INVOICES ALTER COLUMN InvVersion TYPE BIGINT")
                     : QStringLiteral("ALTER TABLE INVOICES RENAME COLUMN InvVersion TO InvVersionBefore"));
    const QList<CatalogueDifference> differences = CompanySchemaDifferences(db());
    // Must stop here on another count, since front() of an empty list is undefined. One finding
    // also means that InvVersionBefore on SQLite is not reported.
    ASSERT_EQ(differences.size(), 1);
    const CatalogueDifference& d = differences.front();
    // PostgreSQL folds unquoted names to lower case, so the database itself knows the table as
    // "invoices"; the spelling here has to come from the carried catalogue.
    EXPECT_EQ(d.table, QStringLiteral("INVOICES"));
    EXPECT_EQ(d.name, QStringLiteral("InvVersion"));
    const CatalogueColumn* carried = SchemaCatalogue::carried(engine()).tables.value(QStringLiteral("invoices")).column(
        QStringLiteral("InvVersion"));
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(d.expected, carried->definition());
    if (engine() == Engine::PostgreSQL) {
        EXPECT_EQ(d.kind, Kind::ColumnType);
        // Checks just the start, because a column's definition can go on after its type.
        EXPECT_TRUE(d.actual.startsWith(QStringLiteral("BIGINT"))) << d.actual.toStdString();
    } else {
        EXPECT_EQ(d.kind, Kind::MissingColumn);
        EXPECT_EQ(d.actual, QString());
    }
}

QV_INSTANTIATE_ENGINES(CatalogueComparison);

// A view compares by its definition, whatever versions of the server the two
// catalogues were read from: a company's views are compared with the
// program's texts worded by the same server (ExpectedCatalogue), and the same
// columns never make a view the program's.
TEST(CatalogueComparison, AViewComparesByItsDefinitionWhateverServerVersionReadIt)
{
    // Built by hand, so that the server version can differ between the two sides without two
    // servers. The names are keyed in lower case and spelled in full inside the entry.
    SchemaCatalogue expected;
    expected.engine = Engine::PostgreSQL;
    expected.serverMajor = 15;
    expected.views.insert(QStringLiteral("v"), CatalogueView{QStringLiteral("V"), QStringLiteral("SELECT A FROM T"),
                                                             QStringLiteral("a integer")});
    SchemaCatalogue actual = expected;
    // The one thing that differs at first is the major version, which must not count as a
    // difference.
    actual.serverMajor = 17;
    EXPECT_TRUE(CompareCatalogues(expected, actual).isEmpty());
    // The added WHERE leaves the view's columns as they were, so the definition alone has to give
    // it away.
    actual.views[QStringLiteral("v")].definition = QStringLiteral("SELECT A FROM T WHERE 1 = 0");
    const QList<CatalogueDifference> d = CompareCatalogues(expected, actual);
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d.front().kind, Kind::ViewDefinition);
    EXPECT_EQ(d.front().expected, QStringLiteral("SELECT A FROM T"));
    EXPECT_EQ(d.front().actual, QStringLiteral("SELECT A FROM T WHERE 1 = 0"));
}

TEST(CatalogueComparison, TheCarriedFormReadsBackAsItWasWrittenAndAFaultyLineIsNamed)
{
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        const SchemaCatalogue& carried = SchemaCatalogue::carried(engine);
        EXPECT_EQ(carried.engine, engine);
        // A floor that keeps the round trip below from passing on a nearly empty catalogue.
        EXPECT_GT(carried.tables.size(), 70);
        EXPECT_EQ(SchemaCatalogue::parse(carried.text()).text(), carried.text());
        // Goes beyond the equal texts: the catalogue read back is compared object by object with
        // the one in memory.
        EXPECT_TRUE(CompareCatalogues(carried, SchemaCatalogue::parse(carried.text())).isEmpty());
    }
    // PostgreSQL's names as the program spells them.
    const SchemaCatalogue& pg = SchemaCatalogue::carried(Engine::PostgreSQL);
    // The keys are in lower case, as PostgreSQL folds names, while the entry keeps the program's
    // spelling.
    EXPECT_EQ(pg.tables.value(QStringLiteral("mydata_docheader")).name, QStringLiteral("MyData_DocHeader"));
    EXPECT_NE(pg.tables.value(QStringLiteral("invoices")).column(QStringLiteral("invversion")), nullptr);
    EXPECT_EQ(pg.tables.value(QStringLiteral("invoices")).column(QStringLiteral("invversion"))->name,
              QStringLiteral("InvVersion"));
    // A function's key is its name and number of arguments joined by a slash, unlike the "name(5)"
    // form shown in a difference.
    EXPECT_EQ(pg.functions.value(QStringLiteral("fngetmydatacharstype/5")).name, QStringLiteral("fnGetmyDataCharsType"));
    EXPECT_EQ(pg.indexes.value(QStringLiteral("ix_invoices_carrierid")).name, QStringLiteral("IX_INVOICES_CarrierID"));

    try {
        SchemaCatalogue::parse("# a comment\n[\"engine\",\"sqlite\"]\n\n[\"column\",\"NOSUCH\",\"A\",\"INTEGER\",false,\"\",0]\n");
        ADD_FAILURE() << "a column of a table not listed was read";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Λάθος στον κατάλογο του σχήματος της βάσης, γραμμή 4."));
    }
    // An array short of its fields is refused, and so is the next line, which is valid JSON but an
    // object instead of an array.
    EXPECT_THROW(SchemaCatalogue::parse("[\"table\"]\n"), Error);
    EXPECT_THROW(SchemaCatalogue::parse("{\"table\": 1}\n"), Error);
}

TEST(CatalogueComparison, AnUnmendedDifferenceIsToldInGreekWithItsObjectAndCommand)
{
    // The definitions are the same two in every call, so a message shows INTEGER and SMALLINT just
    // where its kind quotes them. Mind the order: the command comes before the arity here, so "23,
    // 5" means command 23 and five arguments; -1 stands for an object that is no function.
    const auto text = [](Kind kind, const char* table, const char* name, std::optional<int> command, int arity = -1) {
        return CatalogueDifferenceText({kind, QString::fromUtf8(table), QString::fromUtf8(name), arity,
                                        QStringLiteral("INTEGER"), QStringLiteral("SMALLINT")},
                                       command);
    };
    // Reads "the database does not have the column ... of upgrade 70". The Greek article and noun
    // change with the kind of object, so each kind needs its own wording.
    EXPECT_EQ(text(Kind::MissingColumn, "INVOICES", "InvVersion", 70),
              QStringLiteral("Η βάση δεν έχει τη στήλη INVOICES.InvVersion της αναβάθμισης 70."));
    EXPECT_EQ(text(Kind::ColumnType, "E_PROVIDERS", "ProviderSendPort", 55),
              QStringLiteral("Η στήλη E_PROVIDERS.ProviderSendPort της βάσης είναι SMALLINT και όχι INTEGER της αναβάθμισης 55."));
    // Without a command a table is told as belonging to the creation of the database, whereas the
    // views below are told as the program's.
    EXPECT_EQ(text(Kind::MissingTable, "", "COUNTRY", std::nullopt),
              QStringLiteral("Η βάση δεν έχει τον πίνακα COUNTRY της δημιουργίας της βάσης."));
    // The program's views are made from their present definitions, by no command.
    EXPECT_EQ(text(Kind::MissingView, "", "V_INVOICELINES_PAROXOS", std::nullopt),
              QStringLiteral("Η βάση δεν έχει την προβολή V_INVOICELINES_PAROXOS του προγράμματος."));
    EXPECT_EQ(text(Kind::ViewDefinition, "", "V_CUST_TAKINGS", std::nullopt),
              QStringLiteral("Η προβολή V_CUST_TAKINGS της βάσης διαφέρει από αυτή του προγράμματος."));
    EXPECT_EQ(text(Kind::MissingIndex, "INVOICES", "IX_INVOICES_InvNum", 54),
              QStringLiteral("Η βάση δεν έχει το ευρετήριο IX_INVOICES_InvNum της αναβάθμισης 54."));
    EXPECT_EQ(text(Kind::IndexDefinition, "INVOICES", "IX_INVOICES_CarrierID", 63),
              QStringLiteral("Το ευρετήριο IX_INVOICES_CarrierID της βάσης διαφέρει από αυτό της αναβάθμισης 63."));
    EXPECT_EQ(text(Kind::MissingFunction, "", "fnGetmyDataCharsType", 23, 5),
              QStringLiteral("Η βάση δεν έχει τη συνάρτηση fnGetmyDataCharsType(5) της αναβάθμισης 23."));
    // A function without a command falls back to the creation of the database, like a table, and
    // keeps its number of arguments in the name.
    EXPECT_EQ(text(Kind::FunctionDefinition, "", "TryConvertInt", std::nullopt, 1),
              QStringLiteral("Η συνάρτηση TryConvertInt(1) της βάσης διαφέρει από αυτή της δημιουργίας της βάσης."));
}

// ---- the command that makes an object ------------------------------------------------

TEST(CatalogueCommands, TheLastShippedCommandMakingTheObjectIsFound)
{
    // One object with the command expected on each engine. An empty optional means that no command
    // makes it: it comes from the creation script or the views' present definitions, or does not
    // exist as a shipped function on that engine.
    struct Case {
        Kind kind;
        const char* table;
        const char* name;
        int arity;
        std::optional<int> sqlite;
        std::optional<int> postgres;
    };
    // The latest command that touches the object wins, and a column or constraint may be found
    // through the command that makes its table. So ProviderSendPort gives 2 on SQLite and 55 on
    // PostgreSQL, and the overloads of one function give different answers: 23 for five arguments,
    // none for four.
    const Case cases[] = {
        {Kind::MissingColumn, "MyData_DocHeader", "MyData_DHSendAttemptDate", -1, 27, 27},
        {Kind::MissingColumn, "INVOICES", "IsPrinted", -1, 60, 60},
        {Kind::MissingColumn, "invoices", "invversion", -1, 70, 70}, // as PostgreSQL names it
        {Kind::ColumnType, "E_PROVIDERS", "ProviderSendPort", -1, 2, 55}, // made with its table; retyped on PostgreSQL
        {Kind::MissingColumn, "COUNTRY", "CountryID", -1, std::nullopt, std::nullopt},
        // The views are made from their present definitions (dbviews.xml), by no command.
        {Kind::MissingView, "", "V_INVOICELINES_PAROXOS", -1, std::nullopt, std::nullopt},
        {Kind::ViewDefinition, "", "V_CUST_TAKINGS", -1, std::nullopt, std::nullopt},
        {Kind::MissingTable, "", "mdx_Invoice", -1, 43, 43},      // through the script it runs
        {Kind::MissingTable, "", "COUNTRY", -1, std::nullopt, std::nullopt},
        {Kind::MissingIndex, "INVOICES", "IX_INVOICES_CarrierID", -1, 63, 63},
        {Kind::MissingIndex, "ePelatesCorrelated", "UX_ePelatesCorrelated", -1, 53, 53},
        {Kind::MissingIndex, "mdx_Invoice", "mdx_Invoice(UNIQUE MARK)", -1, 43, 43},
        {Kind::MissingIndex, "SENDMAIL", "SENDMAIL(UNIQUE INVID,CUSTID)", -1, std::nullopt, std::nullopt},
        {Kind::MissingFunction, "", "fnGetmyDataCharsType", 5, std::nullopt, 23},
        {Kind::FunctionDefinition, "", "fnGetmyDataCharsType", 4, std::nullopt, std::nullopt},
    };
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        // Fetched per engine, as the shipped commands are not the same on both.
        const QList<TDbUpdateCommand> commands = ShippedDbUpdates(engine);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (engine == Engine::PostgreSQL ? " on PostgreSQL" : " on SQLite"));
            // The two definitions are left empty: the command has to be found from the kind, the
            // names and the arity.
            const CatalogueDifference d{c.kind, QString::fromUtf8(c.table), QString::fromUtf8(c.name), c.arity, {}, {}};
            EXPECT_EQ(CommandMaking(d, commands, engine), engine == Engine::PostgreSQL ? c.postgres : c.sqlite);
        }
    }
}

// ---- normalised texts --------------------------------------------------------------------

TEST(NormalisedSql, TheSameStatementReadsTheSameHoweverItWasWritten)
{
    // Shows the normal form: words in capitals, a blank kept between two words and dropped beside
    // anything else, quoted text untouched. Hence 'Τιμή  x'AS keeps its two inner blanks but loses
    // the one after the quote.
    const QString n = NormalisedSql(QStringLiteral("SELECT a.InvID, 'Τιμή  x' AS t FROM INVOICES a WHERE a.X = 1"));
    EXPECT_EQ(n, QStringLiteral("SELECT A.INVID,'Τιμή  x'AS T FROM INVOICES A WHERE A.X=1"));
    // The same statement with blanks around the dot, both kinds of comment, quoted plain names,
    // small letters and a closing semicolon, none of which may leave a trace.
    EXPECT_EQ(NormalisedSql(QStringLiteral("select a . InvID ,'Τιμή  x'as t -- a note\r\n from \"INVOICES\" a\n"
                                           "/* a comment */ where a.\"X\"=1 ;")),
              n);
    // Quoted texts and names that need their quotes stay as they stand.
    EXPECT_NE(NormalisedSql(QStringLiteral("SELECT 'a b'")), NormalisedSql(QStringLiteral("SELECT 'a  b'")));
    EXPECT_NE(NormalisedSql(QStringLiteral("SELECT 'a'")), NormalisedSql(QStringLiteral("SELECT 'A'")));
    // "my name" has a blank, so its quotes are needed and its small letters stay. The doubled
    // quote does not end the text, so the "--" after it belongs to the text and starts no comment.
    EXPECT_EQ(NormalisedSql(QStringLiteral("SELECT \"my name\", 'it''s -- not a comment'")),
              QStringLiteral("SELECT\"my name\",'it''s -- not a comment'"));
    // Words stay apart.
    EXPECT_NE(NormalisedSql(QStringLiteral("SELECT a b")), NormalisedSql(QStringLiteral("SELECT ab")));
}

// Any spacing, comments, case and quoting of plain names around the words of
// every view the program ships reads as the view itself, and normalising
// twice changes nothing more.
TEST(NormalisedSql, RandomWritingsOfEveryShippedViewReadTheSame)
{
    QStringList views;
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL})
        views << viewStatements(engine);
    // Makes sure the loop below has views to work on; with an empty list it would pass without
    // testing anything.
    ASSERT_GT(views.size(), 40);
    // New for each run, so repeated runs cover other writings. To repeat a failure, put the seed
    // shown by the trace here in place of the random one.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The remainder runs from 0 to 99, so chance(30) holds for 30 of the 100 values.
    auto chance = [&](int percent) { return int(random() % 100) < percent; };
    // Each of these must count as one blank. The "--" note needs its closing newline, or it would
    // swallow the words after it, and the quotes inside it must not open a text.
    const QStringList blanks = {QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral("\r\n\t "),
                                QStringLiteral(" -- a note, 'quoted'\n"), QStringLiteral("/* (a) */"),
                                QStringLiteral("\t\t")};
    for (const QString& view : views) {
        const QString normal = NormalisedSql(view);
        EXPECT_EQ(NormalisedSql(normal), normal);
        for (int round = 0; round < 10; ++round) {
            // Written anew from the normal form: quoted texts and names as
            // they are, words in any case or quoted, blanks wherever a blank
            // may be (between words, beside anything else).
            QString written;
            // The step is left out of the loop's head because each branch moves i past what it has
            // copied.
            for (qsizetype i = 0; i < normal.size();) {
                const QChar c = normal[i];
                if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                    qsizetype j = i + 1;
                    // A doubled quote is stepped over as a pair: the condition's ++j passes the
                    // first and the body the second. In 'a''b' j goes 1, 2, then 4, 5 and stops on
                    // the closing quote, so all six characters are copied as one text.
                    while (j < normal.size() && (normal[j] != c || (j + 1 < normal.size() && normal[j + 1] == c && ++j)))
                        ++j;
                    written += normal.mid(i, j + 1 - i);
                    i = j + 1;
                } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')) {
                    qsizetype j = i;
                    while (j < normal.size() && (normal[j].isLetterOrNumber() || normal[j] == QLatin1Char('_')
                                                 || normal[j] == QLatin1Char('$')))
                        ++j;
                    QString word = normal.mid(i, j - i);
                    // Unquoted words are in capitals in the normal form, so lowering some letters
                    // is enough to reach mixed case.
                    for (QChar& w : word)
                        if (chance(50))
                            w = w.toLower();
                    // A name may be quoted; a number, or a word glued to a
                    // quoted text (X'...'), may not.
                    const bool name = !word.front().isDigit() && word.front() != QLatin1Char('$')
                                      && (j == normal.size() || normal[j] != QLatin1Char('\''));
                    // Keywords can be quoted here as well, since the text goes to NormalisedSql
                    // and not to a server. The quoted word may hold small letters by now, so
                    // folding has to work inside the quotes of a plain name.
                    written += name && chance(20) ? QLatin1Char('"') + word + QLatin1Char('"') : word;
                    i = j;
                } else if (c == QLatin1Char(' ')) {
                    // A blank in the normal form keeps two words apart, so it is replaced by
                    // another but not dropped.
                    written += blanks[random() % blanks.size()];
                    ++i;
                } else {
                    // Beside other characters blanks are optional. As these are taken one at a
                    // time, a blank may also fall inside an operator of two characters, which must
                    // still read the same.
                    if (chance(30))
                        written += blanks[random() % blanks.size()];
                    written += c;
                    if (chance(30))
                        written += blanks[random() % blanks.size()];
                    ++i;
                }
            }
            // A closing semicolon with blanks around it must fall away, as in the fixed example
            // above.
            if (chance(50))
                written += QStringLiteral(" ;\n");
            // Stops at the first failure and prints the writing that caused it, which can then be
            // tried alone without the seed.
            ASSERT_EQ(NormalisedSql(written), normal) << written.toStdString();
        }
    }
}
