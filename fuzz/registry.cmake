varnel_fuzz(fuzz_registry SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/registry_fuzz.cpp LIBS varnel_platform)
