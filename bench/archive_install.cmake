add_executable(bench_archive_install ${CMAKE_CURRENT_SOURCE_DIR}/archive_install_bench.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/bench_process.cpp)
target_link_libraries(bench_archive_install PRIVATE varnel_archives)
target_compile_definitions(bench_archive_install PRIVATE VARNEL_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(bench_archive_install varnel varnel-pack)
