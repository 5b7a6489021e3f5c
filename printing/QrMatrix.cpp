/*
 * Turns a text into a square grid of dark and light modules with libqrencode and frees the
 * library's copy.
 */
#include "printing/QrMatrix.h"

#include "shell/core/Errors.h"

#include <qrencode.h>

namespace qv {

QrMatrix QrMatrix::encode(const QString& text)
{
    QrMatrix m;
    if (text.isEmpty())
        return m;
    const QByteArray utf8 = text.toUtf8();
    QRcode* code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        throw Error(QStringLiteral("Ο κωδικός QR δεν μπορεί να δημιουργηθεί για το κείμενο \"%1\".").arg(text.left(80)));
    m.m_size = code->width;
    m.m_modules.resize(size_t(code->width) * size_t(code->width));
    // The lowest bit of a module byte means dark; modules lie row by row, as dark() indexes them.
    for (size_t i = 0; i < m.m_modules.size(); ++i)
        m.m_modules[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return m;
}

} // namespace qv
