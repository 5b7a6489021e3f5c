/*
 * Turns a qv::Error thrown by a piece of work into text a test can compare.
 */
#include "tests/support/ErrorOf.h"

#include "shell/core/Errors.h"

namespace qv::test {

QString errorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace qv::test
