#pragma once

#include <QString>
#include <QStringList>
#include <map>

namespace qv {
class Database;
}

namespace qv::test {

// Every row of every table of the company but the record of applied commands
// (which a command run again writes its time in), each row as the text of its
// values (a number as the shortest text that reads back as it: 78072.38 and
// 78072.37999999999 differ), sorted; by table.
using EveryRowOfTheCompany = std::map<QString, QStringList>;
EveryRowOfTheCompany EveryRow(Database& db);

// What changed between two readings, a line a row ("table before: ...",
// "table after:  ..."); empty when nothing did.
QStringList RowsChanged(const EveryRowOfTheCompany& before, const EveryRowOfTheCompany& after);

} // namespace qv::test
