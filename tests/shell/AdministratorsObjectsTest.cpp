#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/schema/ProgramViews.h"
#include "shell/schema/SchemaCatalogue.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/shell/ServerStartFixture.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace qv;

namespace {

// Roles of a test's own on the test server, which tests running at once
// share: named after the test's database (unique), dropped at the end, once
// the databases where they hold anything are gone.
class TestRoles {
public:
    explicit TestRoles(QString prefix) : m_prefix(std::move(prefix)) {}
    ~TestRoles()
    {
        Database admin(test::TestServerSettings());
        for (auto name = m_names.crbegin(); name != m_names.crend(); ++name) {
            try {
                admin.execRaw(QStringLiteral("DROP ROLE IF EXISTS %1").arg(CheckedIdentifier(*name)));
            } catch (const DbError& e) {
                ADD_FAILURE() << "the role " << name->toStdString() << " stays: " << e.message().toStdString();
            }
        }
    }
    TestRoles(const TestRoles&) = delete;
    TestRoles& operator=(const TestRoles&) = delete;

    // A role that may connect, "<test's database>_<what>".
    QString make(const QString& what)
    {
        const QString name = (m_prefix + QLatin1Char('_') + what).toLower();
        Database admin(test::TestServerSettings());
        admin.execRaw(QStringLiteral("CREATE ROLE %1 LOGIN").arg(CheckedIdentifier(name)));
        m_names << name;
        return name;
    }

private:
    QString m_prefix;
    QStringList m_names;
};

// What PostgreSQL's own catalogue says of the administrator's objects (the
// relations of their schema, and the named ones of the company's), one line
// each: kind, owner, grants, options, comment, columns with their comments
// and grants, indexes with theirs, triggers, rules, whether it holds its
// rows, its definition (but the columns and definition of the program's view,
// which the start makes again).
QStringList whatTheCatalogueSays(Database& db, const QString& schema, const QStringList& names)
{
    QStringList lines;
    const QString query = QStringLiteral(R"sql(
SELECT n.nspname || '.' || c.relname || ' ' || c.relkind::text || ' owner ' || pg_get_userbyid(c.relowner)
 || ' grants ' || COALESCE(c.relacl::text, '-') || ' options ' || COALESCE(array_to_string(c.reloptions, ','), '-')
 || ' comment ' || COALESCE(obj_description(c.oid, 'pg_class'), '-')
 || CASE WHEN n.nspname = current_schema() AND c.relname = 'v_cust_takings' THEN ''
    ELSE ' columns ' || COALESCE((SELECT string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod) || ' '
   || COALESCE(col_description(c.oid, a.attnum), '-') || ' ' || COALESCE(a.attacl::text, '-'), ', ' ORDER BY a.attnum)
   FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped), '') END
 || ' indexes ' || COALESCE((SELECT string_agg(pg_get_indexdef(i.indexrelid) || ' ' || i.indisclustered || ' '
   || COALESCE(obj_description(i.indexrelid, 'pg_class'), '-'), ', ' ORDER BY pg_get_indexdef(i.indexrelid))
   FROM pg_index i WHERE i.indrelid = c.oid), '-')
 || ' triggers ' || COALESCE((SELECT string_agg(pg_get_triggerdef(t.oid) || ' ' || COALESCE(obj_description(t.oid,
   'pg_trigger'), '-'), ', ' ORDER BY t.tgname) FROM pg_trigger t WHERE t.tgrelid = c.oid AND NOT t.tgisinternal), '-')
 || ' rules ' || COALESCE((SELECT string_agg(pg_get_ruledef(r.oid), ', ' ORDER BY r.rulename) FROM pg_rewrite r
   WHERE r.ev_class = c.oid AND r.rulename <> '_RETURN'), '-')
 || ' populated ' || c.relispopulated
 || CASE WHEN n.nspname = current_schema() AND c.relname = 'v_cust_takings' THEN ''
    ELSE ' definition ' || pg_get_viewdef(c.oid) END AS line
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE c.relkind IN ('v', 'm') AND (n.nspname = ? OR (n.nspname = current_schema() AND c.relname = ANY (string_to_array(?, ','))))
ORDER BY 1)sql");
    for (const DbRow& row : AllRows(db.exec(query, {schema, names.join(QLatin1Char(','))})))
        lines << row.text("line");
    return lines;
}

// The administrator's objects over the program's view V_CUST_TAKINGS, which
// the start makes again (the company holds it at an older definition): they
// come back whole, or what of them cannot is kept in the home's file and
// told by name, and the start goes on; what the upgrade cannot take away and
// make again ends the start, named, with nothing of it lost.
class AdministratorsObjects : public test::ServerStartTest {
protected:
    void TearDown() override
    {
        connections.clear();
        ServerStartTest::TearDown();
        roles.reset();
    }

    TestRoles& testRoles()
    {
        if (!roles)
            roles = std::make_unique<TestRoles>(testDb().settings().database);
        return *roles;
    }
    // A connection to the company as the role.
    Database& as(const QString& role, const ConnectionSettings& company)
    {
        ConnectionSettings settings = company;
        settings.user = role;
        connections.push_back(std::make_unique<Database>(settings));
        return *connections.back();
    }
    static void takingsAtAnOlderDefinition(Database& company)
    {
        company.execRaw(QStringLiteral("DROP VIEW V_CUST_TAKINGS"));
        company.execRaw(test::FirstViewDefinition(company.engine(), QStringLiteral("V_CUST_TAKINGS")));
    }
    static void runAll(Database& db, const QStringList& statements)
    {
        for (const QString& s : statements)
            db.execRaw(s);
    }

    std::unique_ptr<TestRoles> roles;
    std::vector<std::unique_ptr<Database>> connections;
};

} // namespace

// A materialised view with a unique index, in a schema of theirs whose name
// needs quotes, a view there owned by a role of theirs that gave up some of
// its own privileges, one in the company's schema, their comments and grants
// (a column's among them), and their grants and comment on the program's
// view itself: each as it was after the start, readable by its owner and by
// the role granted it, and the materialised view refreshed concurrently.
TEST_P(AdministratorsObjects, TheirViewsAndMaterialisedViewsComeBackWholeWithOwnerCommentsGrantsAndIndexes)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite has no schemas, owners, grants or materialised views";
    const QString owner = testRoles().make(QStringLiteral("owner"));
    const QString reader = testRoles().make(QStringLiteral("reader"));
    takingsAtAnOlderDefinition(db());
    runAll(db(), {QStringLiteral("CREATE SCHEMA \"Shop Reports\" AUTHORIZATION %1").arg(owner),
                  QStringLiteral("GRANT USAGE ON SCHEMA \"Shop Reports\" TO %1").arg(reader),
                  QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(owner),
                  QStringLiteral("GRANT SELECT ON V_CUST_TAKINGS TO %1, %2").arg(owner, reader),
                  QStringLiteral("COMMENT ON VIEW V_CUST_TAKINGS IS 'read by the shop''s reports'")});
    runAll(as(owner, testDb().settings()),
           {QStringLiteral("CREATE MATERIALIZED VIEW \"Shop Reports\".\"Takings By Customer\" AS "
                           "SELECT CustID, COUNT(*) AS Takings FROM V_CUST_TAKINGS GROUP BY CustID"),
            QStringLiteral("CREATE UNIQUE INDEX \"Takings Customer\" ON \"Shop Reports\".\"Takings By Customer\" (CustID)"),
            QStringLiteral("COMMENT ON INDEX \"Shop Reports\".\"Takings Customer\" IS 'for REFRESH ... CONCURRENTLY'"),
            QStringLiteral("COMMENT ON MATERIALIZED VIEW \"Shop Reports\".\"Takings By Customer\" IS 'nightly'"),
            QStringLiteral("GRANT SELECT ON \"Shop Reports\".\"Takings By Customer\" TO %1").arg(reader),
            QStringLiteral("CREATE VIEW \"Shop Reports\".recent WITH (security_barrier) AS "
                           "SELECT TakingsId, CustID FROM V_CUST_TAKINGS"),
            QStringLiteral("COMMENT ON COLUMN \"Shop Reports\".recent.TakingsId IS 'the taking'"),
            QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON \"Shop Reports\".recent FROM %1").arg(owner),
            QStringLiteral("GRANT SELECT (CustID) ON \"Shop Reports\".recent TO %1").arg(reader),
            QStringLiteral("CREATE VIEW shop_takings AS SELECT TakingsId FROM V_CUST_TAKINGS"),
            QStringLiteral("COMMENT ON VIEW shop_takings IS 'the shop''s'"),
            QStringLiteral("GRANT SELECT ON shop_takings TO %1 WITH GRANT OPTION").arg(reader)});
    const QStringList named{QStringLiteral("shop_takings"), QStringLiteral("v_cust_takings")};
    const QStringList before = whatTheCatalogueSays(db(), QStringLiteral("Shop Reports"), named);
    ASSERT_EQ(before.size(), 4) << before.join(QLatin1Char('\n')).toStdString();

    EXPECT_TRUE(TSchemaUpgrade(db()).ApplyDbUpdates(0));
    EXPECT_EQ(prompt.texts(), QStringList{ViewsMadeAgainText({QStringLiteral("V_CUST_TAKINGS")})});
    EXPECT_EQ(CompanySchemaDifferences(db()), QList<CatalogueDifference>());
    EXPECT_EQ(whatTheCatalogueSays(db(), QStringLiteral("Shop Reports"), named).join(QLatin1Char('\n')).toStdString(),
              before.join(QLatin1Char('\n')).toStdString());
    EXPECT_FALSE(QFile::exists(KeptObjectsFile()));

    Database& asOwner = as(owner, testDb().settings());
    EXPECT_NO_THROW(asOwner.execRaw(
        QStringLiteral("REFRESH MATERIALIZED VIEW CONCURRENTLY \"Shop Reports\".\"Takings By Customer\"")));
    Database& asReader = as(reader, testDb().settings());
    for (Database* who : {&asOwner, &asReader})
        for (const QString& read : {QStringLiteral("SELECT CustID, Takings FROM \"Shop Reports\".\"Takings By Customer\""),
                                    QStringLiteral("SELECT CustID FROM \"Shop Reports\".recent"),
                                    QStringLiteral("SELECT TakingsId FROM shop_takings"),
                                    QStringLiteral("SELECT TakingsId FROM V_CUST_TAKINGS")}) {
            SCOPED_TRACE(read.toStdString());
            EXPECT_NO_THROW(who->exec(read).finish());
        }
}

// Their trigger on the program's view itself (the company's log of what is
// written through it) is made again with the view, and fires.
TEST_P(AdministratorsObjects, TheirTriggerOnAProgramsViewComesBackWithIt)
{
    takingsAtAnOlderDefinition(db());
    db().execRaw(QStringLiteral("CREATE TABLE SHOP_TAKINGS_LOG (TakingsId INTEGER)"));
    if (engine() == Engine::PostgreSQL)
        runAll(db(), {QStringLiteral("CREATE FUNCTION shop_taking_added() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                     "BEGIN INSERT INTO SHOP_TAKINGS_LOG (TakingsId) VALUES (NEW.TakingsId); RETURN NEW; "
                                     "END $$"),
                      QStringLiteral("CREATE TRIGGER SHOP_TAKING_ADDED INSTEAD OF INSERT ON V_CUST_TAKINGS "
                                     "FOR EACH ROW EXECUTE FUNCTION shop_taking_added()"),
                      QStringLiteral("COMMENT ON TRIGGER SHOP_TAKING_ADDED ON V_CUST_TAKINGS IS 'the log'")});
    else
        db().execRaw(QStringLiteral("CREATE TRIGGER SHOP_TAKING_ADDED INSTEAD OF INSERT ON V_CUST_TAKINGS BEGIN "
                                    "INSERT INTO SHOP_TAKINGS_LOG (TakingsId) VALUES (NEW.TakingsId); END"));

    EXPECT_TRUE(TSchemaUpgrade(db()).ApplyDbUpdates(0));
    EXPECT_EQ(prompt.texts(), QStringList{ViewsMadeAgainText({QStringLiteral("V_CUST_TAKINGS")})});
    EXPECT_EQ(CompanySchemaDifferences(db()), QList<CatalogueDifference>());
    db().execRaw(QStringLiteral("INSERT INTO V_CUST_TAKINGS (TakingsId) VALUES (7)"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SHOP_TAKINGS_LOG WHERE TakingsId = 7")).toInt(), 1);
    if (engine() == Engine::PostgreSQL)
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT obj_description(oid, 'pg_trigger') FROM pg_trigger "
                                             "WHERE tgname = 'shop_taking_added'"))
                      .toString(),
                  QStringLiteral("the log"));
}

namespace {

// A company the program's own role made, a role that is no superuser (as a
// shop's should be): what it may do to others' objects is what its
// memberships give it (PostgreSQL only).
class OfAPlainRole : public AdministratorsObjects {
protected:
    void SetUp() override
    {
        AdministratorsObjects::SetUp();
        if (IsSkipped())
            return;
        upgrader = testRoles().make(QStringLiteral("upgrader"));
        owner = testRoles().make(QStringLiteral("owner"));
        // Made by the program's role from an empty database: what the test
        // kit prepared in it goes.
        company = std::make_unique<test::TestDatabase>(Engine::PostgreSQL);
        runAll(company->db(), {QStringLiteral("DROP FUNCTION qv_fold(text)"),
                               QStringLiteral("DROP FUNCTION qv_round(double precision, integer)"),
                               QStringLiteral("DROP COLLATION greek_ci_as"),
                               QStringLiteral("GRANT CREATE ON SCHEMA public TO %1, %2").arg(upgrader, owner)});
        Database& program = as(upgrader, company->settings());
        test::CreateCompanySchema(program);
        takingsAtAnOlderDefinition(program);
        program.execRaw(QStringLiteral("GRANT SELECT ON V_CUST_TAKINGS TO %1").arg(owner));
    }
    void TearDown() override
    {
        connections.clear();
        company.reset();
        AdministratorsObjects::TearDown();
    }
    Database& program() { return *connections.front(); }

    QString upgrader;
    QString owner;
    std::unique_ptr<test::TestDatabase> company;
};

} // namespace

// The program's role acts for the owner of their view (a member of its role),
// but the owner may no longer create in the view's schema: the view is made
// again, belongs to the program's role and says so in the kept file and the
// message, and its owner still reads it.
TEST_P(OfAPlainRole, AnOwnerThatCannotBeGivenBackIsToldAndStillReadsTheView)
{
    company->db().execRaw(QStringLiteral("GRANT %1 TO %2").arg(owner, upgrader));
    as(owner, company->settings()).execRaw(QStringLiteral("CREATE VIEW shop_mine AS SELECT TakingsId FROM V_CUST_TAKINGS"));
    company->db().execRaw(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM %1").arg(owner));

    EXPECT_TRUE(TSchemaUpgrade(program()).ApplyDbUpdates(0));
    ASSERT_EQ(prompt.texts().size(), 2) << prompt.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(prompt.texts()[0], ViewsMadeAgainText({QStringLiteral("V_CUST_TAKINGS")}));
    EXPECT_TRUE(prompt.texts()[1].contains(QStringLiteral("ο ιδιοκτήτης %1 της προβολής shop_mine").arg(owner)))
        << prompt.texts()[1].toStdString();
    EXPECT_TRUE(prompt.texts()[1].contains(KeptObjectsFile()));
    EXPECT_TRUE(home.read(QStringLiteral("dbupd-kept.sql"))
                    .contains(QStringLiteral("ALTER VIEW public.shop_mine OWNER TO %1;").arg(owner)))
        << home.read(QStringLiteral("dbupd-kept.sql")).toStdString();
    EXPECT_EQ(company->db().scalar(QStringLiteral("SELECT pg_get_userbyid(relowner) FROM pg_class WHERE relname = 'shop_mine'"))
                  .toString(),
              upgrader);
    EXPECT_NO_THROW(as(owner, company->settings()).exec(QStringLiteral("SELECT TakingsId FROM shop_mine")).finish());
}

// What stands on the program's view that the upgrade cannot take away and
// make again (a function of its row type; a view of a role the program's role
// cannot act for) ends the start, named in Greek, and nothing of it, nor the
// program's view, is touched.
TEST_P(OfAPlainRole, WhatTheUpgradeCannotTakeAwayEndsTheStartNamedAndUntouched)
{
    const struct {
        const char* what;
        std::function<void()> make;
        QString named;
        QString drop;
    } cases[] = {
        {"a function of the view's row type",
         [&] {
             program().execRaw(QStringLiteral("CREATE FUNCTION shop_takings() RETURNS SETOF V_CUST_TAKINGS "
                                              "LANGUAGE sql AS $$ SELECT * FROM V_CUST_TAKINGS $$"));
         },
         QStringLiteral("shop_takings()"), QStringLiteral("DROP FUNCTION shop_takings()")},
        {"a view of a role the program's cannot act for",
         [&] {
             as(owner, company->settings())
                 .execRaw(QStringLiteral("CREATE VIEW shop_theirs AS SELECT TakingsId FROM V_CUST_TAKINGS"));
         },
         QStringLiteral("προβολή shop_theirs (του ρόλου %1").arg(owner), QStringLiteral("DROP VIEW shop_theirs")},
    };
    const auto takings = [&] {
        return whatTheCatalogueSays(program(), QStringLiteral("-"), {QStringLiteral("v_cust_takings")})
               << program().scalar(QStringLiteral("SELECT pg_get_viewdef('v_cust_takings'::regclass)")).toString();
    };
    const QStringList older = takings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        prompt.clear();
        EXPECT_FALSE(TSchemaUpgrade(program()).ApplyDbUpdates(0));
        ASSERT_EQ(prompt.texts().size(), 1);
        EXPECT_TRUE(prompt.texts()[0].startsWith(
            QStringLiteral("Η αναβάθμιση της βάσης δεδομένων πρέπει να αλλάξει το V_CUST_TAKINGS")))
            << prompt.texts()[0].toStdString();
        EXPECT_TRUE(prompt.texts()[0].contains(c.named)) << prompt.texts()[0].toStdString();
        EXPECT_TRUE(prompt.texts()[0].endsWith(TSchemaUpgrade::ProgramEnds));
        EXPECT_EQ(takings(), older);
        EXPECT_NO_THROW(company->db().execRaw(c.drop)) << "still there";
    }
    prompt.clear();
    EXPECT_TRUE(TSchemaUpgrade(program()).ApplyDbUpdates(0));
    EXPECT_EQ(prompt.texts(), QStringList{ViewsMadeAgainText({QStringLiteral("V_CUST_TAKINGS")})});
}

QV_INSTANTIATE_ENGINES(AdministratorsObjects);
// Roles are PostgreSQL's.
INSTANTIATE_TEST_SUITE_P(Engines, OfAPlainRole, ::testing::Values(Engine::PostgreSQL), test::EngineParamName);
