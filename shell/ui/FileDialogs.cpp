/*
 * Chooses the folders and names that file dialogs start from, runs the dialogs, and completes the
 * chosen name. A proposed name goes through FileDialogStart into the dialog; an answer can then go
 * through EndedSaveFileName, which adds a missing ending. An empty string means "no file" all
 * along the way.
 */
#include "shell/ui/FileDialogs.h"

#include "shell/core/AppHome.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/UserPrompt.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace qv {

QString DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString HomePdfFolder()
{
    const QString folder = AppHome::filePath(QStringLiteral("Pdf"));
    MakeFolder(folder);
    return folder;
}

QString FileDialogStart(const QString& folder, const QString& proposed)
{
    if (proposed.isEmpty())
        return folder;
    if (QFileInfo(proposed).isAbsolute())
        return proposed;
    return QDir(folder).filePath(proposed);
}

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& folder, const QString& proposed,
                        const QString& filter, const QString& defaultSuffix)
{
    // The static getSaveFileName takes no default suffix, so a dialog object is needed once there
    // is one.
    if (defaultSuffix.isEmpty())
        return QFileDialog::getSaveFileName(parent, title, FileDialogStart(folder, proposed), filter);
    QFileDialog dialog(parent, title, FileDialogStart(folder, proposed), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString WithFileEnding(const QString& path, const QString& ending)
{
    if (path.isEmpty() || path.endsWith(ending, Qt::CaseInsensitive))
        return path;
    return path + ending;
}

QString EndedSaveFileName(const QString& chosen, const QString& ending)
{
    // For ".pdf", "report" becomes "report.pdf", a name that may need the question below.
    // "report.PDF" stays as chosen, and so does the empty string of a cancel, so neither leads to
    // a second question.
    const QString ended = WithFileEnding(chosen, ending);
    // The dialog asked about the name as typed; the ended one is another file.
    if (ended != chosen && QFileInfo::exists(ended) && !UserPrompt::current().confirm(ReplaceFileQuestion.arg(ended)))
        return {};
    return ended;
}

QString ProposedFileName(const QString& base, const QString& ending)
{
    return base.isEmpty() ? QString() : WithFileEnding(base, ending);
}

QString AskOpenFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

} // namespace qv
