/*
 * Fills the main window's settings from the first COMPANY row, the myDATA record and the
 * parameters, then passes them to ReadMainWindowFileSettings as the last step.
 */
#include "shell/app/MainWindowSettingsReader.h"

#include "shell/app/TDmMain.h"
#include "shell/db/Database.h"

#include <QSqlQuery>

namespace qv {

TfrMainSettings ReadMainWindowSettings(Database& db, TDmMain& dm)
{
    TfrMainSettings s;
    const DbRow company = FirstRow(
        db.exec(QStringLiteral("SELECT NAME, AFM, ePelatesPass FROM COMPANY ORDER BY COMPANY") + db.dialect().limit(1)));
    if (company.found()) {
        s.CompanyName = company.text("NAME");
        s.VatNum = company.text("AFM");
        s.ClientRegisterPasswordSet = !company.text("ePelatesPass").isEmpty();
    }
    // Without a password the service list stays empty, even if COMPANYePelatesServices has rows.
    if (s.ClientRegisterPasswordSet) {
        for (const DbRow& service : AllRows(db.exec(QStringLiteral("SELECT SrvcID FROM COMPANYePelatesServices")))) {
            bool ok = false;
            const int id = service.text("SrvcID").toInt(&ok);
            // An id that is not a number goes in as -1, so the list still gains one entry per row.
            s.ClientRegisterServices << (ok ? id : -1);
        }
    }
    const TMyDataRec rec = dm.GetMyDataRec();
    s.ParoxosId = rec.ParoxosId;
    s.ParoxosIsActive = rec.ParoxosIsActive;

    // A null DriverB leaves the field's default, while a null ProgramType becomes 0.
    const QVariant driverB = dm.Param(QStringLiteral("DriverB"));
    if (!driverB.isNull())
        s.DriverB = driverB.toInt();
    s.ProgramType = dm.Param(QStringLiteral("ProgramType")).toInt();
    ReadMainWindowFileSettings(s);
    return s;
}

} // namespace qv
