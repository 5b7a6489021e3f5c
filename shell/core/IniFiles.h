#pragma once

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

// One INI file. Sections and keys are found without regard to case, as the
// files were always read; a relative file name lies in the home folder.
class IniFile {
public:
    explicit IniFile(const QString& fileName);

    const QString& path() const { return m_path; }
    bool exists() const;
    bool hasSection(const QString& section) const;
    std::optional<QString> value(const QString& section, const QString& key) const;
    // Every name=value pair of a section; nothing when the section is absent.
    std::optional<QMap<QString, QString>> section(const QString& section) const;

    QString readString(const QString& section, const QString& key, const QString& fallback) const;
    // A missing key or a value that is not a whole number gives the fallback.
    int readInteger(const QString& section, const QString& key, int fallback) const;
    // Strict form: nothing when missing or not a whole number.
    std::optional<int> integer(const QString& section, const QString& key) const;

    bool write(const QString& section, const QString& key, const QString& value);
    bool remove(const QString& section, const QString& key);

private:
    QString m_path;
};

std::optional<QMap<QString, QString>> ReadDbConnectSettings();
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
