#include "reports/Report.h"

#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"

namespace qv::reports {

namespace {

ListSpec WithSums(ListSpec spec, const QList<ReportSum>& sums)
{
    spec.totals.clear();
    for (const ReportSum& s : sums)
        if (!spec.totals.contains(s.field))
            spec.totals << s.field;
    return spec;
}

} // namespace

TReport::TReport(Database& db, ReportDefinition definition)
    : m_db(db), m_definition(std::move(definition)), m_list(db, WithSums(m_definition.spec, m_definition.sums))
{
}

void TReport::run(const ReportSelection& selection)
{
    m_list.close();
    const ReportSource source = m_definition.source(m_db, selection);
    // Evaluated once: the count, the sums, every page, the print and the
    // exports read the run's rows from its temporary table.
    m_list.setSource(QStringLiteral("(%1) r").arg(source.sql), source.values, MasterList::SourceRead::Kept);
    m_list.resetOrder(); // a new result comes in the query's order and opens
    m_selection = selection;
    if (m_list.rowCount() > 0)
        return;
    switch (m_definition.onEmpty) {
    case EmptyRun::Shown:
        break;
    case EmptyRun::Refused:
        m_list.close();
        throw Error(NothingToPrint);
    case EmptyRun::Told:
        UserPrompt::current().inform(m_definition.emptyText);
        break;
    }
}

void TReport::close() { m_list.close(); }

double TReport::sum(const QString& name) const
{
    for (const ReportSum& s : m_definition.sums)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return m_list.total(s.field);
    return 0;
}

void TReport::checkPrintable() const
{
    if (!hasRows())
        throw Error(NothingToPrint);
}

ExportTable TReport::exportTable() { return ExportRows(m_list); }

} // namespace qv::reports
