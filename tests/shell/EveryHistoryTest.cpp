#include "shell/core/AppHome.h"
#include "shell/db/DatabaseSchema.h"
#include "shell/schema/ProgramViews.h"
#include "shell/schema/SchemaCatalogue.h"
#include "shell/schema/SchemaCatalogueCommands.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/support/TestHome.h"
#include "tests/support/UpgradeHistory.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <iostream>

using namespace qv;

namespace {

// The homes a start meets a company from.
enum class Home {
    // The server workstation's, holding the older release's dbupd.xml.
    WithTheOldFile,
    // A new server workstation's, a backup restored elsewhere: no old file.
    WithoutIt,
    // The first, on a day its old file cannot be read.
    TheOldFileUnreadable,
};

const char* nameOf(Home home)
{
    switch (home) {
    case Home::WithTheOldFile:
        return "with the old file";
    case Home::WithoutIt:
        return "without it";
    case Home::TheOldFileUnreadable:
        return "the old file unreadable";
    }
    return "";
}

// The administrator's objects over what the program's commands and views
// drop or retype: a view over each of the program's views, over each column
// an upgrade retypes (a line's description, a material's descriptions, a
// provider's port), and on PostgreSQL a rule on a table that reads a retyped
// column and one on a program's view.
QStringList administratorsObjects(Database& db)
{
    QStringList made;
    for (const ProgramView& view : ShippedViews(db.engine())) {
        if (!db.tableExists(view.name))
            continue;
        made << QStringLiteral("SHOP_%1").arg(view.name);
        db.execRaw(QStringLiteral("CREATE VIEW SHOP_%1 AS SELECT * FROM %1").arg(view.name));
    }
    const struct {
        const char* view;
        const char* table;
        const char* columns;
    } overColumns[] = {{"SHOP_LINES", "INVLINES", "InvLineID, MtrlDesc"},
                       {"SHOP_MATERIALS", "MTRLS", "MtrlID, MtrlDesc, MtrlDesc2"},
                       {"SHOP_PORTS", "E_PROVIDERS", "ProviderId, ProviderSendPort"}};
    for (const auto& v : overColumns) {
        if (!db.tableExists(QLatin1String(v.table)))
            continue; // the history never made it
        db.execRaw(QStringLiteral("CREATE VIEW %1 AS SELECT %2 FROM %3")
                       .arg(QLatin1String(v.view), QLatin1String(v.columns), QLatin1String(v.table)));
        made << QLatin1String(v.view);
    }
    if (db.engine() == Engine::PostgreSQL) {
        db.execRaw(QStringLiteral("CREATE TABLE SHOPLOG (Line INTEGER)"));
        db.execRaw(QStringLiteral("CREATE RULE shop_lines AS ON UPDATE TO INVLINES WHERE new.MtrlDesc <> old.MtrlDesc "
                                  "DO ALSO INSERT INTO SHOPLOG (Line) VALUES (new.InvLineID)"));
        if (db.tableExists(QStringLiteral("V_CUST_TAKINGS")))
            db.execRaw(QStringLiteral("CREATE RULE shop_takings AS ON INSERT TO V_CUST_TAKINGS DO INSTEAD NOTHING"));
    }
    return made;
}

int rulesOf(Database& db)
{
    if (db.engine() != Engine::PostgreSQL)
        return 0;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_rules WHERE schemaname = current_schema() "
                                    "AND rulename IN ('shop_lines', 'shop_takings')"))
        .toInt();
}

} // namespace

// Every history the releases before the record can leave a company in, where
// an administrator numbered a command of theirs among the program's: for each
// number the release before shipped, an older release shipped the program's
// commands below it, the administrator's command of that number ran in its
// place and moved DBVersion to it (the program's own never ran), then the
// release before ran its commands above it. The administrator has views over
// every program view and every column an upgrade retypes (and rules, on
// PostgreSQL). A start of this program, from a home with the old file,
// without it, or with it unreadable that day, leaves the company with the
// schema of a new one, each command run once (the administrator's, upgrade
// 71's conversion), the administrator's objects there, and the older
// releases out.
class EveryHistory : public test::UpgradeHistoryTest {
protected:
    static QList<int> programsNumbers()
    {
        QList<int> numbers;
        for (const TDbUpdateCommand& c : ParseDbUpdates(test::ReleaseBeforeTheRecord::shippedFile(), Engine::SQLite))
            if (numbers.isEmpty() || numbers.last() != c.DBVersion)
                numbers << c.DBVersion;
        return numbers;
    }

    // The numbers of this part of the test, the shards being equal slices.
    void playEvery(int shard, int shards)
    {
        const QList<int> all = programsNumbers();
        ASSERT_EQ(all.last(), test::ReleaseBeforeTheRecord::lastCommand());
        const qsizetype from = all.size() * shard / shards;
        const qsizetype to = all.size() * (shard + 1) / shards;
        QElapsedTimer timer;
        timer.start();
        // The older releases' company, brought up command by command: each
        // number's history starts from it as it stood below that number.
        test::TestDatabase ladder(engine());
        DatabaseSchema::create(ladder.db(), DatabaseSchema::NormalEdition);
        for (qsizetype i = from; i < to; ++i)
            playNumber(ladder, all[i]);
        std::cout << "every history of " << all[from] << " to " << all[to - 1] << ": "
                  << timer.elapsed() << " ms" << std::endl;
    }

    void playNumber(test::TestDatabase& ladder, int number)
    {
        SCOPED_TRACE(testing::Message() << "the administrator's command numbered " << number);
        numberAdministratorsCommand(number);
        if (number > 1)
            ASSERT_TRUE(test::ReleaseBeforeTheRecord::upgradeAsAnOlderRelease(
                ladder.db(), test::ReleaseBeforeTheRecord::homeFile({}, number - 1)));
        const QByteArray oldFile =
            test::ReleaseBeforeTheRecord::homeFile({administratorsCommand(number)}, number - 1);
        const std::unique_ptr<test::TestDatabase> base = test::TestDatabase::copyOf(ladder);
        ASSERT_TRUE(test::ReleaseBeforeTheRecord::upgradeAsAnOlderRelease(base->db(), oldFile));
        ASSERT_EQ(shopNotes(base->db()), QList<int>{number});
        // The release before then: its commands above, as far as they run
        // without the program's command it never had.
        test::ReleaseBeforeTheRecord::upgrade(base->db(), oldFile);
        lockAsTheReleaseBefore(base->db());
        const QStringList theirs = administratorsObjects(base->db());
        const int rules = rulesOf(base->db());

        for (const Home home : {Home::WithTheOldFile, Home::WithoutIt, Home::TheOldFileUnreadable}) {
            SCOPED_TRACE(nameOf(home));
            const std::unique_ptr<test::TestDatabase> company = copyOfCompany(*base);
            test::TestHome folder;
            if (home == Home::WithTheOldFile)
                folder.write(QStringLiteral("dbupd.xml"), QString::fromUtf8(oldFile));
            else if (home == Home::TheOldFileUnreadable)
                folder.write(QStringLiteral("dbupd.xml"), QString::fromUtf8(oldFile.left(oldFile.lastIndexOf("</commands>"))));
            prompt.clear();
            ASSERT_TRUE(start(company->db())) << shown().toStdString();
            QStringList differences;
            for (const CatalogueDifference& d : CompanySchemaDifferences(company->db()))
                differences << CatalogueDifferenceText(d, std::nullopt);
            EXPECT_EQ(differences.join(QLatin1Char('\n')).toStdString(), "") << "the schema of a new company";
            expectEachCommandRanOnce(company->db(), false, oldFile);
            // Each of theirs is there and reads, or (made over a view at an
            // older definition, whose columns it reads are gone) was told and
            // kept in the home.
            const QString kept = folder.read(QStringLiteral("dbupd-kept.sql"));
            for (const QString& view : theirs) {
                SCOPED_TRACE(view.toStdString());
                if (company->db().tableExists(view)) {
                    EXPECT_NO_THROW(company->db().exec(QStringLiteral("SELECT * FROM %1 WHERE 0 = 1").arg(view)).finish());
                    continue;
                }
                EXPECT_TRUE(shown().contains(view, Qt::CaseInsensitive)) << shown().toStdString();
                EXPECT_TRUE(kept.contains(QRegularExpression(QStringLiteral("CREATE VIEW (\\w+\\.)?%1 ").arg(view),
                                                             QRegularExpression::CaseInsensitiveOption)))
                    << kept.toStdString();
            }
            EXPECT_EQ(rulesOf(company->db()) + kept.count(QStringLiteral("CREATE RULE")), rules)
                << "the administrator's rules kept";
            company->db().closeThreadConnection();
        }
    }
};

TEST_P(EveryHistory, TheAdministratorsNumberAmongTheProgramsEndsWithTheSchemaOfANewCompany_1) { playEvery(0, 4); }
TEST_P(EveryHistory, TheAdministratorsNumberAmongTheProgramsEndsWithTheSchemaOfANewCompany_2) { playEvery(1, 4); }
TEST_P(EveryHistory, TheAdministratorsNumberAmongTheProgramsEndsWithTheSchemaOfANewCompany_3) { playEvery(2, 4); }
TEST_P(EveryHistory, TheAdministratorsNumberAmongTheProgramsEndsWithTheSchemaOfANewCompany_4) { playEvery(3, 4); }

QV_INSTANTIATE_ENGINES(EveryHistory);
