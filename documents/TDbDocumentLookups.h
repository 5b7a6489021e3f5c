#pragma once

#include "documents/IDocumentLookups.h"

#include "shell/db/StoredValues.h"

#include <QHash>
#include <QObject>
#include <memory>

namespace qv {

class Database;
class TDmMain;

// The document computation's reads from the company database. The workstation
// settings come through the shared data module's workstation row. What the
// editor looks up again and again (series, charges, VAT rates, materials,
// customers, the workstation's row and the company's seat) is read once for
// the life of the object and read again after the data-changed message of
// its window (or Refresh()). The program's editors share one: each editor
// that opens reads materials and customers again (StartEditor()).
class TDbDocumentLookups : public IDocumentLookups {
public:
    TDbDocumentLookups(Database& db, TDmMain& main);
    ~TDbDocumentLookups() override;

    void Refresh();
    // An editor opens: materials and customers, which another workstation may
    // change at any time, are read again for it; the company's settings
    // (series, charges, VAT rates, the workstation's row, the seat) stay
    // until the message of their window.
    void StartEditor();

    QList<TVatRate> CurrentVatRates() override;
    double VatPercentOn(int vatId, const QDateTime& date, bool low) override;
    std::optional<TSeriesInfo> Series(int seriesId) override;
    void ForgetSeries(int seriesId) override;
    // The series the condition finds, by code, with their settings as they
    // stand: an editor that opens lists its series so, and the documents it
    // opens take those settings (another workstation may have changed them).
    QList<TSeriesInfo> ReadSeries(const QString& condition);
    std::optional<TMaterialInfo> FindMaterial(const QString& codeOrBarcode) override;
    std::optional<TChargeInfo> Charge(int expId) override;
    QList<TVatAnalRow> StoredVatAnalysis(int invId) override;
    bool IsHotelWorkstation() override;
    int CashierType() override;
    std::optional<TCustomerInfo> Customer(const QString& vatNum, int custId) override;
    std::optional<TPlaceInfo> CompanyBranch(int branchId) override;
    TPlaceInfo CompanyAddress() override;
    std::optional<TPlaceInfo> CustomerBranch(int custBranchId, int custId) override;
    TWorkstationInfo Workstation() override;
    TMyDataRec MyDataRec() override;
    bool InvoiceNumberTaken(int invId, const QDate& invDate, int seriesId, int invNum) override;
    int AccommodationTaxSeries(int invId) override;
    int AccommodationTaxMaterial(int seriesId) override;
    bool MarkExists(int invId) override;
    bool StagedForMyData(int invId) override;

private:
    void forget(int messageId);
    // The workstation's row, read into what the editors ask of it once
    // (each editor asks several times; a name looked up in the row's record
    // is a walk over its columns).
    struct WorkstationFacts {
        TWorkstationInfo info;
        bool isHotel = false;
    };
    const WorkstationFacts& workstation();

    Database& m_db;
    TDmMain& m_main;
    QHash<int, std::optional<TSeriesInfo>> m_series;
    QHash<int, std::optional<TChargeInfo>> m_charges;
    std::optional<QList<TVatRate>> m_vatRates;
    QHash<QString, double> m_datedRates; // by category, day and regime
    QHash<QString, std::optional<TMaterialInfo>> m_materials;
    QHash<QPair<QString, int>, std::optional<TCustomerInfo>> m_customers;
    std::optional<WorkstationFacts> m_workstation;
    std::optional<TPlaceInfo> m_companyAddress;
    std::unique_ptr<QObject> m_listener; // receives the data-changed messages
};

} // namespace qv
