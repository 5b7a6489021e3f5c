#pragma once

namespace qv {

// Readies libsodium before its first use (it may be called any number of
// times, from any thread); raises qv::Error when the library cannot start.
void EnsureSodium();

} // namespace qv
