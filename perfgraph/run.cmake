# PerfGraph's report runs, export and start-up (library qvn_perfgraph_run),
# the PerfGraph program and the report definitions it ships.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(qvn_perfgraph_run STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/export_names.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/report_run.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/start_up.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_progress.cpp
)
target_include_directories(qvn_perfgraph_run PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(qvn_perfgraph_run PUBLIC qvn_perfgraph qvn_reportengine qvn_platform Qt6::Widgets)

# The report definitions, copied beside the programs so that tests and the
# demo can put them into an installation directory.
set(PERFGRAPH_REPORTS
  qvnstatall.rpt qvnstatdaily.rpt qvnstatdow.rpt qvnstatdowbar.rpt qvnstatmoy.rpt
  qvnstatmoybar.rpt qvnstatdailytext.rpt qvnstatavail.rpt qvnstathour.rpt)
set(PERFGRAPH_REPORT_COPIES)
foreach(report ${PERFGRAPH_REPORTS})
  add_custom_command(
    OUTPUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/reports/${report}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/reports/${report}
            ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/reports/${report}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/reports/${report})
  list(APPEND PERFGRAPH_REPORT_COPIES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/reports/${report})
endforeach()
add_custom_target(perfgraph_reports DEPENDS ${PERFGRAPH_REPORT_COPIES})

add_executable(PerfGraph ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(PerfGraph PRIVATE qvn_perfgraph_run qvn_guikit
                      $<TARGET_NAME_IF_EXISTS:qvn_perfgraph_windows>)
# The job list window, when the windows are part of the build.
target_compile_definitions(PerfGraph PRIVATE
  $<$<TARGET_EXISTS:qvn_perfgraph_windows>:QVN_HAVE_JOB_LIST_WINDOW=1>)
add_dependencies(PerfGraph perfgraph_reports)

install(TARGETS PerfGraph RUNTIME DESTINATION bin)
list(TRANSFORM PERFGRAPH_REPORTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/reports/ OUTPUT_VARIABLE PERFGRAPH_REPORT_SOURCES)
install(FILES ${PERFGRAPH_REPORT_SOURCES} DESTINATION share/quorvane/reports)

qvn_add_test(perfgraph_run_test
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/export_names_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/mail_export_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/report_run_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/run_test_setup.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/start_up_test.cpp
  LIBS qvn_perfgraph_run
  GUI)
if(TARGET perfgraph_run_test)
  add_dependencies(perfgraph_run_test PerfGraph qvnsim)
endif()
