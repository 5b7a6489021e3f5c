#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class Database;
class IniFile;

// A service of a company at the digital client register (COMPANYePelatesServices).
struct TRegisterService {
    int COMPANY = 0;
    int SrvcID = 0; // the internal service type: 10, 20, 21, 22, 30
    QString SrvcName;
};

// The register services of one company, by id.
QList<TRegisterService> CompanyRegisterServices(Database& db, int company);
// The rows of every company, by company and id (what the add dialog lists).
QList<TRegisterService> AllRegisterServices(Database& db);

// Adds a service type to a company under the service's description, in one
// transaction; a type the company holds already changes nothing. A type that
// is not one of the five raises ChooseService.
void AddRegisterService(Database& db, int company, int srvcId);

// The picker's lines: the id, "=" and the description.
QStringList RegisterServiceLines(const QList<TRegisterService>& services);
// An INI file's [Customer] ServiceTypes (a comma-separated list of service
// types) as the picker lists them: each entry that is an integer, described
// when it is one of the five.
QList<TRegisterService> RegisterServicesFromIni(const IniFile& ini);

struct RegisterServiceTexts {
    static inline const QString ChooseService = QStringLiteral("Παρακαλώ επιλέξτε υπηρεσία.");
    static inline const QString NoneChosen = QStringLiteral("Δεν έχετε επιλέξει υπηρεσία!");
    static inline const QString MustChoose = QStringLiteral("Πρέπει να επιλέξετε υπηρεσία\r\nγια να συνεχίσετε!");
};

} // namespace qv
