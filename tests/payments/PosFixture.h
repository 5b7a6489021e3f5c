#pragma once

#include "payments/PosDriverFamilies.h"
#include "payments/TNewPOSPaymentDM.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/security/SecretBox.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace qv::test {

// The driver's error text: exactly the one expected, or any text for "*" (a
// transport error's own words).
inline void ExpectErrorDescription(const TCustomPOS& pos, const QString& expected)
{
    if (expected == QLatin1String("*"))
        EXPECT_FALSE(pos.ErrorDescription().isEmpty());
    else
        EXPECT_EQ(pos.ErrorDescription(), expected);
}

// A company database with the card-payment tables and their seeds, a home
// folder of its own (the secret key, log/) and a clock that stands at
// 10 May 2024 10:20:30.400. The seeded receipt series: 1 "ΑΕΙ" collections
// (+1, myDATA type 25), 2 "ΑΕΠ" refunds (-1, type 26), 3 "ΠΡΟ" prepayments;
// customers 1 "Πελάτης Χονδρικής" and 2 "Πελάτης Λιανικής"; a payment data
// module on the database.
class PosDbTest : public CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        dm = std::make_unique<TNewPOSPaymentDM>(db(), TMyDataRec());
    }

    static constexpr int kWholesaleCustomer = 1;
    static constexpr int kRetailCustomer = 2;
    static constexpr int kCollections = 1;
    static constexpr int kRefunds = 2;
    static constexpr int kPrepayments = 3;

    int count(const QString& table, const QString& where = {})
    {
        return db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + CheckedIdentifier(table)
                    + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .toInt();
    }
    DbRow row(const QString& sql, const QVariantList& values = {}) { return FirstRow(db().exec(sql, values)); }

    // A receipt as the payment window first posts it; a number when given.
    int addPayment(int seriesId, int custId, double amount, std::optional<int> number = std::nullopt)
    {
        return db()
            .scalar(QStringLiteral("INSERT INTO POSPAYMENTS (POSSeriesID, POSPmntNum, POSPmntDate, CustID, "
                                   "POSPmntAmount) VALUES (?, ?, ?, ?, ?) RETURNING POSPmntID"),
                    {seriesId, dbv::num(number), clock.now(), custId, amount})
            .toInt();
    }

    // A provider's addresses, login (the password sealed) and codes, switched on.
    void configureProvider(int providerId, const QString& base, const QString& user = QStringLiteral("merchant"),
                           const QString& password = QStringLiteral("s3cret"))
    {
        db().exec(QStringLiteral("UPDATE POSProviders SET BaseURL = ?, AuthURL = ?, RedeemURL = ?, UserName = ?, "
                                 "Pass = ?, ProviderID = '2', nspCode = 'NSP1', IsActive = 1 WHERE POSProviderId = ?"),
                  {base, base + QStringLiteral("/auth/login"), base + QStringLiteral("/redeem"), user,
                   SealForStorage(password), providerId});
    }

    // A terminal of a provider with its API key sealed.
    int addTerminal(int providerId, const QString& name, const QString& terminalId, const QString& apiKey,
                    const QString& idUrl, bool active = true)
    {
        return db()
            .scalar(QStringLiteral("INSERT INTO PosTerminals (POSProviderId, IsActive, POSName, POSTerminalID, "
                                   "POSAPIKey, POSIDURL) VALUES (?, ?, ?, ?, ?, ?) RETURNING POSID"),
                    {providerId, active, name, terminalId, SealForStorage(apiKey), dbv::text(idUrl)})
            .toInt();
    }

    // The terminal's driver made by the factory as the payment run makes it:
    // snapshots under the home's log/, the company's VAT number, the data
    // module's logs hooked, the provider's signature and a payment of 12.40
    // with a tip of 0.50. Nothing when no driver serves the terminal.
    std::unique_ptr<TPOS> paymentDriver(int posId, PosTokenCache& tokens)
    {
        std::unique_ptr<TCustomPOS> made = PosDriverFactory(db(), StandardPosDrivers(), tokens).CreateForTerminal(posId);
        auto* pos = dynamic_cast<TPOS*>(made.get());
        if (!pos)
            return nullptr;
        made.release();
        std::unique_ptr<TPOS> driver(pos);
        driver->setAppPath(home.path() + QLatin1Char('/'));
        driver->SetAFM(QStringLiteral("123456789"));
        driver->setWriteRequestToDB(dm->RequestLogger());
        driver->setWriteResponseToDB(dm->ResponseLogger());
        // As the payment run fills them from the provider's signature.
        driver->setUID(QStringLiteral("TMP-UID-1"));
        driver->setSignature(QStringLiteral("SIGNATURE"));
        driver->setHSignature(QStringLiteral("H-SIGNATURE"));
        driver->setSignatureTimestamp(QStringLiteral("2024-05-10T10:20:31"));
        driver->setaadeProviderSignatureData(QStringLiteral("data"));
        driver->setNetAmount(PosAmount::fromDouble(10));
        driver->setVatAmount(PosAmount::fromDouble(2.40));
        driver->setTotalAmount(PosAmount::fromDouble(12.40));
        driver->setAmount(PosAmount::fromDouble(12.40));
        driver->setTipAmount(PosAmount::fromDouble(0.50));
        return driver;
    }

    // A file the drivers wrote under the home's log/; empty when there is none.
    QByteArray snapshot(const QString& name)
    {
        QFile f(QDir(home.path()).filePath(QStringLiteral("log/") + name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void clearSnapshots() { QDir(home.path() + QStringLiteral("/log")).removeRecursively(); }

    TestHome home;
    std::unique_ptr<TNewPOSPaymentDM> dm;
    FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(10, 20, 30, 400))};
};

} // namespace qv::test
