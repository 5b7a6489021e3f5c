#pragma once

#include "shell/core/Errors.h"

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

namespace qv {

// The attributes of a command moved from the home's old dbupd.xml to the
// administrator's file: its number there, and the last of the program's
// commands that file held.
inline constexpr const char* NumberBeforeAttribute = "olddbversion";
inline constexpr const char* ProgramsBeforeAttribute = "oldprogramversion";

// Whether an element is named so, case aside, as the programs before read
// their upgrade files.
bool ElementNamed(const pugi::xml_node& node, const char* name);
// Whether a node is a <command> element.
bool IsCommandElement(const pugi::xml_node& node);
// A command's script as far as telling two apart goes: blanks and line ends
// as they may have been rewritten.
QString ComparableScript(const QString& sql);

// An upgrade file (the administrator's dbupd-local.xml, the home's old
// dbupd.xml) loaded for reading, named in every error it raises. It is read
// in the encoding its XML declaration names, so a command's text, and its
// checksum, is the same whatever encoding it was saved in.
class UpgradeFile {
public:
    explicit UpgradeFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }
    pugi::xml_document& doc() { return m_doc; }
    const pugi::xml_document& doc() const { return m_doc; }

    // Loads the file as the programs before read theirs (a bare & or < is
    // taken as text). Raises qv::Error naming the file when it cannot be read.
    void load();

    // The administrator's file: loaded, its commands in their root, and
    // well-formed as XML says, which the reader that loads it does not ask
    // (it takes a bare & or < as text, as the programs before took them in
    // their files). Answers the root.
    pugi::xml_node loadStrictly();

    // The <commands> element, which must hold everything, alone.
    pugi::xml_node commandsRoot() const;

    // The line a node starts on.
    int lineOf(const pugi::xml_node& node) const { return lineAt(node.offset_debug()); }

    // A command's number: its one <dbversion>, an integer.
    int numberOf(const pugi::xml_node& command) const;

    // A command's number as the programs before read it: its last <dbversion>.
    int numberAsReadBefore(const pugi::xml_node& command) const;

    // "Η εντολή <number> του αρχείου αναβάθμισης <file> <what>".
    Error commandError(int number, const QString& what) const;

private:
    int integerOf(const pugi::xml_node& command, const QString& text) const;
    int lineAt(ptrdiff_t offset) const;

    QString m_path;
    QByteArray m_bytes;
    bool m_transcoded = false;
    pugi::xml_document m_doc;
};

} // namespace qv
