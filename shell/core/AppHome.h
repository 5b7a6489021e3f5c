#pragma once

#include <QDate>
#include <QString>

namespace qv {

// The folder that holds everything that stands beside the program: the
// settings files, logs, the transmission archive, PDFs, templates, data.
// $QUORVANTELA_HOME when set, else $XDG_DATA_HOME/quorvantela, else
// ~/.local/share/quorvantela.
class AppHome {
public:
    static QString path();                         // without trailing separator
    static QString filePath(const QString& name);  // path() joined with a relative name
    // Overrides the home for this process (tests); an empty text restores the rule.
    static void setOverride(const QString& folder);
};

// The home folder with a trailing separator.
QString GetExePath();

// The folder of the program's own executable, with a trailing separator: what
// the updater replaces, where companion programs are installed.
QString GetProgramFolder();
// Another program folder for this process (tests); an empty text restores it.
void SetProgramFolderOverride(const QString& folder);

// InvoiceSubmissions/<yyyy>/<m> in the home (month without leading zero), each
// level created when missing; raises qv::Error when a folder cannot be made.
QString GetSubmissionFolder(const QDate& date);

} // namespace qv
