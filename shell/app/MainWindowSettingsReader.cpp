#include "shell/app/MainWindowSettingsReader.h"

#include "shell/app/TDmMain.h"
#include "shell/db/Database.h"

#include <QSqlQuery>

namespace qv {

TfrMainSettings ReadMainWindowSettings(Database& db, TDmMain& dm)
{
    TfrMainSettings s;
    QSqlQuery company =
        db.exec(QStringLiteral("SELECT NAME, AFM, ePelatesPass FROM COMPANY ORDER BY COMPANY") + db.dialect().limit(1));
    if (company.next()) {
        s.CompanyName = company.value(0).toString();
        s.VatNum = company.value(1).toString();
        s.ClientRegisterPasswordSet = !company.value(2).toString().isEmpty();
    }
    if (s.ClientRegisterPasswordSet) {
        QSqlQuery services = db.exec(QStringLiteral("SELECT SrvcID FROM COMPANYePelatesServices"));
        while (services.next()) {
            bool ok = false;
            const int id = services.value(0).toString().toInt(&ok);
            s.ClientRegisterServices << (ok ? id : -1);
        }
    }
    const TMyDataRec rec = dm.GetMyDataRec();
    s.ParoxosId = rec.ParoxosId;
    s.ParoxosIsActive = rec.ParoxosIsActive;

    const QVariant driverB = dm.Param(QStringLiteral("DriverB"));
    if (!driverB.isNull())
        s.DriverB = driverB.toInt();
    s.ProgramType = dm.Param(QStringLiteral("ProgramType")).toInt();
    ReadMainWindowFileSettings(s);
    return s;
}

} // namespace qv
