varnel_fuzz(fuzz_picture
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/picture_fuzz.cpp
  LIBS varnel_ui
)
