#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace qv::test {

// A received message taken apart by a MIME library of its own (GMime), so
// what the program builds is checked by another reader than itself.
struct ParsedMail {
    struct Attachment {
        QString fileName;
        QString contentType; // "application/pdf"
        QByteArray data;     // decoded
    };

    QString subject; // decoded
    QString from;    // as "Name <address>"
    QString to;      // the header as GMime reads it back
    QString cc;
    QString textBody;
    QString htmlBody;
    QList<Attachment> attachments;
    bool valid = false;

    // A header's decoded value; empty when absent.
    QString header(const char* name) const;
    QByteArray raw;
};

ParsedMail ParseMail(const QByteArray& raw);

} // namespace qv::test
