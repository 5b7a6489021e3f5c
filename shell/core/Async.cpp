#include "shell/core/Async.h"

#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"

namespace qv {

void ReportUnhandledException(std::exception_ptr error)
{
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const Abort&) {
        // Silent by design.
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
    } catch (...) {
        UserPrompt::current().error(QStringLiteral("Άγνωστο σφάλμα"));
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
        Async::Await<bool>([&call] {
            call();
            return true;
        });
    };
}

} // namespace qv
