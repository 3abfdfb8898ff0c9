if(NOT WIN32)
  add_executable(bench_viewer_fade ${CMAKE_CURRENT_SOURCE_DIR}/viewer_fade_bench.cpp)
  target_link_libraries(bench_viewer_fade PRIVATE varnel_app_window varnel_sample_art)
endif()
