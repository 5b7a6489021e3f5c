#pragma once

#include "purchases/ui/PostingWindows.h"
#include "purchases/ui/ReceivedWindows.h"
#include "purchases/Bridge.h"
#include "purchases/MyDataClient.h"
#include "purchases/SyncEngine.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/core/GreekFigures.h"
#include "shell/security/SecretBox.h"
#include "tests/masterdata/MasterWindowsTestKit.h"
#include "tests/printing/PrintTestKit.h"
#include "tests/purchases/DownloadTestSupport.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <optional>

namespace qv::purchases::test {

// The purchases' windows over a company with two customers, one of them with
// an e-mail, and the fake clock at 5 March 2025: the collections' and
// payments' entries and lists, the received documents and their
// cancellations. Its cases are in CollectionWindowsTest.cpp,
// ReceivedDocumentsWindowTest.cpp and CancelledPurchasesTest.cpp; the first
// instantiates it on both engines.
class PurchaseWindows : public qv::test::CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        windows.emplace(home.path());
        testDb().makeMain();
        customer = addCustomer(QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ"), QStringLiteral("800000001"), QStringLiteral("alpha@example.test"));
        addCustomer(QStringLiteral("ΒΗΤΑ ΤΕΧΝΙΚΗ"), QStringLiteral("800000002"), QString());
        db().exec(QStringLiteral("UPDATE COMPANY SET NAME = 'ΔΟΚΙΜΗ Α.Ε.', AFM = '123456783'"));
    }
    // The grid column of a list's field.
    static int columnOf(TMasterListWindow& list, const QString& field)
    {
        for (int c = 0; c < list.model().columnCount(); ++c)
            if (list.model().fieldOf(c) == field)
                return c;
        return -1;
    }
    static QString money(double v) { return GreekFigure(v) + QStringLiteral(" €"); }
    // A hand entry of a kind, posted as the entry window posts it (the lists hear of it).
    void postEntry(AccountKind kind, int custId, double amount)
    {
        TNewCreditDM entry(db(), kind);
        entry.open(-1);
        entry.setCustomer(custId);
        entry.Amount = amount;
        entry.row().Remarks = QStringLiteral("Έναντι");
        entry.post();
    }
    // The list's rows of a counterparty, in list order.
    static QList<int> rowsOf(TfrCreditList& list, int custId)
    {
        QList<int> rows;
        for (int r = 0; r < list.list().rowCount(); ++r)
            if (list.list().value(r, QStringLiteral("CustID")).toInt() == custId)
                rows << r;
        return rows;
    }
    void TearDown() override
    {
        SetModalDialogRunner(nullptr);
        TfrNewCredit::setPdfChooser(nullptr);
        TfrNewCredit::setMailRunner(nullptr);
        TfrCreditList::setSearchRunner(nullptr);
        TFrmMRequest::setFilterRunner(nullptr);
        windows.reset();
        CompanyTest::TearDown();
    }
    int addCustomer(const QString& name, const QString& vat, const QString& email)
    {
        return db().scalar(QStringLiteral("INSERT INTO CUSTOMERS (CustName, VatNum, Address, City, Email, LowVat) "
                                          "VALUES (?, ?, 'ΕΡΜΟΥ 10', 'ΑΘΗΝΑ', ?, 0) RETURNING CustID"),
                           {name, vat, email.isEmpty() ? QVariant() : QVariant(email)})
            .toInt();
    }
    // Types as a keyboard would; Greek letters travel as the text of their key.
    void typeInto(QWidget* w, const QString& text)
    {
        w->setFocus();
        for (const QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClick(w, c.toLatin1());
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }
    TReceiptSettings receipt() const { return {QStringLiteral("CustmPayment"), QString()}; }
    // "Αναζήτηση Πελάτη" of an entry, shown, searching a name the one counterparty
    // found holds; seen is told of the dialog once it was picked.
    void searchCustomer(TfrNewCredit& w, const QString& name,
                        const std::function<void(TfrCreditCustSearch&)>& seen = {})
    {
        SetModalDialogRunner([&](QDialog& d) {
            if (auto* search = qobject_cast<TfrCreditCustSearch*>(&d)) {
                search->show();
                search->nameEdit()->setText(name);
                search->searchByName();
                if (seen)
                    seen(*search);
                return search->xSCreditCustID > 0 ? int(QDialog::Accepted) : int(QDialog::Rejected);
            }
            auto* picker = qobject_cast<TfrPickCounterparty*>(&d);
            EXPECT_EQ(picker->rowCount(), 1);
            picker->pick(0);
            return int(QDialog::Accepted);
        });
        w.aSearchCustm();
    }
    // The company's myDATA user and key (the fake download's) and registry login.
    void giveLogins()
    {
        db().exec(QStringLiteral("UPDATE COMPANY SET MyData_AADE_UserId = 'user', MyData_SubscriptionKey = ?, MyData_IsProdUrl = 0, "
                                 "CHKAFMUSRNAME = 'reg', CHKAFMPASSWD = ?"),
                  {SealForStorage(QStringLiteral("key")), SealForStorage(QStringLiteral("pass"))});
    }
    // A download as the background jobs run it, then a bridge run as they make it.
    void downloadAndBridge(TSyncMode mode)
    {
        download(mode);
        bridge(mode);
    }
    void download(TSyncMode mode)
    {
        QuietDownloadLogger();
        TConfig config;
        UseTestDownloadService(config, testDb().settings());
        TMyDataAPI api(config);
        TSyncEngine engine(config, api);
        engine.SkipSchemaSetup = true;
        const TSyncResult downloaded = engine.Sync(mode);
        ASSERT_TRUE(downloaded.Success) << downloaded.ErrorMessage.toStdString();
    }
    // Answers what the run could not finish.
    TBridgeTally bridge(TSyncMode mode)
    {
        bridgeLog.clear();
        std::unique_ptr<TBridgeRun> bridge = MyDataBridgeFactory()(db(), [this](const QString& line) { bridgeLog << line; });
        if (mode == smExpenseDocs)
            bridge->ProcessExpenseInvoices();
        else
            bridge->ProcessPendingInvoices();
        EXPECT_EQ(bridge->Tally().failed, 0) << bridgeLog.join(QLatin1Char('\n')).toStdString();
        return bridge->Tally();
    }
    int custByVat(const QString& vat)
    {
        return db().scalar(QStringLiteral("SELECT CustID FROM CUSTOMERS WHERE VatNum = ?"), {vat}).toInt();
    }
    // The list's row of a MARK; -1 when it has none.
    static int rowOfMark(TFrmMRequest& list, qint64 mark)
    {
        for (int r = 0; r < list.list().rowCount(); ++r)
            if (list.list().value(r, QStringLiteral("Mark")).toString() == QString::number(mark))
                return r;
        return -1;
    }

    qv::test::TestHome home;
    qv::test::RecordingUserPrompt prompt;
    qv::test::FakeClock clock{QDateTime(QDate(2025, 3, 5), QTime(10, 0))};
    qv::test::RecordingReportOutput printer;
    std::optional<qv::test::MasterWindowsScope> windows;
    int customer = 0;
    QStringList bridgeLog;
};

} // namespace qv::purchases::test
