add_executable(bench_startup ${CMAKE_CURRENT_SOURCE_DIR}/startup_bench.cpp)
target_link_libraries(bench_startup PRIVATE varnel_records varnel_actions varnel_engine)
target_compile_definitions(bench_startup PRIVATE VARNEL_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(bench_startup varnel)
