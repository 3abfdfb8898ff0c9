varnel_fuzz(fuzz_img_v3
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/img_v3_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/archive_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/tests/actions/archives/memory_file.cpp
  LIBS varnel_archives
)
target_include_directories(fuzz_img_v3 PRIVATE ${CMAKE_SOURCE_DIR}/tests)
