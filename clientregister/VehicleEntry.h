#pragma once

#include "clientregister/RegisterClients.h"
#include "clientregister/RegisterEntry.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <optional>

namespace qv {

class Database;

// The kind of service of an entry: once, recurring (a customer's VAT number
// and country), continuous (by right or by lease, over a period).
enum class TServiceKind { Once, Recurring, Continuous };

// A document kind the register offers for a charge ("invoiceTypes").
struct TDocumentKind {
    int ID = 0;
    QString Description;
};

// A country of the lists: its name shown, its code sent.
struct TRegisterCountry {
    QString code;
    QString name;
};

// A vehicle brand of the car repair entries (table CarFactories).
struct TCarFactory {
    QString value; // CarFactoryCode
    QString label; // CarFactoryName
};

// What the vehicle entry dialog holds: the entry (registered once, never
// changed) and its charge (sent, and corrected, as an update of the entry).
struct TVehicleEntryValues {
    bool isNew = true;
    quint64 vehicleId = 0;

    QString plate;
    bool foreignPlate = false;
    QString vehicleType;
    QString brand;
    bool mixedService = false;
    bool connectionFailure = false;
    QDateTime entryTime; // the true entry time after a connection failure
    QString comments;

    TServiceKind serviceKind = TServiceKind::Once;
    QString customerVat;
    QString customerCountry = QStringLiteral("GR");
    bool lease = false; // "Με Μίσθωση", else "Με Δικαίωμα"
    QDate fromDate;
    QDate toDate;
    int periodicityMonth = 0; // 0 "1 Μήνας" ... 11 "12 Μήνες"
    QString periodicityOther;

    // Car rental: where the vehicle is picked up and returned.
    bool diffPickup = false;
    QString pickupLocation;
    bool diffReturn = false;
    QString returnLocation;

    // The charge: none is "Θα επιλεγεί αργότερα".
    std::optional<TChargeType> category;
    std::optional<int> documentKind; // the chosen kind's "ID"
    double amount = 0;
    QString counterpartyVat;
    QString counterpartyCountry = QStringLiteral("GR");
    QString otherService;
};

// What the dialog shows of the charge, by its values.
bool DocumentGroupShown(const TVehicleEntryValues& v);
bool CounterpartyShown(const TVehicleEntryValues& v);
bool OtherServiceShown(const TVehicleEntryValues& v);

// The dialog's OK rule; plateInUse: the register holds an open entry of the
// plate (asked only for a new entry).
bool VehicleEntryComplete(const TVehicleEntryValues& v, int internalServiceType, bool plateInUse);

// The bodies sent to the register: the new entry ("/sendClient") and its
// charge ("/updateClient"); the client puts the company's user id in.
RegisterJson VehicleEntryBody(const TVehicleEntryValues& v, const TeCustomer& client);
RegisterJson VehicleChargeBody(const TVehicleEntryValues& v, const TeCustomer& client);

// The vehicle entry dialog without its window: the lists it offers, a new
// entry's values, an entry's values read back for an update, the plate's
// check, and the registration of the entry and its charge.
class TVehicleDataDM {
public:
    explicit TVehicleDataDM(Database& db, RegisterCallRunner run = {});

    // The register client of the service type; borrowed.
    void setClient(TeCustomer* client) { m_client = client; }
    TeCustomer* client() const { return m_client; }
    int serviceType() const { return m_client ? m_client->InternalServiceType() : 0; }
    bool isRental() const { return serviceType() == 10; }
    bool isRepair() const { return serviceType() == 30; }
    bool isParkingOrCarWash() const { return m_client && m_client->aadeServiceType() == 2; }

    // Countries in code order; vehicle brands by name.
    const QList<TRegisterCountry>& countries() const { return m_countries; }
    const QList<TCarFactory>& brands() const { return m_brands; }
    // The provided service categories of the client.
    QList<TChargeType> categories() const;
    // A new entry of any type but car rental may leave the category for later.
    bool offersLater(bool isNew) const { return isNew && !isRental(); }
    // The document kinds of the client; on the recurring page only kind 2.
    QList<TDocumentKind> documentKinds(TServiceKind page) const;

    // The values of a new entry and of an entry loaded for an update.
    TVehicleEntryValues NewEntry() const;
    TVehicleEntryValues Load(const RegisterJson& entry) const;

    // The register holds an open entry of a new entry's plate (4 characters or more).
    bool IsPlateInUse(const TVehicleEntryValues& v);
    // The search button's answer.
    QString PlateStatus(const QString& plate);
    // The open entries of the branch with that plate; nothing when refused.
    std::optional<RegisterJson> EntriesOfPlate(const QString& plate);

    // OK: registers a new entry and then, with a category chosen, its charge;
    // for an entry, its charge. Shows the register's refusal (SaveFailed) and
    // answers false. A registered entry stays registered: a later attempt
    // sends only its charge.
    bool Save(TVehicleEntryValues& v);

    static QString SaveFailed(qint64 errorId, const QString& description);

    static inline const QString Later = QStringLiteral("Θα επιλεγεί αργότερα");
    static inline const QString DefaultVehicleType = QStringLiteral("Ι.Χ. Αυτοκίνητο / μοτοσικλέτα");
    static inline const QString Greece = QStringLiteral("ΕΛΛΑΔΑ");
    static inline const QString InUse = QStringLiteral("Το αυτοκίνητο είναι ήδη κατεχωρημένο.");
    static inline const QString NotInUse = QStringLiteral("Το αυτοκίνητο δεν είναι κατεχωρημένο.");
    static inline const QString CheckWait = QStringLiteral("Έλεγχος στο ψηφιακό πελατολόγιο...");
    static inline const QString SaveWait = QStringLiteral("Καταχώριση στο ψηφιακό πελατολόγιο...");
    // The register numbers the entry before its charge can follow.
    static constexpr int ChargeDelayMs = 1000;

private:
    QString countryCodeNamed(const QString& name) const;

    Database& m_db;
    RegisterCallRunner m_run;
    TeCustomer* m_client = nullptr;
    QList<TRegisterCountry> m_countries;
    QList<TCarFactory> m_brands;
};

} // namespace qv
