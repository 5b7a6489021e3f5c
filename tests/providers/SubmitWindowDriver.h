#pragma once

#include "providers/ProviderListing.h"
#include "providers/ProviderModule.h"

#include <QAction>
#include <QList>
#include <memory>

namespace qv::test {

// Drives a provider's batch window as the user does: its controls by name,
// its toolbar buttons, and the documents it lists.
template <class Window>
class SubmitWindowDriver {
protected:
    template <class T>
    T* child(const char* name)
    {
        return window->template findChild<T*>(QLatin1String(name));
    }
    void press(const char* action) { child<QAction>(action)->trigger(); }
    QList<int> listedIds() const
    {
        QList<int> ids;
        for (const TProviderDocumentRow& row : window->Data().rows())
            ids << row.InvID;
        return ids;
    }

    std::unique_ptr<Window> window;
};

} // namespace qv::test
