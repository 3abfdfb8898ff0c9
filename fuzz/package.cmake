# Seed fuzz/seeds/fuzz_package/sample-mod is the sample mod built onto a 16-byte stub:
#   printf 'tiny stub bytes\n' >stub && varnel-pack build examples/sample-mod/manifest.toml -o sample-mod --stub stub
varnel_fuzz(fuzz_package
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/package_fuzz.cpp
  LIBS varnel_app varnel_pack
)
