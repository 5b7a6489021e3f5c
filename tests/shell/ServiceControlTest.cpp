/*
 * Tests the control of a user's systemd services without running systemctl. A function passed to
 * the constructor stands in for the process runner: it records each command line and returns a
 * prepared answer, so the tests can check both what was asked and how the reply was understood.
 */
#include "shell/core/ServiceControl.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(SystemdUserServices, AsksTheUsersServiceManager)
{
    QList<QStringList> asked;
    QByteArray answer = "LoadState=loaded\nActiveState=active\n";
    // answer is captured by reference, so assigning to it later changes the next reply. Only
    // "show" gets output; start and stop just succeed.
    SystemdUserServices services([&](const QString& program, const QStringList& arguments) {
        asked << (QStringList{program} + arguments);
        ProcessResult r;
        r.started = r.finished = true;
        r.exitCode = 0;
        r.output = arguments.contains("show") ? answer : QByteArray();
        return r;
    });
    EXPECT_EQ(services.status("NidexInvClntService"), ServiceState::Running);
    EXPECT_EQ(asked.last(), (QStringList{"systemctl", "--user", "show", "--property=LoadState", "--property=ActiveState",
                                         "--", "NidexInvClntService.service"}));

    const struct {
        const char* output;
        int state;
    } states[] = {
        {"LoadState=loaded\nActiveState=inactive\n", ServiceState::Stopped},
        {"LoadState=loaded\nActiveState=failed\n", ServiceState::Stopped},
        {"LoadState=loaded\nActiveState=activating\n", ServiceState::StartPending},
        {"LoadState=loaded\nActiveState=deactivating\n", ServiceState::StopPending},
        {"LoadState=not-found\nActiveState=inactive\n", ServiceState::None},
    };
    for (const auto& s : states) {
        // A failed unit counts as stopped, while one that is not found is None although it too
        // reports itself inactive, so LoadState has to be looked at as well.
        answer = s.output;
        EXPECT_EQ(services.status("NidexInvClntService"), s.state) << s.output;
    }

    answer = "LoadState=loaded\nActiveState=active\n";
    EXPECT_TRUE(services.start("NidexInvClntService"));
    // The command is the last but one, because start asks for the state again afterwards; stop
    // does the same.
    EXPECT_EQ(asked[asked.size() - 2], (QStringList{"systemctl", "--user", "start", "--", "NidexInvClntService.service"}));
    answer = "LoadState=loaded\nActiveState=inactive\n";
    EXPECT_TRUE(services.stop("NidexInvClntService"));
    EXPECT_EQ(asked[asked.size() - 2], (QStringList{"systemctl", "--user", "stop", "--", "NidexInvClntService.service"}));

    const qsizetype before = asked.size();
    // A leading dash could be taken for an option and a blank cannot stand in a unit name, so both
    // are answered without a command.
    EXPECT_EQ(services.status("--all"), ServiceState::None);
    EXPECT_EQ(services.status("a b"), ServiceState::None);
    EXPECT_EQ(asked.size(), before) << "a name that is no unit name is not passed on";
}

TEST(SystemdUserServices, WithoutAServiceManagerNothingIsDoneAndTheLogSaysSo)
{
    test::TestHome home;
    test::FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    SystemdUserServices services([](const QString&, const QStringList&) { return ProcessResult{}; });
    EXPECT_FALSE(services.isInstalled("NidexInvClntService"));
    EXPECT_FALSE(services.start("NidexInvClntService"));
    const QString log = home.read("log/Quorvantela_20261214.log");
    // Two calls failed but the log mentions the command once, so the failure is not repeated for
    // each call.
    EXPECT_EQ(log.count(QStringLiteral("systemctl")), 1) << log.toStdString();
}
