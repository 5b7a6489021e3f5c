#pragma once

#include <QString>

class QWidget;

namespace qv {

// Where the program's file dialogs open: in the home's folder for what they
// save (the PDFs in <home>/Pdf, the backups in theirs) or else in the user's
// documents folder, never in the folder the program happened to start from.

// The user's documents folder (the user's home when there is none).
QString DocumentsFolder();
// The home's folder of the PDFs the program writes (<home>/Pdf), made when missing.
QString HomePdfFolder();
// What a file dialog starts on: a bare name proposed goes into the folder, a
// path is kept as it is; no name gives the folder itself.
QString FileDialogStart(const QString& folder, const QString& proposed);

// The save dialog; empty when the user cancelled. With a default suffix the
// dialog ends a name typed without a dot in it (and asks before it overwrites
// the file of the ended name).
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& folder, const QString& proposed,
                        const QString& filter, const QString& defaultSuffix = {});
// The path ending in the ending (".pdf", in any case), as it is or with the
// ending added; empty stays empty.
QString WithFileEnding(const QString& path, const QString& ending);
// What a save dialog (or a test's chooser in its place) answered, ending in
// the ending: a name typed without it gets it, and a file of that name, which
// nobody was asked about yet, is replaced only after the user agrees
// (ReplaceFileQuestion). Empty for a cancel or a "no".
QString EndedSaveFileName(const QString& chosen, const QString& ending);
inline const QString ReplaceFileQuestion = QStringLiteral("Το αρχείο %1 υπάρχει ήδη.\r\nΝα αντικατασταθεί ;");
// The name a save dialog proposes: the base with the ending, or none for no base
// (never a bare ".xlsx").
QString ProposedFileName(const QString& base, const QString& ending);

// The open dialog; empty when the user cancelled.
QString AskOpenFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter);

} // namespace qv
