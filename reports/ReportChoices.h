#pragma once

#include <QList>
#include <QString>

namespace qv {
class Database;
}

namespace qv::reports {

// An entry of a report's choice list: the key it carries and its text.
struct ReportChoice {
    int id = 0;
    QString text;
};

// The active series as "(SeriesID-SeriesCode) SeriesName", in the database's order.
QList<ReportChoice> SeriesChoices(Database& db);
// The materials of a type (0 all, 1 goods, 2 services), active or not, by
// description; the text is the description.
QList<ReportChoice> MaterialChoices(Database& db, int type);

} // namespace qv::reports
