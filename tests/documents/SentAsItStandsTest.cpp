// What a send run sends, and how, follows the data as it stands when the run
// starts, not as this workstation's window read it at its first run: the
// classification codes and the company's myDATA login, each changed by the
// server's workstation between two runs of "Αποστολή στο MyData" kept open
// here. Documents issued by the program's own issue, left to the window's
// search to stage (as after an end of the program before the staging); the
// fake myDATA checks the login and keeps what it took. Both engines.
#include "mydata/MyDataSubmitDM.h"
#include "mydata/ui/TfrMyDataSubmit.h"
#include "shell/security/SecretBox.h"
#include "tests/documents/EditorWindowFixture.h"

#include <QRegularExpression>
#include <memory>

namespace qv::test {
namespace {

class SentAsItStands : public EditorWindowDbTest {
protected:
    // An invoice of two pieces at 24 % to the fixture's customer, issued
    // (numbered, booked) by the program without its road after the issue.
    int issuedInvoice()
    {
        startNew(kInvoice, customer, QStringLiteral("090000045"));
        addLine(QStringLiteral("000004"), 2);
        save();
        EXPECT_TRUE(dm->printInvoice());
        return dm->doc().header().InvID;
    }
    // The window's search again (back to the filter, then the search), and
    // "Διαβίβαση συνόψεων": what it said.
    QStringList searchAndSend(TfrMyDataSubmit& w)
    {
        w.tlbSearchClick();
        w.tlbSearchClick();
        prompt.clear();
        w.tlbSendClick();
        return prompt.texts();
    }
    // The income classification types of what myDATA took, by document.
    QStringList sentTypes() const
    {
        static const QRegularExpression type(QStringLiteral("<icls:classificationType>([^<]*)<"));
        QStringList types;
        for (const FakeMyData::Received& r : mydata->received()) {
            QStringList ofDocument;
            for (const QRegularExpressionMatch& m : type.globalMatch(QString::fromUtf8(r.body)))
                ofDocument << m.captured(1);
            ofDocument.removeDuplicates();
            types << ofDocument.join(QLatin1Char('+'));
        }
        return types;
    }
    static QString sent(int documents)
    {
        return QStringLiteral("Διαβιβάστηκαν %1 συνόψεις παραστατικών στο MyData.").arg(documents);
    }
};

// Two invoices sent by the window's first run carry the code of their
// classification type; the server's workstation changes the code under that
// type's key (an administrator's command: E3_561_001 → E3_561_002); two more
// sent by the same window's next run carry the code as it stands then.
TEST_P(SentAsItStands, AClassificationCodeChangedBetweenTwoRunsOfAWindowGoesOutAsItStands)
{
    issuedInvoice();
    issuedInvoice();
    const std::unique_ptr<TfrMyDataSubmit> w = submissionWindowOfMay();
    ASSERT_EQ(w->Data().RecordCount(), 2);
    prompt.clear();
    w->tlbSendClick();
    ASSERT_EQ(prompt.texts(), QStringList{sent(2)});
    ASSERT_EQ(sentTypes(), (QStringList{QStringLiteral("E3_561_001"), QStringLiteral("E3_561_001")}));

    {
        const std::unique_ptr<Database> server = testDb().openAnother();
        server->exec(QStringLiteral("UPDATE AADE_CharsType SET MyData_CharsTypeCode = 'E3_561_002' "
                                    "WHERE MyData_CharsTypeCode = 'E3_561_001'"));
    }
    issuedInvoice();
    issuedInvoice();
    EXPECT_EQ(searchAndSend(*w), QStringList{sent(2)});
    EXPECT_EQ(sentTypes(), (QStringList{QStringLiteral("E3_561_001"), QStringLiteral("E3_561_001"),
                                        QStringLiteral("E3_561_002"), QStringLiteral("E3_561_002")}));
    EXPECT_EQ(mydata->invalidDocuments(), 0);
}

// The company renews its myDATA subscription key: myDATA takes only the new
// one, which the server's workstation enters while this workstation's window
// is open from an earlier run. The window's next run posts with the new key,
// and the document is sent.
TEST_P(SentAsItStands, AMyDataKeyChangedElsewhereCountsAtTheWindowsNextRun)
{
    issuedInvoice();
    const std::unique_ptr<TfrMyDataSubmit> w = submissionWindowOfMay();
    prompt.clear();
    w->tlbSendClick();
    ASSERT_EQ(prompt.texts(), QStringList{sent(1)});

    const QString renewed = QStringLiteral("k3y-Renewed-2");
    mydata = std::make_unique<FakeMyData>(UserId, renewed);
    mydata->serve();
    {
        const std::unique_ptr<Database> server = testDb().openAnother();
        server->exec(QStringLiteral("UPDATE COMPANY SET MyData_SubscriptionKey = ?"), {SealForStorage(renewed)});
    }
    const int invId = issuedInvoice();
    EXPECT_EQ(searchAndSend(*w), QStringList{sent(1)});
    ASSERT_EQ(mydata->received().size(), 1);
    EXPECT_FALSE(stored(invId, "MyData_invoiceMark").isEmpty());
}

QV_INSTANTIATE_ENGINES(SentAsItStands);

} // namespace
} // namespace qv::test
