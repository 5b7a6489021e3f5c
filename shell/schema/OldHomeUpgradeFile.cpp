/*
 * Moves the administrator's own commands out of the home's dbupd.xml and sets that file aside. The
 * old file is parsed, its commands are compared with the shipped ones, and those left over are
 * copied before the rename and the mark. Whether dbupd.xml still stands is what tells if there is
 * work, so a later call finds none.
 */
#include "shell/schema/OldHomeUpgradeFile.h"

#include "shell/schema/AdministratorsUpgrades.h"
#include "shell/schema/OldFileCopies.h"

#include "shell/core/AppHome.h"
#include "shell/core/Errors.h"
#include "shell/core/InstanceRegistry.h"

#include <QFile>

namespace qv {

namespace {

QString oldFile() { return AppHome::filePath(QStringLiteral("dbupd.xml")); }

} // namespace

QString OldHomeUpgradeFile::SetAsideFile() { return oldFile() + QStringLiteral(".old"); }

std::optional<QList<MovedCommand>> OldHomeUpgradeFile::takeOver(Engine engine)
{
    // Asked before the lock too, so a home without the file never waits for another instance.
    if (!QFile::exists(oldFile()))
        return std::nullopt;
    FileLock turn(OldFileLock());
    if (!QFile::exists(oldFile()))
        return std::nullopt; // another instance of the program took it over meanwhile

    UpgradeFile old(oldFile());
    old.load();
    const QList<TDbUpdateCommand> programs = ShippedDbUpdates(engine);
    const OldFileCommands found = AdministratorsCommandsOf(old, programs, engine);
    // Copied first, the file set aside after: a take-over that stops between
    // the two is done again, finding its copies.
    QList<MovedCommand> moved;
    // With none of the administrator's commands, their file is neither read nor begun; the answer
    // is then an empty list, not nullopt, as the old file was still set aside.
    if (!found.theirs.isEmpty()) {
        UpgradeFile theirs(AdministratorsUpgradeFile());
        LoadOrBeginAdministratorsFile(theirs);
        moved = CopyToAdministratorsFile(theirs, old, found, OldFileCopies::OfThisProgram, programs);
    }
    // QFile::rename does not replace an existing file, so one set aside earlier has to go first.
    QFile::remove(SetAsideFile());
    if (!QFile::rename(oldFile(), SetAsideFile()))
        throw Error(QStringLiteral("Αδυναμία μετονομασίας του αρχείου %1").arg(oldFile()));
    MarkAsTakenOver(SetAsideFile());
    return moved;
}

QString OldHomeUpgradeFile::MovedText(const QList<MovedCommand>& moved)
{
    return QStringLiteral("Οι δικές σας εντολές αναβάθμισης της βάσης δεδομένων μεταφέρθηκαν από το αρχείο dbupd.xml στο "
                          "αρχείο\r\n%1:\r\n%2\r\n"
                          "Εκεί προσθέτετε πλέον τις δικές σας εντολές: ο σταθμός εργασίας-διακομιστής εκτελεί την καθεμία "
                          "μία φορά, μετά τις εντολές του προγράμματος. Το dbupd.xml δεν διαβάζεται πια (φυλάχτηκε ως "
                          "dbupd.xml.old). Οι σταθμοί εργασίας-πελάτες δεν χρειάζονται πλέον αρχείο αναβάθμισης: "
                          "το dbupd.xml τους μπορεί να αφαιρεθεί.")
        .arg(AdministratorsUpgradeFile(), MovedLines(moved));
}

} // namespace qv
