#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// What the program keeps in its home is the user's alone: the home folder and
// every folder the program makes in it are made 0700, the files the program
// writes there (company database, settings, logs, transmission archives,
// keys) 0600. Use these instead of QDir::mkpath and QFile for anything
// written into the home.

// Makes the home when missing (0700) and keeps it the user's alone: a home
// that is there already (the user made it and set QUORVANTELA_HOME,
// tools/run made it) is closed to others when it is the user's. Makes the
// folders the program counts on before anything is written into them when
// they are missing, however the home was made: Pdf, where a new company's
// mail settings look for the PDFs. The start runs it, and every folder the
// program makes in the home. False when the home cannot be made.
bool PrepareHome();

// Creates a folder with its missing parents: in the home (the home itself
// included, prepared as PrepareHome does) each level it makes is 0700, as
// MakePrivateFolder makes them;
// elsewhere (a backup folder the user chose) they get the usual rights.
// False when the folder cannot be made.
bool MakeFolder(const QString& path);

// Creates a folder and its missing parents readable by the user only (0700),
// wherever it is: for folders that only the user and the programs the user
// runs may see, also where a setting puts them outside the home (the device
// exchange folders). Folders that exist keep their rights. False when the
// folder cannot be made.
bool MakePrivateFolder(const QString& path);

// Replaces a whole file at once (a reader sees the old or the new content,
// never half), readable and writable by the user only. The folder is made
// when missing. False when the file cannot be written.
bool WritePrivateFile(const QString& path, const QByteArray& content);

// Writes a new file readable and writable by the user only, plainly: no
// temporary name and no sync, for files of which a run writes many and syncs
// them all at its end (SyncFileSystemOf). A file of that name is left alone
// (Exists). The folder is made when missing.
enum class NewFileOutcome { Written, Exists, Failed };
NewFileOutcome WriteNewPrivateFile(const QString& path, const QByteArray& content);

// Writes everything written so far on the file system that holds the path
// to disk (one syncfs for all the files of a run). False when it cannot.
bool SyncFileSystemOf(const QString& path);

// Creates an empty file readable by the user only when it does not exist yet;
// an existing file is left as it is. False when it cannot be created.
bool CreatePrivateFile(const QString& path);

// Whether anyone but the owner may read, write or run the file.
bool IsOpenToOthers(const QString& path);

} // namespace qv
