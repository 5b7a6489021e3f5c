#pragma once

#include "masterdata/ListExport.h"
#include "masterdata/MasterList.h"
#include "reports/ReportDates.h"

#include <QVariantMap>
#include <functional>
#include <memory>

namespace qv::reports {

// What the selection panel of a report window holds; each report reads what
// it offers.
struct ReportSelection {
    ReportDates dates;
    int custId = 0;          // the chosen counterparty, 0: none
    QString custText;        // as the name box shows it: name (address)
    QString custVatNum;
    QList<int> seriesIds;    // the ticked series, in list order; none: every series
    int mtrlType = -1;       // -1 none chosen, 0 all, 1 goods, 2 services
    QString mtrlFrom;        // a range of line descriptions, both ends chosen or none
    QString mtrlTo;
    int mtrlId = 0;          // the chosen material, 0: none
    QString mtrlText;        // as the material box shows it
    int kind = 0;            // the statement's ledger: 0 customers, 1 suppliers
    bool grouped = false;    // the grouped mode of the per-customer and per-item analyses
    int year = 0;            // the forecast's year and months
    int monthFrom = 0;
    int monthTo = 0;
};

// The rows a run reads: a query with "?" for every value, and the values.
struct ReportSource {
    QString sql;
    QVariantList values;
};

// A sum of the result: its name in the template, the field it adds up and
// the grid column it shows under (the field's own unless named).
struct ReportSum {
    ReportSum(QString name, QString field, QString column = {})
        : name(std::move(name)), field(std::move(field)), column(std::move(column))
    {
    }
    // The footer shows the sum followed by a unit (" €").
    ReportSum& withUnit(QString text) { unit = std::move(text); return *this; }
    QString name;
    QString field;
    QString column;
    QString unit;
    QString shownUnder() const { return column.isEmpty() ? field : column; }
};

// A data set a template reads beside the result (a material's master data).
struct ReportSideSet {
    QString name;
    QStringList fields;
    std::function<ReportSource(const ReportSelection&)> source;
};

// How a run that found no rows ends.
enum class EmptyRun {
    Shown,       // an empty grid, no message
    Refused,     // error box "Δεν υπάρχει τίποτα για εκτύπωση.", result closed
    Told,        // information box with emptyText, empty grid
};

// One report: its columns and sums, the query of a run and its refusals, and
// the template its print and PDF fill.
struct ReportDefinition {
    QString caption;
    ListSpec spec;                 // columns (hidden ones too), key, default order; `from` is the run's
    QList<ReportSum> sums;
    EmptyRun onEmpty = EmptyRun::Shown;
    QString emptyText;             // Told: the information box's text
    // The run's rows; raises qv::Error to refuse the run (the choices missing,
    // nothing in the period).
    std::function<ReportSource(Database& db, const ReportSelection& selection)> source;
    QString templateName;          // under the home's Reports folder
    QString dataSet;               // the result's name in the template
    QString pdfName;               // proposed file name of the first PDF; empty: none
    QString pdfSubject;
    // The template's own variables besides the dates.
    std::function<QVariantMap(const ReportSelection&)> variables;
    QList<ReportSideSet> sideSets;
};

// A report's result: a run of the definition's query with the choices, read a
// screen at a time, with its sums; what the grid, the footer, the exports and
// the print read.
class TReport {
public:
    TReport(Database& db, ReportDefinition definition);

    static inline const QString NothingToPrint = QStringLiteral("Δεν υπάρχει τίποτα για εκτύπωση.");

    const ReportDefinition& definition() const { return m_definition; }
    Database& database() const { return m_db; }

    // Replaces the result with a run for the choices. The previous result is
    // closed first, so a refused run leaves none.
    void run(const ReportSelection& selection);
    // Closes the result (a change of mode).
    void close();
    bool isOpen() const { return m_list.isOpen(); }
    bool hasRows() const { return m_list.isExportReady(); }
    const ReportSelection& selection() const { return m_selection; }

    MasterList& list() { return m_list; }
    // A sum by its name; 0 for a closed or empty result.
    double sum(const QString& name) const;

    // Raises NothingToPrint unless the result has rows.
    void checkPrintable() const;
    // The shown columns and every row, for a workbook or a text file.
    ExportTable exportTable();

private:
    Database& m_db;
    ReportDefinition m_definition;
    MasterList m_list;
    ReportSelection m_selection;
};

// A column of amounts, shown with two decimals.
inline ListColumn AmountColumn(const QString& field, const QString& title)
{
    return ListColumn(field, title, ListColumn::Kind::Number).withDecimals(2);
}

} // namespace qv::reports
