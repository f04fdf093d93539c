# The job store and the statistics data source: PerfGraph's logic that needs
# neither a window nor the report engine.
set(qvn_perfgraph_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/arguments.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/date_range.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/file_names.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/job_settings.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/job_store.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/program_settings.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/selection_formula.cpp
)
set(qvn_perfgraph_libs qvn_platform qvn_monlog)
# The data file's line check uses qvnstat's pattern matcher.
if(TARGET qvn_pattern)
  list(APPEND qvn_perfgraph_sources ${CMAKE_CURRENT_SOURCE_DIR}/data_source.cpp)
  list(APPEND qvn_perfgraph_libs qvn_pattern)
endif()

add_library(qvn_perfgraph STATIC ${qvn_perfgraph_sources})
target_include_directories(qvn_perfgraph PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(qvn_perfgraph PUBLIC ${qvn_perfgraph_libs})

set(qvn_perfgraph_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/arguments_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/date_range_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/selection_formula_test.cpp
)
qvn_add_test(perfgraph_jobs_test
  SOURCES ${qvn_perfgraph_tests}
  LIBS qvn_perfgraph)
