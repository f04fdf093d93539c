# The job store and the statistics data source: PerfGraph's logic that needs
# neither a window nor the report engine.
add_library(qvn_perfgraph STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/arguments.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/data_source.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/date_range.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/file_names.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/job_settings.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/job_store.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/program_settings.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/selection_formula.cpp
)
target_include_directories(qvn_perfgraph PUBLIC ${PROJECT_SOURCE_DIR})
# The data file's line check uses qvnstat's pattern matcher.
target_link_libraries(qvn_perfgraph PUBLIC qvn_platform qvn_monlog qvn_pattern)

qvn_add_test(perfgraph_jobs_test
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/arguments_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/data_source_faults_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/data_source_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/date_range_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/job_settings_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/job_store_faults_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/job_store_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/program_settings_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/selection_formula_test.cpp
  LIBS qvn_perfgraph)

qvn_add_fuzzer(arguments_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/arguments_fuzz.cpp LIBS qvn_perfgraph)
qvn_add_fuzzer(job_formula_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/job_formula_fuzz.cpp
               LIBS qvn_perfgraph qvn_reportengine)
