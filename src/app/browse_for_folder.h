#pragma once
// The installer's folder picker: a modal window in the skin's dark look, centred over its
// owner, with its title above a tree of folders, a line that shows the selected folder and
// takes a typed one, a status line with the selected folder, OK and Cancel, and in manual
// mode a button that makes a new folder. With validation OK is enabled only on folders
// that hold the check file. Enter is OK, Escape is Cancel, Tab moves the focus between the
// tree and the line.
//
// The line and the tree follow each other: selecting a folder puts its path in the line,
// and typing the path of a folder selects it. OK takes the folder the line names, when it
// exists. The new-folder button makes the folder the line names when it does not exist
// yet, and otherwise a folder "New Folder" (numbered when taken) inside it.
//
// Every change of the selection also shows the folder as the owner window's title.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "app/folder_tree.h"
#include "app/skin.h"
#include "base/result.h"
#include "controls/kest_edit.h"
#include "controls/kest_slider.h"
#include "controls/kest_stech_button.h"
#include "platform/files.h"
#include "ui/application.h"
#include "ui/window.h"

namespace varnel::app {

// The captions, in the system's words unless the caller has others.
struct FolderPickerTexts {
  std::string ok = "OK";
  std::string cancel = "Cancel";
  std::string make_folder = "Make New Folder";
  std::string new_folder = "New Folder";  // the name a new folder gets
};

struct FolderPickerRequest {
  std::string title;         // shown above the tree
  std::string start_folder;  // selected at the start
  std::string check_file;    // with validation, OK only on folders that hold it
  bool validate = false;     // without validation the new-folder button shows
  FolderPickerTexts texts{};
};

// The status line shows this many characters of a longer path, followed by "...".
inline constexpr size_t kStatusCharacters = 52;
std::string status_text_of(std::string_view path);

class FolderPicker {
 public:
  // Fails when the window cannot be made or a skin picture is missing.
  static base::Result<std::unique_ptr<FolderPicker>> make(ui::Application& application, ui::Window* owner,
                                                          FolderPickerRequest request, platform::FileSystem& files);
  ~FolderPicker();
  FolderPicker(const FolderPicker&) = delete;
  FolderPicker& operator=(const FolderPicker&) = delete;

  // Shows the picker modal until it is answered: the chosen folder ending in "\", or ""
  // when it was cancelled or closed.
  std::string run();

  ui::Window& window() { return *window_; }
  FolderTree& tree() { return tree_; }
  controls::KestEdit& path_line() { return path_line_; }
  const std::string& status_text() const;
  bool ok_enabled() const { return ok_.enabled(); }
  const controls::KestStechButton& ok_button() const { return ok_; }
  const controls::KestStechButton& cancel_button() const { return cancel_; }
  const controls::KestStechButton& make_folder_button() const { return make_folder_; }

  // What the buttons do; accept() does nothing while OK is disabled, make_folder() nothing
  // with validation.
  void accept();
  void cancel();
  void make_folder();

 private:
  class Backdrop;

  FolderPicker(ui::Application& application, ui::Window* owner, FolderPickerRequest request,
               platform::FileSystem& files);
  base::Status build();
  void selection_changed();
  void line_changed();
  // The line's text as a folder ending in "\", "" when it names no drive.
  std::string typed_folder() const;
  // The folder OK would give: the line's folder when it exists, spelled as the tree has it.
  std::string chosen_folder() const;
  void update_ok();
  void sync_slider();

  ui::Application& application_;
  ui::Window* owner_;
  FolderPickerRequest request_;
  platform::FileSystem& files_;
  Skin skin_;
  std::string result_;
  bool following_tree_ = false;  // the line is being set from the selection
  bool following_line_ = false;  // the selection is being set from the line
  // The window goes after its controls, which leave it as they go.
  std::unique_ptr<ui::Window> window_;
  std::unique_ptr<Backdrop> backdrop_;
  FolderTree tree_;
  controls::KestSlider slider_;
  controls::KestEdit path_line_;
  controls::KestStechButton ok_;
  controls::KestStechButton cancel_;
  controls::KestStechButton make_folder_;
};

// Shows a FolderPicker: the chosen folder ending in "\", or "" when it was cancelled or
// could not be shown.
std::string BrowseForFolder(ui::Application& application, ui::Window* owner, std::string_view title,
                            std::string_view start_folder, std::string_view check_file, bool validate,
                            platform::FileSystem& files = platform::native_file_system());

}  // namespace varnel::app
