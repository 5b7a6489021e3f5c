#pragma once

// The program as its start puts it on the laptop's screen: every subsystem's
// windows registered over the company's database and shared data module, the
// main window shown with the settings the company keeps.
#include "program/ProgramModules.h"
#include "shell/app/MainWindowSettingsReader.h"
#include "shell/app/SubsystemModule.h"
#include "shell/app/TDmMain.h"
#include "shell/ui/TfrMain.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/support/LaptopScreenshot.h"

#include <QApplication>
#include <memory>

namespace qv::test {

class ProgramOnTheLaptop {
public:
    // Started anew each time (the walk starts it again for a first start's
    // placements); what was started before is put away first.
    TfrMain& start(Database& db, TDmMain& dm)
    {
        stop();
        m_modules = std::make_unique<ProgramModules>();
        m_shared = std::make_unique<Shared>(db, dm, m_modules->services());
        m_registry = std::make_unique<WindowRegistry>();
        m_modules->registerWindows(*m_registry, *m_shared);
        m_frame = std::make_unique<TfrMain>(*m_registry);
        m_frame->setScreen(LaptopScreen());
        m_frame->applySettings(ReadMainWindowSettings(db, dm));
        m_frame->show();
        QApplication::processEvents();
        return *m_frame;
    }
    // The main window first, then what its windows were made over.
    void stop()
    {
        m_frame.reset();
        m_registry.reset();
        m_shared.reset();
        m_modules.reset();
    }
    ~ProgramOnTheLaptop() { stop(); }

    TfrMain* frame() const { return m_frame.get(); }
    TfrMain* operator->() const { return m_frame.get(); }
    SharedModules& shared() const { return *m_shared; }

private:
    class Shared : public SharedModules {
    public:
        Shared(Database& db, TDmMain& dm, ProgramServices services) : m_db(db), m_dm(dm), m_services(std::move(services)) {}
        Database& database() override { return m_db; }
        TDmMain& dmMain() override { return m_dm; }
        TRegisterClients* registerClients() override { return m_services.registerClients; }
        void addEditorServices(TNewInvFlowServices& flow) override
        {
            if (m_services.editorServices)
                m_services.editorServices(flow, *this);
        }

    private:
        Database& m_db;
        TDmMain& m_dm;
        ProgramServices m_services;
    };

    std::unique_ptr<ProgramModules> m_modules;
    std::unique_ptr<Shared> m_shared;
    std::unique_ptr<WindowRegistry> m_registry;
    std::unique_ptr<TfrMain> m_frame;
};

} // namespace qv::test
