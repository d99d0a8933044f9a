# kd_testserver: the stand-in for the maker's server (TestServer*.cpp), used by the tests and by the
# server program in bench/server. Included by the top level when tests or benchmarks are built.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
file(GLOB KD_TESTSERVER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/TestServer*.cpp ${CMAKE_CURRENT_LIST_DIR}/TestServer*.h)
add_library(kd_testserver STATIC ${KD_TESTSERVER_SOURCES})
target_include_directories(kd_testserver PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kd_testserver PUBLIC kd_network Qt6::Core Qt6::Network PkgConfig::HTTPLIB)
target_compile_options(kd_testserver PRIVATE -Wall -Wextra)
