#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpSocket>
#include <optional>

namespace qv {

// A plain TCP connection to a card terminal on the local network that
// exchanges single JSON messages with no framing: a message is whatever
// arrives until it forms one whole JSON object or array. Blocking, on the
// caller's thread; the waits for an answer go through the Clock.
class PosTcpLink {
public:
    // The longest answer taken; a longer one fails the exchange.
    static constexpr qsizetype MaxAnswerBytes = 64 * 1024;
    // How often the connection is looked at while an answer is awaited.
    static constexpr int PollMs = 50;

    static inline const QString CannotConnect = QStringLiteral("Δεν ήταν δυνατή η σύνδεση με το POS %1: %2");
    static inline const QString Closed = QStringLiteral("Το POS έκλεισε τη σύνδεση.");
    static inline const QString TooLong = QStringLiteral("Η απάντηση του POS ξεπερνά τα 64 KiB.");
    static inline const QString SendFailed = QStringLiteral("Η αποστολή στο POS απέτυχε: %1");

    PosTcpLink(QString host, quint16 port, int connectTimeoutMs);

    // Opens the connection; raises qv::Error when it cannot.
    void open();
    // Whether the connection is open; notices one the terminal has closed.
    bool isOpen();
    // Sends a whole message; raises qv::Error when it cannot.
    void send(const QByteArray& message);
    // Drops what arrived unasked (a late answer to an earlier message), so it
    // is never taken for the answer to the next one.
    void discardPending();
    // The terminal's answer to the message sent: the first whole JSON value
    // that arrives, or what arrived when it cannot become one (not JSON, or
    // still incomplete when the wait ends). Nothing when nothing arrived
    // within limitMs. Raises qv::Error when the terminal closes the
    // connection without answering or the answer grows past MaxAnswerBytes.
    std::optional<QByteArray> receive(int limitMs);

    // The length of the first whole JSON object or array at the start of
    // data (blanks before it included); 0 while it is incomplete; -1 when
    // data cannot begin one.
    static qsizetype WholeJsonLength(const QByteArray& data);

private:
    QByteArray takeArrived();

    QString m_host;
    quint16 m_port;
    int m_connectTimeoutMs;
    QTcpSocket m_socket;
};

} // namespace qv
