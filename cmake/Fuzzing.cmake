# qvn_add_fuzzer(<name> SOURCES <files...> LIBS <targets...> [SEEDS <dirs...>])
#
# One libFuzzer target: SOURCES define LLVMFuzzerTestOneInput (and, if they
# need one, LLVMFuzzerInitialize) over the parser they drive.
#
# With QVN_FUZZ (clang only) the target is the fuzzer program <name>, built
# by the target "fuzzers"; bench/fuzz/run_fuzzers.sh runs it, starting from
# SEEDS (folders of sample inputs, absolute or relative to the calling
# folder) and from the target's regression folder, testdata/fuzz/<name>/ of
# the calling folder.
#
# Without QVN_FUZZ the same sources become the test <name>_replay, which
# feeds every file of the regression folder and of SEEDS through the entry
# function once, so that each input a fuzzer once broke the program with is
# checked by every build from then on (ASan and UBSan in the sanitizer
# build).
option(QVN_FUZZ "Build the libFuzzer targets (needs clang and its runtime)" OFF)

if(QVN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QVN_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Everything is instrumented for coverage and checked by the sanitizers;
  # only the fuzzer programs link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzzers)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endif()

function(qvn_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;SEEDS" ${ARGN})
  set(regressions ${CMAKE_CURRENT_SOURCE_DIR}/testdata/fuzz/${name})
  set(seeds ${regressions})
  foreach(dir IN LISTS F_SEEDS)
    get_filename_component(abs ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND seeds ${abs})
  endforeach()
  if(QVN_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${name})
    # The seed folders, one a line, for the run script.
    list(JOIN seeds "\n" seed_lines)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.seeds "${seed_lines}\n")
  elseif(QVN_BUILD_TESTS)
    qvn_add_test(${name}_replay
      SOURCES ${F_SOURCES} ${PROJECT_SOURCE_DIR}/testsupport/fuzz_replay.cpp
      LIBS ${F_LIBS})
    # "|" between folders: a ";" would split the definition in two.
    list(JOIN seeds "|" seed_list)
    target_compile_definitions(${name}_replay PRIVATE
      QVN_FUZZ_REPLAY_DIRS="${seed_list}")
  endif()
endfunction()
