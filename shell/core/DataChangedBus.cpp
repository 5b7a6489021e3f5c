/*
 * Keeps one shared bus, made on first use, and emits the broadcasts through it.
 */
#include "shell/core/DataChangedBus.h"

namespace qv {

DataChangedBus& DataChangedBus::current()
{
    static DataChangedBus bus;
    return bus;
}

void BroadcastFormMessage(int messageId) { Q_EMIT DataChangedBus::current().dataChanged(messageId); }

} // namespace qv
