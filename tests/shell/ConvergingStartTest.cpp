#include "shell/db/DatabaseSchema.h"
#include "shell/schema/ProgramViews.h"
#include "shell/schema/SchemaCatalogue.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/shell/ServerStartFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace qv;

// The server workstation's start of a company of this program's schema that
// someone changed since: what it lacks or holds otherwise than a new company
// is made again by the program's command that makes it, or at its present
// definition (a view, told by name), and the start goes on; what nothing
// makes is named in Greek with its command, and the program ends.
class ConvergingStart : public test::ServerStartTest {
protected:
    QStringList differences(Database& company)
    {
        QStringList found;
        for (const CatalogueDifference& d : CompanySchemaDifferences(company))
            found << d.object();
        return found;
    }
};

TEST_P(ConvergingStart, WhatAStartFindsMissingOrOtherwiseIsMadeAgain)
{
    struct Case {
        const char* what;
        std::function<QStringList(Engine)> statements; // none: not on this engine
        QString viewMadeAgain = {};                     // told by name
    };
    const Case cases[] = {
        {"a column dropped (upgrade 70's)",
         [](Engine) { return QStringList{QStringLiteral("ALTER TABLE INVOICES DROP COLUMN InvVersion")}; }},
        {"a column of upgrade 27 dropped",
         [](Engine) { return QStringList{QStringLiteral("ALTER TABLE MyData_DocHeader DROP COLUMN MyData_DHSendAttemptUid")}; }},
        {"a view dropped", [](Engine) { return QStringList{QStringLiteral("DROP VIEW V_INVOICELINES_PAROXOS")}; },
         QStringLiteral("V_INVOICELINES_PAROXOS")},
        {"a view at an older definition",
         [](Engine e) {
             return QStringList{QStringLiteral("DROP VIEW V_CUST_TAKINGS"), test::FirstViewDefinition(e, QStringLiteral("V_CUST_TAKINGS"))};
         },
         QStringLiteral("V_CUST_TAKINGS")},
        {"an index dropped", [](Engine) { return QStringList{QStringLiteral("DROP INDEX IX_INVOICES_InvNum")}; }},
        {"a table dropped", [](Engine) { return QStringList{QStringLiteral("DROP TABLE CarFactories")}; }},
        {"a column's default lost",
         [](Engine e) {
             return e == Engine::PostgreSQL
                        ? QStringList{QStringLiteral("ALTER TABLE INVOICES ALTER COLUMN IsSimInvoice DROP DEFAULT")}
                        : QStringList();
         }},
        {"a column of another type",
         [](Engine e) {
             return e == Engine::PostgreSQL
                        ? QStringList{QStringLiteral("ALTER TABLE E_PROVIDERS ALTER COLUMN ProviderSendPort TYPE SMALLINT")}
                        : QStringList();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList statements = c.statements(engine());
        if (statements.isEmpty())
            continue;
        const std::unique_ptr<test::TestDatabase> company = test::TestDatabase::copyOf(testDb());
        for (const QString& s : statements)
            company->db().execRaw(s);
        ASSERT_FALSE(differences(company->db()).isEmpty());
        prompt.clear();
        EXPECT_TRUE(TSchemaUpgrade(company->db()).ApplyDbUpdates(0));
        EXPECT_EQ(prompt.texts(), c.viewMadeAgain.isEmpty() ? QStringList() : QStringList{ViewsMadeAgainText({c.viewMadeAgain})});
        EXPECT_EQ(differences(company->db()), QStringList());
        company->db().closeThreadConnection();
    }
}

// What no command makes (the creation script did) cannot be made again: it
// is named with its object, and the start ends, as one whose command fails.
TEST_P(ConvergingStart, WhatNothingMakesIsNamedAndTheProgramEnds)
{
    db().execRaw(QStringLiteral("DROP TABLE SQNS"));
    prompt.clear();
    EXPECT_FALSE(TSchemaUpgrade(db()).ApplyDbUpdates(0));
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Η βάση δεν έχει τον πίνακα SQNS της δημιουργίας της βάσης.\r\n")
                                          + TSchemaUpgrade::ProgramEnds});
}

// A start with nothing to run and a schema unchanged since it was last found
// whole asks one cheap fingerprint of the schema, not its catalogue; one that
// changed since (an administrator's view) is compared once, then is cheap
// again.
TEST_P(ConvergingStart, AWholeStartAsksTheSchemasFingerprintOnly)
{
    const QString catalogue = db().dialect().catalogueQuery();
    const auto start = [&] {
        db().countStatements(true);
        EXPECT_TRUE(TSchemaUpgrade(db()).ApplyDbUpdates(0));
        const QStringList ran = db().countedStatements();
        const Database::StatementCounts counts = db().statementCounts();
        db().countStatements(false);
        return std::pair(ran, counts);
    };
    auto [ran, counts] = start();
    EXPECT_FALSE(ran.contains(catalogue));
    // Whether DBVersion and the record are there (asked again: this
    // connection made the schema), the record, DBVersion, the fingerprint.
    EXPECT_LE(counts.executed, 5u) << ran.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ran.last(), db().dialect().schemaFingerprintQuery());
    EXPECT_EQ(counts.commits, 0u);

    db().execRaw(QStringLiteral("CREATE VIEW SHOP_TOTALS AS SELECT InvID FROM INVOICES"));
    std::tie(ran, counts) = start();
    EXPECT_TRUE(ran.contains(catalogue)) << "changed since: compared";
    EXPECT_EQ(counts.commits, 1u) << "its new fingerprint kept";

    std::tie(ran, counts) = start();
    EXPECT_FALSE(ran.contains(catalogue));
    EXPECT_EQ(prompt.texts(), QStringList());
}

// The administrator's view over a program's view that the start makes again
// at its present definition, reading a column that definition has no more:
// it cannot be made again over it. It is dropped, its definition kept in the
// home's file (private, 0600), and told by name; another of theirs that reads
// what is still there is made again and reads.
TEST_P(ConvergingStart, TheAdministratorsViewThatCannotBeMadeAgainIsKeptInTheHomeAndTold)
{
    // The program's view as it was once, with a column it has no more.
    db().execRaw(QStringLiteral("DROP VIEW V_CUST_TAKINGS"));
    db().execRaw(QStringLiteral("CREATE VIEW V_CUST_TAKINGS AS SELECT t.TakingsId, t.CustID, t.Remarks AS OldRemarks "
                                "FROM TAKINGS t"));
    db().execRaw(QStringLiteral("CREATE VIEW SHOP_OLD AS SELECT OldRemarks FROM V_CUST_TAKINGS"));
    db().execRaw(QStringLiteral("CREATE VIEW SHOP_KEPT AS SELECT TakingsId, CustID FROM V_CUST_TAKINGS"));
    prompt.clear();
    EXPECT_TRUE(TSchemaUpgrade(db()).ApplyDbUpdates(0));
    EXPECT_EQ(differences(db()), QStringList());
    EXPECT_FALSE(db().tableExists(QStringLiteral("SHOP_OLD")));
    ASSERT_TRUE(db().tableExists(QStringLiteral("SHOP_KEPT")));
    EXPECT_NO_THROW(db().exec(QStringLiteral("SELECT TakingsId FROM SHOP_KEPT")).finish());
    ASSERT_EQ(prompt.texts().size(), 2);
    EXPECT_EQ(prompt.texts()[0], ViewsMadeAgainText({QStringLiteral("V_CUST_TAKINGS")}));
    EXPECT_TRUE(prompt.texts()[1].contains(QStringLiteral("προβολή shop_old"), Qt::CaseInsensitive))
        << prompt.texts()[1].toStdString();
    EXPECT_TRUE(prompt.texts()[1].contains(KeptObjectsFile()));
    EXPECT_FALSE(prompt.texts()[1].contains(QStringLiteral("SHOP_KEPT"), Qt::CaseInsensitive));
    const QString kept = home.read(QStringLiteral("dbupd-kept.sql"));
    EXPECT_TRUE(kept.contains(QRegularExpression(QStringLiteral("CREATE VIEW (\\w+\\.)?\"?shop_old\"? AS"),
                                                 QRegularExpression::CaseInsensitiveOption)))
        << kept.toStdString();
    EXPECT_EQ(QFileInfo(KeptObjectsFile()).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                                              | QFile::WriteUser),
              QFile::Permissions());

    // Run again, nothing more is told or kept.
    prompt.clear();
    EXPECT_TRUE(TSchemaUpgrade(db()).ApplyDbUpdates(0));
    EXPECT_EQ(prompt.texts(), QStringList());
    EXPECT_EQ(home.read(QStringLiteral("dbupd-kept.sql")), kept);
}

namespace {

// The carried catalogue as another version of the server would have worded
// it: every view's definition in other words of the same meaning.
SchemaCatalogue wordedOtherwise(SchemaCatalogue carried)
{
    carried.serverMajor = 17;
    for (CatalogueView& view : carried.views)
        view.definition.replace(QStringLiteral("SELECT "), QStringLiteral("SELECT ALL "));
    return carried;
}

} // namespace

// The program's views compare with what the server in use makes of the
// program's own texts, whichever version of the server worded the catalogue
// the program carries: a start that compares tells and makes again none of
// the program's own, and tells and makes again one an administrator replaced
// by another that has the same columns and other rows.
TEST_P(ConvergingStart, AProgramsViewWithOtherRowsIsToldAndMadeAgainWhicheverServerWordedTheCarriedCatalogue)
{
    const struct {
        const char* what;
        std::function<SchemaCatalogue(const SchemaCatalogue&)> carried;
    } cases[] = {
        {"as carried", [](const SchemaCatalogue& c) { return c; }},
        {"seen as worded by another major version",
         [](const SchemaCatalogue& c) {
             SchemaCatalogue seen = c;
             seen.serverMajor = 17;
             return seen;
         }},
        {"worded by another major version", [](const SchemaCatalogue& c) { return wordedOtherwise(c); }},
    };
    const QString select = test::ProgramViewSelect(engine(), QStringLiteral("V_MTRLS"));
    ASSERT_FALSE(select.isEmpty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedCarriedCatalogue carried(c.carried(SchemaCatalogue::carried(engine())));
        const std::unique_ptr<test::TestDatabase> company = test::TestDatabase::copyOf(testDb());
        Database& db = company->db();
        const int rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) p").arg(select)).toInt();
        ASSERT_GT(rows, 0);

        // Changed since it was last found whole: compared, nothing made.
        db.execRaw(QStringLiteral("CREATE VIEW SHOP_MATERIALS AS SELECT MtrlID FROM V_MTRLS"));
        prompt.clear();
        db.countStatements(true);
        EXPECT_TRUE(TSchemaUpgrade(db).ApplyDbUpdates(0));
        const QStringList ran = db.countedStatements();
        db.countStatements(false);
        EXPECT_TRUE(ran.filter(QRegularExpression(QStringLiteral("^\\s*DROP VIEW"))).isEmpty())
            << ran.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(prompt.texts(), QStringList());

        // The same columns, other rows.
        db.execRaw(QStringLiteral("DROP VIEW SHOP_MATERIALS"));
        db.execRaw(QStringLiteral("DROP VIEW V_MTRLS"));
        db.execRaw(QStringLiteral("CREATE VIEW V_MTRLS AS SELECT * FROM (%1) p WHERE 1 = 0").arg(select));
        ASSERT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM V_MTRLS")).toInt(), 0);
        prompt.clear();
        EXPECT_TRUE(TSchemaUpgrade(db).ApplyDbUpdates(0));
        EXPECT_EQ(prompt.texts(), QStringList{ViewsMadeAgainText({QStringLiteral("V_MTRLS")})});
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM V_MTRLS")).toInt(), rows);
        EXPECT_EQ(differences(db), QStringList());
        db.closeThreadConnection();
    }
}

QV_INSTANTIATE_ENGINES(ConvergingStart);
