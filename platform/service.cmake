# UDP sockets, the append-only log file, thread priority, service control
# (systemd unit, sd_notify, control signals) and the event log (syslog(3)):
# the receiver's own platform pieces.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QVN_SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
find_package(Threads REQUIRED)

add_library(qvn_platform_service STATIC
  append_file.cpp
  event_log.cpp
  stop_signals.cpp
  service_control.cpp
  thread_priority.cpp
  udp_socket.cpp
)
target_include_directories(qvn_platform_service PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(qvn_platform_service PUBLIC qvn_platform PRIVATE PkgConfig::QVN_SYSTEMD Threads::Threads)

qvn_add_test(platform_service_tests
  SOURCES
    append_file_test.cpp
    service_control_test.cpp
    thread_priority_test.cpp
    udp_socket_test.cpp
  LIBS qvn_platform_service)
