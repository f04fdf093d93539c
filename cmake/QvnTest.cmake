# qvn_add_test(<name> SOURCES <files...> LIBS <targets...> [GUI] [ENV <VAR=value...>])
#
# One GoogleTest program, registered test by test with CTest. Every test
# process runs in a fresh temporary directory of its own, with its own
# registry (QVN_REGISTRY), TMPDIR, systemd unit folder (QVN_UNIT_DIR) and
# TZ=UTC unless the test sets another zone (testsupport/test_environment.h).
# GUI: the test's main creates a QApplication (offscreen under ctest).
function(qvn_add_test name)
  if(NOT QVN_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    set(support qvn_testsupport_gui)
  else()
    set(support qvn_testsupport)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${support} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES
      TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QVN_BIN_DIR=${CMAKE_BINARY_DIR}/bin;QVN_SOURCE_DIR=${PROJECT_SOURCE_DIR};QVN_SHARED_DIR=${PROJECT_SOURCE_DIR}/../shared;UBSAN_OPTIONS=print_stacktrace=1;${T_ENV}")
endfunction()
