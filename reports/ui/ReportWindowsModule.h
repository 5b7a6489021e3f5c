#pragma once

#include "shell/app/SubsystemModule.h"

#include <QStringList>
#include <QVariant>

namespace qv::reports {

class TReportWindow;

// The report windows by class name ("TfrSalesCustm", ...).
QStringList ReportWindowClasses();
// A new report window of the class; argument: the statement's kind. nullptr
// for a class that is no report window.
TReportWindow* CreateReportWindow(Database& db, const QString& className, const QVariant& argument = {});

// The reports in the main window: every report window, a new one per click.
class ReportWindowsModule : public SubsystemModule {
public:
    void registerWindows(WindowRegistry& registry, SharedModules& shared) override;
};

} // namespace qv::reports
