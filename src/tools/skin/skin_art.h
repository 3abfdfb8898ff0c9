#pragma once
// The project's skin artwork: every picture the windows' controls are dressed in, each
// drawn by code so that the look can be changed and rebuilt. varnel-skin writes them as
// PNG files named after the entries.
#include <functional>
#include <string>
#include <vector>

#include "ui/picture.h"

namespace varnel::tools::skin {

struct SkinArt {
  std::string name;  // the file name without ".png"
  std::function<ui::Picture()> draw;
};

std::vector<SkinArt> skin_art();

// The groups of pictures, each in its own file.
ui::Picture main_background();

}  // namespace varnel::tools::skin
