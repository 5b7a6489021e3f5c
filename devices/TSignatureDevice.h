#pragma once

#include <QMap>
#include <QString>

namespace qv {

// The exchange with the driver program of the fiscal signature device of
// type B through its folder (command file, result file of name=value lines).
// TSboxDevice (devices/TSboxDevice.h) is the program's; the print module asks
// it for the status and for the signature of a captured print, the main
// window for the X and Z reports.
class TSignatureDevice {
public:
    enum class Command { ZReport = 0, XReport = 1, Sign = 2, Status = 3 };
    virtual ~TSignatureDevice() = default;
    // The reply's name=value lines ("Command", "ReturnCode", "SlipSignature");
    // raises qv::Error with the device's texts on its errors and time-outs.
    // dataFile (sign only) and resultFile are full paths.
    virtual QMap<QString, QString> SboxExecute(Command command, const QString& dataFile, bool convert928,
                                               const QString& resultFile) = 0;
};

} // namespace qv
