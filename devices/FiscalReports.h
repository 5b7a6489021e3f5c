#pragma once

#include "devices/TSignatureDevice.h"

namespace qv {

// The X report (the day so far) or the Z report (the daily closing) of the
// signature device: a status query first, and the report only when the
// device answers the query ("Command" "?") with return code 0. False when it
// did not, and nothing was sent. The device's errors and time-outs raise.
bool IssueFiscalReport(TSignatureDevice& device, TSignatureDevice::Command report, const QString& resultFile);

// Whether a status answer says the device is ready for a command.
bool DeviceReady(const QMap<QString, QString>& statusAnswer);

} // namespace qv
