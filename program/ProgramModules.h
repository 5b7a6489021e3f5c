#pragma once

#include "shell/app/SubsystemModule.h"

#include <memory>
#include <vector>

namespace qv {

class WindowRegistry;

// Every subsystem's module object of the program, made and wired together in
// one place: the program's start walks them, and so does every test that
// must meet each window the main window's menus and side bar open (a
// subsystem added here is met there without being named).
class ProgramModules {
public:
    ProgramModules();
    ~ProgramModules();
    ProgramModules(const ProgramModules&) = delete;
    ProgramModules& operator=(const ProgramModules&) = delete;

    // In the order they join the program.
    const std::vector<SubsystemModule*>& all() const { return m_all; }
    // What every module offers the others.
    ProgramServices services() const;
    // Every module's windows, their factories given the shared modules.
    void registerWindows(WindowRegistry& registry, SharedModules& shared) const;

private:
    struct Modules;
    std::unique_ptr<Modules> m_modules;
    std::vector<SubsystemModule*> m_all;
};

} // namespace qv
