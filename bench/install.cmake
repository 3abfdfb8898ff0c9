add_executable(bench_install ${CMAKE_CURRENT_SOURCE_DIR}/install_bench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/bench_process.cpp)
target_compile_definitions(bench_install PRIVATE VARNEL_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(bench_install varnel varnel-pack)
