/*
 * Converts one vehicle entry between the values a dialog edits and the JSON the register
 * exchanges, and runs the register calls around it. Values start in NewEntry or Load, are judged
 * by VehicleEntryComplete, and leave through Save as two separate bodies, first the entry and then
 * its charge. The Shown functions decide which charge fields count, so the completeness rule and
 * the bodies depend on the same category and document kind. The lists come partly from the
 * database, read once at construction, and partly from the borrowed client, asked at each use.
 * Without a client the lists are empty and Save answers false.
 */
#include "clientregister/VehicleEntry.h"

#include "shell/core/Clock.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

#include <algorithm>

namespace qv {

namespace {

std::string Std(const QString& s) { return s.toStdString(); }

// Keeps the first ten characters, so a date with a time is read too: "2024-05-31T10:00:00" gives
// 31 May 2024. Missing or unreadable text gives an invalid QDate, which the caller must test
// before using it.
QDate RegisterDate(const RegisterJson& value)
{
    const QString text = RegisterJsonText(value).trimmed();
    QDate d = QDate::fromString(text.left(10), Qt::ISODate);
    return d;
}

// A member of a service kind: inside the kind's object when the register
// nests it, else beside it in the entry.
const RegisterJson& KindMember(const RegisterJson& entry, const char* kind, const char* name)
{
    const RegisterJson& nested = RegisterMember(RegisterMember(entry, kind), name);
    return nested.is_null() ? RegisterMember(entry, name) : nested;
}

// A member that is there but false counts as absent, so an entry that spells out the kinds it does
// not have is still read correctly by Load.
bool Present(const RegisterJson& entry, const char* name)
{
    const RegisterJson& v = RegisterMember(entry, name);
    return !v.is_null() && v != false;
}

} // namespace

// Without a category there is no document group, and neither is there one for a category with a
// ChargeType above zero. VehicleChargeBody repeats this test, so a change here must be made there
// as well.
bool DocumentGroupShown(const TVehicleEntryValues& v) { return v.category && v.category->ChargeType <= 0; }

// An empty documentKind compares unequal to 2, so no separate test for a missing kind is needed.
bool CounterpartyShown(const TVehicleEntryValues& v) { return DocumentGroupShown(v) && v.documentKind == 2; }

bool OtherServiceShown(const TVehicleEntryValues& v) { return v.category && v.category->ID == 5; }

// The checks run from the plate to the charge and stop at the first one that fails. A plate of
// three characters is refused whatever the rest holds, and blanks around it do not count towards
// the four.
bool VehicleEntryComplete(const TVehicleEntryValues& v, int internalServiceType, bool plateInUse)
{
    if (v.plate.trimmed().size() < 4 || plateInUse)
        return false;
    // A recurring entry is decided by the customer's VAT number alone; the charge checks below are
    // not reached for it.
    if (v.serviceKind == TServiceKind::Recurring)
        return v.customerVat.trimmed().size() >= 9;
    if (CounterpartyShown(v) && v.counterpartyVat.trimmed().size() < 9)
        return false;
    if (OtherServiceShown(v) && v.otherService.trimmed().isEmpty())
        return false;
    const bool rentalOrRepair = internalServiceType == 10 || internalServiceType == 30;
    // Written as !(amount > 0) so that zero, negative amounts and NaN are all refused. The amount
    // is demanded only while the document group is shown, since VehicleChargeBody sends none
    // otherwise.
    if (rentalOrRepair && v.lease && DocumentGroupShown(v) && !(v.amount > 0))
        return false;
    return true;
}

// Builds the body that Save hands to Insert. The service kind adds its members at the top level,
// while the vehicle's data goes into an object of its own under "useCase". A Once entry adds no
// kind member at all.
RegisterJson VehicleEntryBody(const TVehicleEntryValues& v, const TeCustomer& client)
{
    RegisterJson body = RegisterJson::object();
    body["aaedeUserId"] = "";
    body["branch"] = client.Branch();
    if (v.connectionFailure) {
        body["transmissionFailure"] = 1;
        // The local time written as it stands.
        body["creationDateTime"] = Std(v.entryTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z'));
    }
    // The two dates may have been entered in either order. With fromDate 10 June and toDate 1 June
    // the period is still sent as 1 June to 10 June.
    const QDate earlier = std::min(v.fromDate, v.toDate);
    const QDate later = std::max(v.fromDate, v.toDate);
    // Writes into body by reference; both continuous kinds call it, so their period members stay
    // the same.
    const auto period = [&] {
        body["fromAgreedPeriodDate"] = Std(earlier.toString(Qt::ISODate));
        body["toAgreedPeriodDate"] = Std(later.toString(Qt::ISODate));
    };
    if (v.serviceKind == TServiceKind::Recurring) {
        body["recurringService"] = true;
        body["customerVatNumber"] = Std(v.customerVat.trimmed());
        body["customerCountry"] = Std(v.customerCountry);
    } else if (v.serviceKind == TServiceKind::Continuous && !v.lease) {
        body["continuousService"] = true;
        period();
    } else if (v.serviceKind == TServiceKind::Continuous) {
        body["continuousLeaseService"] = true;
        period();
        // The register's member for the free text is written with a capital P.
        if (!v.periodicityOther.trimmed().isEmpty())
            body["PeriodicityOther"] = Std(v.periodicityOther);
        else
            body["periodicity"] = v.periodicityMonth + 1;
    }

    RegisterJson service = RegisterJson::object();
    // The plate goes under one of two names, and Load tells a foreign plate by the domestic name
    // being empty. Writing both would lose that distinction.
    service[v.foreignPlate ? "foreignVehicleRegistrationNumber" : "vehicleRegistrationNumber"] =
        Std(TeCustomer::ConvertToLatin(v.plate));
    const int type = client.InternalServiceType();
    if (type == 10) {
        // For type 10 the chosen category travels here, with the entry, and VehicleChargeBody
        // leaves it out. The other types send a fixed purpose here and their category with the
        // charge.
        if (v.category)
            service["vehicleMovementPurpose"] = v.category->ID;
        if (v.diffPickup) {
            service["isDiffVehPickupLocation"] = true;
            service["vehiclePickupLocation"] = Std(v.pickupLocation);
        }
    } else if (type == 30) {
        service["vehicleCategory"] = Std(v.vehicleType.trimmed());
        service["vehicleFactory"] = Std(v.brand.trimmed());
        service["vehicleMovementPurpose"] = 5;
    } else {
        service["vehicleCategory"] = Std(v.vehicleType.trimmed());
        service["vehicleMovementPurpose"] = 5;
    }
    RegisterJson useCase = RegisterJson::object();
    // The key comes from ServiceJSONSt, whereas Load finds the same data under
    // ServiceJSONDataTypeSt; the two names are separate and must not be swapped. The object is
    // moved, so service must be complete by now.
    useCase[Std(client.ServiceJSONSt())] = std::move(service);
    body["useCase"] = std::move(useCase);
    // For service type 2 the member is written even when false; it is true only for internal type
    // 22 with the box set. Other service types get no such member.
    if (client.aadeServiceType() == 2)
        body["mixedService"] = type == 22 && v.mixedService;
    return body;
}

// Builds the body that Save hands to Update, both for the first charge and for later corrections.
// It needs v.vehicleId, which Save sets after a successful Insert and Load reads from the entry.
RegisterJson VehicleChargeBody(const TVehicleEntryValues& v, const TeCustomer& client)
{
    RegisterJson body = RegisterJson::object();
    body["initialDclId"] = v.vehicleId;
    body["aaedeUserId"] = "";
    if (client.InternalServiceType() == 10) {
        if (v.diffReturn) {
            body["isDiffVehReturnLocation"] = true;
            body["vehicleReturnLocation"] = Std(v.returnLocation);
        }
    } else if (v.category) {
        body["providedServiceCategoryId"] = v.category->ID;
    }
    // Values typed before the category was changed may remain in v. Testing the ChargeType again
    // keeps the document kind, counterparty, free text and amount of a hidden group out of the
    // body.
    if (v.category && v.category->ChargeType <= 0) {
        if (v.documentKind)
            body["invoiceKindId"] = *v.documentKind;
        // A recurring entry already carries its customer's VAT number and country in
        // VehicleEntryBody, so the counterparty is not repeated in the charge.
        if (v.documentKind == 2 && v.serviceKind != TServiceKind::Recurring) {
            body["invoiceCounterparty"] = Std(v.counterpartyVat);
            body["invoiceCounterpartyCountry"] = Std(v.counterpartyCountry);
        }
        if (OtherServiceShown(v))
            body["providedServiceCategoryOther"] = Std(v.otherService);
        if (v.amount > 0)
            body["amount"] = v.amount;
    }
    if (!v.comments.trimmed().isEmpty())
        body["comments"] = Std(v.comments);
    return body;
}

// Both lists are read once here, so later changes to the tables show only in a new object. The
// database is kept by reference and must outlive this one.
TVehicleDataDM::TVehicleDataDM(Database& db, RegisterCallRunner run) : m_db(db), m_run(std::move(run))
{
    for (const DbRow& r :
         AllRows(m_db.exec(QStringLiteral("SELECT CountryInterCode, CountryName FROM COUNTRY ORDER BY CountryInterCode"))))
        m_countries << TRegisterCountry{r.text("CountryInterCode").trimmed(), r.text("CountryName")};
    for (const DbRow& r : AllRows(m_db.exec(QStringLiteral(
             "SELECT CarFactoryName, CarFactoryCode FROM CarFactories WHERE IsActive = ? ORDER BY CarFactoryName"),
             {true})))
        m_brands << TCarFactory{r.text("CarFactoryCode"), r.text("CarFactoryName")};
}

QList<TChargeType> TVehicleDataDM::categories() const
{
    QList<TChargeType> out;
    if (!m_client)
        return out;
    for (const RegisterJson& category : m_client->AvailableServices())
        out << TChargeType::of(category);
    return out;
}

// A kind without a readable ID is listed with ID 0. The page matters: the first kind of the result
// is the default choice in NewEntry and Load, so asking for the wrong page preselects a wrong
// kind.
QList<TDocumentKind> TVehicleDataDM::documentKinds(TServiceKind page) const
{
    QList<TDocumentKind> out;
    if (!m_client)
        return out;
    for (const RegisterJson& kind : m_client->InvoiceTypes()) {
        const TDocumentKind k{int(RegisterJsonInteger(RegisterMember(kind, "ID")).value_or(0)),
                              RegisterJsonText(RegisterMember(kind, "Description"))};
        if (page != TServiceKind::Recurring || k.ID == 2)
            out << k;
    }
    return out;
}

// Compares the whole name exactly, and the first match wins. An unknown name, or an empty COUNTRY
// table, gives "GR".
QString TVehicleDataDM::countryCodeNamed(const QString& name) const
{
    for (const TRegisterCountry& c : m_countries)
        if (c.name == name)
            return c.code;
    return QStringLiteral("GR");
}

TVehicleEntryValues TVehicleDataDM::NewEntry() const
{
    TVehicleEntryValues v;
    v.isNew = true;
    v.vehicleType = DefaultVehicleType;
    // The clock is read once and the dates are taken from that reading, so they cannot fall on
    // different days around midnight.
    v.entryTime = Clock::current().now();
    const QDate today = v.entryTime.date();
    v.fromDate = today;
    v.toDate = today;
    v.customerCountry = countryCodeNamed(Greece);
    v.counterpartyCountry = v.customerCountry;
    const QList<TChargeType> all = categories();
    // Only a rental gets a category at once, since it may not leave it for later. For the other
    // types it stays empty, which makes Save register the entry without a charge.
    if (!offersLater(true) && !all.isEmpty())
        v.category = all.first();
    const QList<TDocumentKind> kinds = documentKinds(TServiceKind::Once);
    if (!kinds.isEmpty())
        v.documentKind = kinds.first().ID;
    return v;
}

// Starts from defaults and overwrites them with what the entry holds. The order matters: the
// service kind is read before the document kinds, which depend on it, and before the counterparty,
// which a recurring entry takes from its customer.
TVehicleEntryValues TVehicleDataDM::Load(const RegisterJson& entry) const
{
    TVehicleEntryValues v;
    v.isNew = false;
    v.vehicleId = RegisterEntryId(entry).value_or(0);
    v.entryTime = Clock::current().now();
    v.fromDate = v.entryTime.date();
    v.toDate = v.fromDate;
    v.mixedService = RegisterMember(entry, "mixedService") == true;

    // The byte array is kept in a variable because constData points into it; it has to live
    // through the lookup below.
    const QByteArray dataType = m_client ? m_client->ServiceJSONDataTypeSt().toLatin1() : QByteArray();
    const RegisterJson& data = RegisterMember(entry, dataType.constData());
    const QString plate = RegisterJsonText(RegisterMember(data, "vehicleRegistrationNumber"));
    v.foreignPlate = plate.isEmpty();
    v.plate = v.foreignPlate ? RegisterJsonText(RegisterMember(data, "foreignVehicleRegistrationNumber")) : plate;
    v.vehicleType = RegisterJsonText(RegisterMember(data, "vehicleCategory"));
    if (isRepair())
        v.brand = RegisterJsonText(RegisterMember(data, "vehicleFactory"));

    // The service kind.
    const auto dates = [&](const char* kind) {
        const QDate from = RegisterDate(KindMember(entry, kind, "fromAgreedPeriodDate"));
        const QDate to = RegisterDate(KindMember(entry, kind, "toAgreedPeriodDate"));
        if (from.isValid())
            v.fromDate = from;
        if (to.isValid())
            v.toDate = to;
    };
    // Answers whether a number was there, not whether it was usable. A periodicity of 3 is stored
    // as index 2; 15 leaves the index alone but still answers true.
    const auto month = [&](const char* kind) {
        const std::optional<qint64> p = RegisterJsonInteger(KindMember(entry, kind, "periodicity"));
        if (p && *p >= 1 && *p <= 12)
            v.periodicityMonth = int(*p) - 1;
        return p.has_value();
    };
    if (Present(entry, "continuousLeaseService")) {
        v.serviceKind = TServiceKind::Continuous;
        v.lease = true;
        v.periodicityOther = RegisterJsonText(KindMember(entry, "continuousLeaseService", "periodicityOther"));
        month("continuousLeaseService");
        dates("continuousLeaseService");
    } else if (Present(entry, "continuousService")) {
        v.serviceKind = TServiceKind::Continuous;
        // A continuousService entry that carries a periodicity is taken as a lease, as only the
        // lease form has one.
        v.lease = month("continuousService");
        dates("continuousService");
    } else if (Present(entry, "recurringService")) {
        v.serviceKind = TServiceKind::Recurring;
        v.customerVat = RegisterJsonText(KindMember(entry, "recurringService", "customerVatNumber"));
        const QString country = RegisterJsonText(KindMember(entry, "recurringService", "customerCountry"));
        if (!country.isEmpty())
            v.customerCountry = country;
    }

    // The charge, from the first update.
    const RegisterJson& first = RegisterFirstUpdate(entry);
    const QList<TDocumentKind> kinds = documentKinds(v.serviceKind);
    if (!kinds.isEmpty())
        v.documentKind = kinds.first().ID;
    if (first.is_object()) {
        if (isRental()) {
            v.diffReturn = RegisterMember(first, "isDiffVehReturnLocation") == true;
            v.returnLocation = RegisterJsonText(RegisterMember(first, "vehicleReturnLocation"));
        } else if (const std::optional<qint64> kind = RegisterJsonInteger(RegisterMember(first, "invoiceKindId"))) {
            // A kind the client no longer offers on this page is not taken over; the first listed
            // kind, set above, stays chosen.
            const bool listed = std::any_of(kinds.begin(), kinds.end(), [&](const TDocumentKind& k) { return k.ID == *kind; });
            if (listed)
                v.documentKind = int(*kind);
        }
        if (v.serviceKind == TServiceKind::Recurring) {
            v.counterpartyVat = v.customerVat;
            v.counterpartyCountry = v.customerCountry;
        } else {
            v.counterpartyVat = RegisterJsonText(RegisterMember(first, "invoiceCounterparty"));
            const QString country = RegisterJsonText(RegisterMember(first, "invoiceCounterpartyCountry"));
            if (!country.isEmpty())
                v.counterpartyCountry = country;
        }
        // The type is tested first because get<double> throws on JSON that is not a number, such
        // as a text or null.
        v.amount = RegisterMember(first, "amount").is_number() ? RegisterMember(first, "amount").get<double>() : 0.0;
        v.otherService = RegisterJsonText(RegisterMember(first, "providedServiceCategoryOther"));
        v.comments = RegisterJsonText(RegisterMember(first, "comments"));
    }

    // The category: the rental's movement purpose, else the first update's.
    std::optional<qint64> categoryId;
    if (isRental()) {
        v.diffPickup = RegisterMember(data, "isDiffVehPickupLocation") == true;
        v.pickupLocation = RegisterJsonText(RegisterMember(data, "vehiclePickupLocation"));
        categoryId = RegisterJsonInteger(RegisterMember(data, "vehicleMovementPurpose"));
    } else {
        categoryId = RegisterJsonInteger(RegisterMember(first, "providedServiceCategoryId"));
    }
    const QList<TChargeType> all = categories();
    // An entry without a category ID matches nothing and falls to the first category, as does an
    // ID missing from the list. After Load the category is therefore empty only when the client
    // offers none.
    const auto found = std::find_if(all.begin(), all.end(), [&](const TChargeType& c) { return categoryId && c.ID == *categoryId; });
    if (found != all.end())
        v.category = *found;
    else if (!all.isEmpty())
        v.category = all.first();
    return v;
}

// An entry already registered would find its own plate, so only new ones are checked. Short plates
// are not asked about, as VehicleEntryComplete refuses them anyway.
bool TVehicleDataDM::IsPlateInUse(const TVehicleEntryValues& v)
{
    if (!v.isNew || !m_client || v.plate.trimmed().size() < 4)
        return false;
    bool inUse = false;
    const QString plate = v.plate;
    // The lambda writes to a local by reference, so RunRegisterCall must have finished with it
    // when it returns. If the call is not made, inUse stays false.
    RunRegisterCall(m_run, CheckWait, [&] { inUse = m_client->GetIsInUse(plate); });
    return inUse;
}

QString TVehicleDataDM::PlateStatus(const QString& plate)
{
    bool inUse = false;
    if (m_client)
        RunRegisterCall(m_run, CheckWait, [&] { inUse = m_client->GetIsInUse(plate); });
    return inUse ? InUse : NotInUse;
}

std::optional<RegisterJson> TVehicleDataDM::EntriesOfPlate(const QString& plate)
{
    std::optional<RegisterJson> found;
    if (m_client)
        RunRegisterCall(m_run, CheckWait, [&] { found = m_client->GetVehicleEntries(plate); });
    return found;
}

// The description goes in with the last arg call, so a "%1" inside the register's text is printed
// as it is and not taken for a placeholder.
QString TVehicleDataDM::SaveFailed(qint64 errorId, const QString& description)
{
    return QStringLiteral("Η εγγραφή απέτυχε.%1Αριθμός λάθους: %2%3Περιγραφή: %4")
        .arg(QStringLiteral("\n\n"))
        .arg(errorId)
        .arg(QStringLiteral("\n"), description);
}

// Changes v as it goes: once Insert succeeds, v is no longer new and holds the register's ID, even
// if the charge then fails. The caller must keep that same v for another attempt.
bool TVehicleDataDM::Save(TVehicleEntryValues& v)
{
    if (!m_client)
        return false;
    // Starts as an empty object, so a call that brings no ErrorID reads as -1 below and counts as
    // failed.
    RegisterJson result = RegisterJson::object();
    RunRegisterCall(m_run, SaveWait, [&] {
        if (v.isNew) {
            result = m_client->Insert(VehicleEntryBody(v, *m_client));
            if (RegisterJsonInteger(RegisterMember(result, "ErrorID")).value_or(-1) != 0)
                return;
            // Registered: whatever follows, a second OK must not register it again.
            v.isNew = false;
            v.vehicleId = quint64(RegisterJsonInteger(RegisterMember(result, "ClientID")).value_or(0));
            if (!v.category)
                return;
            Clock::current().pauseMs(ChargeDelayMs, nullptr);
        }
        // Replaces the insert's result, so from here success and the message shown depend on the
        // charge alone.
        result = m_client->Update(VehicleChargeBody(v, *m_client));
    });
    const qint64 errorId = RegisterJsonInteger(RegisterMember(result, "ErrorID")).value_or(-1);
    if (errorId == 0)
        return true;
    UserPrompt::current().error(SaveFailed(errorId, RegisterJsonText(RegisterMember(result, "ErrorDescription"))));
    return false;
}

} // namespace qv
