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

} // namespace qv
