#pragma once

#include <QDateTime>
#include <QString>

namespace qv {

// The company's myDATA and e-invoicing provider settings, read once per run
// from the company row joined with its provider. A null date-time is the
// "no date set" value.
struct TMyDataRec {
    QDateTime MyDataStartDate;
    bool MyDataAutoSubmit = false;
    bool IsParoxos = false;
    int ParoxosSubmitType = -1;
    QDateTime ParoxosStartDate;
    QString ParoxosServerUrl;
    QString ParoxosLoginUrl;
    QString ParoxosLoginName;
    QString ParoxosLoginPass;
    QString ParoxosApiKey;
    int ParoxosId = -1;
    bool ParoxosIsActive = false;
    int ParoxosServerPort = -1;
    QString CompanyVatNum;
    int Company = 0;
    QDateTime MyDataStartDateDiak;
};

// ParoxosId of the e-invoicing providers.
namespace Provider {
constexpr int Own = 1;
constexpr int Epsilon = 2;
} // namespace Provider

} // namespace qv
