# PerfGraph's windows: the job list window, the job properties window, the
# about box (library qvn_perfgraph_windows), the help file they open, and a
# small program that saves pictures of the windows for the docs.
if(NOT TARGET qvn_perfgraph_run)
  return()
endif()
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

add_library(qvn_perfgraph_windows STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/about_box.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dialog_layout.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/job_list_window.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/job_properties_window.cpp
)
set_target_properties(qvn_perfgraph_windows PROPERTIES AUTOMOC ON)
target_include_directories(qvn_perfgraph_windows PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(qvn_perfgraph_windows PUBLIC qvn_perfgraph_run qvn_guikit Qt6::Widgets)

# The help file, shipped as HTML beside the program ("help/") and installed
# with the report definitions.
add_custom_command(
  OUTPUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/help/quorvane.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/help/quorvane.html
          ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/help/quorvane.html
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/help/quorvane.html)
add_custom_target(perfgraph_help DEPENDS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/help/quorvane.html)
add_dependencies(qvn_perfgraph_windows perfgraph_help)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/help/quorvane.html DESTINATION share/quorvane/help)

# perfgraph_window_shots <folder>: saves the windows as PNG files.
add_executable(perfgraph_window_shots ${CMAKE_CURRENT_SOURCE_DIR}/window_shots.cpp)
target_link_libraries(perfgraph_window_shots PRIVATE qvn_perfgraph_windows)

qvn_add_test(perfgraph_windows_test
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/dialog_layout_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/job_list_window_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/job_properties_window_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/windows_test_fixture.cpp
  LIBS qvn_perfgraph_windows
  GUI)
if(TARGET perfgraph_windows_test)
  # QTest's key and mouse events drive the real controls.
  target_link_libraries(perfgraph_windows_test PRIVATE Qt6::Test)
endif()
