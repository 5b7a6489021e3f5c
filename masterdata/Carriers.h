#pragma once

#include "masterdata/Lookups.h"
#include "masterdata/MasterEdit.h"

#include <QUrl>

namespace qv {

struct TGsisCompanyInfo;

// A row of CARRIERS.
struct TCarrier {
    int CarrierID = 0;
    QString Name;
    QString VatNumber;
    bool IsActive = true;
    std::optional<int> Branch;
    QString Address;
    QString StreetNumber;
    QString Zip;
    QString District;
    QString City;
    std::optional<int> CountryID;
    QString Phone1;
    QString Phone2;
    QString Email1;
    QString Email2;
    QString Webpage;
    QString Remarks;
    std::optional<int> CarrierType;
};

const ColumnMap<TCarrier>& CarrierColumns();
// The carriers with the country's name; sorted always ascending.
ListSpec CarriersListSpec();
// What the carriers' own exports take: every field, and the workbook's fields.
QStringList CarrierCsvFields();
QStringList CarrierExcelFields();

// The carrier being edited (TNewCarrierDM); the database draws its key.
class TNewCarrierDM : public TMasterEditDM<TCarrier> {
public:
    using TMasterEditDM::TMasterEditDM;
    static constexpr int Greece = 1000;

    int messageId() const override { return Msg::WM_REFRESH_CARRIERS; }
    // "code - name" of every country.
    QList<LookupItem> Countries();
    // Copies what the registry says of the VAT number looked up into the record.
    void applyRegistryEntry(const QString& vatNumber, const TGsisCompanyInfo& entry);

protected:
    const ColumnMap<TCarrier>& map() const override { return CarrierColumns(); }
    void initNew(TCarrier& r) override;
    void copy(const TCarrier& source, TCarrier& target) override;
    void validate(TCarrier& r, bool inserting) override;
    void checkDelete(const TCarrier& r) override;
    bool identityKey() const override { return true; }
    QString notFoundText(const ListKey& key) const override;
    QString copyWithoutSelectionText() const override;
};

// The link of an e-mail address field ("mailto:" and the address); invalid when empty.
QUrl CarrierMailLink(const QString& address);
// The link of a web page field: as it is when it begins with "http://" or
// "https://" (exact case), else "https://" in front; invalid when empty.
QUrl CarrierWebLink(const QString& page);

} // namespace qv
