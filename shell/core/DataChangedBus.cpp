#include "shell/core/DataChangedBus.h"

namespace qv {

DataChangedBus& DataChangedBus::instance()
{
    static DataChangedBus bus;
    return bus;
}

void BroadcastFormMessage(int messageId) { Q_EMIT DataChangedBus::instance().dataChanged(messageId); }

} // namespace qv
