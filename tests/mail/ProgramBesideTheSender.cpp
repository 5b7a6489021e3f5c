// The program as a shop starts it beside the mail sender, in a process of its
// own: its start over the home's settings (QUORVANTELA_HOME), the company made
// when missing, the main window shown (offscreen). It says "shown" on its
// output once the main window shows; a line "close" on its input closes the
// main window as the user does, and the program ends as it does then. What it
// is asked and told goes to the standard error, each question answered Yes.
#include "shell/core/Clock.h"
#include "shell/core/UserPrompt.h"
#include "shell/ui/ProgramStart.h"
#include "shell/ui/WindowRegistry.h"

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

using namespace qv;

namespace {

class AnsweringYes : public UserPrompt {
public:
    PromptButton ask(const QString& text, PromptKind, const QList<PromptButton>& buttons, int,
                     PromptButton) override
    {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return buttons.contains(PromptButton::Yes) ? PromptButton::Yes : buttons.value(0, PromptButton::Ok);
    }
    void showLineToCopy(const QString& text, PromptKind, const QString& line) override
    {
        std::fprintf(stderr, "%s %s\n", text.toUtf8().constData(), line.toUtf8().constData());
    }
};

} // namespace

int main(int argc, char** argv)
{
    SettleLocalTimeZone();
    QApplication app(argc, argv);
    AnsweringYes prompt;
    ScopedUserPrompt answering(prompt);

    int rc = 1;
    {
        WindowRegistry registry;
        TProgram program(registry, {}, app.arguments());
        if (!program.start())
            return 2;
        std::printf("shown\n");
        std::fflush(stdout);
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QByteArray said;
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
            char buffer[64];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                input.setEnabled(false); // the test is gone: the program stays until it is ended
                return;
            }
            said.append(buffer, n);
            if (said.contains("close\n"))
                program.mainWindow()->close();
        });
        rc = app.exec();
        program.shutdown();
    }
    std::printf("ended\n");
    return rc;
}
