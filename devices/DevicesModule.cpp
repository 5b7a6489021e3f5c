/*
 * Binds the program's fiscalReport service to the signature device: each call makes its own
 * TSboxDevice, maps X or Z to the device command and passes on that device's result file.
 */
#include "devices/DevicesModule.h"

#include "devices/FiscalReports.h"
#include "devices/TSboxDevice.h"

namespace qv {

void IssueFiscalReport(FiscalReport report)
{
    TSboxDevice device;
    IssueFiscalReport(device,
                      report == FiscalReport::X ? TSignatureDevice::Command::XReport
                                                : TSignatureDevice::Command::ZReport,
                      device.resultFile());
}

void DevicesModule::installServices(ProgramServices& services)
{
    services.fiscalReport = [](FiscalReport report) { IssueFiscalReport(report); };
}

} // namespace qv
