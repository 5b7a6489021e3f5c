// A server workstation's start of the program on a company, in a process of
// its own, as another instance of the program or another computer's would
// start: what it knows of the database it learns by itself.
//   qv_server_start_child sqlite <file>
//   qv_server_start_child postgresql <database>
// The server comes from QV_TEST_PG, the home from QUORVANTELA_HOME. Ends 0
// when the start went on, 1 when it did not; what it shows goes to the
// standard error.
#include "shell/app/TDmMain.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"

#include <QCoreApplication>
#include <cstdio>

using namespace qv;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || (args[1] != QLatin1String("sqlite") && args[1] != QLatin1String("postgresql"))) {
        std::fprintf(stderr, "usage: qv_server_start_child sqlite <file> | postgresql <database>\n");
        return 2;
    }
    try {
        Database db(args[1] == QLatin1String("sqlite")
                        ? ConnectionSettings::sqlite(args[2])
                        : ConnectionSettings::fromPostgresConnInfo(qEnvironmentVariable("QV_TEST_PG")).withDatabase(args[2]));
        const bool started = TDmMain(db, 0, 0, QStringLiteral("demo")).DataModuleCreate();
        db.closeThreadConnection();
        return started ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", errorText(e).toUtf8().constData());
        return 1;
    }
}
