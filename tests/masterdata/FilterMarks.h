#pragma once

#include "masterdata/ui/ColumnFilter.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace qv::test {

// A click on the filter mark of a title, as the user clicks it.
inline void ClickFilterMark(TFilterHeader* header, int column)
{
    const QRect mark = header->filterButtonRect(column);
    ASSERT_TRUE(mark.isValid()) << column;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, mark.center());
    QApplication::processEvents();
}

} // namespace qv::test
