// libFuzzer target: the reader of myDATA replies (ResponseDoc) on any bytes.
// A reply it takes must be one valid UTF-8 document; whatever it reads from
// it must come out without a crash, a leak or undefined behaviour, and a
// reply it took must read the same again from the form it is archived in.
#include "mydata/XmlNode.h"
#include "mydata/responsev1012.h"
#include "shell/core/Errors.h"

#include <QByteArray>
#include <QUtf8StringView>
#include <cstdint>
#include <cstdlib>

using namespace qv;
using namespace qv::mydata;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Everything the send run reads of one response.
QString readAll(const TXMLResponseType& r)
{
    QString seen = r.statusCode() + r.invoiceUid() + r.readText("invoiceMark") + r.qrUrl() + r.authenticationCode();
    try {
        seen += QString::number(r.invoiceMark());
    } catch (const Error&) {
    }
    try {
        seen += QString::number(r.cancellationMark());
    } catch (const Error&) {
    }
    if (const auto received = AlreadyReceived(r)) {
        require(received->mark > 0);
        seen += QString::number(received->mark) + received->uid + received->authenticationCode;
    }
    if (const auto cancellation = AlreadyCancelled(r, QStringLiteral("400001000000001"))) {
        require(*cancellation > 0);
        seen += QString::number(*cancellation);
    }
    const TXMLResponseType_errors errors = r.errors();
    for (int i = 0; i < errors.count(); ++i)
        seen += errors.item(i).code() + errors.item(i).message();
    return seen + (r.isSuccess() ? QStringLiteral("S") : QStringLiteral("F"));
}

QString readReply(TXMLResponseDoc reply)
{
    QString seen;
    for (int i = 0; i < reply.count(); ++i)
        seen += readAll(reply.item(i)) + QLatin1Char('|');
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TXMLDocument document;
    QString first;
    try {
        first = readReply(LoadResponseDoc(document, bytes));
    } catch (const Error&) {
        return 0; // refused: nothing of it is used
    }
    QByteArrayView body(bytes);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    require(QUtf8StringView(body).isValidUtf8());

    // The root written out as held (a cancellation's archived form) reads the same.
    const QByteArray archived = TXMLNode(document.root(), NodeLayout{}).xml();
    TXMLDocument again;
    QString second;
    try {
        second = readReply(LoadResponseDoc(again, archived));
    } catch (const Error&) {
        std::abort();
    }
    require(first == second);
    return 0;
}
