#pragma once

// Private to the staging's sources: what the staging of a batch of documents
// reads, and the rows it reads them into.

#include "shell/db/StoredValues.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace qv {
class Database;
}

namespace qv::staging {

// A charge row of the document (V_EXPENSESANAL) and a VAT category of its
// totals (V_InvoiceVat), as the staging reads them; NULL numbers read as 0.
struct StagingCharge {
    int ExpAnalLineID = 0;
    std::optional<int> ExpID;
    double ExpVal = 0;
    double ExpVatVal = 0;
    std::optional<int> ExpType;
    std::optional<int> MyData_ExpType;
    std::optional<int> MyData_ExpCatId;
    std::optional<int> ExpVatCat;
};

struct StagingCategory {
    std::optional<int> VatCat;
    double NetAmount = 0, Amount = 0, VatAmount = 0, ExpVatAmount = 0, Taxes = 0, VatPerc = 0, PayAmount = 0;
};

// An analysis row of the document (V_INVOICES_VATANAL_myDATA), or the sum of
// several as a self-supply document classifies them. Values stored as read
// stay QVariants; NULL numbers read as 0.
struct StagingAnalysisRow {
    QVariant InvLineID;
    int RowKind = 0;
    double Amount = 0, PayAmount = 0, Expences = 0, Taxes = 0, VatAmount = 0, ExpVatAmount = 0;
    int ExpVatCat = 0;
    double fAmount = 0, NetAmount = 0;
    QVariant TotQty, VatPerc;
    int LowVat = 0, SpecialInvoiceType = 0;
    QVariant MyData_VatId, MtrlAcnID, MtrlSpecialType, MyData_measurementUnit, MyData_discountOption;
    QString MtrlCode, MtrlDesc, ExpDesc;
};

// What the staging of a batch of documents reads, in two statements for the
// whole batch (the documents, then all their rows); the staging rules then
// work from memory.
class StagingSource {
public:
    StagingSource(Database& db, const QList<int>& invIds);

    // Not found when there is no such document. Besides V_INVOICES' columns
    // the staging reads its totals NetAmount, Amount, VatAmount and TotAmount,
    // the sums of its VAT categories as V_INVOICES gives them.
    DbRow document(int invId) const;
    // The charge rows of the document by ExpAnalLineID.
    std::vector<StagingCharge> charges(int invId) const;
    // The analysis rows of the document by RowKind and InvLineID; with
    // withoutAmount only those with Amount and PayAmount 0.
    std::vector<StagingAnalysisRow> analysis(int invId, bool withoutAmount) const;
    // The classification rows of an analysis row: the document's analysis
    // rows of its key and myDATA VAT category (for a self-supply document
    // added up as V_INVOICES_VATANAL_myDATA_grp1 adds them), by TotQty
    // (largest first) and VatPerc.
    std::vector<StagingAnalysisRow> classifications(int invId, const StagingAnalysisRow& row, bool selfSupply) const;
    // The material account of a line of the document (V_MTRLINES), NULL when none.
    QVariant materialAccount(int invId, const QVariant& invLineId) const;
    // The VAT category of each line of the document.
    QHash<int, int> lineCategories(int invId) const { return m_lineCategories.value(invId); }
    // The document's VAT categories that have a VAT category, by it.
    std::vector<StagingCategory> vatCategories(int invId) const;

    // The documents staged when the batch was read, and the type each was
    // staged with (0 when NULL): of the batch and of the documents they name.
    const QHash<int, int>& stagedTypes() const { return m_staged; }
    // Whether the read tells whether the document was staged.
    bool knows(int invId) const { return m_known.contains(invId); }

private:
    Database& m_db;
    QHash<int, DbRow> m_docs;
    QHash<int, std::vector<StagingAnalysisRow>> m_analysis;
    QHash<int, std::vector<StagingCategory>> m_categories;
    QHash<int, std::vector<StagingCharge>> m_charges;
    QHash<int, QHash<int, int>> m_lineCategories;
    QHash<int, QHash<int, QVariant>> m_accounts;
    QHash<int, int> m_staged;
    QSet<int> m_known;
    mutable std::shared_ptr<const DbColumns> m_documentColumns;
};

} // namespace qv::staging
