varnel_fuzz(fuzz_text_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/text_file_fuzz.cpp LIBS varnel_actions)
