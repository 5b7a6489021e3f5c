/*
 * Keeps one record for the whole process, created on first use.
 */
#include "shell/core/LastAddedCustomer.h"

namespace qv {

TLastAddedCustomer& LastAddedCustomer()
{
    static TLastAddedCustomer record;
    return record;
}

} // namespace qv
