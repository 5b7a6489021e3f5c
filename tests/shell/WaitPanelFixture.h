#pragma once

#include "shell/core/WaitMessage.h"
#include "shell/ui/TWaitForm.h"

#include <gtest/gtest.h>

namespace qv::test {

// The program's wait panel as the wait indicator, for one test: closed after
// it, and standing on no window left from it.
class WaitPanelTest : public ::testing::Test {
protected:
    QtWaitIndicator indicator;
    void SetUp() override { WaitIndicator::install(&indicator); }
    void TearDown() override
    {
        HideWaitMessage();
        TWaitForm::setAnchor(nullptr);
        WaitIndicator::install(nullptr);
    }
};

} // namespace qv::test
