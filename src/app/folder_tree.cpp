/*
 * Shows the drives' folders as a scrollable tree and lets the user pick one. Each Node owns its
 * children through unique_ptr, while rows_ holds raw pointers to the visible nodes in display
 * order and selected_ points into the same tree, so both are emptied whenever the roots are
 * dropped. Folders are listed lazily by read, once per node, when a row scrolls into sight, a
 * folder opens or a path is walked. After any open or close, rebuild_rows recomputes rows_ and
 * set_top_row re-clamps the first shown row, reads the rows now in sight and raises OnScroll;
 * select keeps the selection in sight and raises OnSelect.
 */
#include "app/folder_tree.h"

#include <algorithm>

#include "base/text.h"
#include "controls/caption_text.h"
#include "platform/paths.h"
#include "ui/text.h"
#include "ui/text_layout.h"
#include "ui/window.h"

namespace varnel::app {

namespace {

constexpr int kLeftMargin = 4;
constexpr int kArrowWidth = 12;
constexpr int kFolderLeft = 14;  // from the arrow's left
constexpr int kTextLeft = 32;
constexpr int kRightMargin = 4;
// on_wheel multiplies the delta by this before dividing by ui::kWheelNotch, so one full notch with
// a positive delta moves the first shown row three rows up.
constexpr int kRowsPerNotch = 3;
constexpr ui::Color kText = ui::color_from_bgr(0xC0C0C0);
constexpr ui::Color kSelectedText = ui::color_from_bgr(0xF7F5F4);  // #F4F5F7
constexpr ui::Color kArrow = ui::color_from_bgr(0xA1938B);         // #8B93A1
constexpr ui::Color kFolder = ui::color_from_bgr(0x73665E);        // #5E6673
constexpr ui::Color kAmber = ui::color_from_bgr(0x34B3F8);         // #F8B334
constexpr ui::Color kSelectedFill = ui::color_from_bgr(0x3A302A);  // #2A303A
constexpr char kSeparator = '\\';
// select_path matches this many leading characters against the roots' paths and starts splitting
// components right after them.
constexpr int kDriveLength = 3;  // "Z:\"

bool sorts_before(const std::string& a, const std::string& b) {
  // Names are ordered by their upper-cased text so that case does not separate them; only on a tie
  // does the raw byte order decide. For example, "abc" and "ABC" tie upper-cased, and "ABC" then
  // sorts first because 'A' is below 'a'.
  const std::string ua = base::upper_utf8(a), ub = base::upper_utf8(b);
  return ua != ub ? ua < ub : a < b;
}

// A closed arrow points right, an open one down; both centred on (cx, cy).
void draw_arrow(ui::Canvas& canvas, int cx, int cy, bool open) {
  // Each step i draws a one-pixel strip with half-length 3 - i. Open arrows stack horizontal
  // strips downward from cy - 1, going from 7 pixels wide to 1, which makes a triangle pointing
  // down. Closed arrows stack vertical strips rightward from cx - 1, which makes a triangle
  // pointing right.
  constexpr int kHalf = 3;
  for (int i = 0; i <= kHalf; ++i) {
    const int reach = kHalf - i;
    if (open) {
      canvas.fill(ui::Rect{cx - reach, cy - 1 + i, cx + reach + 1, cy + i}, kArrow);
    } else {
      canvas.fill(ui::Rect{cx - 1 + i, cy - reach, cx + i, cy + reach + 1}, kArrow);
    }
  }
}

void draw_folder(ui::Canvas& canvas, int left, int cy, ui::Color color) {
  // A tab 5 wide and 2 high sits directly on top of a body 13 wide and 8 high (cy - 3 to cy + 5),
  // both starting at left.
  canvas.fill(ui::Rect{left, cy - 5, left + 5, cy - 3}, color);
  canvas.fill(ui::Rect{left, cy - 3, left + 13, cy + 5}, color);
}

}  // namespace

// A child's path is its parent's path plus its name plus the separator, so the root "C:\" with a
// child Games gives "C:\Games\". Nodes are owned through children (or roots_), and the raw parent
// pointer stays valid as long as the tree does.
struct FolderTree::Node {
  std::string label;
  std::string path;  // ends in "\"
  Node* parent = nullptr;
  int depth = 0;
  bool read = false;
  bool open = false;
  std::vector<std::unique_ptr<Node>> children;

  bool holds(const Node* other) const {
    // Walks up from other through its parents, so a node holds itself and every descendant;
    // set_open uses this to pull a hidden selection out of a folder being closed.
    for (; other; other = other->parent) {
      if (other == this) return true;
    }
    return false;
  }
  std::unique_ptr<Node> make_child(std::string name) {
    auto child = std::make_unique<Node>();
    // The path is built before name is moved into label; moving first would leave name unusable
    // here.
    child->path = path + name + kSeparator;
    child->label = std::move(name);
    child->parent = this;
    child->depth = depth + 1;
    return child;
  }
  // A child that the listing did not give, in its sorted place.
  Node& add_child(std::string name) {
    std::unique_ptr<Node> child = make_child(std::move(name));
    // upper_bound places the child after any equal-sorting siblings. It relies on children already
    // being in sorts_before order, which read establishes.
    const auto at = std::upper_bound(children.begin(), children.end(), child,
                                     [](const auto& a, const auto& b) { return sorts_before(a->label, b->label); });
    return **children.insert(at, std::move(child));
  }
};

FolderTree::FolderTree(platform::FileSystem& files) : files_(files) {
  set_font(ui::Font{.family = "Arial", .size = 11, .color = kText});
}

FolderTree::~FolderTree() = default;

void FolderTree::load_roots() {
  // rows_ is cleared before roots_, so no row points into freed nodes; selected_ is reset for the
  // same reason.
  rows_.clear();
  roots_.clear();
  selected_ = nullptr;
  top_ = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string drive = std::string(1, letter) + ":" + kSeparator;
    if (!files_.folder_exists(drive)) continue;
    auto root = std::make_unique<Node>();
    root->path = drive;
    root->label = drive;
    // Where the drive lies on this machine, when it is not the drive itself.
    const std::string native = platform::native_path_from_windows(drive);
    if (!native.empty() && native != drive) root->label += "  (" + native + ")";
    roots_.push_back(std::move(root));
  }
  rebuild_rows();
}

// The read flag is set before listing, so a failing folder is not retried; it keeps no children,
// and has_arrow then hides its arrow.
void FolderTree::read(Node& node) {
  if (node.read) return;
  node.read = true;
  base::Result<std::vector<platform::FolderEntry>> entries = files_.list(node.path);
  if (!entries) return;  // an unreadable folder shows as empty
  std::vector<std::string> names;
  for (const platform::FolderEntry& entry : *entries) {
    if (entry.is_folder && !entry.name.empty() && entry.name.front() != '.') names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end(), sorts_before);
  for (std::string& name : names) node.children.push_back(node.make_child(std::move(name)));
}

FolderTree::Node* FolderTree::child_named(Node& node, std::string_view name) {
  // Rejecting "." and ".." keeps a path walk from staying put or climbing above the folder.
  if (name == "." || name == "..") return nullptr;
  read(node);
  // An exact name wins over a case-insensitive one, so with both "Data" and "data" present the
  // exact spelling is chosen.
  for (const auto& child : node.children) {
    if (child->label == name) return child.get();
  }
  for (const auto& child : node.children) {
    if (base::equal_ignoring_case(child->label, name)) return child.get();
  }
  // Names that read skipped, such as those starting with ".", are still reachable when the folder
  // exists on disk, and are added in their sorted place.
  if (!files_.folder_exists(node.path + std::string(name) + kSeparator)) return nullptr;
  return &node.add_child(std::string(name));
}

bool FolderTree::select_path(std::string_view path) {
  std::string text(path);
  // Slashes become backslashes and a bare "C:" gains its separator. Empty components from doubled
  // separators are skipped, since end equals at. For example, "c:/Games//Mod" walks "Games"
  // (characters 3 to 8), skips position 9, then walks "Mod" from 10. The walk stops at the first
  // component that does not exist, so its nearest existing parent is selected.
  std::replace(text.begin(), text.end(), '/', kSeparator);
  if (text.size() < 2 || text[1] != ':') return false;
  if (text.size() == 2) text += kSeparator;
  if (text[2] != kSeparator) return false;
  Node* node = nullptr;
  for (const auto& root : roots_) {
    if (base::equal_ignoring_case(root->path, text.substr(0, kDriveLength))) node = root.get();
  }
  if (!node) return false;
  size_t at = kDriveLength;
  while (at < text.size()) {
    size_t end = text.find(kSeparator, at);
    if (end == std::string::npos) end = text.size();
    if (end > at) {
      Node* child = child_named(*node, std::string_view(text).substr(at, end - at));
      if (!child) break;
      node->open = true;
      node = child;
    }
    at = end + 1;
  }
  // rows_ must be rebuilt before row_of, because the folders opened during the walk only
  // contribute their children's rows after this.
  rebuild_rows();
  // Out of sight, the folder comes to the middle, with its neighbours around it.
  const int row = row_of(node);
  // For example, with 10 rows per page and the folder on row 50, the first row becomes 45;
  // set_top_row then clamps this near either end.
  if (row < top_ || row >= top_ + page_rows()) set_top_row(row - page_rows() / 2);
  select(node);
  return true;
}

std::string FolderTree::selected_path() const { return selected_ ? selected_->path : std::string(); }

// At least 1, so a tree with no height still has a page and the clamps below never go negative; a
// height of 45 gives 2 whole rows.
int FolderTree::page_rows() const { return std::max(1, height() / kRowHeight); }

void FolderTree::set_top_row(int row) {
  const int old_top = top_;
  // The upper bound keeps the last page full: 30 rows with 10 per page allow a first row from 0 to
  // 20. Reading the shown rows here lets their arrows reflect whether they hold folders.
  top_ = std::clamp(row, 0, std::max(0, row_count() - page_rows()));
  read_shown_rows();
  invalidate();
  if (top_ != old_top && OnScroll) OnScroll(*this);
}

void FolderTree::scroll_into_sight(int row) {
  // row_of gives -1 for a node not among the rows. A row above the page becomes the first row; a
  // row below becomes the last. For example, with top 0 and a 10-row page, row 12 makes the first
  // row 3.
  if (row < 0) return;
  if (row < top_) set_top_row(row);
  if (row >= top_ + page_rows()) set_top_row(row - page_rows() + 1);
}

void FolderTree::rebuild_rows() {
  rows_.clear();
  // Pre-order and depth-first, descending only into open nodes. std::function is needed because a
  // lambda cannot otherwise call itself.
  const std::function<void(Node&)> add = [&](Node& node) {
    rows_.push_back(&node);
    if (!node.open) return;
    for (const auto& child : node.children) add(*child);
  };
  for (const auto& root : roots_) add(*root);
  const int old_top = top_;
  // Re-clamps the first row, since closing folders can shrink the count below the current page.
  set_top_row(top_);
  // The row count changed even when the first row did not.
  if (top_ == old_top && OnScroll) OnScroll(*this);
}

void FolderTree::read_shown_rows() {
  // The extra row covers the partly visible one under the last whole row, matching what paint
  // draws.
  const int end = std::min(row_count(), top_ + page_rows() + 1);
  for (int row = top_; row < end; ++row) read(*rows_[row]);
}

int FolderTree::row_of(const Node* node) const {
  const auto found = std::find(rows_.begin(), rows_.end(), node);
  return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

const FolderTree::Node* FolderTree::find_row(std::string_view path) const {
  for (const Node* node : rows_) {
    if (node->path == path) return node;
  }
  return nullptr;
}

int FolderTree::row_at(int y) const {
  if (y < 0) return -1;
  // For example, y = 45 with the first shown row at 5 gives row 5 + 45 / 20 = 7.
  const int row = top_ + y / kRowHeight;
  return row < row_count() ? row : -1;
}

ui::Rect FolderTree::arrow_of(int row) const {
  // For example, depth 2 puts the arrow at 4 + 2 * 16 = 36; it spans the row's full height.
  const int left = kLeftMargin + rows_[row]->depth * kIndent;
  return ui::Rect::of_size(left, (row - top_) * kRowHeight, kArrowWidth, kRowHeight);
}

// An unread folder may still hold subfolders, so it keeps its arrow until reading shows it has
// none.
bool FolderTree::has_arrow(const Node& node) const { return !node.read || !node.children.empty(); }

void FolderTree::set_open(Node& node, bool open) {
  // Reading before opening makes the children appear in the rows rebuilt next.
  if (open) read(node);
  node.open = open;
  rebuild_rows();
  // When a folder closes with the selection hidden inside it, the selection moves to that folder,
  // so selected_ always stays a shown row.
  if (!open && selected_ && selected_ != &node && node.holds(selected_)) select(&node);
}

void FolderTree::select(Node* node) {
  if (node == selected_) return;
  selected_ = node;
  scroll_into_sight(row_of(node));
  invalidate();
  if (OnSelect) OnSelect(*this);
}

std::vector<std::string> FolderTree::row_paths() const {
  std::vector<std::string> paths;
  for (const Node* node : rows_) paths.push_back(node->path);
  return paths;
}

std::optional<ui::Rect> FolderTree::row_rect(std::string_view path) const {
  // An unknown path gives a null node, hence row -1, which is always below top_ and so yields
  // nullopt.
  const int row = row_of(find_row(path));
  if (row < top_ || row >= top_ + page_rows()) return std::nullopt;
  return ui::Rect::of_size(0, (row - top_) * kRowHeight, width(), kRowHeight);
}

std::optional<ui::Rect> FolderTree::arrow_rect(std::string_view path) const {
  if (!row_rect(path)) return std::nullopt;
  return arrow_of(row_of(find_row(path)));
}

bool FolderTree::is_open(std::string_view path) const {
  const Node* node = find_row(path);
  return node && node->open;
}

void FolderTree::paint(ui::Canvas& canvas) {
  ui::TextEngine* engine = text_engine();
  if (!engine) return;
  // The font is copied, so changing its color per row never alters the control's own font.
  ui::Font font = this->font();
  const int line = engine->metrics(font).line_height();
  const int end = std::min(row_count(), top_ + page_rows() + 1);
  for (int row = top_; row < end; ++row) {
    const Node& node = *rows_[row];
    const bool selected = &node == selected_;
    const ui::Rect box = ui::Rect::of_size(0, (row - top_) * kRowHeight, width(), kRowHeight);
    const int cy = box.top + kRowHeight / 2;
    if (selected) {
      canvas.fill(box, kSelectedFill);
      canvas.fill(ui::Rect{0, box.top, 2, box.bottom}, kAmber);
    }
    const ui::Rect arrow = arrow_of(row);
    if (has_arrow(node)) draw_arrow(canvas, arrow.left + kArrowWidth / 2, cy, node.open);
    draw_folder(canvas, arrow.left + kFolderLeft, cy, selected ? kAmber : kFolder);
    font.color = selected ? kSelectedText : kText;
    const int text_left = arrow.left + kTextLeft;
    const std::string label =
        ui::elide(*engine, font, node.label, width() - text_left - kRightMargin, ui::Ellipsis::kEnd);
    // The text is centred in the row as (20 - line height) / 2 and elided at the end to fit the
    // width left after its indent.
    controls::draw_caption(canvas, *this, font, ui::Point{text_left, box.top + (kRowHeight - line) / 2}, label);
  }
}

bool FolderTree::on_pointer_down(const ui::PointerEvent& event) {
  // Only a press on a row's body records pressed_row_; an arrow press leaves it at -1, so the
  // double click that follows does not toggle the folder a third time.
  pressed_row_ = -1;
  if (event.button == ui::MouseButton::kLeft) {
    if (window()) window()->set_focus(this);
    const int row = row_at(event.at.y);
    if (row >= 0) {
      Node& node = *rows_[row];
      if (has_arrow(node) && holds(arrow_of(row), event.at)) {
        set_open(node, !node.open);
      } else {
        pressed_row_ = row;
        select(&node);
      }
    }
  }
  Control::on_pointer_down(event);
  return true;
}

void FolderTree::on_double_click() {
  // A double click on the arrow has opened and closed already with its two presses.
  if (pressed_row_ >= 0 && pressed_row_ < row_count()) {
    Node& node = *rows_[pressed_row_];
    if (has_arrow(node)) set_open(node, !node.open);
  }
  Control::on_double_click();
}

bool FolderTree::on_wheel(const ui::WheelEvent& event) {
  // The delta is multiplied before dividing, so a delta smaller than a notch still scrolls once
  // its product reaches a notch; smaller products truncate to no movement.
  set_top_row(top_ - event.delta * kRowsPerNotch / ui::kWheelNotch);
  Control::on_wheel(event);
  return true;
}

bool FolderTree::on_key_down(const ui::KeyEvent& event) {
  if (rows_.empty()) return Control::on_key_down(event);
  const int last = row_count() - 1;
  // With nothing selected, current is -1, so Up and Down both land on row 0 and Page Down lands on
  // a page minus one.
  const int current = selected_ ? row_of(selected_) : -1;
  int row = current;
  switch (event.key) {
    case ui::key::kUp:
      row = std::max(0, current - 1);
      break;
    case ui::key::kDown:
      row = std::min(last, current + 1);
      break;
    case ui::key::kHome:
      row = 0;
      break;
    case ui::key::kEnd:
      row = last;
      break;
    case ui::key::kPageUp:
      row = std::max(0, current - page_rows());
      break;
    case ui::key::kPageDown:
      row = std::min(last, current + page_rows());
      break;
    case ui::key::kLeft:
      if (selected_ && selected_->open && has_arrow(*selected_)) {
        set_open(*selected_, false);
      } else if (selected_ && selected_->parent) {
        // Left first closes an open folder, and only a closed or childless one moves to its
        // parent.
        row = row_of(selected_->parent);
      }
      break;
    case ui::key::kRight:
      if (selected_ && has_arrow(*selected_)) {
        if (!selected_->open) {
          set_open(*selected_, true);
        } else if (!selected_->children.empty()) {
          // An open folder's first child is always the next row, because rebuild_rows lists
          // children right after their parent.
          row = current + 1;
        }
      }
      break;
    default:
      return Control::on_key_down(event);
  }
  // row stays -1 when Left or Right had nothing to move to; select ignores the node that is
  // already selected.
  if (row >= 0 && row <= last) select(rows_[row]);
  Control::on_key_down(event);
  return true;
}

}  // namespace varnel::app
