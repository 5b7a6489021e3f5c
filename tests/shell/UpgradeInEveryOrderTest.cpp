#include "shell/core/AppHome.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/support/TestHome.h"
#include "tests/support/UpgradeHistory.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace qv;

namespace {

// The starts that meet a company of the shop on the update.
enum class Start {
    // The server workstation whose home holds the old dbupd.xml (or what its
    // last start left of it).
    WithTheOldFile,
    // A server workstation whose home never held it.
    WithoutTheOldFile,
    // The first, on a day its old file cannot be read (mended for the next start).
    TheOldFileUnreadable,
    // The first, on a day the administrator's file has a typo (mended for the next start).
    ATypoInTheAdministratorsFile,
};

const char* nameOf(Start start)
{
    switch (start) {
    case Start::WithTheOldFile:
        return "with the old file";
    case Start::WithoutTheOldFile:
        return "without it";
    case Start::TheOldFileUnreadable:
        return "the old file unreadable";
    case Start::ATypoInTheAdministratorsFile:
        return "a typo in the administrator's file";
    }
    return "";
}

// A file of the home as it is, to be put back after the day (absent stays absent).
class KeptFile {
public:
    explicit KeptFile(QString path) : m_path(std::move(path))
    {
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly))
            m_bytes = file.readAll();
    }
    ~KeptFile()
    {
        QFile::remove(m_path);
        if (!m_bytes)
            return;
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.write(*m_bytes);
    }
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    const std::optional<QByteArray>& bytes() const { return m_bytes; }
    void replace(const QByteArray& bytes) const
    {
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }

private:
    QString m_path;
    std::optional<QByteArray> m_bytes;
};

} // namespace

// A shop whose server workstation's home held the dbupd.xml of a release that
// shipped the program's commands up to 69, with the administrator's command
// 80 after them: that release ran it, which moved DBVersion to 80, and the
// releases after it, their file hidden by the home's, never ran 70
// (INVOICES.InvVersion, which every save of a document uses). Their command
// 85 was added to the file after the last start before the update. The
// update meets the company in a set of starts, in every order: the server
// workstation whose home holds the old file, another whose home never held
// it, the first on a day its old file cannot be read, and on a day the
// administrator's file has a typo; then the first again, all mended. After
// the last start every program's command's effect is there once, and each of
// the administrator's commands ran once, whatever the order.
class UpgradeInEveryOrder : public test::UpgradeHistoryTest {
protected:
    bool startIn(const QString& home)
    {
        AppHome::setOverride(home);
        return start(m_company->db());
    }

    std::unique_ptr<test::TestDatabase> m_company;
};

TEST_P(UpgradeInEveryOrder, EveryOrderOfTheStartsEndsTheSame)
{
    constexpr int ShippedUpTo = 69;
    const QString added = addedAfterItsLastStart(85);
    const QByteArray oldFile =
        test::ReleaseBeforeTheRecord::homeFile({administratorsCommand(administratorsNumber()), added}, ShippedUpTo);
    test::TestDatabase original(engine());
    makeOldCompany(original.db(),
                   test::ReleaseBeforeTheRecord::homeFile({administratorsCommand(administratorsNumber())}, ShippedUpTo));
    ASSERT_FALSE(original.db().columnExists(QStringLiteral("INVOICES"), QStringLiteral("InvVersion")))
        << "the releases before never ran 70";

    std::vector<Start> order{Start::WithTheOldFile, Start::WithoutTheOldFile, Start::TheOldFileUnreadable,
                             Start::ATypoInTheAdministratorsFile};
    int orders = 0;
    do {
        std::string played;
        for (const Start s : order)
            played += std::string(nameOf(s)) + ", ";
        SCOPED_TRACE(played + "then with the old file, all mended");
        ++orders;
        m_company = copyOfCompany(original);
        test::TestHome first;
        QTemporaryDir second;
        first.write(QStringLiteral("dbupd.xml"), QString::fromUtf8(oldFile));
        for (const Start s : order) {
            switch (s) {
            case Start::WithTheOldFile:
                EXPECT_TRUE(startIn(first.path()));
                break;
            case Start::WithoutTheOldFile:
                EXPECT_TRUE(startIn(second.path()));
                break;
            case Start::TheOldFileUnreadable: {
                const KeptFile kept(first.file(QStringLiteral("dbupd.xml")));
                if (kept.bytes())
                    kept.replace(kept.bytes()->left(kept.bytes()->lastIndexOf("</commands>")));
                EXPECT_TRUE(startIn(first.path()));
                break;
            }
            case Start::ATypoInTheAdministratorsFile: {
                const KeptFile kept(first.file(QStringLiteral("dbupd-local.xml")));
                const QByteArray unclosed("<command><dbversion>90</dbversion><sql>SELECT 1</sql>\n");
                QByteArray typo = kept.bytes().value_or(QByteArray("<commands>\n</commands>\n"));
                kept.replace(typo.insert(typo.lastIndexOf("</commands>"), unclosed));
                EXPECT_TRUE(startIn(first.path()));
                break;
            }
            }
        }
        prompt.clear();
        ASSERT_TRUE(startIn(first.path()));
        EXPECT_EQ(shown(), QString()) << "the last start had nothing left to say";
        EXPECT_TRUE(m_company->db().columnExists(QStringLiteral("INVOICES"), QStringLiteral("InvVersion")))
            << "upgrade 70 ran";
        expectEachCommandRanOnce(m_company->db(), false, oldFile);
        // A start with nothing to run reads the record and DBVersion (and
        // whether the record is there, where the connection does not know it
        // yet), and writes nothing.
        m_company->db().countStatements(true);
        TSchemaUpgrade(m_company->db()).ApplyDbUpdates(0);
        EXPECT_LE(m_company->db().statementCounts().executed, 3u)
            << m_company->db().countedStatements().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(m_company->db().statementCounts().commits, 0u);
        m_company->db().countStatements(false);
        m_company.reset();
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 24);
}

QV_INSTANTIATE_ENGINES(UpgradeInEveryOrder);
