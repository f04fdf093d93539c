// Where the tests find the built program, the checkout and the shared MIB
// corpora when ctest has not put them in the environment: the places this
// build was configured with. Variables already set win.
#include <cstdlib>

namespace {

struct EnvironmentFallback {
    EnvironmentFallback() {
        setenv("QVN_BIN_DIR", MIBSIFT_TEST_BIN_DIR, 0);
        setenv("QVN_SOURCE_DIR", MIBSIFT_TEST_SOURCE_DIR, 0);
        setenv("QVN_SHARED_DIR", MIBSIFT_TEST_SOURCE_DIR "/../shared", 0);
    }
} environmentFallback;

}  // namespace
