/*
 * Turns the result of a report that has been run into the data its print template reads, and lays
 * the template out. PrepareReportPrint checks the result, loads the template and then has
 * ReportPrintData collect everything. The main rows come from the report's own list, without
 * running its query again, while the side sets and the company are queried at print time.
 */
#include "reports/print/ReportPrint.h"

#include "printing/ReportDataSql.h"
#include "printing/ReportLayout.h"
#include "printing/ReportTemplates.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv::reports {

namespace {

// DOYNAME comes from the joined DOYDATA table, the others from COMPANY.
const QStringList CompanyFields = {
    QStringLiteral("COMPANY"), QStringLiteral("ISACTIVE"), QStringLiteral("NAME"),     QStringLiteral("NAME2"),
    QStringLiteral("TITLE"),   QStringLiteral("ACTIVITY"), QStringLiteral("AFM"),      QStringLiteral("DOYDATA"),
    QStringLiteral("ADDRESS"), QStringLiteral("DISTRICT"), QStringLiteral("CITY"),     QStringLiteral("ZIP"),
    QStringLiteral("PHONE1"),  QStringLiteral("PHONE2"),   QStringLiteral("PHONE3"),   QStringLiteral("FAX"),
    QStringLiteral("EMAIL"),   QStringLiteral("EMAIL1"),   QStringLiteral("WEBSITE"),  QStringLiteral("Remarks"),
    QStringLiteral("DOYNAME")};

} // namespace

ReportData ReportPrintData(TReport& report)
{
    const ReportDefinition& d = report.definition();
    Database& db = report.database();
    ReportData data;

    QStringList fields;
    for (const ListColumn& c : d.spec.columns)
        fields << c.field;
    // Names and values of the sums are appended in the same order, behind the columns. The account
    // statement, with 7 columns and 3 sums, so gives 10 fields per row.
    QVariantList sums;
    for (const ReportSum& s : d.sums) {
        fields << s.name;
        sums << report.sum(s.name);
    }
    ReportDataSet& rows = data.add(ReportDataSet(d.dataSet, fields));
    // Taken by copy, since the dates are converted and the sums appended without touching the
    // report's list.
    for (QVariantList row : report.list().allRows()) {
        // Null dates stay null, as in the statement's opening row.
        for (int i = 0; i < d.spec.columns.size() && i < row.size(); ++i)
            if (d.spec.columns[i].kind == ListColumn::Kind::Date && !row[i].isNull())
                row[i] = StoredDateTime(row[i]);
        rows.addRow(row << sums);
    }

    for (const ReportSideSet& side : d.sideSets) {
        const ReportSource source = side.source(report.selection());
        data.add(ReportDataSetFromQuery(side.name, side.fields, db.exec(source.sql, source.values)));
    }
    // The LEFT JOIN keeps the company's row when its DOYDATA matches nothing.
    data.add(ReportDataSetFromQuery(QStringLiteral("MCompany"), CompanyFields,
                                    db.exec(QStringLiteral("SELECT c.*, d.DOYNAME FROM COMPANY c LEFT JOIN DOYDATA d "
                                                           "ON c.DOYDATA = d.DOYDATA WHERE c.ISACTIVE = 1"))));
    const ReportDates& dates = report.selection().dates;
    data.setVariable(QStringLiteral("prnDateFrom"), dates.firstDay());
    data.setVariable(QStringLiteral("prnDateTo"), dates.lastDay());
    if (d.variables) {
        const QVariantMap own = d.variables(report.selection());
        for (auto it = own.begin(); it != own.end(); ++it)
            data.setVariable(it.key(), it.value());
    }
    return data;
}

PreparedReport PrepareReportPrint(TReport& report)
{
    // Checked first, so that a refused result costs neither a template load nor a query.
    report.checkPrintable();
    const ReportTemplate layout = ReportTemplates::load(report.definition().templateName);
    return PrepareReport(layout, ReportPrintData(report), ReportFormat{});
}

PdfInfo ReportPdfInfo(const ReportDefinition& definition)
{
    PdfInfo info;
    info.title = definition.caption;
    info.subject = definition.pdfSubject;
    return info;
}

} // namespace qv::reports
