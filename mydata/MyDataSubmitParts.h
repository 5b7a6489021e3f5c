#pragma once

// Private to the sources of TMyDataSubmitDM (MyDataSubmitDM.h): what its
// runs, its listing and its reply processing share.

#include "mydata/responsev1012.h"

#include <QByteArray>
#include <QString>

namespace qv {
struct HttpResponse;
}

namespace qv::submit {

// The listing's order until the user picks a column.
inline const QString DefaultListingIndex = QStringLiteral("cdsSendToMyDATAIndex1");

inline const QByteArray ArchiveDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// The peer's own status line of a reply ("500 Internal Server Error").
QString statusText(const HttpResponse& reply);

// "code - message" lines of the first response's errors under the heading.
// With zeroValueRule every error first replaces what was collected with the
// sentence that zero-valued documents cannot be sent.
QString errorsText(const mydata::TXMLResponseType& response, bool zeroValueRule);

// A text cut to what MyData_DHresponseErrors holds.
QString cutToColumn(const QString& text);

} // namespace qv::submit
