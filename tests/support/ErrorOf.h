#pragma once

#include <QString>
#include <functional>

namespace qv::test {

// The message of the qv::Error that work raises; "(no error)" when it raises
// none. Any other exception reaches the test.
QString errorOf(const std::function<void()>& work);

} // namespace qv::test
