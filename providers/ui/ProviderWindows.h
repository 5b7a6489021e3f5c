#pragma once

#include "masterdata/ui/TMasterEditWindow.h"
#include "masterdata/ui/TMasterListWindow.h"
#include "providers/ProvidersMaster.h"

#include <functional>

namespace qv {

// An e-invoicing provider. The program reads the provider's settings once per
// run, so after a save the window says so and the program closes.
class TfrNewProvider : public TMasterEditWindow {
    Q_OBJECT
public:
    // closeProgram ends the program after a save (the list passes the close of
    // the main window it sits in).
    TfrNewProvider(Database& db, OpenMode mode, const ListKey& key, QWidget* parent = nullptr,
                   std::function<void()> closeProgram = {});
    TNewProviderDM& Data() { return m_data; }
    bool canCloseApp() const { return FCanCloseApp; }

    static inline const QString RestartText =
        QStringLiteral("Η κρβαντέλα θα κλείσει μετά την καταχώρηση.\r\nΠαρακαλώ κάντε επανεκκίνηση της κορβαντέλας\r\nγια να "
                       "ισχύσουν οι αλλαγές!");
    static inline const QString FutureDateText = QStringLiteral("ΠΡΟΣΟΧΗ!!! Η ημερομηνία είναι\r\nμεγαλύτερη της σημερινής.");

protected:
    void fieldEdited(const QString& field) override;
    void done(int result) override;

private:
    TNewProviderDM m_data;
    std::function<void()> m_closeProgram;
    bool FCanCloseApp = false;
};

// "Πάροχοι Ηλεκτρονικής Τιμολόγησης": its edit windows close the main window
// it sits in after a save.
class TfrProvidersList : public TMasterListWindow {
    Q_OBJECT
public:
    explicit TfrProvidersList(Database& db, QWidget* parent = nullptr);

protected:
    QDialog* createEditor(OpenMode mode, const ListKey& key) override;

private:
    Database& m_db;
};

} // namespace qv
