# qvn_add_test(<name> SOURCES <files...> LIBS <targets...> [GUI])
#
# One GoogleTest program, registered test by test with CTest. Every test
# process runs in a fresh temporary directory of its own, with its own
# registry (QVN_REGISTRY), TMPDIR, systemd unit folder (QVN_UNIT_DIR) and
# TZ=UTC unless the test sets another zone, QT_QPA_PLATFORM=offscreen, and
# QVN_BIN_DIR, QVN_SOURCE_DIR and QVN_SHARED_DIR pointing at the built
# programs, the checkout and the shared data (testsupport/test_environment.h).
# Tests are named "<name>.<Suite>.<Case>", so "ctest -R <name>" picks a folder.
# GUI: the test's main creates a QApplication (offscreen under ctest).
function(qvn_add_test name)
  if(NOT QVN_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    set(support qvn_testsupport_gui)
  else()
    set(support qvn_testsupport)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${support} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300)
endfunction()
