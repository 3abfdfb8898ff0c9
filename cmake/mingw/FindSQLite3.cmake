# Only the header: on Windows the library is the mod manager's, loaded at run time.
include(${CMAKE_CURRENT_LIST_DIR}/host_headers.cmake)
if(NOT TARGET SQLite::SQLite3)
  varnel_host_headers(SQLite::SQLite3 /usr/include/sqlite3.h)
endif()
get_target_property(SQLite3_INCLUDE_DIRS SQLite::SQLite3 INTERFACE_INCLUDE_DIRECTORIES)
set(SQLite3_FOUND TRUE)
