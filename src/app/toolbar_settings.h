#pragma once
// Where the maker's browser toolbar comes from and who must have signed it: the settings
// of the finish page's toolbar offer, in one place.
#include <string>

namespace varnel::app {

struct ToolbarSettings {
  // The maker's web server, without a final "/".
  std::string server = "https://www.torlane.com";
  std::string russian_path = "/toolbar/RU";
  std::string other_path = "/toolbar/EN";
  // The name the downloaded installer gets in this run's download folder.
  std::string file_name = "toolbar.exe";
  // The signer the downloaded installer's code signature must name.
  std::string publisher = "Torlane";
};

}  // namespace varnel::app
