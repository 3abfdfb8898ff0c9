add_executable(bench_window_start ${CMAKE_CURRENT_SOURCE_DIR}/window_start_bench.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/bench_process.cpp)
target_link_libraries(bench_window_start PRIVATE varnel_sample_art varnel_engine varnel_platform)
target_compile_definitions(bench_window_start PRIVATE VARNEL_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(bench_window_start varnel varnel-pack)
