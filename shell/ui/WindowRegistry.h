#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

namespace qv {

class TChildBaseForm;

// What the main window asks of a work-window factory.
struct WorkWindowRequest {
    QString className; // the registered class name
    int tag = -1;      // the service type of a client-register window, else -1
    QVariant argument; // TfrCustmMoves: kind 0 customers, 1 suppliers
};

// Builds a work window (without parent; the main window puts it into its
// MDI frame). The factory prepares it fully (e.g. SetCustomerData).
using WorkWindowFactory = std::function<TChildBaseForm*(const WorkWindowRequest&)>;
// Creates a dialog, shows it modally over parent and frees it.
using DialogRunner = std::function<void(QWidget* parent)>;
// Asks for the approval mark of the series; nothing when cancelled.
using SeriesMarkPrompt = std::function<std::optional<QString>(QWidget* parent)>;

// The windows the main window can open, by class name ("TfrInvoices",
// "TfrBackupDB", ...). Each subsystem registers its windows through a
// function of its own that start-up calls; an action of the main window is
// enabled once what it opens is registered.
class WindowRegistry : public QObject {
    Q_OBJECT
public:
    void registerWorkWindow(const QString& className, WorkWindowFactory factory);
    void registerDialog(const QString& className, DialogRunner runner);
    void registerSeriesMarkPrompt(SeriesMarkPrompt prompt);

    bool hasWorkWindow(const QString& className) const { return m_workWindows.contains(className); }
    bool hasDialog(const QString& className) const { return m_dialogs.contains(className); }
    bool hasSeriesMarkPrompt() const { return bool(m_seriesMarkPrompt); }

    // nullptr when the class is not registered.
    TChildBaseForm* createWorkWindow(const WorkWindowRequest& request) const;
    // False when the class is not registered.
    bool runDialog(const QString& className, QWidget* parent) const;
    std::optional<QString> askSeriesMark(QWidget* parent) const;

Q_SIGNALS:
    void changed();

private:
    QHash<QString, WorkWindowFactory> m_workWindows;
    QHash<QString, DialogRunner> m_dialogs;
    SeriesMarkPrompt m_seriesMarkPrompt;
};

} // namespace qv
