#pragma once

#include "documents/ui/DocumentsModule.h"
#include "masterdata/ui/ModalDialogs.h"
#include "payments/PosSecrets.h"
#include "payments/ui/PaymentDialogs.h"
#include "payments/ui/PaymentWindowsModule.h"
#include "tests/documents/FlowFixture.h"
#include "tests/support/FakeProvider.h"
#include "tests/support/FakeViva.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Typing.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qv::test {

// The card payments' series of the test company.
inline constexpr int kCollections = 1;
inline constexpr int kRefunds = 2;
inline constexpr int kPrepayments = 3;

// What an editor opened in the program works with, for the test company:
// its flow as the card payments' module fills it for every editor of the
// program (the services program/main.cpp installs), and the provider's
// hand-off.
inline TNewInvContext ProgramEditorContext(Database& db, TDmMain& dm, ProviderHandOff* handOff)
{
    class Program : public SharedModules {
    public:
        Program(Database& db, TDmMain& dm, ProviderHandOff* handOff) : m_db(db), m_dm(dm), m_handOff(handOff)
        {
            PaymentWindowsModule().installServices(m_services);
        }
        Database& database() override { return m_db; }
        TDmMain& dmMain() override { return m_dm; }
        ProviderHandOff* providerHandOff() override { return m_handOff; }
        void addEditorServices(TNewInvFlowServices& flow) override { m_services.editorServices(flow, *this); }

    private:
        Database& m_db;
        TDmMain& m_dm;
        ProviderHandOff* m_handOff;
        ProgramServices m_services;
    } program(db, dm, handOff);
    return DocumentEditorContext(program);
}

// A company that transmits through a fake e-invoicing provider 1 (which
// signs card payments and takes their receipts), with one active provider-4
// terminal on a fake payment service and the card and IRIS payment methods;
// the customer of the flow fixture pays by card. The window's small dialogs
// are answered by answerDialog; the terminal dialog picks the terminal, types
// the tip and presses "Πληρωμή".
class CardPaymentDbTest : public FlowDbTest {
protected:
    static inline const QString Login = QStringLiteral("qeb-user");
    static inline const QString Password = QStringLiteral("qeb-pass");
    static constexpr int kCardMethod = 7001;
    static constexpr int kIrisMethod = 7002;

    void SetUp() override
    {
        FlowDbTest::SetUp();
        if (IsSkipped())
            return;
        testDb().makeMain();
        useProvider(1, 0);
        db().exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderSendUrl = ?, ProviderLogin = ?, ProviderPass = ?"),
                  {provider.url() + QLatin1Char('/'), Login, SealForStorage(Password)});
        db().exec(QStringLiteral("INSERT INTO PAYMENT (PaymentID, Name, MyData_paymentMethodType, isAutoPayment) "
                                 "VALUES (?, 'Πιστωτική Κάρτα', 7, 1), (?, 'Πληρωμές IRIS', 8, 1)"),
                  {kCardMethod, kIrisMethod});
        db().exec(QStringLiteral("UPDATE CUSTOMERS SET PaymentID = ? WHERE CustID = ?"), {kCardMethod, customer});
        db().exec(QStringLiteral("UPDATE POSProviders SET BaseURL = ?, AuthURL = ?, UserName = ?, Pass = ?, "
                                 "CompanyID = ?, ProviderID = '2', nspCode = 'NSP1', IsActive = 1 "
                                 "WHERE POSProviderId = 4"),
                  {viva.baseUrl(), viva.authUrl(), QLatin1String(FakeViva::ClientId),
                   SealForStorage(QLatin1String(FakeViva::ClientSecret)), QLatin1String(FakeViva::SourceCode)});
        posId = db().scalar(QStringLiteral("INSERT INTO PosTerminals (POSProviderId, IsActive, POSName, POSTerminalID) "
                                           "VALUES (4, 1, 'Viva ταμείο', ?) RETURNING POSID"),
                            {QLatin1String(FakeViva::TerminalId)})
                    .toInt();
        main->ForgetMyDataRec();
        SetModalDialogRunner([this](QDialog& dialog) {
            dialogs << QString::fromLatin1(dialog.metaObject()->className());
            return answerDialog(dialog);
        });
    }
    void TearDown() override
    {
        SetModalDialogRunner(nullptr);
        FlowDbTest::TearDown();
    }

    // The provider exchanges logged for a path of the fake provider ("/createSimSign").
    int providerCalls(const QString& path)
    {
        return count(QStringLiteral("ProviderTrans"), QStringLiteral("Url = ?"), {provider.url() + path});
    }

    virtual int answerDialog(QDialog& dialog)
    {
        if (auto* terminal = qobject_cast<TfrPOSSelection*>(&dialog)) {
            proposed = terminal->amountEdit()->text();
            terminal->terminalBox()->setCurrentIndex(terminal->terminalBox()->findData(posId));
            if (!terminal->tipEdit()->isReadOnly())
                TypeText(terminal->tipEdit(), QLocale().toString(0.5, 'f', 2));
            SaveScreenshot(terminal, QStringLiteral("pos-terminal-dialog"));
            QTest::mouseClick(terminal->payButton(), Qt::LeftButton);
            return terminal->result();
        }
        if (qobject_cast<TfrPrintInvWithPOSPmnt*>(&dialog))
            return QDialog::Accepted; // "Εκτύπωση" is chosen at first
        return QDialog::Rejected;
    }

    FakeProvider1 provider{Login, Password};
    FakeViva viva;
    int posId = 0;
    QStringList dialogs;
    QString proposed; // the amount the terminal dialog proposed
};

} // namespace qv::test
