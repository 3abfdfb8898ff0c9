varnel_fuzz(fuzz_rpf
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/rpf_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/archive_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/tests/actions/archives/memory_file.cpp
  LIBS varnel_archives
)
target_include_directories(fuzz_rpf PRIVATE ${CMAKE_SOURCE_DIR}/tests)
