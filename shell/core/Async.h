#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <functional>

namespace qv {

using AsyncErrorCallback = std::function<void(std::exception_ptr)>;

// The program's default error handler: shows the exception in the standard
// error box (through UserPrompt). Must run on the user-interface thread.
void ReportUnhandledException(std::exception_ptr error);

// Runs a function on the shared thread pool and hands its result or its error
// back to the user-interface thread, in the order the results arrive, after the
// caller's current handler has returned. The task must not touch windows or the
// user-interface thread's database connection.
class Async {
public:
    template <class T>
    static QFuture<void> Run(std::function<T()> task, std::function<void(T)> success,
                             AsyncErrorCallback error = {})
    {
        QObject* ui = QCoreApplication::instance();
        return QtConcurrent::run([task = std::move(task), success = std::move(success),
                                  error = std::move(error), ui]() {
            try {
                T result = task();
                if (success)
                    QMetaObject::invokeMethod(
                        ui, [success, result = std::move(result)]() { success(result); },
                        Qt::QueuedConnection);
            } catch (...) {
                std::exception_ptr caught = std::current_exception();
                QMetaObject::invokeMethod(
                    ui,
                    [error, caught]() {
                        if (error)
                            error(caught);
                        else
                            ReportUnhandledException(caught);
                    },
                    Qt::QueuedConnection);
            }
        });
    }
};

} // namespace qv
