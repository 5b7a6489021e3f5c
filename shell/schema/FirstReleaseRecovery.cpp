/*
 * Brings back, once, old upgrade commands that an earlier take-over had left out of the
 * administrator's file. recover copies what is due from the old file that was set aside and then
 * marks that file, so later starts stop at the first check; RecoveredText turns the returned list
 * into the message for the administrator.
 */
#include "shell/schema/FirstReleaseRecovery.h"

#include "shell/schema/AdministratorsUpgrades.h"
#include "shell/schema/OldFileCopies.h"

#include "shell/core/InstanceRegistry.h"

#include <QFile>

namespace qv {

std::optional<QList<MovedCommand>> FirstReleaseRecovery::recover(Engine engine)
{
    const QString setAside = OldHomeUpgradeFile::SetAsideFile();
    // Looked at without the lock, so a start with nothing to recover does not wait for another
    // instance.
    if (!QFile::exists(setAside) || MarkedAsTakenOver(setAside))
        return std::nullopt;
    FileLock turn(OldFileLock());
    if (MarkedAsTakenOver(setAside))
        return std::nullopt; // another instance of the program did it meanwhile
    UpgradeFile theirs(AdministratorsUpgradeFile());
    LoadOrBeginAdministratorsFile(theirs);
    std::optional<QList<MovedCommand>> recovered;
    const auto anyNumbered = [&] {
        for (pugi::xml_node command : theirs.commandsRoot().children()) {
            if (IsCommandElement(command) && HasNumberBefore(command))
                return true;
        }
        return false;
    };
    // Numbers there: this program's take-over (before it marked the files it
    // set aside) or this recovery was here.
    if (!anyNumbered()) {
        UpgradeFile old(setAside);
        old.load();
        const QList<TDbUpdateCommand> programs = ShippedDbUpdates(engine);
        const OldFileCommands found = AdministratorsCommandsOf(old, programs, engine);
        if (!found.theirs.isEmpty())
            recovered = CopyToAdministratorsFile(theirs, old, found, OldFileCopies::AlsoOfTheFirstRelease, programs);
    }
    // Marked last, and also when nothing was found: a copy that throws leaves the file unmarked
    // for the next start to try again.
    MarkAsTakenOver(setAside);
    // An empty list becomes nullopt, so a returned list has at least one command to tell of.
    if (recovered && recovered->isEmpty())
        return std::nullopt;
    return recovered;
}

QString FirstReleaseRecovery::RecoveredText(const QList<MovedCommand>& recovered)
{
    return QStringLiteral("Εντολές αναβάθμισης της βάσης δεδομένων που είχατε προσθέσει στο παλιό αρχείο dbupd.xml με "
                          "αριθμό εντολής του προγράμματος είχαν παραλειφθεί κατά τη μεταφορά τους από την προηγούμενη "
                          "έκδοση. Προστέθηκαν τώρα από το dbupd.xml.old στο αρχείο\r\n%1:\r\n%2\r\n"
                          "Καθεμία εκτελείται μία φορά σε κάθε εταιρεία όπου δεν είχε εκτελεστεί. Σε εταιρεία που "
                          "αναβάθμισε η προηγούμενη έκδοση, όπου δεν φαίνεται αν είχε εκτελεστεί, λογίζεται ως "
                          "εκτελεσμένη: αν εκεί δεν είχε εκτελεστεί, προσθέστε τη ξανά με νέο αριθμό.")
        .arg(AdministratorsUpgradeFile(), MovedLines(recovered));
}

} // namespace qv
