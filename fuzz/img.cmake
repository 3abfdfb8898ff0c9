# The archive readers: every version in one target, and one target per version of the
# game archives of Vice City (IMG version 1) and GTA IV (IMG version 3, RPF).
foreach(name img img_v1 img_v3 rpf)
  varnel_fuzz(fuzz_${name}
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/${name}_fuzz.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/archive_fuzz.cpp
      ${CMAKE_SOURCE_DIR}/tests/actions/archives/memory_file.cpp
    LIBS varnel_archives
  )
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endforeach()
