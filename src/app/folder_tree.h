#pragma once
// FolderTree: the folders of this machine as a tree to pick one from, drawn in the skin's
// dark look. The roots are the drives that name a folder here (on Linux Z:, the file-system
// root, and the drives mapped to folders). A folder reads its subfolders when its row is
// first shown, sorted ignoring letter case and without hidden ones (names starting with
// "."), except the folders on the way to one selected by its path.
//
// A press on a row selects it, a press on its arrow or a double click opens or closes it;
// the wheel scrolls; Up, Down, Home, End, Page Up and Page Down move the selection, Left
// closes a folder or goes to its parent, Right opens it or goes to its first subfolder.
// Other keys (Enter, Escape) go on to the parent. Paths are Windows-form texts ending in
// "\".
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "ui/control.h"

namespace varnel::app {

class FolderTree : public ui::Control {
 public:
  static constexpr int kRowHeight = 20;
  static constexpr int kIndent = 16;

  explicit FolderTree(platform::FileSystem& files);
  ~FolderTree() override;

  // Reads the drives again; every folder is closed and nothing is selected.
  void load_roots();
  // Opens the folders above `path` and selects it ("\" at its end optional, components
  // matched ignoring letter case when the exact name is missing); a missing folder selects
  // its nearest existing parent. False when it selected no folder of that path's drive.
  bool select_path(std::string_view path);
  // The selected folder, "" when none.
  std::string selected_path() const;
  // After every change of the selection.
  std::function<void(FolderTree& sender)> OnSelect;
  // After the rows or the first row shown changed (for a scroll bar beside the tree).
  std::function<void(FolderTree& sender)> OnScroll;

  int row_count() const { return static_cast<int>(rows_.size()); }
  // Whole rows that fit in the height.
  int page_rows() const;
  int top_row() const { return top_; }
  // Clamped so that no empty rows follow the last one.
  void set_top_row(int row);

  // The rows' folders, top to bottom, and where a row and its arrow are (own coordinates)
  // while the row is scrolled into sight.
  std::vector<std::string> row_paths() const;
  std::optional<ui::Rect> row_rect(std::string_view path) const;
  std::optional<ui::Rect> arrow_rect(std::string_view path) const;
  bool is_open(std::string_view path) const;

  void paint(ui::Canvas& canvas) override;
  bool on_pointer_down(const ui::PointerEvent& event) override;
  void on_double_click() override;
  bool on_wheel(const ui::WheelEvent& event) override;
  bool on_key_down(const ui::KeyEvent& event) override;

 protected:
  void resized() override { set_top_row(top_); }

 private:
  struct Node;

  // Reads the node's subfolders once.
  void read(Node& node);
  // The child of that name (exact, else ignoring case); a folder missing from the listing
  // (a hidden one) is added when it exists.
  Node* child_named(Node& node, std::string_view name);
  void set_open(Node& node, bool open);
  void select(Node* node);
  void scroll_into_sight(int row);
  // The rows again after folders opened or closed; the rows coming into sight are read so
  // that their arrows show whether they hold folders.
  void rebuild_rows();
  void read_shown_rows();
  int row_of(const Node* node) const;
  const Node* find_row(std::string_view path) const;
  int row_at(int y) const;
  ui::Rect arrow_of(int row) const;
  bool has_arrow(const Node& node) const;

  platform::FileSystem& files_;
  std::vector<std::unique_ptr<Node>> roots_;
  std::vector<Node*> rows_;
  Node* selected_ = nullptr;
  int top_ = 0;
  int pressed_row_ = -1;
};

}  // namespace varnel::app
