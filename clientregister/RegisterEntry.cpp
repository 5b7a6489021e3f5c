/*
 * Turns the register's JSON entries into values, list rows and vehicles, and decides which
 * documents fit an entry. All member access goes through RegisterMember, which answers a missing
 * member with a shared null, so lookups can be chained without checks between them. The integer
 * and text readers then turn that null into nothing or an empty string, and the builders at the
 * end put defaults such as 0 in its place.
 */
#include "clientregister/RegisterEntry.h"

namespace qv {

// The result refers either into the object passed in or to the static null, so the object must
// outlive it; do not pass a temporary and keep the reference.
const RegisterJson& RegisterMember(const RegisterJson& object, const char* name)
{
    static const RegisterJson none;
    if (!object.is_object())
        return none;
    const auto it = object.find(name);
    return it == object.end() ? none : *it;
}

const RegisterJson& RegisterFirstUpdate(const RegisterJson& entry)
{
    static const RegisterJson none;
    const RegisterJson& updates = RegisterMember(entry, "updates");
    // Requires a filled array, because front() on an empty one is undefined.
    return updates.is_array() && !updates.empty() ? updates.front() : none;
}


std::optional<qint64> RegisterJsonInteger(const RegisterJson& value)
{
    // Text is accepted as well, trimmed first: 12 and " 12 " both give 12, while 12.5, true and
    // null give nothing.
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

QString RegisterJsonText(const RegisterJson& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    // Other values are serialized: the number 5 becomes "5" and true becomes "true".
    return QString::fromStdString(value.dump());
}

std::optional<quint64> RegisterEntryId(const RegisterJson& entry)
{
    const RegisterJson& id = RegisterMember(entry, "idDcl");
    // Unsigned numbers are read directly, since the route through the signed reader could not hold
    // ids above the signed 64-bit range. Ids written as text take that route, and negative ones
    // are refused.
    if (id.is_number_unsigned())
        return id.get<quint64>();
    const std::optional<qint64> n = RegisterJsonInteger(id);
    if (n && *n >= 0)
        return quint64(*n);
    return std::nullopt;
}

int RegisterEntryState(const RegisterJson& entry)
{
    return int(RegisterJsonInteger(RegisterMember(entry, "state")).value_or(0));
}

QString RegisterEntryPlate(const RegisterJson& entry, const QString& dataTypeSt)
{
    // The temporary Latin-1 name lives until the end of this statement, which is enough: the
    // reference returned points into the entry, not into the name.
    const RegisterJson& data = RegisterMember(entry, dataTypeSt.toLatin1().constData());
    const QString plate = RegisterJsonText(RegisterMember(data, "vehicleRegistrationNumber"));
    // An empty plate counts like a missing one here, so the foreign number is used in both cases.
    return plate.isEmpty() ? RegisterJsonText(RegisterMember(data, "foreignVehicleRegistrationNumber")) : plate;
}

QDateTime RegisterEntryTime(const RegisterJson& entry, const char* member)
{
    const QString text = RegisterJsonText(RegisterMember(entry, member));
    // The form with milliseconds is tried first, then the plain ISO form; text that fits neither
    // gives an invalid time.
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    // A time with its zone is shown in local time; one without is local already.
    return t.isValid() ? t.toLocalTime() : QDateTime();
}

QString RegisterStateText(int state, int internalServiceType)
{
    // Only states 3 and 4 differ: a rented vehicle is awaited back in, any other is awaited out.
    const bool rental = internalServiceType == 10;
    switch (state) {
    case 1: return QStringLiteral("Εκκρεμεί ενημέρωση");
    case 2: return QStringLiteral("Εκκρεμεί παραστατικό");
    case 3: return rental ? QStringLiteral("Εκκρεμεί παραστατικό και είσοδος") : QStringLiteral("Εκκρεμεί παραστατικό και έξοδος");
    case 4: return rental ? QStringLiteral("Εκκρεμεί είσοδος") : QStringLiteral("Εκκρεμεί έξοδος");
    case 5: return QStringLiteral("Ολοκληρώθηκε");
    case 6: return QStringLiteral("Ακυρώθηκε");
    // Covers 0, the value of an entry without a state, and any number not listed.
    default: return QStringLiteral("-");
    }
}

int RegisterDocumentKind(const RegisterJson& entry)
{
    const RegisterJson& first = RegisterFirstUpdate(entry);
    if (!first.is_object() || RegisterMember(first, "nonIssueInvoice") == true)
        return -1;
    // Keeps 0 apart from -1: an update that names no kind gives 0, an entry without updates gives
    // -1.
    return int(RegisterJsonInteger(RegisterMember(first, "invoiceKindId")).value_or(0));
}

// For example, type 20 fits kind 1 but not kind 2, type 4 fits neither, and both pass for kinds 0,
// 3 and -1.
bool DocumentFitsKind(int kind, int invoiceTypeId)
{
    static const QList<int> retail{20, 21, 22, 23};
    static const QList<int> invoices{1, 2, 3, 6, 7, 8, 9, 10, 13, 14};
    switch (kind) {
    case 1: return retail.contains(invoiceTypeId);
    case 2: return invoices.contains(invoiceTypeId);
    default: return true;
    }
}

bool CorrelatableDocumentType(int invoiceTypeId)
{
    // Must ask only for kinds that have a list of their own; a kind handled by the default branch
    // would let every type through.
    return DocumentFitsKind(1, invoiceTypeId) || DocumentFitsKind(2, invoiceTypeId);
}

TRegisterListRow TRegisterListRow::of(const RegisterJson& entry, const RegisterServiceProfile& service,
                                      bool exitForDocumentPending)
{
    TRegisterListRow row;
    row.entry = entry;
    row.plate = RegisterEntryPlate(entry, QString::fromLatin1(service.jsonDataTypeSt));
    row.state = RegisterEntryState(entry);
    row.stateText = RegisterStateText(row.state, service.internalType);
    row.enteredAt = RegisterEntryTime(entry, "creationDateTime");
    // In state 2 with the flag off, a completion time present in the entry is ignored and the exit
    // column stays empty.
    if (row.state == 5 || (exitForDocumentPending && row.state == 2))
        row.exitedAt = RegisterEntryTime(entry, "completionDateTime");
    row.id = RegisterEntryId(entry).value_or(0);
    return row;
}

TChargeType TChargeType::of(const RegisterJson& category)
{
    TChargeType t;
    t.InitialData = category;
    t.ID = int(RegisterJsonInteger(RegisterMember(category, "id")).value_or(0));
    t.ServiceType = int(RegisterJsonInteger(RegisterMember(category, "service_type")).value_or(0));
    // The register writes the flag as a number or as a boolean.
    const RegisterJson& nonIssue = RegisterMember(category, "nonIssueInvoice");
    // A boolean has to be tested first because the integer reader returns nothing for it. So true
    // gives 1, "1" gives 1, and a missing flag gives 0.
    t.ChargeType = nonIssue.is_boolean() ? int(nonIssue.get<bool>()) : int(RegisterJsonInteger(nonIssue).value_or(0));
    t.Description = RegisterJsonText(RegisterMember(category, "description"));
    return t;
}

TVehicle TVehicle::of(const RegisterJson& entry)
{
    TVehicle v;
    v.Data = entry;
    v.ID = RegisterEntryId(entry).value_or(0);
    v.ServiceTypeID = int(RegisterJsonInteger(RegisterMember(entry, "clientServiceTypeId")).value_or(0));
    v.EntryDate = RegisterEntryTime(entry, "creationDateTime");
    // The plate, category and factory are read only from the service object of type 2; for other
    // types they stay empty.
    if (v.ServiceTypeID == 2) {
        const RegisterJson& data = RegisterMember(entry, "parkingCarWashType");
        // Foreign only if the domestic number is absent; when both are present the domestic one is
        // used.
        v.IsForeign = !RegisterMember(data, "foreignVehicleRegistrationNumber").is_null()
                      && RegisterMember(data, "vehicleRegistrationNumber").is_null();
        v.PlateNumber = RegisterJsonText(
            RegisterMember(data, v.IsForeign ? "foreignVehicleRegistrationNumber" : "vehicleRegistrationNumber"));
        v.Category = RegisterJsonText(RegisterMember(data, "vehicleCategory"));
        v.Factory = RegisterJsonText(RegisterMember(data, "vehicleFactory"));
    }
    return v;
}

TVehicle TVehicle::as(int serviceTypeId, bool isForeign, const QString& serviceTypeDescription,
                      const QString& factoryName, const QString& categoryName)
{
    // Data stays null, ID 0, the plate empty and the entry date invalid, as no register entry
    // stands behind this vehicle.
    TVehicle v;
    v.ServiceTypeID = serviceTypeId;
    v.IsForeign = isForeign;
    v.ServiceTypeDescription = serviceTypeDescription;
    v.Factory = factoryName;
    v.Category = categoryName;
    return v;
}

} // namespace qv
