// A program that takes a background job's lock and is then killed, as the
// program is when the power goes or the user ends it by force: it prints
// "taken" or "not taken" and ends itself by SIGKILL, so nothing releases
// the row.
//   qv_lock_holder_child <lock id> sqlite <file>
//   qv_lock_holder_child <lock id> postgresql <libpq connection string>
#include "purchases/ProcessLocks.h"
#include "shell/db/Database.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: qv_lock_holder_child <lock id> sqlite|postgresql <file or connection string>\n");
        return 2;
    }
    const QString where = QString::fromLocal8Bit(argv[3]);
    const qv::ConnectionSettings settings = qstrcmp(argv[2], "sqlite") == 0
                                                ? qv::ConnectionSettings::sqlite(where)
                                                : qv::ConnectionSettings::fromPostgresConnInfo(where);
    bool taken = false;
    {
        qv::Database db(settings);
        taken = qv::purchases::TProcessLocks(db).Acquire(QByteArray(argv[1]).toInt(), 30);
    }
    std::printf("%s\n", taken ? "taken" : "not taken");
    std::fflush(stdout);
    std::raise(SIGKILL);
    return 0;
}
