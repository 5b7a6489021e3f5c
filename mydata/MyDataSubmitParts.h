#pragma once

// Private to the sources of TMyDataSubmitDM (MyDataSubmitDM.h): what its
// runs, its listing and its reply processing share.

#include "mydata/responsev1012.h"

#include <QByteArray>
#include <QString>
#include <exception>

namespace qv {
struct HttpResponse;
}

namespace qv::submit {

// The listing's order until the user picks a column.
inline const QString DefaultListingIndex = QStringLiteral("cdsSendToMyDATAIndex1");

inline const QByteArray ArchiveDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// How the runs report what ended them: the kind of failure, a line break and
// its text; `after`, when given, follows in a paragraph of its own.
void showRunError(const std::exception_ptr& error, const QString& after = {});

// The words an HTTP client uses for a status it treats as an error.
QString statusText(const HttpResponse& reply);

// "code - message" lines of the first response's errors under the heading.
// With zeroValueRule every error first replaces what was collected with the
// sentence that zero-valued documents cannot be sent.
QString errorsText(const mydata::TXMLResponseType& response, bool zeroValueRule);

// A text cut to what MyData_DHresponseErrors holds.
QString cutToColumn(const QString& text);

} // namespace qv::submit
