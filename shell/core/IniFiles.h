#pragma once

#include "shell/core/Errors.h"

#include <QMap>
#include <QString>
#include <optional>

namespace qv {

// The settings files of the home folder: cSr.dat (connection and start-up),
// RgRw.dat (workstation role and version), cfg.dat (style and backup).
namespace SettingsFile {
inline const QString Connection = QStringLiteral("cSr.dat");
inline const QString Workstation = QStringLiteral("RgRw.dat");
inline const QString Config = QStringLiteral("cfg.dat");
} // namespace SettingsFile

// The text of one INI file, read line by line. Sections and keys are found
// without regard to case; a value is the text after the first "=" without its
// surrounding blanks, kept as written ("acme;prod" stays whole, quotes and
// commas are no syntax). Lines starting with ";" or "#" are comments. Where a
// section or a key appears twice, the first one counts. Writing changes only
// the line of the key, so comments, order and the line ends stay.
class IniDocument {
public:
    static IniDocument parse(const QByteArray& bytes); // UTF-8, with or without a byte-order mark
    QByteArray toBytes() const;

    bool hasSection(const QString& section) const;
    std::optional<QString> value(const QString& section, const QString& key) const;
    std::optional<QMap<QString, QString>> section(const QString& section) const;

    // False for a value or key that a line cannot hold (a line end, or a key
    // with "=" or starting with "[", ";" or "#").
    bool set(const QString& section, const QString& key, const QString& value);
    void remove(const QString& section, const QString& key);

private:
    struct Line {
        QString text;
        enum Kind { Other, Section, Pair } kind = Other;
        QString name; // the section's name or the pair's key
        QString value;
    };
    static Line parseLine(const QString& text);
    qsizetype sectionAt(const QString& section) const; // the header's line, -1 when absent
    qsizetype pairAt(qsizetype header, const QString& key) const;
    qsizetype sectionEnd(qsizetype header) const;

    QList<Line> m_lines;
    QByteArray m_newline = "\n";
    bool m_bom = false;
};

// A settings file that exists but cannot be read as it stands (above
// IniFile::MaxBytes, or not open to this user): work that would otherwise
// fall back to the defaults it cannot vouch for stops with this.
class UnreadableSettingsError : public Error {
public:
    using Error::Error;
};

// One INI file of the home folder (or an absolute path), read afresh on every
// call, so a change made by another process (the updater, for one) is seen at
// once. A file above MaxBytes is not read (a warning goes to the daily log)
// and not written. A value that should be a number and is not one gives the
// fallback and a warning in the daily log.
class IniFile {
public:
    static constexpr qsizetype MaxBytes = 256 * 1024;

    explicit IniFile(const QString& fileName);

    const QString& path() const { return m_path; }
    bool exists() const;
    // False for a file that exists but is above MaxBytes or cannot be opened
    // (its settings would silently be the defaults); a missing file is read
    // as holding none.
    bool readable() const;
    // Raises UnreadableSettingsError (Unreadable with the path) when not readable().
    void requireReadable() const;

    static inline const QString Unreadable = QStringLiteral(
        "Το αρχείο ρυθμίσεων %1 δεν διαβάζεται (είναι μεγαλύτερο από %2 bytes ή δεν επιτρέπεται η ανάγνωσή του).\r\n"
        "Η εργασία σταματά, ώστε οι κωδικοί να μη σταλούν σε διεύθυνση που δεν έχετε ορίσει. "
        "Διορθώστε το αρχείο και δοκιμάστε ξανά.");
    bool hasSection(const QString& section) const;
    std::optional<QString> value(const QString& section, const QString& key) const;
    // Every name=value pair of a section; nothing when the section is absent.
    std::optional<QMap<QString, QString>> section(const QString& section) const;

    QString readString(const QString& section, const QString& key, const QString& fallback) const;
    // A missing key or a value that is not a whole number gives the fallback.
    int readInteger(const QString& section, const QString& key, int fallback) const;
    // Strict form: nothing when missing or not a whole number.
    std::optional<int> integer(const QString& section, const QString& key) const;

    // The file is replaced whole and kept readable by the user only.
    bool write(const QString& section, const QString& key, const QString& value);
    bool remove(const QString& section, const QString& key);

private:
    std::optional<IniDocument> load() const; // nothing when the file is too large or unreadable
    IniDocument read() const;                // an empty document in those cases
    bool save(const IniDocument& doc) const;

    QString m_path;
};

std::optional<QMap<QString, QString>> ReadDbConnectSettings();
// A value of a section's pairs, the key found without regard to case, trimmed;
// empty when missing.
QString PairValue(const QMap<QString, QString>& pairs, const QString& key);
int ReadCsrInteger(const QString& section, const QString& key, int fallback);
int ReadIniInteger(const QString& section, const QString& key, const QString& fileName, int fallback);
QString ReadIniString(const QString& section, const QString& key, const QString& fileName,
                      const QString& fallback);
bool WriteIniInteger(const QString& section, const QString& key, const QString& fileName, int value);
bool WriteIniString(const QString& section, const QString& key, const QString& fileName,
                    const QString& value);

// cfg.dat [Config] SelectedTheme, "Windows" when missing.
bool SaveSelectedTheme(const QString& name);
QString LoadSelectedTheme();

} // namespace qv
