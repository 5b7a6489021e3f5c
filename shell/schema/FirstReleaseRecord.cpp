#include "shell/schema/FirstReleaseRecord.h"

#include <QSet>
#include <algorithm>
#include <limits>

namespace qv {

namespace {

// Where the rows do not bound it: any number.
constexpr int AnyVersion = std::numeric_limits<int>::max();

} // namespace

bool FirstReleaseRecord::movedByIt(int numberBefore, const QList<TDbUpdateCommand>& programs)
{
    return numberBefore > LastCommand
           || std::none_of(programs.begin(), programs.end(),
                           [&](const TDbUpdateCommand& c) { return c.DBVersion == numberBefore; });
}

int FirstReleaseRecord::highestVersionBefore(const SchemaRecord::Contents& record,
                                             const QList<AdministratorsCommand>& administrators,
                                             const QList<TDbUpdateCommand>& programs)
{
    if (record.firstReleaseTrusted.value_or(0) > SchemaRecord::LastCommandBeforeTheRecord)
        return AnyVersion; // it trusted a DBVersion an administrator's command had moved past 70
    QSet<int> theirsBefore;
    for (const SchemaRecord::PlacedRow& row : record.administratorByPlace) {
        if (row.part == SchemaRecord::AllOfTheNumber && row.appliedAt.isNull())
            theirsBefore.insert(row.number);
    }
    // On the company it took the old file over for, the commands it moved and
    // did not count as run were numbered above DBVersion.
    int belowTheFirstNotRun = AnyVersion;
    for (const AdministratorsCommand& a : administrators) {
        if (a.numberBefore && movedByIt(*a.numberBefore, programs) && !theirsBefore.contains(a.command.DBVersion))
            belowTheFirstNotRun = std::min(belowTheFirstNotRun, *a.numberBefore - 1);
    }
    // Only there did it count any of theirs as run; on any other company
    // DBVersion was at most 70 (past it, 71 would be counted as run).
    if (!theirsBefore.isEmpty())
        return belowTheFirstNotRun;
    return std::max(belowTheFirstNotRun, SchemaRecord::LastCommandBeforeTheRecord);
}

} // namespace qv
