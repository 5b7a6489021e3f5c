#pragma once

#include <QList>
#include <QString>

namespace qv {

enum class PromptKind { Information, Warning, Error, Confirmation };
enum class PromptButton { None, Ok, Yes, No, Cancel };

// Every message box and question of the program goes through the installed
// prompt: windows install the Qt one, tests a recording one with scripted
// answers. Texts are passed exactly as the program words them ("\r\n" kept).
class UserPrompt {
public:
    virtual ~UserPrompt() = default;

    // Shows text with the given buttons and answers the one chosen. With
    // autoCloseMs > 0 the box closes itself after that time (answer Cancel).
    // The default button (the one Enter presses) is defaultButton when it is
    // offered, else the box's own choice.
    virtual PromptButton ask(const QString& text, PromptKind kind, const QList<PromptButton>& buttons,
                             int autoCloseMs = 0, PromptButton defaultButton = PromptButton::None) = 0;

    void inform(const QString& text) { ask(text, PromptKind::Information, {PromptButton::Ok}); }
    void warn(const QString& text) { ask(text, PromptKind::Warning, {PromptButton::Ok}); }
    void error(const QString& text) { ask(text, PromptKind::Error, {PromptButton::Ok}); }
    bool confirm(const QString& text)
    {
        return ask(text, PromptKind::Confirmation, {PromptButton::Yes, PromptButton::No}) == PromptButton::Yes;
    }
    // A question whose Yes cannot be taken back lightly: Enter answers No.
    bool confirmDefaultNo(const QString& text)
    {
        return ask(text, PromptKind::Confirmation, {PromptButton::Yes, PromptButton::No}, 0, PromptButton::No)
               == PromptButton::Yes;
    }

    // A box that gives the user a line to copy whole, such as a command to
    // type in a terminal: the text says what it is for, and the line stands
    // under it, on one line of its own, selectable and copied with Ctrl+C.
    // Its one button is OK.
    virtual void showLineToCopy(const QString& text, PromptKind kind, const QString& line) = 0;

    static UserPrompt& current();
    // nullptr restores the fallback, which prints to stderr and answers the
    // most cautious button offered (Cancel, then No, then the first).
    static void install(UserPrompt* prompt);
};

class ScopedUserPrompt {
public:
    explicit ScopedUserPrompt(UserPrompt& prompt) : m_previous(&UserPrompt::current()) { UserPrompt::install(&prompt); }
    ~ScopedUserPrompt() { UserPrompt::install(m_previous); }
    ScopedUserPrompt(const ScopedUserPrompt&) = delete;
    ScopedUserPrompt& operator=(const ScopedUserPrompt&) = delete;

private:
    UserPrompt* m_previous;
};

} // namespace qv
