/*
 * Tests TRVAction: how an identifier splits into a leading byte and a number, and the buffer and
 * links it starts with. It also checks registration with a TRVActionManager: which list an action
 * joins, that it takes over the manager's error handler, and that it leaves on unlink or when
 * either side is destroyed. Last comes the install log, which SetLog appends to in the working
 * directory. BlobAction and TempFolder come from the test package helpers. The InstallLog fixture
 * moves each of its tests into a fresh folder and moves back afterwards.
 */
#include "engine/action.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/action_manager.h"
#include "test_package.h"

namespace varnel::engine {
namespace {

using testing::BlobAction;
using testing::TempFolder;

class LinkedAction : public TRVAction {
 public:
  // GetLinks is called here as well, because a virtual call made during the base constructor would
  // not reach this override.
  explicit LinkedAction(std::string id) : TRVAction(std::move(id), nullptr) { GetLinks(); }
  void GetLinks() override { links = {1, 2}; }
};

struct IdCase {
  const char* id;
  uint8_t simbo;
  int number;
};

class Identifier : public ::testing::TestWithParam<IdCase> {};

TEST_P(Identifier, splits_into_kind_byte_and_number) {
  TRVAction action(GetParam().id, nullptr);
  EXPECT_EQ(action.rIdSimbo(), GetParam().simbo);
  EXPECT_EQ(action.rIdNum(), GetParam().number);
}

// The first byte is kept and the rest is read as a number. "0" gives '0' and 0, an empty
// identifier gives 0 for both, and a non-numeric tail such as "Nx" gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, Identifier,
                         ::testing::Values(IdCase{"N1", 'N', 1}, IdCase{"V12", 'V', 12}, IdCase{"0", '0', 0},
                                           IdCase{"", 0, 0}, IdCase{"Nx", 'N', 0}));

TEST(Action, starts_with_a_one_mebibyte_buffer_and_its_links) {
  LinkedAction action("N1");
  // The buffer starts at 1048576 = 1024 * 1024 bytes, while the data stream starts empty.
  EXPECT_EQ(action.rBufferSize(), 1048576u);
  EXPECT_EQ(action.rLinks(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(action.rDataStream().size(), 0u);
}

TEST(Registration, follows_link_order_and_the_first_letter) {
  TRVActionManager manager;
  BlobAction v2("V2"), n1("N1"), v1("V1"), n3("N3");
  TRVAction none("0", nullptr);
  // Actions starting with V join the presentation list and those starting with N the install list,
  // each in the order registered. "0" joins neither list but still points at the manager.
  for (TRVAction* action : std::initializer_list<TRVAction*>{&v2, &n1, &none, &v1, &n3}) action->wActionManager(&manager);
  EXPECT_EQ(manager.rPresentationList(), (std::vector<TRVAction*>{&v2, &v1}));
  EXPECT_EQ(manager.rInstallList(), (std::vector<TRVAction*>{&n1, &n3}));
  EXPECT_EQ(none.rActionManager(), &manager);
}

TEST(Registration, takes_over_the_managers_error_handler) {
  TRVActionManager manager;
  TRVAction* raised = nullptr;
  manager.OnError = [&](TRVAction& sender) { raised = &sender; };
  BlobAction action("N1");
  action.wActionManager(&manager);
  ASSERT_TRUE(action.OnError);
  // The action's own handler forwards to the manager's handler, passing the action as the sender.
  action.OnError(action);
  EXPECT_EQ(raised, &action);
}

TEST(Registration, unlinking_or_destroying_an_action_takes_it_off_the_lists) {
  TRVActionManager manager;
  BlobAction kept("V1");
  kept.wActionManager(&manager);
  {
    BlobAction gone("V2");
    gone.wActionManager(&manager);
    EXPECT_EQ(manager.rPresentationList().size(), 2u);
  }
  // Destroying gone takes it off the list, and wActionManager(nullptr) removes kept and clears its
  // pointer.
  EXPECT_EQ(manager.rPresentationList(), (std::vector<TRVAction*>{&kept}));
  kept.wActionManager(nullptr);
  EXPECT_TRUE(manager.rPresentationList().empty());
  EXPECT_EQ(kept.rActionManager(), nullptr);
}

TEST(Registration, an_action_outliving_its_manager_is_unlinked) {
  BlobAction action("N1");
  {
    TRVActionManager manager;
    action.wActionManager(&manager);
  }
  // The manager's destruction clears the action's pointer, so it holds no dangling manager.
  EXPECT_EQ(action.rActionManager(), nullptr);
}

// The install log lives in the working directory: each test moves into a fresh folder.
class InstallLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous directory is saved before the change so TearDown can return to it.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.native());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }
  std::string log_text() const {
    const auto bytes = folder_.read(kInstallLogName);
    return std::string(bytes.begin(), bytes.end());
  }

  TempFolder folder_;
  std::filesystem::path previous_;
};

TEST_F(InstallLog, without_a_log_file_nothing_is_created) {
  TRVAction action("N1", nullptr);
  action.SetLog("line");
  // SetLog only writes to a log that already exists; it never creates one.
  EXPECT_FALSE(platform::native_file_system().file_exists(folder_.path(kInstallLogName)));
}

TEST_F(InstallLog, an_existing_log_is_emptied_at_creation_then_appended_to) {
  folder_.write(kInstallLogName, {'o', 'l', 'd', '\r', '\n'});
  TRVAction action("N1", nullptr);
  // Creating the action empties the old log, and each later line is appended with CR LF.
  EXPECT_EQ(log_text(), "");
  action.SetLog("Data.Path = data\\carcols.dat");
  action.SetLog("Data.DataSize = 14709");
  EXPECT_EQ(log_text(), "Data.Path = data\\carcols.dat\r\nData.DataSize = 14709\r\n");
  // The list form writes each string as its own CR LF line.
  action.SetLog({"FilePath = Z:\\game\\data\\carcols.dat", "_______________"});
  EXPECT_EQ(log_text(),
            "Data.Path = data\\carcols.dat\r\nData.DataSize = 14709\r\nFilePath = Z:\\game\\data\\carcols.dat\r\n"
            "_______________\r\n");
}

// Switching the log on while an installer runs is seen at the next line, however often
// the log was looked for before, and whatever the letter case of its name.
TEST_F(InstallLog, a_log_made_during_the_run_is_appended_to) {
  constexpr std::string_view kOtherSpelling = "qtzinstallmods.LOG";
  TRVAction action("N1", nullptr);
  // This line comes before any log exists and is lost; only "after" reaches the file made under a
  // different letter case.
  action.SetLog("before");
  folder_.write(kOtherSpelling, {});
  action.SetLog("after");
  const auto bytes = folder_.read(kOtherSpelling);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "after\r\n");
}

TEST_F(InstallLog, a_link_in_place_of_the_log_is_not_followed) {
  TempFolder elsewhere;
  elsewhere.write("victim.txt", {'k', 'e', 'e', 'p'});
  // The log's name is made a link to a file in another folder, whose content must still be "keep"
  // after SetLog.
  ASSERT_TRUE(platform::testing::create_link(folder_.path(kInstallLogName), elsewhere.native() + "/victim.txt"));
  TRVAction action("N1", nullptr);
  action.SetLog("line");
  const auto victim = elsewhere.read("victim.txt");
  EXPECT_EQ(std::string(victim.begin(), victim.end()), "keep");
}

}  // namespace
}  // namespace varnel::engine
