#pragma once

#include "shell/app/TDmMain.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <memory>

namespace qv::test {

// A company with its seed rows, a home of its own, the shared data module on
// the server workstation's row and a clock at 14 December 2026.
class SettingsTest : public CompanyTest {
protected:
    void SetUp() override
    {
        home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=0\n"));
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        dm = std::make_unique<TDmMain>(db(), 0, 0, QStringLiteral("demo"));
        dm->SetUpWorkstationRow();
    }
    void TearDown() override
    {
        dm.reset();
        CompanyTest::TearDown();
    }

    // An e-invoicing provider (E_PROVIDERS) starting on a day.
    void addProvider(int id, bool active, QDate start, const QString& name = QStringLiteral("Πάροχος Α"))
    {
        db().exec(QStringLiteral("INSERT INTO E_PROVIDERS (ProviderId, ProviderName, ProviderWebsite, ProviderStartDate, "
                                 "ProviderLoginUrl, ProviderSendUrl, ProviderSubmitType, ProviderIsActive) "
                                 "VALUES (?, ?, 'www.provider.example', ?, 'https://login.example', 'https://send.example', 1, ?)"),
                  {id, name, QDateTime(start, QTime()), active});
    }
    int count(const QString& table, const QString& where = QStringLiteral("1 = 1"))
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }

    TestHome home;
    RecordingUserPrompt prompt;
    FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0))};
    std::unique_ptr<TDmMain> dm;
};

} // namespace qv::test
