#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

namespace qv::test {

// Types text into a widget key by key, as a user would; unlike
// QTest::keyClicks it takes any letter, Greek ones too.
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace qv::test
