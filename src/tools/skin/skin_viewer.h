#pragma once
// The screenshot viewer's dressing: the frame around the picture and the two arrows laid
// over it.
#include "ui/picture.h"

namespace varnel::tools::skin {

// Piece n (1 to 16) of the viewer's frame. The frame is 9 pixels wide at the left, top and
// bottom and 11 at the right (room for the shadow); pieces 3 and 14 are stretched across,
// 8 and 9 down, the others keep their size: 9 x 9, the right column's 11 x 9.
ui::Picture viewer_frame_piece(int n);

// 100 x 89: a dark translucent panel with a chevron pointing left (previous) or right
// (next), amber when highlighted.
ui::Picture viewer_arrow(bool next, bool highlighted);

}  // namespace varnel::tools::skin
