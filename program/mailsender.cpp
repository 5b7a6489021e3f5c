#include "mail/MailSenderService.h"
#include "shell/app/TUniMainModule.h"
#include "shell/core/Clock.h"
#include "shell/core/IniFiles.h"
#include "shell/core/MailSenderNotifier.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>

// The mail sender: a small program without windows that sends the e-mails
// document printing queues, for as long as the main program runs beside it.
// It reaches the company database the way the program does (cSr.dat) and ends
// when the program's main window closes.
int main(int argc, char** argv)
{
    qv::SettleLocalTimeZone();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvantela Mail Sender"));

    qv::TUniMainModule connection;
    try {
        connection.DataModuleCreate();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (!connection.pDatabaseConected() || connection.terminateRequested())
        return 1;

    const int interval = qv::ReadIniInteger(QStringLiteral("MailSender"), QStringLiteral("IntervalSeconds"),
                                            qv::SettingsFile::Connection,
                                            qv::TMailSenderService::DefaultIntervalSeconds);
    qv::TMailSenderService sender(connection.database(), qv::MailSenderSocket::name(),
                                  interval);
    QObject::connect(&sender, &qv::TMailSenderService::quitRequested, &app, &QCoreApplication::quit);
    if (!sender.start())
        return 0; // another sender is at work
    return app.exec();
}
