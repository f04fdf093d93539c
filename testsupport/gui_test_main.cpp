// GoogleTest main of the window tests: the sandbox of test_environment.h,
// then a QApplication (offscreen under ctest) for the widgets to live in.
#include <gtest/gtest.h>

#include <QApplication>

#include "testsupport/test_environment.h"

namespace testsupport {
void PrepareSandbox();
void RemoveSandbox();
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::PrepareSandbox();
    int rc;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    testsupport::RemoveSandbox();
    return rc;
}
