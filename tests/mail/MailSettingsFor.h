#pragma once

#include "mail/SendMailParams.h"

#include <QString>

namespace qv::test {

// The company's mail settings as its window saves them, pointing at a mail
// server on this machine (a test::FakeSmtpServer's port), STARTTLS unless told
// otherwise, with its login; answers them as stored.
struct MailSettingsFor {
    int port = 0;
    QString senderName = QStringLiteral("Γραφείο Πωλήσεων");
    QString sender = QStringLiteral("grafeio@example.test");
    QString user = QStringLiteral("mailer@example.test");
    QString password = QStringLiteral("s3cret-Ω");
    int useTls = 3;

    TSendMailParams saveIn(Database& db) const
    {
        TSendMailParams p = TSendMailParams::defaults();
        p.SenderName = senderName;
        p.SenderMail = sender;
        p.SMTPServer = QStringLiteral("127.0.0.1");
        p.SMTPPort = port;
        p.UseTLS = useTls;
        p.SMTPUsername = user;
        TSendMailParamsRepository(db).save(p, password);
        return *TSendMailParamsRepository(db).read();
    }
};

} // namespace qv::test
