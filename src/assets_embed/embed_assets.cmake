# Writes OUTPUT: a C++ source holding every PNG file of FOLDER as a byte array, sorted by
# name, for skin_assets.cpp. Run by the build whenever a picture changes.
file(GLOB pictures "${FOLDER}/*.png")
list(SORT pictures)
set(arrays "")
set(entries "")
set(index 0)
foreach(picture IN LISTS pictures)
  get_filename_component(name "${picture}" NAME_WE)
  file(READ "${picture}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const uint8_t kPicture${index}[] = {\n${bytes}\n};\n")
  string(APPEND entries "    {\"${name}\", kPicture${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new" "// Generated from assets/skin by embed_assets.cmake.
#include \"assets_embed/skin_assets.h\"

namespace varnel::assets {

namespace {
${arrays}}  // namespace

extern const EmbeddedAsset kSkinAssets[] = {
${entries}};
extern const size_t kSkinAssetCount = ${index};

}  // namespace varnel::assets
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
