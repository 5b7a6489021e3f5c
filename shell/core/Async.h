#pragma once

#include "shell/core/WaitMessage.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

using AsyncErrorCallback = std::function<void(std::exception_ptr)>;

// The program's default error handler: shows the exception in the standard
// error box (through UserPrompt) as errorBoxText says, with `after`. Must run
// on the user-interface thread.
void ReportUnhandledException(std::exception_ptr error, const QString& after = {});

// Runs work on the user-interface thread and shows what it raises as the
// handler above does; true when it ended without an exception.
template <class Work>
bool RunReportingErrors(Work&& work)
{
    try {
        work();
        return true;
    } catch (...) {
        ReportUnhandledException(std::current_exception());
        return false;
    }
}

// How logic runs a long outside call (an HTTP post): with no runner plainly on
// the caller's thread (background work, tests); a window gives
// WhileWindowsPaint(), so that its windows keep painting meanwhile.
using OutsideCallRunner = std::function<void(const std::function<void()>& call)>;
void RunOutsideCall(const OutsideCallRunner& runner, const std::function<void()>& call);
// The call on the pool (Async::Await), the wait panel as it is.
OutsideCallRunner WhileWindowsPaint();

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

    // Runs a long outside call on the pool while the wait panel shows text and
    // the windows keep painting (user input waits until the call ends), then
    // answers its result or raises its error. The task must not touch windows
    // or the user-interface thread's database connection.
    template <class T>
    static T Wait(const QString& text, std::function<T()> task)
    {
        WaitMessageScope wait(text);
        return Await<T>(std::move(task));
    }

    // The same with the wait panel left as it is: an outside call in the
    // middle of a task that shows its own panel (a send run's posts).
    template <class T>
    static T Await(std::function<T()> task)
    {
        std::exception_ptr failure;
        QFutureWatcher<std::optional<T>> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(QtConcurrent::run([&task, &failure]() -> std::optional<T> {
            try {
                return task();
            } catch (...) {
                failure = std::current_exception();
                return std::nullopt;
            }
        }));
        if (!watcher.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        watcher.waitForFinished();
        if (failure)
            std::rethrow_exception(failure);
        return *watcher.future().result();
    }

    // The same with "Διακοπή" on the panel: answers the call's result, or
    // nothing as soon as the user stops it. The call is told through stopped,
    // which it watches to end early (an HTTP request's progress); it then
    // ends on the pool by itself, so it must own all it uses. Its error is
    // raised here. The panel shows again what it showed before.
    template <class T>
    static std::optional<T> WaitStoppable(const QString& text, std::function<T(const std::atomic<bool>& stopped)> task)
    {
        struct Call {
            std::atomic<bool> stopped{false};
            std::optional<T> result;
            std::exception_ptr failure;
        };
        const auto call = std::make_shared<Call>();
        const QString before = ShownWaitMessage();
        QFutureWatcher<void> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        const bool stoppable = ShowStoppableWaitMessage(text, [call, &loop] {
            call->stopped = true;
            loop.quit();
        });
        watcher.setFuture(QtConcurrent::run([call, task = std::move(task)] {
            try {
                call->result = task(call->stopped);
            } catch (...) {
                call->failure = std::current_exception();
            }
        }));
        // The panel's stop takes the user's input; without it input waits.
        if (!watcher.isFinished())
            loop.exec(stoppable ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        if (before.isEmpty())
            HideWaitMessage();
        else
            ShowWaitMessage(before);
        if (call->stopped)
            return std::nullopt;
        if (call->failure)
            std::rethrow_exception(call->failure);
        return std::move(call->result);
    }
};

} // namespace qv
