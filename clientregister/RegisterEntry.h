#pragma once

#include "clientregister/TeCustomer.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace qv {

// Reading the register's entries ("idDcl", "state", the service object, the
// first of the "updates"): a member that is missing reads as empty and raises
// nothing.

// A member of an object; null when the object has none (or is none).
const RegisterJson& RegisterMember(const RegisterJson& object, const char* name);
// The first of the entry's "updates"; null when it has none.
const RegisterJson& RegisterFirstUpdate(const RegisterJson& entry);

// An integer member written as a number or as text; nothing otherwise.
std::optional<qint64> RegisterJsonInteger(const RegisterJson& value);
// A member as text: a string as it stands, null as empty, anything else as JSON.
QString RegisterJsonText(const RegisterJson& value);

// The entry's id; nothing when it has none.
std::optional<quint64> RegisterEntryId(const RegisterJson& entry);
// "state": 1 update pending, 2 document pending, 3 document and exit pending,
// 4 exit pending, 5 completed, 6 cancelled; 0 when missing.
int RegisterEntryState(const RegisterJson& entry);
// The plate of the service object named dataTypeSt ("vehicleRegistrationNumber",
// else "foreignVehicleRegistrationNumber").
QString RegisterEntryPlate(const RegisterJson& entry, const QString& dataTypeSt);
// An ISO 8601 time of the entry in local time; invalid when missing.
QDateTime RegisterEntryTime(const RegisterJson& entry, const char* member);

// The words the lists show for a state (the car rental variants for service type 10).
QString RegisterStateText(int state, int internalServiceType);

// The entry's document kind where a correlation takes it: -1 when the entry
// has no updates or its first update is not settled by a document
// ("nonIssueInvoice"), else "invoiceKindId" of the first update (0 none, 1
// retail document, 2 invoice, 3 fiscal cash register receipt).
int RegisterDocumentKind(const RegisterJson& entry);
// Whether a document of a myDATA type (AADE_InvoiceTypes id) may be
// correlated by MARK with an entry of a kind: kind 1 the retail types 11.1 to
// 11.4, kind 2 the invoices 1.1, 1.2, 1.3, 1.6, 2.1 to 2.4, 5.1, 5.2; any
// other kind lets every document pass.
bool DocumentFitsKind(int kind, int invoiceTypeId);
// Whether a document of a myDATA type can be correlated with the register at
// all: one of the retail documents or invoices above.
bool CorrelatableDocumentType(int invoiceTypeId);

// One row of the register's lists: "Αρ. Αυτοκινήτου", "Κατάσταση", "Είσοδος",
// "Έξοδος", "ID", with the entry it shows.
struct TRegisterListRow {
    QString plate;
    int state = 0;
    QString stateText;
    QDateTime enteredAt; // shown "dd.MM.yy HH:mm:ss"
    QDateTime exitedAt;  // invalid: the column stays empty
    quint64 id = 0;
    RegisterJson entry;

    // exitForDocumentPending: the exit column also shows the completion of an
    // entry in state 2 (the correlation dialog), not only of state 5.
    static TRegisterListRow of(const RegisterJson& entry, const RegisterServiceProfile& service, bool exitForDocumentPending);
    static inline const QStringList Titles{QStringLiteral("Αρ. Αυτοκινήτου"), QStringLiteral("Κατάσταση"),
                                           QStringLiteral("Είσοδος"), QStringLiteral("Έξοδος"), QStringLiteral("ID")};
};

// A provided service category of the register (one element of the client's
// AvailableServices), as the entry dialog lists it.
struct TChargeType {
    int ID = 0;
    RegisterJson InitialData;
    int ServiceType = 0;
    int ChargeType = 0; // "nonIssueInvoice": 0 a document settles the service, above 0 none is issued
    QString Description;

    static TChargeType of(const RegisterJson& category);
};

// A vehicle of an entry of the register's service type 2, or made from values,
// for the entry dialog's duplicates.
struct TVehicle {
    RegisterJson Data;
    quint64 ID = 0;
    int ServiceTypeID = 0;
    QDateTime EntryDate;
    bool IsForeign = false;
    QString PlateNumber;
    QString Category;
    QString Factory;
    QString ServiceTypeDescription;

    static TVehicle of(const RegisterJson& entry);
    static TVehicle as(int serviceTypeId, bool isForeign, const QString& serviceTypeDescription,
                       const QString& factoryName, const QString& categoryName);
};

} // namespace qv
