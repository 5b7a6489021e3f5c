#pragma once

// Private to the staging's sources: the staging of one document, from what
// StagingSource read to what StagingWriter writes. Its rules stand in the
// files of their job: the run and the header (Staging.cpp), the lines
// (StagingLines.cpp), the classifications (StagingClassification.cpp) and the
// charge lines (StagingCharges.cpp).

#include "mydata/StagingCharges.h"
#include "mydata/StagingSource.h"
#include "mydata/StagingTables.h"
#include "mydata/StagingWriter.h"

#include <QHash>
#include <QVariant>
#include <vector>

namespace qv::staging {

inline bool between(int v, int low, int high) { return v >= low && v <= high; }

inline QVariant asFlag(bool b) { return b ? 1 : 0; }

// One document being staged.
class Staging {
public:
    enum class Outcome { Staged, AlreadyStaged, CancelledNotStaged };

    Staging(StagingSource& source, StagingWriter& writer, int invId) : m_src(source), m_out(writer), m_invId(invId) {}

    Outcome run();

private:
    // A staged line of an item (numbered n), with its largest classification.
    struct WrittenLine {
        int n;
        int invLineId;
        int classIndex;
        double classAmount;
    };

    int type() const { return m_doc.integer("MyData_invoiceTypeID"); }

    void header(bool accommodationTax);

    // A line of the staged document, numbered n.
    static TStagedLine stagedLine(int n);
    // Lines and classifications of an ordinary document.
    void lines();
    void balanceLinesToTheirCategories(std::vector<WrittenLine>& lines);
    void chargesVatLine(int vatCat, double vat);
    void accommodationTaxLines();

    // The document type the lines are classified as.
    int classificationType();
    void classifyLine(const StagingAnalysisRow& r, int n, int classType, int& dcid, WrittenLine* itemLine);
    void classifyAccommodationTaxLine(const StagingAnalysisRow& r, int n, int& dcid);
    void addClass(int dlid, int dcid, int lineNum, const QVariant& type, const QVariant& category, double amount);

    void chargeLines(bool accommodationTax);

    StagingSource& m_src;
    StagingWriter& m_out;
    int m_invId;
    DbRow m_doc;
    bool m_dlvType = false;
    std::vector<StagingCharge> m_charges;
    std::vector<StagingCategory> m_categories; // V_InvoiceVat's rows with a VAT category
    ChargeSummary m_chargeSummary;
    QHash<int, QVariant> m_chargeVatIds;  // the myDATA VAT category of each charge row
    TStagedDocument m_staged;
};

} // namespace qv::staging
