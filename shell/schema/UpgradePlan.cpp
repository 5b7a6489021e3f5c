#include "shell/schema/UpgradePlan.h"

#include "shell/schema/FirstReleaseRecord.h"

#include <QMap>
#include <QStringList>
#include <QSet>
#include <algorithm>

namespace qv {

namespace {

// The administrator's commands due, the upkeep learning what ran before and
// what changed: see PlanUpgrade.
void planAdministrators(const SchemaRecord::Contents& record, const QList<AdministratorsCommand>& administrators,
                        std::optional<int> versionBefore, UpgradePlan& plan)
{
    QMap<int, QList<const AdministratorsCommand*>> byNumber; // file order within a number
    for (const AdministratorsCommand& a : administrators)
        byNumber[a.command.DBVersion].append(&a);

    QSet<CommandKey> recorded;
    for (auto entry = record.administrator.constBegin(); entry != record.administrator.constEnd(); ++entry)
        recorded.insert(entry.key());
    // Rows of older forms, known by their place: the command there now.
    QHash<int, int> goneByPlace;
    for (const SchemaRecord::PlacedRow& row : record.administratorByPlace) {
        const QList<const AdministratorsCommand*> there = byNumber.value(row.number);
        QList<CommandKey> keys;
        for (qsizetype i = 0; i < there.size(); ++i) {
            if (row.part == SchemaRecord::AllOfTheNumber || row.part == i)
                keys << there[i]->key();
        }
        if (keys.isEmpty()) {
            ++goneByPlace[row.number];
            continue;
        }
        plan.upkeep.keyedByText.append({row, keys});
        for (const CommandKey& key : keys)
            recorded.insert(key);
    }

    for (auto number = byNumber.constBegin(); number != byNumber.constEnd(); ++number) {
        QSet<QString> inFile;
        QList<const AdministratorsCommand*> unrecorded;
        for (const AdministratorsCommand* a : number.value()) {
            if (inFile.contains(a->checksum))
                continue; // the same command written twice
            inFile.insert(a->checksum);
            if (recorded.contains(a->key()) || record.textChanged.contains(a->key()))
                continue;
            if (versionBefore && a->ranBefore(*versionBefore)) {
                plan.upkeep.ranBefore << a->key();
                recorded.insert(a->key());
                continue;
            }
            unrecorded << a;
        }
        // Each command of the number that ran and is gone from the file is
        // one whose text changed, unless that change was told already.
        qsizetype changed = goneByPlace.value(number.key());
        for (const CommandKey& key : recorded) {
            if (key.number == number.key() && !inFile.contains(key.checksum))
                ++changed;
        }
        for (const CommandKey& key : record.textChanged) {
            if (key.number == number.key() && inFile.contains(key.checksum))
                --changed;
        }
        if (changed > 0 && unrecorded.size() > changed) {
            // Which of them are the changed ones nothing tells: none runs.
            ChangedNumber ambiguous{number.key(), {}};
            for (const AdministratorsCommand* a : unrecorded)
                ambiguous.lines << a->line;
            plan.ambiguous << ambiguous;
            continue;
        }
        for (const AdministratorsCommand* a : unrecorded) {
            if (changed > 0)
                plan.upkeep.textChanged << a->key();
            else if (!plan.ambiguous.isEmpty())
                ++plan.waiting;
            else
                plan.administrators.append({a->key(), a->command.SQLCmd, std::nullopt});
        }
    }
}

} // namespace

QList<PlannedCommand> ProgramCommandsKeyed(const QList<TDbUpdateCommand>& commands)
{
    QList<PlannedCommand> keyed;
    for (const TDbUpdateCommand& c : commands) {
        const bool again = !keyed.isEmpty() && keyed.last().key.number == c.DBVersion;
        keyed.append({{c.DBVersion, again ? keyed.last().key.part + 1 : 0, QString()}, c.SQLCmd, {}});
    }
    return keyed;
}

bool RecordUpkeep::isEmpty() const
{
    return !makeRecord && !keepOlderProgramsOut && !versionBefore && ranBefore.isEmpty()
           && keyedByText.isEmpty() && textChanged.isEmpty();
}

void RecordUpkeep::writeTo(SchemaRecord& record) const
{
    if (makeRecord)
        record.makeWithVersionBefore();
    if (versionBefore)
        record.versionBefore(*versionBefore);
    record.ranBefore(ranBefore);
    for (const auto& [row, keys] : keyedByText)
        record.keyByText(row, keys);
    for (const CommandKey& key : textChanged)
        record.textChanged(key);
}

UpgradePlan PlanUpgrade(const UpgradeFacts& facts)
{
    const SchemaRecord::Contents& record = facts.record;
    UpgradePlan plan;
    plan.upkeep.makeRecord = !record.exists;
    plan.upkeep.keepOlderProgramsOut = facts.version != SchemaRecord::VersionPastEveryFile;

    // DBVersion when the record was made (now, where it is made now); on a
    // company of the record's first release, the highest it may have had,
    // once the administrator's file tells it.
    std::optional<int> versionBefore = record.exists ? record.versionBefore : std::optional<int>(facts.version);
    if (!versionBefore && record.firstReleaseTrusted && facts.administrators) {
        versionBefore = FirstReleaseRecord::highestVersionBefore(record, *facts.administrators, facts.programs);
        plan.upkeep.versionBefore = versionBefore;
    }

    // Only the record proves that a program's command ran: one without a
    // time there runs, whatever DBVersion says (a command of the
    // administrator's may have moved it past one that never ran).
    for (PlannedCommand& command : ProgramCommandsKeyed(facts.programs)) {
        const auto entry = record.program.constFind(command.key);
        if (entry != record.program.constEnd() && !entry->isNull())
            continue;
        if (entry != record.program.constEnd())
            command.entry = *entry;
        plan.programs.append(command);
    }

    if (facts.administrators)
        planAdministrators(record, *facts.administrators, versionBefore, plan);
    return plan;
}

namespace {

// A number and the lines of its texts, a line each: "- αριθμός 5: γραμμές 3, 9".
QString changedNumberLines(const QList<ChangedNumber>& numbers)
{
    QStringList lines;
    for (const ChangedNumber& n : numbers) {
        QStringList at;
        for (const int line : n.lines)
            at << QString::number(line);
        lines << QStringLiteral("- αριθμός %1: %2 %3")
                     .arg(QString::number(n.number), at.size() == 1 ? QStringLiteral("γραμμή") : QStringLiteral("γραμμές"),
                          at.join(QStringLiteral(", ")));
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

QString TextChangedText(const QList<ChangedNumber>& numbers)
{
    return QStringLiteral("Εντολές του αρχείου αναβάθμισης %1 δεν εκτελούνται: ο αριθμός τους ανήκει σε εντολή που "
                          "εκτελέστηκε και το κείμενό της δεν υπάρχει πια στο αρχείο, και λογίζονται ως εκείνη, με το "
                          "κείμενο αλλαγμένο:\r\n%2\r\n"
                          "Αν κάποια είναι νέα εντολή (όπως όταν ένας αριθμός ξαναχρησιμοποιείται αφού διαγράφηκε η "
                          "εντολή του), γράψτε τη με νέο αριθμό, μετά τον τελευταίο σας, στο τέλος του αρχείου: τότε "
                          "εκτελείται.")
        .arg(AdministratorsUpgradeFile(), changedNumberLines(numbers));
}

QString AmbiguousNumbersText(const QList<ChangedNumber>& numbers, bool laterWait)
{
    return QStringLiteral("Εντολές του αρχείου αναβάθμισης %1 δεν εκτελούνται: ο αριθμός τους ανήκει σε εντολή που "
                          "εκτελέστηκε και το κείμενό της δεν υπάρχει πια στο αρχείο, και δεν φαίνεται ποια από αυτές "
                          "είναι εκείνη, με το κείμενο αλλαγμένο:\r\n%2\r\n"
                          "Αφήστε τον αριθμό μόνο στην εντολή που εκτελέστηκε (σε όσες εκτελέστηκαν), με το κείμενο "
                          "αλλαγμένο: λογίζεται ως εκτελεσμένη και δεν εκτελείται ξανά. Κάθε άλλη γράψτε τη με νέο "
                          "αριθμό, μετά τον τελευταίο σας, στο τέλος του αρχείου: τότε εκτελείται.%3")
        .arg(AdministratorsUpgradeFile(), changedNumberLines(numbers),
             laterWait ? QStringLiteral("\r\nΩς τότε δεν εκτελούνται ούτε οι εντολές σας με μεγαλύτερο αριθμό.") : QString());
}

} // namespace qv
