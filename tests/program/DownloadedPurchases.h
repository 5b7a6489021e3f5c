#pragma once

// A supplier's invoices downloaded from myDATA as the received documents'
// window downloads them, the tax registry naming their issuer: how a company
// of the walks gets purchases with a supplier's long name.
#include "masterdata/CustomerEdit.h"
#include "purchases/ui/ReceivedWindows.h"
#include "shell/app/TDmMain.h"
#include "tests/documents/FlowFixture.h"
#include "tests/support/FakeGsis.h"
#include "tests/support/FakeMyDataDownload.h"

namespace qv::test {

// The rows the received documents' window lists after the download.
inline int DownloadPurchasesOf(Database& db, TDmMain& main, const QString& vat, const QString& name,
                               int documents, int linesEach)
{
    FakeMyDataDownload download(FakeMyDataUser, FakeMyDataKey);
    download.serve();
    download.setDocuments(400001000000201LL, documents, linesEach);
    download.setIssuerOf([&](qint64) { return FakeMyDataDownload::Issuer{vat, name}; });
    FakeGsis gsis;
    GsisEntry issuer;
    issuer.afm = vat;
    issuer.onomasia = name;
    issuer.activities = {{QStringLiteral("1"), QStringLiteral("ΕΜΠΟΡΙΟ"), QStringLiteral("1"), QStringLiteral("ΚΥΡΙΑ")}};
    gsis.registry({issuer});
    purchases::TFrmMRequest received(db, TCustomerSettings::from(main));
    received.downloadAction()->trigger();
    return received.list().rowCount();
}

} // namespace qv::test
