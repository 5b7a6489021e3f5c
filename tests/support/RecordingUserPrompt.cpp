#include "tests/support/RecordingUserPrompt.h"

namespace qv::test {

PromptButton RecordingUserPrompt::ask(const QString& text, PromptKind kind, const QList<PromptButton>& buttons,
                                      int autoCloseMs)
{
    m_shown.append({text, kind, buttons, autoCloseMs});
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    return buttons.isEmpty() ? PromptButton::Ok : buttons.first();
}

QStringList RecordingUserPrompt::texts() const
{
    QStringList list;
    for (const Shown& s : m_shown)
        list << s.text;
    return list;
}

} // namespace qv::test
