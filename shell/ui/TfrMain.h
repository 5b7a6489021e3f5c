#pragma once

#include "shell/app/SubsystemModule.h"
#include "shell/core/MainWindowSettings.h"

#include <QHash>
#include <QMainWindow>
#include <QTimer>
#include <QVariant>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace qv {

class MailSenderNotifier;
class TChildBaseForm;
class TGroupBar;
class TGroupBarGroup;
class WindowRegistry;

// What start-up plugs into the main window's life: the background jobs it
// starts and stops, and the automatic backup of the close.
struct TfrMainHooks {
    std::function<void()> startBackgroundJobs; // at the end of applying the settings
    std::function<void()> autoBackup;          // at close, when cfg.dat asks for it
    std::function<void()> stopBackgroundJobs;  // when the window is destroyed
    std::function<void(FiscalReport)> fiscalReport; // "Έκδοση Χ", "Έκδοση Ζ"
};

// The program's main window: the MDI frame whose menus and side bar open
// every work window and dialog, the status bar, and the close sequence.
// The windows themselves come from the WindowRegistry; an action whose window
// is not registered stays visible but disabled.
class TfrMain : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int StatusPanelCount = 6;

    explicit TfrMain(WindowRegistry& registry, QWidget* parent = nullptr);
    ~TfrMain() override;

    void setHooks(TfrMainHooks hooks);
    // Not owned; nullptr tells nobody.
    void setMailSenderNotifier(MailSenderNotifier* notifier) { m_mailSender = notifier; }

    // The company, workstation and installation settings, applied once at creation.
    void applySettings(const TfrMainSettings& settings);
    const TfrMainSettings& settings() const { return m_settings; }

    // Opens a work window of a registered class as an MDI child: a new one,
    // or with createNew false the open one of that class (and, with a tag of
    // 0 or more, of that service type) brought forward. nullptr when the class
    // is not registered.
    TChildBaseForm* ShowChild(const QString& className, int tag = -1, bool createNew = true,
                              const QVariant& argument = {});
    // The name its own place, size and state are kept under in the home between runs.
    static inline const QString PlacementName = QStringLiteral("TfrMain_placement");
    // The name a work window's size is kept under: by its class and, for the
    // windows opened per service type or kind, its tag.
    static QString WorkWindowPlacement(const QString& className, int tag);
    // The client-register window of a service type, at most one per type.
    void ShowVehiclesForm(int serviceType);

    QString Status2Text() const { return statusText(2); }
    void setStatus2Text(const QString& text);
    QString statusText(int panel) const;
    QLabel* statusPanel(int panel) const;

    // An update download is running: closing is refused meanwhile.
    void setProcessRunning(bool running) { m_processRunning = running; }
    bool processRunning() const { return m_processRunning; }
    // An update is being installed: the automatic backup is skipped.
    void setUpdating(bool updating) { m_updating = updating; }
    bool isUpdating() const { return m_updating; }

    // The one-shot timer that fires five seconds after the window is first
    // shown (the update check is connected to it).
    QTimer& Timer1() { return m_timer1; }

    QMdiArea* mdiArea() const { return m_mdi; }
    TGroupBar* groupBar() const { return m_groupBar; }
    QAction* action(const QString& name) const;
    // The class an action opens ("TfrInvoices"); empty for the others.
    QString opensClass(const QString& actionName) const;
    // The open work windows, oldest first.
    QList<TChildBaseForm*> workWindows() const;

    void tileHorizontally();
    void tileVertically();
    // Each window a title bar lower and further right than the one before,
    // each kept within the frame (made smaller where it would run past it).
    void cascade();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Opens { WorkWindow, Dialog, Own };
    struct ActionInfo {
        QString className; // what it opens
        Opens opens = Opens::Own;
        int tag = -1;
        bool createNew = true;
    };

    void createActions();
    void createMenus();
    void createSideBar();
    void createStatusBar();
    QAction* createAction(const char* name, const QString& caption, Opens opens, const QString& className = {});
    void run(QAction* action);
    void runAction(QAction* action);
    void updateActionStates();
    void setUpClientRegisterGroup();
    void openAccountStatement(int kind);
    void openProviderSubmission();
    void initialiseSeries();
    void issueFiscalReport(FiscalReport report);
    bool closeWorkWindows();
    void placeNewWindow(QMdiSubWindow* sub, int cascadeIndex, const QSize& wanted);
    void fillWindowMenu();
    void tile(Qt::Orientation orientation);

    WindowRegistry& m_registry;
    TfrMainHooks m_hooks;
    MailSenderNotifier* m_mailSender = nullptr;
    TfrMainSettings m_settings;
    bool m_processRunning = false;
    bool m_updating = false;
    bool m_shown = false;
    bool m_placementKept = false; // its place is kept as the user sets it
    bool m_closedMaximised = false; // a work window closed while maximised
    QTimer m_timer1;

    QMdiArea* m_mdi;
    TGroupBar* m_groupBar = nullptr;
    TGroupBarGroup* m_clientRegisterGroup = nullptr;
    QMenu* m_fiscalMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QList<QAction*> m_windowMenuFixed;
    QList<QLabel*> m_panels;
    QHash<QString, QAction*> m_actions;
    QHash<QAction*, ActionInfo> m_info;
};

} // namespace qv
