// Manual install: the unpack folder, the readme's layout and the shortcut beside it.
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "engine/action_manager.h"
#include "inifiles/ini_file.h"
#include "inifiles/mem_ini_file.h"
#include "test_package.h"

namespace varnel::engine {
namespace {

using testing::blob;
using testing::BlobAction;
using testing::build_package;
using testing::fake_program;
using testing::TempFolder;

// The separator line as a string, for comparison with lines read back from the readme.
const std::string kSeparator(kSeparatorLine);
constexpr std::string_view kInstruction = "All contents of the folder go into the game folder.";

// Does work only when its record says "work"; registers itself for the readme as the copy
// action does.
class UnpackAction : public BlobAction {
 public:
  UnpackAction() : BlobAction("N1") {}
  // The base call reads the payload into texts. The readme entry is registered only in a manual
  // run whose record reads "work", and it is written once even if the step repeats.
  void InstallMod() override {
    BlobAction::InstallMod();
    TRVActionManager& manager = *rActionManager();
    if (manager.AutoInstall || texts.empty() || texts.back() != "work") return;
    if (!manager.RunConfig().ValueExists("ALL", "N1")) manager.RunConfig().WriteString("ALL", "N1", "N1");
  }
  // The readme prints this heading numbered, as "1) ..." in the expected lines.
  std::string GetDiscriptionAction() override { return "Copying files to the game folder:"; }
  // The instruction line added here appears right after the numbered heading in the readme.
  bool WriteToReadme() override {
    rActionManager()->readme_lines.emplace_back(kInstruction);
    return true;
  }
};

// The expected phrases of one interface language, used to build the readme the test compares
// against.
struct Language {
  const char* code;
  const char* instructions;
  const char* uploader;
  const char* downloaded;
  const char* follow;
};

class ManualInstall : public ::testing::TestWithParam<Language> {
 protected:
  // Clearing self_delete means destroying the manager never removes Mod.exe.
  ManualInstall() {
    v1_.wActionManager(&manager_);
    n1_.wActionManager(&manager_);
    manager_.self_delete = false;
  }
  // The step text decides whether N1 registers for the readme. An empty description or uploader
  // leaves that entry out of ModData, and so leaves its block out of the readme.
  void run(const std::string& step, const std::string& description, const std::string& uploader) {
    folder_.write("Mod.exe", build_package(fake_program(100), {{"V1", blob("mod")}}, {{"N1", blob(step)}}));
    manager_.wFileName(folder_.path("Mod.exe"));
    manager_.LoadData();
    ASSERT_TRUE(manager_.LoadError());
    manager_.ModData().WriteString("MOD_DESCRIPTION", "MOD_NAME", "New Carcols");
    if (!description.empty()) {
      base::MemoryStream bytes(std::vector<uint8_t>(description.begin(), description.end()));
      manager_.ModData().WriteBinaryStream("MOD_DESCRIPTION", "DESCRIPTION", bytes);
    }
    if (!uploader.empty()) manager_.ModData().WriteString("UPLOADER_DESCRIPTION", "UPLOADER_NAME", uploader);
    manager_.wCurrentLanguage(GetParam().code);
    manager_.AutoInstall = false;
    // In a manual run the files go to a "Mod" folder below this path, and the readme is written
    // there.
    manager_.wGamePath(folder_.path("Out"));
    manager_.Start();
  }
  // Checks the UTF-8 byte order mark, then splits on CR LF starting at byte 3. If the text does
  // not end in CR LF, start stops short of the size and the check fails.
  std::vector<std::string> readme_lines() {
    const auto bytes = folder_.read("Out\\Mod\\readme.txt");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
    std::vector<std::string> lines;
    size_t start = 3;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
  }
  // The closing notice: the site and follow-us phrases in the run's language, then phrases 11 to
  // 14, read in English for both languages.
  std::vector<std::string> notice() {
    TRVLangSource phrases;
    phrases.wLangList(manager_phrase_table());
    std::vector<std::string> lines = {GetParam().downloaded, GetParam().follow};
    for (size_t n = 11; n <= 14; ++n) lines.push_back(phrases.rLangPhrase(n, "EN"));
    return lines;
  }

  TempFolder folder_;
  TRVActionManager manager_;
  BlobAction v1_{"V1"};
  UnpackAction n1_;
};

TEST_P(ManualInstall, writes_the_readme_layout_into_the_unpack_folder) {
  // Description lines split at "\n" come back as separate CR LF lines.
  run("work", "Line one\nLine two", "Vasya");
  EXPECT_EQ(manager_.rGamePath(), folder_.path("Out\\Mod\\"));
  // A separator closes each block: name, description, instructions, numbered actions with their
  // lines, and uploader.
  std::vector<std::string> expected = {"New Carcols", kSeparator, "Line one", "Line two", kSeparator,
                                       GetParam().instructions, kSeparator, "1) Copying files to the game folder:",
                                       std::string(kInstruction), kSeparator,
                                       std::string(GetParam().uploader) + "Vasya", kSeparator};
  for (const std::string& line : notice()) expected.push_back(line);
  EXPECT_EQ(readme_lines(), expected);
  // A web shortcut beside the readme points at the manager's site address.
  inifiles::TSPIniFile shortcut(folder_.path("Out\\Mod\\Torlane.url"));
  EXPECT_EQ(shortcut.ReadString("InternetShortcut", "URL", ""), manager_.site_address);
}

TEST_P(ManualInstall, without_description_work_or_names_keeps_only_the_frame) {
  // With "idle" nothing registers, so the actions block and its separator disappear along with the
  // description and uploader blocks.
  run("idle", "", "");
  std::vector<std::string> expected = {"New Carcols", kSeparator, GetParam().instructions, kSeparator};
  for (const std::string& line : notice()) expected.push_back(line);
  EXPECT_EQ(readme_lines(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ManualInstall,
    ::testing::Values(Language{"EN", "Installation instructions:", "Was added to the site by user:",
                               "This modification was downloaded from Torlane website", "Follow us in social networks! "},
                      Language{"RU", "Инструкция по установке:", "На сайт добавил пользователь: ",
                               "Эта модификация была скачена с сайта Torlane", "Присоединяйтесь к нам в социальных сетях! "}),
    [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace varnel::engine
