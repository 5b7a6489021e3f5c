#pragma once

#include "shell/app/SchemaUpgrade.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace pugi {
class xml_document;
}

namespace qv {

// The administrator's own upgrade commands: <home>/dbupd-local.xml of the
// server workstation, in the form of dbupd.xml. Each runs once, after the
// program's commands, in ascending order of its number, which is the
// administrator's own (SchemaRecord keeps it apart from the program's).
QString AdministratorsUpgradeFile();
// Its commands for the engine; none when there is no such file. Raises
// qv::Error when it cannot be read.
QList<TDbUpdateCommand> AdministratorsUpgrades(Engine engine);

// A command of dbupd.xml from before, and its number in the administrator's
// file now.
struct MovedCommand {
    int before = 0;
    int now = 0;
};

// The home's dbupd.xml that programs from before this one kept: a copy of the
// commands the program that wrote it shipped, kept in place of a later
// program's when the administrator had added commands of theirs above those.
// This program reads its own commands from what it ships; the file is taken
// over once, on the server workstation, and set aside.
class OldHomeUpgradeFile {
public:
    // The file, when the home has one; raises qv::Error when it cannot be
    // read (nothing is changed then, so nothing of it is lost).
    static std::optional<OldHomeUpgradeFile> find();
    ~OldHomeUpgradeFile();
    OldHomeUpgradeFile(OldHomeUpgradeFile&&) noexcept;

    // How far the database's DBVersion tells which of the program's commands
    // ran: up to the last of them the file holds as this program ships it.
    // Past that, the program that wrote the file shipped nothing, and
    // DBVersion was moved by an administrator's command, over the program's
    // commands that came later (which then never ran).
    int programsUpTo() const { return m_programsUpTo; }
    // Copies its commands whose number this program does not ship (the
    // administrator's) to the administrator's file: one there already is not
    // copied twice, one whose number another command holds there takes the
    // number after the file's last. Raises qv::Error when the file cannot be
    // written.
    QList<MovedCommand> moveAdministratorsCommands();
    // Keeps the file as dbupd.xml.old, which nothing reads.
    void setAside();

    static QString SetAsideFile();
    static inline const QString Moved = QStringLiteral(
        "Οι δικές σας εντολές αναβάθμισης της βάσης δεδομένων μεταφέρθηκαν από το αρχείο dbupd.xml στο αρχείο\r\n"
        "%1\r\n"
        "Εκεί προσθέτετε πλέον τις δικές σας εντολές: ο σταθμός εργασίας-διακομιστής εκτελεί την καθεμία "
        "μία φορά, μετά τις εντολές του προγράμματος. Το dbupd.xml δεν διαβάζεται πια (φυλάχτηκε ως dbupd.xml.old).");

private:
    OldHomeUpgradeFile();

    std::unique_ptr<pugi::xml_document> m_administrators; // their <command> elements, as the file holds them
    int m_programsUpTo = 0;
};

} // namespace qv
