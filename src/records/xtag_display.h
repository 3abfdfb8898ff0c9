#pragma once
// The display components of the X-tags: TRVCustomHeaderData shows the author block
// (name, e-mail, web site), TRVUpploaderDescriptionData the site user who uploaded the
// mod. Both publish their values under fixed keys that the readme and the installed-mod
// records read, and show them through labels the window implements.
#include <string>
#include <string_view>
#include <vector>

#include "records/xteg_data.h"

namespace varnel::records {

// Sections and keys the display components publish.
inline constexpr std::string_view kAuthorSection = "AUTOR_DESCRIPTION";
inline constexpr std::string_view kAuthorNameKey = "AUTOR_NAME";
inline constexpr std::string_view kAuthorWebKey = "AUTOR_WEB";
inline constexpr std::string_view kAuthorMailKey = "AUTOR_MAIL";
inline constexpr std::string_view kUploaderSection = "UPLOADER_DESCRIPTION";
inline constexpr std::string_view kUploaderNameKey = "UPLOADER_NAME";

// A caption label and its value label on the window: hidden until `show` gives them their
// texts, which they show literally ("&" is no accelerator marker). Laying them out in their
// frame, and shortening a value that does not fit, is the window's part.
class CaptionedText {
 public:
  virtual ~CaptionedText() = default;
  virtual void show(const std::string& caption, const std::string& text) = 0;
};

const std::vector<std::string>& custom_header_phrase_table();
const std::vector<std::string>& uploader_phrase_table();

class TRVCustomHeaderData : public TRVXTagAction {
 public:
  explicit TRVCustomHeaderData(platform::FileSystem& files = platform::native_file_system());
  // Attached to `xtag_data` from the start.
  explicit TRVCustomHeaderData(TRVXTEGData& xtag_data, platform::FileSystem& files = platform::native_file_system());

  // Takes name, e-mail and web site from "XTags", publishes them and shows them.
  void LoadXtags() override;
  // Shows each value that is not empty with its caption in the current language.
  void SetDataToControls();
  // After a language change: these components are not in the manager's lists.
  void RefreshDataControls() { SetDataToControls(); }

  void wAutorName(CaptionedText* labels) { author_labels_ = labels; }
  void wEMail(CaptionedText* labels) { mail_labels_ = labels; }
  void wWeb(CaptionedText* labels) { web_labels_ = labels; }
  // Layout settings the window reads: centring, and the offsets of the first labels inside
  // the frame (kept between 4 and 30).
  bool LabelsCenter = false;
  int rTopFirstLabel() const { return top_first_label_; }
  void wTopFirstLabel(int value);
  int rLeftFirstLabel() const { return left_first_label_; }
  void wLeftFirstLabel(int value);

  const std::string& author() const { return author_; }
  const std::string& mail() const { return mail_; }
  const std::string& web() const { return web_; }

 private:
  std::string author_;
  std::string mail_;
  std::string web_;
  CaptionedText* author_labels_ = nullptr;
  CaptionedText* mail_labels_ = nullptr;
  CaptionedText* web_labels_ = nullptr;
  int top_first_label_;
  int left_first_label_;
};

class TRVUpploaderDescriptionData : public TRVXTagAction {
 public:
  explicit TRVUpploaderDescriptionData(platform::FileSystem& files = platform::native_file_system());
  explicit TRVUpploaderDescriptionData(TRVXTEGData& xtag_data, platform::FileSystem& files = platform::native_file_system());

  void LoadXtags() override;
  void SetDataToControls();
  void RefreshDataControls() { SetDataToControls(); }

  void wUploader(CaptionedText* labels) { uploader_labels_ = labels; }
  bool LabelsCenter = false;

  const std::string& uploader() const { return uploader_; }

 private:
  std::string uploader_;
  CaptionedText* uploader_labels_ = nullptr;
};

}  // namespace varnel::records
