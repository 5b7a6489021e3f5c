// Sends every staged document of a company database to myDATA as the program
// does, in a process of its own, so that a test can end it at any moment:
//   mydata_send_worker sqlite <file> [cancel]
//   mydata_send_worker postgresql <database> [cancel]   (the server from QV_TEST_PG)
// With "cancel" it sends the cancellations instead.
// The home folder (QUORVANTELA_HOME) holds the key of the sealed subscription
// key and cSr.dat with the myDATA address and the CA to trust. Prints the
// counts of the run as "<sent> <failed>".
#include "mydata/MyDataSubmitDM.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"

#include <QCoreApplication>
#include <cstdio>

using namespace qv;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool cancel = args.size() == 4 && args[3] == QLatin1String("cancel");
    if ((args.size() != 3 && !cancel) || (args[1] != QLatin1String("sqlite") && args[1] != QLatin1String("postgresql"))) {
        std::fprintf(stderr, "usage: mydata_send_worker sqlite <file> | postgresql <database> [cancel]\n");
        return 2;
    }
    try {
        const ConnectionSettings settings =
            args[1] == QLatin1String("sqlite")
                ? ConnectionSettings::sqlite(args[2])
                : ConnectionSettings::fromPostgresConnInfo(qEnvironmentVariable("QV_TEST_PG")).withDatabase(args[2]);
        Database db(settings);
        TMyDataSubmitDM dm(db);
        dm.setPAutoSubmit(true);
        if (cancel)
            dm.aCancel_myDATA();
        else
            dm.aSendTo_myDATA();
        std::printf("%d %d\n", dm.SubmittedDocs(), dm.FailedDocs());
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", errorText(e).toUtf8().constData());
        return 1;
    }
    return 0;
}
