// GoogleTest main of every test program: sets up the sandbox described in
// test_environment.h before the tests run.
#include <gtest/gtest.h>

#include "testsupport/test_environment.h"

namespace testsupport {
void PrepareSandbox();
void RemoveSandbox();
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::PrepareSandbox();
    int rc = RUN_ALL_TESTS();
    testsupport::RemoveSandbox();
    return rc;
}
