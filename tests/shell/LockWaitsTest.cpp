#include "shell/core/WaitMessage.h"
#include "shell/db/LockWaits.h"
#include "shell/db/Transaction.h"
#include "shell/db/WindowLockWait.h"
#include "tests/support/HeldDatabase.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QSqlQuery>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>

using namespace qv;

namespace {

// A unit of work that moves a counter on by one in a transaction of its own,
// while another program holds the database (SQLite) or the counter's row
// (PostgreSQL); the real clock unless a test installs its own.
class LockWaitsTest : public test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        db().execRaw(QStringLiteral("CREATE TABLE COUNTERS (Id INTEGER NOT NULL PRIMARY KEY, N INTEGER NOT NULL)"));
        db().exec(QStringLiteral("INSERT INTO COUNTERS (Id, N) VALUES (?, ?)"), {1, 0});
    }

    std::unique_ptr<test::HeldDatabase> hold()
    {
        return std::make_unique<test::HeldDatabase>(testDb().openAnother(),
                                                    QStringLiteral("UPDATE COUNTERS SET N = N WHERE Id = 1"));
    }
    std::function<void()> countOnce()
    {
        return [this] {
            ++tries;
            Transaction tx(db());
            db().exec(QStringLiteral("UPDATE COUNTERS SET N = N + 1 WHERE Id = 1"));
            tx.commit();
        };
    }
    int counter() { return db().scalar(QStringLiteral("SELECT N FROM COUNTERS WHERE Id = 1")).toInt(); }

    // What a run raised: nothing, a database error (and whether waiting
    // could end it), or something else.
    struct Raised {
        bool nothing = false;
        bool lockedByAnother = false;
        bool ranOut = false;
        QString text;
    };
    Raised raisedBy(const std::function<void()>& run)
    {
        Raised raised;
        try {
            run();
            raised.nothing = true;
        } catch (const DbError& e) {
            raised.lockedByAnother = db().dialect().lockedByAnother(e);
            raised.text = e.message();
        } catch (const LockWaitRanOut& e) {
            raised.ranOut = true;
            raised.text = e.message();
        } catch (const std::exception& e) {
            raised.text = QString::fromUtf8(e.what());
        }
        return raised;
    }

    std::atomic<int> tries{0};
};

// On a window's thread the wait says on the panel that the database is busy
// and offers a stop; the thread's events go on meanwhile (a timer that fires
// only then lets the holder go), the unit runs once the database is free, and
// the panel shows again what it showed before.
TEST_P(LockWaitsTest, AWindowsUnitWaitsOnThePanelWhileTheWindowsAnswerAndRunsOnceFree)
{
    test::RecordingWaitIndicator panel;
    ScopedWindowLockWait windowThread;
    ShowWaitMessage(QStringLiteral("Τελικός Υπολογισμός!"));
    const auto held = hold();
    struct {
        bool answered = false;
        QString shown;
        bool stopOffered = false;
        int triesBefore = 0;
    } seen;
    QTimer::singleShot(0, [&] {
        seen.answered = true;
        seen.shown = panel.shown().last();
        seen.stopOffered = panel.stopOffered();
        seen.triesBefore = tries;
        held->release();
    });

    const Raised raised = raisedBy([&] { RunWhenUnlocked(db(), countOnce()); });
    EXPECT_TRUE(raised.nothing) << raised.text.toStdString();
    EXPECT_TRUE(seen.answered);
    EXPECT_EQ(seen.shown, WindowLockWait::BusyText(engine()));
    EXPECT_TRUE(seen.stopOffered);
    EXPECT_GE(seen.triesBefore, 1);
    EXPECT_FALSE(held->guardRanOut());
    EXPECT_EQ(counter(), 1);
    EXPECT_EQ(panel.shown().last(), QStringLiteral("Τελικός Υπολογισμός!"));
    EXPECT_TRUE(panel.visible());
    EXPECT_FALSE(panel.stopOffered());
    HideWaitMessage();
}

// The user stops the wait: the unit is not run, nothing of it is written, and
// the panel closes (it showed nothing before).
TEST_P(LockWaitsTest, TheUserStopsTheWaitAndNothingIsWritten)
{
    test::RecordingWaitIndicator panel;
    ScopedWindowLockWait windowThread;
    const auto held = hold();
    QTimer::singleShot(0, [&] { panel.pressStop(); });

    EXPECT_THROW(RunWhenUnlocked(db(), countOnce()), LockWaitStopped);
    EXPECT_FALSE(panel.visible());
    EXPECT_FALSE(held->guardRanOut());
    held->releaseAndWait();
    EXPECT_EQ(counter(), 0);
}

// Held all along, the wait ends at its bound, on a window's thread and on a
// thread of background work alike, saying so in Greek (LockWaitRanOut), not
// with the engine's English words. The time each try
// spends counts against the bound, not only the pauses between tries: a try
// that meets the lock has waited for it in the engine, here 200 ms of the
// clock a try. So the wait ends with the first try that finishes past the
// bound, and a window's thread, whose pauses are short, has tried more than
// once by then.
TEST_P(LockWaitsTest, AWaitEndsAtItsBoundWithTheTimeItsTriesTook)
{
    constexpr qint64 BoundMs = 500;
    constexpr qint64 TryTakesMs = 200;
    const ScopedLockWaitBound bound(BoundMs);
    test::FakeClock clock(QDateTime(QDate(2024, 3, 10), QTime(12, 0)));
    const std::function<void()> count = countOnce();
    const auto tryTakingTime = [&] {
        clock.advanceMs(TryTakesMs);
        count();
    };
    for (const bool windowThread : {true, false}) {
        SCOPED_TRACE(windowThread ? "window" : "background");
        tries = 0;
        test::RecordingWaitIndicator panel;
        std::optional<ScopedWindowLockWait> window;
        if (windowThread)
            window.emplace();
        const auto held = hold();
        const qint64 started = clock.steadyMs();
        Raised raised;
        if (windowThread) {
            raised = raisedBy([&] { RunWhenUnlocked(db(), tryTakingTime); });
        } else {
            std::thread([&] {
                raised = raisedBy([&] { RunWhenUnlocked(db(), tryTakingTime); });
                db().closeThreadConnection();
            }).join();
        }
        const qint64 took = clock.steadyMs() - started;
        EXPECT_TRUE(raised.ranOut) << raised.text.toStdString();
        EXPECT_EQ(raised.text, LockWaitRanOut::TextFor(engine()));
        EXPECT_GE(took, BoundMs);
        EXPECT_LE(took - TryTakesMs, BoundMs); // its last try began within the bound
        EXPECT_GE(tries, windowThread ? 3 : 2);
        EXPECT_FALSE(held->guardRanOut());
        EXPECT_EQ(panel.shown(), windowThread ? QStringList{WindowLockWait::BusyText(engine())} : QStringList());
        held->releaseAndWait();
        EXPECT_EQ(counter(), 0);
    }
}

// A unit run while an error unwinds (a claim let go on the way out of a run
// the user stopped, or whose wait ran out) tries once: it neither begins
// another wait nor shows one, and its own failure is left to the caller.
TEST_P(LockWaitsTest, AUnitRunWhileAnErrorUnwindsTriesOnce)
{
    // Should it wait, the wait ends soon and the test says so.
    const ScopedLockWaitBound bound(1000);
    test::RecordingWaitIndicator panel;
    ScopedWindowLockWait windowThread;
    const auto held = hold();
    struct LetGoOnTheWayOut {
        std::function<void()> letGo;
        ~LetGoOnTheWayOut() { letGo(); }
    };
    Raised raised;
    EXPECT_THROW(
        {
            const LetGoOnTheWayOut onTheWayOut{[&] { raised = raisedBy([&] { RunWhenUnlocked(db(), countOnce()); }); }};
            throw LockWaitStopped(engine());
        },
        LockWaitStopped);
    EXPECT_TRUE(raised.lockedByAnother) << raised.text.toStdString();
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(panel.shown(), QStringList());
    EXPECT_FALSE(held->guardRanOut());
    held->releaseAndWait();
    EXPECT_EQ(counter(), 0);
}

// A unit that is one transaction costs no statement more than the
// transaction alone: SQLite takes the wait through its handle, PostgreSQL's
// BEGIN carries it for the transaction. A unit that is one statement alone
// sets the session's wait on PostgreSQL, once for units one after another,
// and gives it back before the next statement alone outside a unit. A run of
// units (a send run's claims) sets it once for them all, and its units still
// wait for a held database.
TEST_P(LockWaitsTest, AUnitCostsNoStatementWhereOneCanCarryItsWait)
{
    test::FakeClock clock(QDateTime(QDate(2024, 3, 10), QTime(12, 0)));
    const Dialect& dialect = db().dialect();
    const bool pg = engine() == Engine::PostgreSQL;
    const auto counted = [&](const std::function<void()>& work) {
        db().countStatements(true);
        work();
        const QStringList seen = db().countedStatements();
        db().countStatements(false);
        return seen;
    };
    const std::function<void()> transaction = countOnce();
    const auto alone = [this] { db().exec(QStringLiteral("UPDATE COUNTERS SET N = N + 1 WHERE Id = 1")); };
    const QString update = QStringLiteral("UPDATE COUNTERS SET N = N + 1 WHERE Id = 1");
    const QString limit = dialect.lockWaitAtMost(1000); // a background thread's try
    const QString asOpened = dialect.lockWaitAsOpened();

    const QStringList bare = counted([&] {
        for (int i = 0; i < 3; ++i)
            transaction();
    });
    QStringList carried = bare;
    if (pg)
        carried.replaceInStrings(QRegularExpression(QStringLiteral("^BEGIN$")),
                                 dialect.beginTransaction() + QStringLiteral("; ") + dialect.lockWaitInTransaction(1000));
    EXPECT_EQ(counted([&] {
                  for (int i = 0; i < 3; ++i)
                      RunWhenUnlocked(db(), transaction);
              }),
              carried);

    EXPECT_EQ(counted([&] {
                  for (int i = 0; i < 3; ++i)
                      RunWhenUnlocked(db(), alone);
                  alone();
              }),
              pg ? (QStringList{limit, update, update, update, asOpened, update})
                 : (QStringList{update, update, update, update}));

    const QStringList run = counted([&] {
        {
            const LockWaitRun writes(db());
            for (int i = 0; i < 3; ++i)
                RunWhenUnlocked(db(), alone);
            const auto held = hold();
            std::thread letGo([&] {
                EXPECT_TRUE(clock.waitForPauses(1));
                held->release();
            });
            RunWhenUnlocked(db(), alone);
            letGo.join();
            EXPECT_FALSE(held->guardRanOut());
        }
        alone();
    });
    EXPECT_EQ(run.filter(limit).size(), pg ? 1 : 0);
    EXPECT_EQ(run.filter(asOpened).size(), pg ? 1 : 0);
    EXPECT_EQ(run.last(), update);
    EXPECT_EQ(counter(), 6 + 4 + 5);
}

// A failure that no wait ends passes at once: the unit runs once, with no
// pause and nothing shown. On SQLite "table is locked" (the connection's own
// reader in the way of a DROP) is such a failure.
TEST_P(LockWaitsTest, AFailureThatNoWaitEndsPassesAtOnce)
{
    struct Case {
        const char* name;
        bool sqliteOnly;
        std::function<void(Database&)> unit;
    };
    const Case cases[] = {
        {"a key taken", false,
         [](Database& db) { db.exec(QStringLiteral("INSERT INTO COUNTERS (Id, N) VALUES (?, ?)"), {1, 5}); }},
        {"a table this connection is reading", true,
         [](Database& db) {
             QSqlQuery reading = db.exec(QStringLiteral("SELECT Id FROM COUNTERS"));
             reading.next();
             db.execRaw(QStringLiteral("DROP TABLE COUNTERS"));
         }},
    };
    // Should it wait, the wait ends soon and the test says so.
    const ScopedLockWaitBound bound(1000);
    test::FakeClock clock(QDateTime(QDate(2024, 3, 10), QTime(12, 0)));
    test::RecordingWaitIndicator panel;
    for (const Case& c : cases) {
        if (c.sqliteOnly && engine() != Engine::SQLite)
            continue;
        SCOPED_TRACE(c.name);
        for (const bool windowThread : {true, false}) {
            SCOPED_TRACE(windowThread ? "window" : "background");
            std::optional<ScopedWindowLockWait> window;
            if (windowThread)
                window.emplace();
            int runs = 0;
            const Raised raised = raisedBy([&] {
                RunWhenUnlocked(db(), [&] {
                    ++runs;
                    c.unit(db());
                });
            });
            EXPECT_FALSE(raised.nothing);
            EXPECT_FALSE(raised.lockedByAnother) << raised.text.toStdString();
            EXPECT_EQ(runs, 1);
        }
    }
    EXPECT_EQ(clock.pauses(), QList<qint64>());
    EXPECT_EQ(panel.shown(), QStringList());
    EXPECT_EQ(counter(), 0);
}

// What Qt says on the console (its message handler) while it lives; each
// message goes on to the handler before it too.
class CapturedMessages {
public:
    CapturedMessages()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&CapturedMessages::take);
    }
    ~CapturedMessages()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList texts() const
    {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }

private:
    static void take(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        {
            std::lock_guard lock(s_current->m_mutex);
            s_current->m_texts << text;
        }
        if (s_current->m_previous)
            s_current->m_previous(type, context, text);
    }

    static inline CapturedMessages* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_texts;
};

// A delete whose row another desk holds is tried until the row is free. On
// PostgreSQL each try that meets the lock leaves its transaction aborted, in
// which the server frees no statement: the statement the try ran is let go
// after the rollback. Before, Qt's driver said "Unable to free statement:
// ... current transaction is aborted" on the console at every other try and
// the server kept each such statement until the connection closed.
TEST_P(LockWaitsTest, ADeleteTriedAgainSaysNothingAndLeavesNoStatementBehind)
{
    db().exec(QStringLiteral("INSERT INTO COUNTERS (Id, N) VALUES (?, ?)"), {2, 0});
    const QString remove = QStringLiteral("DELETE FROM COUNTERS WHERE Id = ?");
    test::RecordingWaitIndicator panel;
    ScopedWindowLockWait windowThread;
    const auto held = std::make_unique<test::HeldDatabase>(
        testDb().openAnother(), QStringLiteral("UPDATE COUNTERS SET N = N WHERE Id = 2"), 60000);
    // Let go once the delete has met the lock twice: the statement kept at
    // the first try failed again at the second, and was dropped there.
    QTimer letGo;
    QObject::connect(&letGo, &QTimer::timeout, [&] {
        if (tries >= 2)
            held->release();
    });
    letGo.start(0);
    const CapturedMessages console;
    const Raised raised = raisedBy([&] {
        RunWhenUnlocked(db(), [&] {
            ++tries;
            Transaction tx(db());
            db().exec(remove, {2});
            tx.commit();
        });
    });
    letGo.stop();
    EXPECT_TRUE(raised.nothing) << raised.text.toStdString();
    EXPECT_GE(tries, 3);
    EXPECT_FALSE(held->guardRanOut());
    EXPECT_EQ(console.texts().join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM COUNTERS WHERE Id = 2")).toInt(), 0);
    if (engine() == Engine::PostgreSQL) {
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE statement LIKE ?"),
                              {QStringLiteral("%DELETE FROM COUNTERS%")})
                      .toInt(),
                  1)
            << "the kept statement of the try that ran, and none of those that met the lock";
    }
}

QV_INSTANTIATE_ENGINES(LockWaitsTest);

} // namespace
