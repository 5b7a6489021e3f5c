// The program's start to its main window (offscreen, a SQLite company made on
// the first start): the connection module, the shared data module with the
// schema check and upgrade, the main window with its settings, shown; beside
// the raw baseline of the same run: the company file opened with Qt's driver
// and a bare main window shown. QV_BENCH_REPEATS rounds (9), the two taking
// turns, medians with their range and the ratio of each round. The windows of
// the subsystems are not registered (the shell's start alone).
//     build/benchmarks/startup_bench
#include "benchmarks/BenchFigures.h"
#include "shell/db/Database.h"
#include "shell/ui/ProgramStart.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::bench;

TEST(StartupBench, ToTheMainWindow)
{
    const int rounds = envInt("QV_BENCH_REPEATS", 9);
    test::TestHome home;
    test::RecordingUserPrompt prompt; // answers the first start's questions (create the company)
    test::RecordingWaitIndicator wait;
    home.write(QStringLiteral("cSr.dat"), QStringLiteral("[DbConnect]\nENGINE=sqlite\nDATABASE=demo\nCLOUD=0\n"
                                                         "[ProgramScheme]\nProgramType=0\n"));
    home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=0\nCurrentVersion=2.0.0.100\n"));
    WindowRegistry registry;
    {
        TProgram first(registry, {}, {});
        ASSERT_TRUE(first.start());
    }
    const QString file = home.file(QStringLiteral("data/demo.sqlite"));
    std::vector<double> ours, raw, ratios;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        {
            TProgram program(registry, {}, {});
            ASSERT_TRUE(program.start());
            QApplication::processEvents();
            ours.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        t.restart();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            db.setDatabaseName(file);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM COMPANY")));
            QMainWindow window;
            window.resize(1024, 768);
            window.show();
            QApplication::processEvents();
            raw.push_back(double(t.nsecsElapsed()) / 1e6);
            q = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        ratios.push_back(ours.back() / raw.back());
    }
    const Spread o = spreadOf(ours), r = spreadOf(raw), q = spreadOf(ratios);
    std::printf("\nStart to the main window, median of %d rounds [range]:\n", rounds);
    std::printf("  the program (connection, data module, main window)   %8.1f ms [%.1f .. %.1f]\n", o.median, o.low, o.high);
    std::printf("  raw: the company file opened and a bare window shown %8.1f ms [%.1f .. %.1f]\n", r.median, r.low, r.high);
    std::printf("  ratio %.1fx [%.1f .. %.1f]\n\n", q.median, q.low, q.high);
}
