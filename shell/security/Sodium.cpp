/*
 * Starts libsodium; repeat calls pass, since sodium_init then answers 1, not -1.
 */
#include "shell/security/Sodium.h"

#include "shell/core/Errors.h"

#include <sodium.h>

namespace qv {

void EnsureSodium()
{
    if (sodium_init() < 0)
        throw Error(QStringLiteral("Αδυναμία αρχικοποίησης της βιβλιοθήκης κρυπτογράφησης"));
}

} // namespace qv
