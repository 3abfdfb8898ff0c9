# Headers of the build machine's packages for the Windows build: only the named files and
# folders are exposed (through links in one folder of the build tree), never the whole
# /usr/include, whose C library headers would shadow mingw's.
function(varnel_host_headers target)
  set(folder ${CMAKE_BINARY_DIR}/host-headers/${target})
  file(MAKE_DIRECTORY ${folder})
  foreach(entry IN LISTS ARGN)
    get_filename_component(name ${entry} NAME)
    if(NOT EXISTS ${entry})
      message(FATAL_ERROR "${entry} is missing: install the package that provides it")
    endif()
    if(NOT EXISTS ${folder}/${name})
      file(CREATE_LINK ${entry} ${folder}/${name} SYMBOLIC)
    endif()
  endforeach()
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${folder})
endfunction()
