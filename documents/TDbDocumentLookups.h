#pragma once

#include "documents/IDocumentLookups.h"

#include <QHash>

namespace qv {

class Database;
class TDmMain;

// The document computation's reads from the company database. The workstation
// settings come through the shared data module's workstation row. Series and
// charges are read once for the life of the object, as the document's open
// lists hold them; Refresh() reads them again.
class TDbDocumentLookups : public IDocumentLookups {
public:
    TDbDocumentLookups(Database& db, TDmMain& main) : m_db(db), m_main(main) {}

    void Refresh();

    QList<TVatRate> CurrentVatRates() override;
    std::optional<TSeriesInfo> Series(int seriesId) override;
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
    int NextVal(const QString& sequence) override;
    bool InvoiceNumberTaken(int invId, const QDate& invDate, int seriesId, int invNum) override;
    int AccommodationTaxSeries(int invId) override;
    int AccommodationTaxMaterial(int seriesId) override;
    bool MarkExists(int invId) override;
    bool StagedForMyData(int invId) override;
    bool MyDataCoversDate(const QDateTime& invDate) override;

private:
    Database& m_db;
    TDmMain& m_main;
    QHash<int, std::optional<TSeriesInfo>> m_series;
    QHash<int, std::optional<TChargeInfo>> m_charges;
};

} // namespace qv
