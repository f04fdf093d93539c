#include <cstdlib>
// Window tests run without a display, also when the build lists them.
static const bool kOffscreen = [] {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}();
