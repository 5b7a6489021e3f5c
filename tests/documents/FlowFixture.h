#pragma once

#include "documents/editor/TNewInvFlow.h"
#include "shell/security/SecretBox.h"
#include "tests/documents/PrintFixture.h"
#include "tests/support/FakeMyData.h"

#include <memory>

namespace qv::test {

static inline const QString FakeMyDataUser = QStringLiteral("user-1");
static inline const QString FakeMyDataKey = QStringLiteral("k3y-Secret-1");

// The company transmits to a fake myDATA from 1 January 2024, sending
// automatically; the fake is served until it is destroyed.
inline std::unique_ptr<FakeMyData> ServeCompanyMyData(Database& db)
{
    db.exec(QStringLiteral("UPDATE COMPANY SET MyData_AADE_UserId = ?, MyData_SubscriptionKey = ?, "
                           "MyData_IsProdUrl = 0, MyData_StartDate = ?, MyData_autoSubmit = 1"),
            {FakeMyDataUser, SealForStorage(FakeMyDataKey), QDate(2024, 1, 1)});
    auto mydata = std::make_unique<FakeMyData>(FakeMyDataUser, FakeMyDataKey);
    mydata->serve();
    return mydata;
}

// The print fixture with a company that transmits to a fake myDATA: its
// user and subscription key, the myDATA start on 1 January 2024 and
// automatic sending; a customer with a valid VAT number.
class FlowDbTest : public PrintDbTest {
protected:
    static inline const QString UserId = FakeMyDataUser;
    static inline const QString SubscriptionKey = FakeMyDataKey;

    void SetUp() override
    {
        PrintDbTest::SetUp();
        if (IsSkipped())
            return;
        mydata = ServeCompanyMyData(db());
        customer = addCustomer(QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου Μονοπρόσωπη Ι.Κ.Ε."), QStringLiteral("090000045"));
    }

    void TearDown() override
    {
        mydata.reset();
        PrintDbTest::TearDown();
    }

    // A provider of the given submit type for the company (its secrets sealed).
    void useProvider(int providerId, int submitType)
    {
        db().exec(QStringLiteral("INSERT INTO E_PROVIDERS (ProviderId, ProviderName, ProviderWebsite, ProviderStartDate, "
                                 "ProviderLoginUrl, ProviderSendUrl, ProviderLogin, ProviderPass, ProviderApiKey, "
                                 "ProviderSubmitType, ProviderIsActive) VALUES (?, 'Πάροχος', 'www.p.example', ?, "
                                 "'https://login.example', 'https://send.example', 'user', ?, ?, ?, 1)"),
                  {providerId, QDateTime(QDate(2024, 1, 1), QTime()), SealForStorage(QStringLiteral("κωδικός")),
                   SealForStorage(QStringLiteral("key")), submitType});
        db().exec(QStringLiteral("UPDATE COMPANY SET ProviderId = ?, MyData_paroxosSubmit = 1"), {providerId});
    }

    QString stored(int invId, const char* column)
    {
        return value(QStringLiteral("SELECT %1 FROM INVOICES WHERE InvID = ?").arg(QLatin1String(column)), {invId})
            .toString();
    }

    std::unique_ptr<FakeMyData> mydata;
    int customer = 0;
};

} // namespace qv::test

// Greek texts in readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
