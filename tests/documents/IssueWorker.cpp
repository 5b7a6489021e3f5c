// Issues documents on a company database as one workstation would: the test
// of numbering runs several of these processes against one database at once.
//   documents_issue_worker <database> <documents>
// The server comes from QV_TEST_PG; each issued document is printed as
// "<InvID> <InvNum>" on a line of its own.
#include "documents/TDbDocumentLookups.h"
#include "documents/TDmNewInv.h"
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
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: documents_issue_worker <database> <documents>\n");
        return 2;
    }
    try {
        Database db(ConnectionSettings::fromPostgresConnInfo(qEnvironmentVariable("QV_TEST_PG")).withDatabase(args[1]));
        Database::setMain(&db);
        TDmMain main(db, 0, 0, args[1]);
        main.vClntSrv = 0;
        main.vClntVlSer = QStringLiteral("TESTWS");
        TDbDocumentLookups lookups(db, main);
        const int documents = args[2].toInt();
        for (int i = 0; i < documents; ++i) {
            TDmNewInv dm(lookups, db);
            dm.initializeVars();
            dm.NewInvoice(-1, tInvCmd::cmnewInvo);
            dm.doc().setSeriesID(7202);
            dm.doc().getCustDetails(QStringLiteral("000000000"), 2);
            for (int line = 1; line <= 5; ++line) {
                dm.doc().appendLine();
                dm.doc().setLineMtrlCode(QStringLiteral("000004"));
                dm.doc().setLineQty(line);
                dm.doc().postLine();
            }
            dm.doPost(false);
            dm.AddZeroInvNumAndDate();
            dm.doPost(true);
            if (!dm.printInvoice())
                throw Error(QStringLiteral("document %1 was not issued").arg(dm.doc().header().InvID));
            std::printf("%d %d\n", dm.doc().header().InvID, dm.doc().header().InvNum.value_or(0));
            std::fflush(stdout);
        }
        Database::setMain(nullptr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", errorText(e).toUtf8().constData());
        return 1;
    }
    return 0;
}
