/*
 * Keeps factories and runners in tables by class name and hands each request to the one registered
 * under its name; every registration emits changed(), and a name or prompt not registered gives
 * nullptr, false or nullopt.
 */
#include "shell/ui/WindowRegistry.h"

#include "shell/ui/TChildBaseForm.h"

namespace qv {

// A second registration under the same name replaces the first, as QHash::insert does.
void WindowRegistry::registerWorkWindow(const QString& className, WorkWindowFactory factory)
{
    m_workWindows.insert(className, std::move(factory));
    Q_EMIT changed();
}

void WindowRegistry::registerDialog(const QString& className, DialogRunner runner)
{
    m_dialogs.insert(className, std::move(runner));
    Q_EMIT changed();
}

void WindowRegistry::registerSeriesMarkPrompt(SeriesMarkPrompt prompt)
{
    m_seriesMarkPrompt = std::move(prompt);
    Q_EMIT changed();
}

TChildBaseForm* WindowRegistry::createWorkWindow(const WorkWindowRequest& request) const
{
    auto it = m_workWindows.constFind(request.className);
    return it == m_workWindows.constEnd() ? nullptr : (*it)(request);
}

bool WindowRegistry::runDialog(const QString& className, QWidget* parent) const
{
    auto it = m_dialogs.constFind(className);
    if (it == m_dialogs.constEnd())
        return false;
    (*it)(parent);
    return true;
}

std::optional<QString> WindowRegistry::askSeriesMark(QWidget* parent) const
{
    // No prompt and a cancelled one look alike here.
    return m_seriesMarkPrompt ? m_seriesMarkPrompt(parent) : std::nullopt;
}

} // namespace qv
