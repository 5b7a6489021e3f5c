#pragma once

#include "purchases/Bridge.h"
#include "shell/db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace qv::purchases::test {

// A document of mdx_Invoice as the download stores it, for fixtures.
struct DownloadedDoc {
    qint64 mark = 0;
    QString vat{};
    QString name{};
    QString type = QStringLiteral("1.1");
    QString series = QStringLiteral("A");
    QString aa = QStringLiteral("1");
    QDate issued = QDate(2025, 3, 5);
    double net = 100;
    double vatAmount = 24;
    double gross = 124;
    int source = 0;
    QString country{};
    QString street{};
    QString city{};
    QString zip{};
    double withheld = 0;
};

inline void StoreDownloaded(Database& db, const DownloadedDoc& d)
{
    db.exec(QStringLiteral("INSERT INTO mdx_Invoice (Mark, Uid, IssuerVatNumber, IssuerName, IssuerCountry, IssuerStreet, "
                           "IssuerCity, IssuerPostalCode, Series, AA, IssueDate, InvoiceType, TotalNetValue, TotalVatAmount, "
                           "TotalWithheldAmount, TotalGrossValue, Source, BridgeProcessed) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
            {d.mark, QStringLiteral("UID%1").arg(d.mark), d.vat.isNull() ? QVariant() : QVariant(d.vat),
             d.name.isNull() ? QVariant() : QVariant(d.name), d.country, d.street, d.city, d.zip, d.series, d.aa,
             d.issued.isValid() ? QVariant(d.issued) : QVariant(), d.type, d.net, d.vatAmount, d.withheld, d.gross,
             d.source});
}

// The background jobs' environment as the main window gives it, running the
// bridge the program makes on the test's database; each toast is recorded as
// "title|text|kind".
inline TBackgroundJobsEnv BridgeJobsEnv(Database& db, const ConnectionSettings& company, QStringList& toasts)
{
    TBackgroundJobsEnv env;
    env.mainDb = &db;
    env.company = company;
    env.bridge = MyDataBridgeFactory();
    env.toast = [&toasts](const QString& title, const QString& text, int kind, int) {
        toasts << QStringLiteral("%1|%2|%3").arg(title, text).arg(kind);
    };
    return env;
}

} // namespace qv::purchases::test
