#pragma once

#include <QLocale>

namespace qv::test {

// The default locale for a scope, the one before restored after it: a test
// that asserts amounts as the C locale writes them ("150.00") holds it,
// whatever the run's locale (the pictures of docs/ are drawn in the
// program's Greek, with a decimal comma).
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale = QLocale::c()) : m_before(QLocale()) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_before); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale m_before;
};

} // namespace qv::test
