/*
 * Turns a caught exception into an error box, or into nothing for an Abort, and lets a long call
 * run through a given runner or directly on the caller's thread.
 */
#include "shell/core/Async.h"

#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"

namespace qv {

void ReportUnhandledException(std::exception_ptr error, const QString& after)
{
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const Abort&) {
        // Silent by design.
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorBoxText(e, after));
    } catch (...) {
        UserPrompt::current().error(errorBoxText(QStringLiteral("Άγνωστο σφάλμα"), after));
    }
}

void RunOutsideCall(const OutsideCallRunner& runner, const std::function<void()>& call)
{
    if (runner)
        runner(call);
    else
        call();
}

OutsideCallRunner WhileWindowsPaint()
{
    return [](const std::function<void()>& call) {
        // Await returns only after the pool task has ended, so the reference to call stays valid.
        Async::Await<bool>([&call] {
            call();
            return true;
        });
    };
}

} // namespace qv
