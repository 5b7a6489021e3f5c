/*
 * Reads and extends the list of register services a company uses, and converts such lists to text
 * lines or from an ini setting. Both queries feed ReadServices, and new rows and ini entries take
 * their names from the service profile of the type.
 */
#include "clientregister/RegisterServices.h"

#include "clientregister/TeCustomer.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"

namespace qv {

namespace {

// Any query passed here must select COMPANY, SrvcID and SrvcName, as the columns are read by name.
QList<TRegisterService> ReadServices(QSqlQuery query)
{
    QList<TRegisterService> services;
    for (const DbRow& r : AllRows(std::move(query)))
        services << TRegisterService{r.integer("COMPANY"), r.integer("SrvcID"), r.text("SrvcName")};
    return services;
}

} // namespace

QList<TRegisterService> CompanyRegisterServices(Database& db, int company)
{
    return ReadServices(db.exec(
        QStringLiteral("SELECT COMPANY, SrvcID, SrvcName FROM COMPANYePelatesServices WHERE COMPANY = ? ORDER BY SrvcID"),
        {company}));
}

QList<TRegisterService> AllRegisterServices(Database& db)
{
    return ReadServices(
        db.exec(QStringLiteral("SELECT COMPANY, SrvcID, SrvcName FROM COMPANYePelatesServices ORDER BY COMPANY, SrvcID")));
}

void AddRegisterService(Database& db, int company, int srvcId)
{
    const RegisterServiceProfile* profile = RegisterServiceProfileOf(srvcId);
    // Refused before the transaction opens, so a type without a profile never reaches the table.
    if (!profile)
        throw Error(RegisterServiceTexts::ChooseService);
    Transaction tx(db);
    // Adding a service the company already has changes nothing: the existing row keeps its stored
    // name and no error is raised.
    db.exec(QStringLiteral("INSERT INTO COMPANYePelatesServices (SrvcID, COMPANY, SrvcName) VALUES (?, ?, ?) "
                           "ON CONFLICT (COMPANY, SrvcID) DO NOTHING"),
            {srvcId, company, profile->description});
    tx.commit();
}

QStringList RegisterServiceLines(const QList<TRegisterService>& services)
{
    QStringList lines;
    // Each line is the id, an equals sign and the name, so id 2 named X gives "2=X"; the order of
    // the input is kept.
    for (const TRegisterService& s : services)
        lines << QString::number(s.SrvcID) + QLatin1Char('=') + s.SrvcName;
    return lines;
}

QList<TRegisterService> RegisterServicesFromIni(const IniFile& ini)
{
    QList<TRegisterService> services;
    const QString types = ini.readString(QStringLiteral("Customer"), QStringLiteral("ServiceTypes"), {});
    // Parts that are empty or not numbers are skipped: "1, x,,2" gives types 1 and 2. Repeated
    // numbers are not merged.
    for (const QString& part : types.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int type = part.trimmed().toInt(&ok);
        if (!ok)
            continue;
        const RegisterServiceProfile* profile = RegisterServiceProfileOf(type);
        // The setting names no company, so COMPANY is 0. A number without a profile is still
        // listed, with an empty name.
        services << TRegisterService{0, type, profile ? profile->description : QString()};
    }
    return services;
}

} // namespace qv
