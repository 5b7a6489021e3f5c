#pragma once

#include "mail/Mailer.h"
#include "mail/SendMailParams.h"
#include "tests/mail/MailSettingsFor.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "tests/support/FakeSmtpServer.h"
#include "tests/support/MailParser.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <memory>

namespace qv::test {

// A company with its seed rows, mail settings pointing at a fake server on
// 127.0.0.1, an issued invoice (ΤΙΠ-17 of 10 May 2024 for the wholesale
// customer, whose address is pelatis@example.test) and its PDF in the home's
// Pdf folder. The clock stands at 10 May 2024 11:00.
class MailTest : public CompanyTest {
protected:
    static constexpr int kInvId = 501;
    static inline const QString Password = QStringLiteral("s3cret-Ω");
    static inline const QString Sender = QStringLiteral("grafeio@example.test");
    static inline const QString Customer = QStringLiteral("pelatis@example.test");

    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("UPDATE CUSTOMERS SET Email = ? WHERE CustID = 1"), {Customer});
        db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat) "
                                 "VALUES (?, 7202, 17, ?, 1, 2001, 0)"),
                  {kInvId, QDate(2024, 5, 10)});
        QDir().mkpath(home.file(QStringLiteral("Pdf")));
        pdf = home.file(QStringLiteral("Pdf/ΤΙΠ-17.pdf"));
        // Bytes a careless encoder would spoil: NULs, CR LF, a lone dot line, high bytes.
        pdfBytes = QByteArray("%PDF-1.4\r\n.\r\n..\r\n", 17) + QByteArray(3, '\0') + QByteArray("\xff\xfe\r\n.\n", 6);
        for (int i = 0; i < 5000; ++i)
            pdfBytes += char(i * 7 % 256);
        QFile f(pdf);
        f.open(QIODevice::WriteOnly);
        f.write(pdfBytes);
    }

    // Settings for a server on this machine in the given mode.
    TSendMailParams configure(int useTls, int port, const QString& password = Password)
    {
        return MailSettingsFor{.port = port, .sender = Sender, .password = password, .useTls = useTls}.saveIn(db());
    }

    QString log() const
    {
        QFile f(DailyLogPath(LogCategory::General, clock.now().date()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    TestHome home;
    RecordingUserPrompt prompt;
    FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(11, 0))};
    QString pdf;
    QByteArray pdfBytes;
};

} // namespace qv::test
