#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace qv::test {

// Types text into a widget key by key, as a user would; unlike
// QTest::keyClicks it takes any letter, Greek ones too.
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Opens the editor of a cell of a grid, types the text over what it held
// and, unless told otherwise, leaves the cell with Tab.
inline void TypeInCell(QAbstractItemView* grid, int row, int column, const QString& text, bool leaveWithTab = true)
{
    const QModelIndex index = grid->model()->index(row, column);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // editors closed before
    grid->setCurrentIndex(index);
    grid->edit(index);
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    editor->del();
    TypeText(editor, text);
    if (leaveWithTab)
        QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
}

} // namespace qv::test
