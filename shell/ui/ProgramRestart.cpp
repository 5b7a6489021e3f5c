#include "shell/ui/ProgramRestart.h"

#include "shell/core/AppHome.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/Processes.h"
#include "shell/core/UserPrompt.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

namespace qv {

namespace {

bool g_restartRequested = false;
QString g_programOverride;

QString programToRestart()
{
    return g_programOverride.isEmpty() ? QCoreApplication::applicationFilePath() : g_programOverride;
}

// A word as a shell reads it back whole: quoted unless it is plain.
QString shellWord(QString word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./=:,+-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    return QLatin1Char('\'') + word.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// The command as a user types it in a terminal: the home this run used
// named, so that it opens the same company whatever the terminal's own
// environment says.
QString commandLine(const QStringList& arguments)
{
    QStringList words{QStringLiteral("QUORVANTELA_HOME=") + shellWord(QFileInfo(AppHome::path()).absoluteFilePath())};
    for (const QString& word : QStringList{programToRestart()} + arguments)
        words << shellWord(word);
    return words.join(QLatin1Char(' '));
}

} // namespace

void RestartProgramFrom(QWidget* from)
{
    QPointer<QWidget> main = from->window();
    QTimer::singleShot(0, main.data(), [main] {
        if (main && main->isVisible() && main->close())
            g_restartRequested = true;
    });
}

bool ProgramRestartRequested() { return g_restartRequested; }

bool StartProgramAgain(const QStringList& arguments)
{
    // A standard error file that cannot be opened fails the whole start, so
    // the log and its folder are made first, private; without them the new
    // run starts all the same, its standard error going nowhere.
    QString log = AppHome::filePath(QStringLiteral("log/restart.log"));
    if (CreatePrivateFile(log))
        QFile::setPermissions(log, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    else
        log.clear();
    return StartDetached(programToRestart(), arguments, log).has_value();
}

void RestartWhenRequested(const QStringList& arguments)
{
    if (!g_restartRequested)
        return;
    g_restartRequested = false;
    if (!StartProgramAgain(arguments))
        UserPrompt::current().showLineToCopy(RestartFailed, PromptKind::Error, commandLine(arguments));
}

void SetProgramToRestartOverride(const QString& program) { g_programOverride = program; }

} // namespace qv
