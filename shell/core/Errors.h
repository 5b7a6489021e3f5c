#pragma once

#include <QString>
#include <stdexcept>

namespace qv {

// Every refusal and failure of the program is an exception carrying the text
// that the user sees (mostly Greek). The application's error handler shows
// what() in an error box; services may add the peer's text after "\r\n".
// A library's own words about the failure (libcurl's, in English) are its
// detail: never shown, written to the log with the message (errorLogText).
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    Error(const QString& message, QString detail)
        : std::runtime_error(message.toStdString()), m_message(message), m_detail(std::move(detail)) {}
    const QString& message() const noexcept { return m_message; }
    const QString& detail() const noexcept { return m_detail; }
    // Name shown on the first line where outside calls report "class\nmessage".
    virtual QString className() const { return QStringLiteral("Exception"); }

private:
    QString m_message;
    QString m_detail;
};

// A database statement failed; message holds the driver's text.
class DbError : public Error {
public:
    explicit DbError(const QString& message, QString nativeCode = {})
        : Error(message), m_nativeCode(std::move(nativeCode)) {}
    QString className() const override { return QStringLiteral("EDatabaseError"); }
    const QString& nativeCode() const noexcept { return m_nativeCode; }

private:
    QString m_nativeCode;
};

// A text that should hold a whole number and does not.
class ConversionError : public Error {
public:
    explicit ConversionError(const QString& text) : Error(Text.arg(text)) {}
    QString className() const override { return QStringLiteral("EConvertError"); }
    static inline const QString Text = QStringLiteral("Το «%1» δεν είναι έγκυρος ακέραιος αριθμός.");
};

// Ends what is being done without a message (the default error handler
// ignores it), as when a window finds the connection gone.
class Abort : public Error {
public:
    Abort() : Error(QString()) {}
    QString className() const override { return QStringLiteral("EAbort"); }
};

// The message of any exception caught as std::exception, as the user should see it.
inline QString errorText(const std::exception& e)
{
    if (auto* own = dynamic_cast<const Error*>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

// What an error box shows of a failure: its message, never its kind (the
// user reads Greek, not the name of a class), and `after`, when given, in a
// paragraph of its own (what a run that ended on it did before).
inline QString errorBoxText(const QString& message, const QString& after = {})
{
    return after.isEmpty() ? message : message + QStringLiteral("\r\n\r\n") + after;
}
inline QString errorBoxText(const std::exception& e, const QString& after = {}) { return errorBoxText(errorText(e), after); }

// The message and, on a line of its own, the detail behind it: what a log keeps.
inline QString errorLogText(const std::exception& e)
{
    auto* own = dynamic_cast<const Error*>(&e);
    return own && !own->detail().isEmpty() ? own->message() + QStringLiteral("\r\n") + own->detail() : errorText(e);
}

// The kind of any exception, as reports of the form "(kind) message" name it.
inline QString errorClassName(const std::exception& e)
{
    if (auto* own = dynamic_cast<const Error*>(&e))
        return own->className();
    return QStringLiteral("Exception");
}

} // namespace qv
