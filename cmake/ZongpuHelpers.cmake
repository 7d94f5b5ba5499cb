# zongpu_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [GUI])
# One Qt Test executable, registered with CTest. Every test runs on the
# offscreen platform with a temporary user folder of its own. A test function
# may take as long as its whole test (on a busy machine the 30,000-row import
# passes Qt Test's own limit of 300 s per function).
function(zongpu_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZONGPU_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZONGPU_PROGRAM_DIR=${CMAKE_BINARY_DIR}/bin;LSAN_OPTIONS=use_tls=0:suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;ASAN_OPTIONS=detect_leaks=1;QTEST_FUNCTION_TIMEOUT=600000"
    TIMEOUT 600)
endfunction()

# zongpu_add_library(name [QT_WIDGETS] SOURCES ... LIBS ...)
function(zongpu_add_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()
