# Helpers shared by every folder's CMakeLists.txt.

set(KD_RESOURCES_DIR ${CMAKE_SOURCE_DIR}/resources)

# kd_add_library(<folder> SOURCES ... DEPENDS ...)
# Creates kd_<folder>, a static library of the folder's sources, with the folder's parent on the
# include path so that code includes "platform/MainQueue.h".
function(kd_add_library folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(kd_${folder} STATIC ${ARG_SOURCES})
  target_include_directories(kd_${folder} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(kd_${folder} PUBLIC ${ARG_DEPENDS})
  target_compile_options(kd_${folder} PRIVATE -Wall -Wextra)
  target_compile_definitions(kd_${folder} PUBLIC QT_NO_KEYWORDS KD_SOURCE_BUNDLE_DIR="${KD_RESOURCES_DIR}")
endfunction()

# kd_add_test(<folder> SOURCES ... DEPENDS ...)
# Creates the test binary test_<folder>, linked with GoogleTest and the shared test support, and
# registers each of its tests with CTest on Qt's offscreen platform.
function(kd_add_test folder)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPENDS" ${ARGN})
  add_executable(test_${folder} ${ARG_SOURCES})
  target_link_libraries(test_${folder} PRIVATE kd_testsupport ${ARG_DEPENDS} GTest::gtest GTest::gmock)
  target_compile_options(test_${folder} PRIVATE -Wall -Wextra)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  include(GoogleTest)
  gtest_discover_tests(test_${folder}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KD_BUNDLE_DIR=${KD_RESOURCES_DIR};QT_LOGGING_RULES=*.debug=false")
endfunction()
