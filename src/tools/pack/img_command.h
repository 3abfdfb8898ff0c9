#pragma once
// `varnel-pack img`: looking inside game archives and making small ones, for users, tests
// and the demo's sample game.
//
//   varnel-pack img list FILE                 offsets and sizes of every entry
//   varnel-pack img create FILE [NAME=SOURCE ...]   a new IMG version 2 archive
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "platform/files.h"

namespace varnel::pack {

// The listing of any archive the installer reads (IMG versions 1 to 3, RPF); an
// enciphered one is refused as "cannot decrypt".
base::Result<std::string> list_img(platform::FileSystem& files, std::string_view path);

struct ImgSource {
  std::string name;    // the entry name
  std::string source;  // the file whose bytes it holds
};

// "NAME=SOURCE" from the command line; refused without "=" or with an empty side.
base::Result<ImgSource> parse_img_source(std::string_view argument);

// Writes a new IMG version 2 archive at `path` holding the files, in order. An existing
// file is not replaced; a failure leaves no archive behind.
base::Status create_img(platform::FileSystem& files, std::string_view path, const std::vector<ImgSource>& sources);

}  // namespace varnel::pack
