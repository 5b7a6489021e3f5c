#pragma once

#include <QString>
#include <vector>

namespace qv {

// The modules of a QR code (libqrencode, error correction level M, 8-bit
// mode), without the quiet zone.
class QrMatrix {
public:
    // An empty matrix for an empty text; raises qv::Error when the text
    // cannot be encoded (longer than a QR code holds).
    static QrMatrix encode(const QString& text);

    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool dark(int x, int y) const { return m_modules[size_t(y) * size_t(m_size) + size_t(x)]; }
    bool operator==(const QrMatrix& other) const = default;

private:
    int m_size = 0;
    std::vector<bool> m_modules;
};

} // namespace qv
