if(NOT WIN32)
  find_package(OpenSSL REQUIRED)
  add_executable(bench_download ${CMAKE_CURRENT_SOURCE_DIR}/download_bench.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/bench_process.cpp ${PROJECT_SOURCE_DIR}/tests/app/loopback_https_server.cpp)
  target_include_directories(bench_download PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_download PRIVATE varnel_app_window OpenSSL::SSL OpenSSL::Crypto)
endif()
