varnel_fuzz(fuzz_ini SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ini_fuzz.cpp LIBS varnel_inifiles)
