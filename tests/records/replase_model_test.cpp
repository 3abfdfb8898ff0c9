// The replacement-model record: reading the catalogue, the default model, selections and
// what they leave in the mod data store, the payload written back, replaced models and the
// Skin Selector notice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action_manager.h"
#include "inifiles/mem_ini_file.h"
#include "engine/package_format.h"
#include "platform/testing/memory_registry.h"
#include "records/fake_manifest.h"
#include "records/payload_fields.h"
#include "records/presentation_payloads.h"
#include "records/replase_model.h"
#include "records/replase_model_fakes.h"
#include "records/xteg_data.h"

namespace varnel::records {
namespace {

using testing::Category;
using testing::load_presentation;
using testing::Model;
using testing::model_data;
using testing::written_back;

// The same numbers are used as catalogue ids and, written as text, as store values: 411 becomes
// "411".
constexpr uint32_t kInfernus = 411;
constexpr uint32_t kCheetah = 415;
constexpr uint32_t kBullet = 541;

// Category text is a section named by the kind, holding the names of the category.
const std::string kCars = "[2]\r\nen=Cars\r\nru=Машины\r\n";
const std::string kAll = "[1]\r\nen=All\r\n";

// Only this model has a Russian name, which the language tests depend on.
Model infernus() { return {kInfernus, "PNG-infernus", model_data(kInfernus, "Infernus", {"infernus.dff", "infernus.txd"}, "Инфернус")}; }
Model cheetah() { return {kCheetah, "PNG-cheetah", model_data(kCheetah, "Cheetah", {"cheetah.dff", "cheetah.txd"})}; }
Model bullet() { return {kBullet, "PNG-bullet", model_data(kBullet, "Bullet", {"bullet.dff", "bullet.txd"})}; }
// This model uses kSkinSelectorModelId, the id the record checks for its archive and notice.
Model skin_selector() {
  return {kSkinSelectorModelId, "PNG-skins", model_data(kSkinSelectorModelId, "Skin Selector", {"skin.dff", "skin.txd"})};
}

class ReplaseModel : public ::testing::Test {
 protected:
  // The X-tag data and the record join the same manager, so a package with both V3 and V6 records
  // reaches both.
  ReplaseModel() : record_(platform::native_file_system(), &registry_) {
    xtags_.wActionManager(&manager_);
    record_.wActionManager(&manager_);
    record_.wPageGraphicControl(&catalogue_);
    record_.wView(&window_);
    record_.wLinkDialog(&notices_);
    // The language is English before any load; the expected captions depend on it.
    manager_.wCurrentLanguage("EN");
  }
  // Loads the catalogue; `default_model` is the mod's replaced-model tag ("XTags"/"10_ID").
  void load(const std::vector<uint8_t>& payload, const std::string& default_model = "") {
    // Writing the tag into mod data before the load stands in for an X-tag record.
    if (!default_model.empty()) manager_.ModData().WriteString("XTags", "10_ID", default_model);
    load_presentation(manager_, folder_, {{"V6", payload}});
    // LoadError converts to true when loading succeeded; otherwise its message is printed.
    ASSERT_TRUE(manager_.LoadError()) << manager_.LoadError().error().message;
  }
  std::string stored(std::string_view section, std::string_view key) {
    return manager_.ModData().ReadString(section, key, "<none>");
  }
  // This acts as a click on an image of the Cars tab, passing the model's data and id.
  void select(const Model& model, int index = 0) { record_.ImageClick("shown name", model.data, index, "Cars", model.id); }

  // folder_ is declared before manager_, so it is destroyed after it, once the manager has let go
  // of the last package file it kept open.
  platform::testing::TempFolder folder_;
  platform::testing::MemoryRegistry registry_;
  engine::TRVActionManager manager_;
  TRVXTEGData xtags_;
  TRVReplaseModel record_;
  testing::FakeCatalogue catalogue_;
  testing::FakeMainWindow window_;
  testing::FakeNoticeBox notices_;
};

TEST_F(ReplaseModel, change_button_follows_the_marker) {
  // Only kChangeableMarker shows the button; 0 and any other value leave it hidden.
  for (auto [marker, visible] : {std::pair{kChangeableMarker, true}, std::pair{0u, false}, std::pair{216585u, false}}) {
    // A new window each time keeps the visibility of one load from carrying over into the next.
    testing::FakeMainWindow window;
    record_.wView(&window);
    load(testing::catalogue(marker, {{2, kCars, {infernus()}}}));
    EXPECT_EQ(window.button_visible, visible) << marker;
    if (visible) {
      EXPECT_EQ(window.button_caption, "Change");
    }
    // Finish hides the button when a catalogue control is set, as the test further down checks.
    record_.Finish();
    EXPECT_FALSE(window.button_visible);
  }
  // The fixture window is restored because the loop's window has gone out of scope.
  record_.wView(&window_);
}

TEST_F(ReplaseModel, models_reach_their_page_and_the_all_page_after_it) {
  const Model pickup{600, "PNG-picador", model_data(600, "Picador", {"picador.dff"})};
  // The All page collects the models of the categories read after it: the Picador, read before it,
  // appears only on page 0.
  load(testing::catalogue(kChangeableMarker, {{3, "[3]\r\nen=Trucks\r\n", {pickup}},
                                              {kAllCategoryKind, kAll, {}},
                                              {2, kCars, {infernus(), cheetah()}}}));
  ASSERT_EQ(catalogue_.pages.size(), 3u);
  EXPECT_EQ(catalogue_.pages[1].kind, kAllCategoryKind);
  EXPECT_EQ(catalogue_.pages[2].text, kCars);
  EXPECT_EQ(catalogue_.ids_on(0), std::vector<uint32_t>{600});
  EXPECT_EQ(catalogue_.ids_on(1), (std::vector<uint32_t>{kInfernus, kCheetah}));
  EXPECT_EQ(catalogue_.ids_on(2), (std::vector<uint32_t>{kInfernus, kCheetah}));
  EXPECT_EQ(catalogue_.images[0].picture, "PNG-picador");
  // The image name is the English name taken from the model data.
  EXPECT_EQ(catalogue_.images[0].name, "Picador");
  // Reading ends by telling the catalogue the language, which sorts its pages.
  EXPECT_FALSE(catalogue_.languages.empty());
}

TEST_F(ReplaseModel, names_come_in_the_current_language_else_english) {
  struct Case {
    std::string language;
    std::string name;
  };
  // The language is matched without regard to case ("ru" works), and an unknown or empty language
  // falls back to the en name.
  for (const Case& c : {Case{"RU", "Инфернус"}, Case{"ru", "Инфернус"}, Case{"DE", "Infernus"}, Case{"", "Infernus"}}) {
    manager_.wCurrentLanguage(c.language);
    EXPECT_EQ(record_.GetModelName(infernus().data, kInfernus), c.name) << c.language;
  }
  // The key "EN" is matched without regard to case as well.
  EXPECT_EQ(record_.GetModelName("[411]\r\nEN=Upper\r\n", kInfernus), "Upper");
  // An id that does not match the data's section yields an empty name.
  EXPECT_EQ(record_.GetModelName(infernus().data, kCheetah), "");
}

TEST_F(ReplaseModel, without_a_default_model_nothing_is_chosen_and_an_empty_catalogue_is_written_back) {
  struct Case {
    std::string name;
    std::string tag;
    std::vector<Category> categories;
  };
  // The cases are: no tag, a zero tag, a non-number, an id not in the catalogue, a catalogue with
  // no categories, and a trailing empty category with no tag.
  for (const Case& c : {Case{"no tag", "", {{2, kCars, {infernus()}}}}, Case{"tag 0", "0", {{2, kCars, {infernus()}}}},
                        Case{"not a number", "car", {{2, kCars, {infernus()}}}},
                        Case{"unknown model", "999", {{2, kCars, {infernus()}}}},
                        Case{"no categories", "411", {}},
                        Case{"empty last category", "", {{2, kCars, {infernus()}}, {3, "", {}}}}}) {
    // Each case gets its own manager and record, so nothing carries over between cases; only
    // registry_ is shared.
    engine::TRVActionManager manager;
    TRVReplaseModel record(platform::native_file_system(), &registry_);
    record.wActionManager(&manager);
    testing::FakeMainWindow window;
    record.wView(&window);
    if (!c.tag.empty()) manager.ModData().WriteString("XTags", "10_ID", c.tag);
    load_presentation(manager, folder_, {{"V6", testing::catalogue(kChangeableMarker, c.categories)}}, c.name + ".exe");
    ASSERT_TRUE(manager.LoadError()) << c.name;
    // An installer-written catalogue never announces categories it does not hold.
    EXPECT_EQ(written_back(record), testing::catalogue(0, {})) << c.name;
    EXPECT_EQ(record.chosen_model_id(), 0u) << c.name;
    EXPECT_FALSE(record.selection_made()) << c.name;
    EXPECT_EQ(window.name, "") << c.name;
    // No RPM entry is written when nothing is chosen.
    EXPECT_EQ(manager.ModData().ReadString("RPM", "REPLASE_MODEL", "<none>"), "<none>") << c.name;
  }
}

TEST_F(ReplaseModel, default_model_is_chosen_and_its_files_kept_as_defaults) {
  // The X-tag record names the model the mod was made for.
  load_presentation(manager_, folder_,
                    {{"V3", testing::xtags({{kTagReplacedModel, kInfernus, ""}})},
                     {"V6", testing::catalogue(kChangeableMarker, {{kAllCategoryKind, kAll, {}}, {2, kCars, {cheetah(), infernus()}}})}});
  ASSERT_TRUE(manager_.LoadError()) << manager_.LoadError().error().message;
  EXPECT_EQ(record_.chosen_model_id(), kInfernus);
  EXPECT_TRUE(record_.selection_made());
  // Tab 1 is Cars, which follows All at index 0.
  EXPECT_EQ(catalogue_.active, 1);
  ASSERT_FALSE(window_.pictures.empty());
  // The pair {1, 1} means infernus, second among Cars (after cheetah), on page 1.
  EXPECT_EQ(window_.pictures.front(), (std::pair<int, int>{1, 1}));
  EXPECT_EQ(window_.caption, "Replaces:");
  EXPECT_EQ(window_.name, "Infernus");
  // The default model's files go both to DEFAULT_N3 and to the current N3.
  EXPECT_EQ(stored("DEFAULT_N3", "0"), "infernus.dff");
  EXPECT_EQ(stored("DEFAULT_N3", "1"), "infernus.txd");
  EXPECT_EQ(stored("N3", "0"), "infernus.dff");
  EXPECT_EQ(stored("RPM", "REPLASE_MODEL"), "411");
  EXPECT_EQ(stored("RPM", "REPLASE_MODEL_NAME"), "Infernus");
  // The tag is rewritten with the chosen id.
  EXPECT_EQ(stored("XTags", "10_ID"), "411");
  ASSERT_EQ(catalogue_.selections.size(), 1u);
  // A default choice passes an empty name to the catalogue's Select.
  EXPECT_EQ(catalogue_.selections[0].name, "");
  // The write-back has marker 0 and a single text-less All category that holds only the chosen
  // model.
  EXPECT_EQ(written_back(record_), testing::catalogue(0, {{kAllCategoryKind, "", {infernus()}}}));
}

TEST_F(ReplaseModel, a_later_selection_decides_the_file_names_and_the_payload) {
  load(testing::catalogue(kChangeableMarker, {{2, kCars, {infernus(), cheetah(), bullet()}}}), "411");
  // Index 2 is bullet's place in Cars.
  select(bullet(), 2);
  EXPECT_EQ(stored("N3", "0"), "bullet.dff");
  EXPECT_EQ(stored("N3", "1"), "bullet.txd");
  // DEFAULT_N3 keeps the default model's files after a later selection.
  EXPECT_EQ(stored("DEFAULT_N3", "0"), "infernus.dff");
  EXPECT_EQ(stored("RPM", "REPLASE_MODEL"), "541");
  EXPECT_EQ(stored("RPM", "REPLASE_MODEL_NAME"), "Bullet");
  EXPECT_EQ(stored("XTags", "10_ID"), "541");
  EXPECT_EQ(window_.name, "Bullet");
  // The pair {2, 0} means index 2 on page 0, the only page here.
  EXPECT_EQ(window_.pictures.back(), (std::pair<int, int>{2, 0}));
  EXPECT_EQ(catalogue_.selections.back().tab_name, "Cars");
  const Model chosen = bullet();
  // The size is 4 + 2 (marker, category count), then 10 for the category head (kind, model count,
  // text length), then 12 for the model head. For bullet that is 28 + 10 picture bytes + 52 data
  // bytes = 90.
  EXPECT_EQ(record_.GetDataSize(), 4 + 2 + 10 + 12 + chosen.picture.size() + chosen.data.size());
  EXPECT_EQ(written_back(record_), testing::catalogue(0, {{kAllCategoryKind, "", {chosen}}}));
}

TEST_F(ReplaseModel, a_model_without_english_name_leaves_the_name_empty) {
  // This model has only a Russian name.
  const Model nameless{700, "PNG", "[700]\r\nru=Безымянная\r\n[N3]\r\n0=a.dff\r\n"};
  load(testing::catalogue(0, {{2, kCars, {nameless}}}));
  select(nameless);
  EXPECT_EQ(stored("RPM", "REPLASE_MODEL_NAME"), "");
  // The id is stored even when the name is empty.
  EXPECT_EQ(stored("RPM", "REPLASE_MODEL"), "700");
}

TEST_F(ReplaseModel, skin_selector_needs_its_archive_for_a_chosen_selection) {
  struct Case {
    std::string name;
    bool auto_install;
    bool archive;
    bool accepted;
  };
  // With auto-install, a missing archive refuses the selection and an existing archive allows it;
  // a manual install is allowed without the archive.
  for (const Case& c : {Case{"missing", true, false, false}, Case{"present", true, true, true},
                        Case{"manual install", false, false, true}}) {
    platform::testing::TempFolder game;
    if (c.archive) {
      // The archive is looked for at cleo/skin.img under the game path.
      ASSERT_TRUE(platform::testing::write_file(platform::native_file_system(), game.join("cleo/skin.img"), "img"));
    }
    testing::FakeNoticeBox notices;
    record_.wLinkDialog(&notices);
    load(testing::catalogue(kChangeableMarker, {{2, kCars, {infernus(), skin_selector()}}}), "411");
    // The game path is set after the load, so only the selection is checked against it.
    manager_.wGamePath(game.path());
    manager_.AutoInstall = c.auto_install;
    // This is kept to show that a refused selection leaves the payload unchanged.
    const std::vector<uint8_t> before = written_back(record_);
    select(skin_selector(), 1);
    EXPECT_EQ(notices.notices.size(), c.accepted ? 0u : 1u) << c.name;
    EXPECT_EQ(record_.chosen_model_id(), c.accepted ? kSkinSelectorModelId : kInfernus) << c.name;
    EXPECT_EQ(stored("RPM", "REPLASE_MODEL"), c.accepted ? "43948" : "411") << c.name;
    if (!c.accepted) {
      EXPECT_EQ(written_back(record_), before) << c.name;
      EXPECT_EQ(stored("N3", "0"), "infernus.dff") << c.name;
      // Only the default's Select is recorded, so a refused click never reaches the catalogue.
      EXPECT_EQ(catalogue_.selections.size(), 1u) << c.name;
    }
    // The catalogue and AutoInstall are reset so the next case starts from the same state.
    catalogue_ = testing::FakeCatalogue();
    manager_.AutoInstall = true;
  }
  record_.wLinkDialog(&notices_);
}

TEST_F(ReplaseModel, skin_selector_notice_links_to_its_page) {
  load(testing::catalogue(kChangeableMarker, {{2, kCars, {infernus(), skin_selector()}}}), "411");
  // The notice's link target is built on site_address.
  manager_.site_address = "https://mods.example/";
  struct Case {
    std::string language;
    std::string caption;
    std::string text;
    std::string link;
    std::string after;
  };
  // In German part of the sentence follows the link, so text_after_link is not empty.
  for (const Case& c : {Case{"EN", "Attention!", "You have not installed", "Skin Selector", ""},
                        Case{"DE", "Hinweis!", "Sie haben nicht den", "Skin Selektor", "installiert"}}) {
    manager_.wCurrentLanguage(c.language);
    notices_.notices.clear();
    select(skin_selector(), 1);
    ASSERT_EQ(notices_.notices.size(), 1u) << c.language;
    const engine::LinkDialogText& notice = notices_.notices[0];
    EXPECT_EQ(notice.caption, c.caption);
    EXPECT_EQ(notice.text, c.text);
    EXPECT_EQ(notice.link_text, c.link);
    EXPECT_EQ(notice.text_after_link, c.after);
    EXPECT_EQ(notice.link_target, "https://mods.example/gta-san-andreas/gta-sa-cleo-scripts/8940-skin-selector-v21.html");
  }
  // Silent mode suppresses the notice, yet the selection is still refused and infernus stays
  // chosen.
  manager_.silent = true;
  notices_.notices.clear();
  select(skin_selector(), 1);
  EXPECT_TRUE(notices_.notices.empty());
  EXPECT_EQ(record_.chosen_model_id(), kInfernus);
}

TEST_F(ReplaseModel, skin_selector_as_default_model_is_accepted_and_installs_no_game_files) {
  // The Skin Selector as the default model needs no archive check, and its DEFAULT_N3 entries read
  // "null".
  load(testing::catalogue(0, {{2, kCars, {skin_selector()}}}), "43948");
  EXPECT_TRUE(notices_.notices.empty());
  EXPECT_EQ(record_.chosen_model_id(), kSkinSelectorModelId);
  EXPECT_EQ(stored("DEFAULT_N3", "0"), "null");
  EXPECT_EQ(stored("DEFAULT_N3", "1"), "null");
  EXPECT_EQ(stored("RPM", "REPLASE_MODEL"), "43948");
}

TEST_F(ReplaseModel, language_change_re_texts_button_caption_and_name) {
  load(testing::catalogue(kChangeableMarker, {{2, kCars, {infernus()}}}), "411");
  struct Case {
    std::string language;
    std::string button;
    std::string caption;
    std::string name;
  };
  // Each language change re-texts the window at once, without a reload, and passes the language to
  // the catalogue. The expected strings per language are the ones the record produces, including
  // its fallbacks.
  for (const Case& c : {Case{"RU", "Изменить", "Заменяет:", "Инфернус"}, Case{"DE", "Veraendern", "Ersetzt:", "Infernus"},
                        Case{"FR", "Change", "Заменяет:", "Infernus"}, Case{"XX", "Change", "Replaced", "Infernus"}}) {
    manager_.wCurrentLanguage(c.language);
    EXPECT_EQ(window_.button_caption, c.button) << c.language;
    EXPECT_EQ(window_.caption, c.caption) << c.language;
    EXPECT_EQ(window_.name, c.name) << c.language;
    EXPECT_EQ(catalogue_.languages.back(), c.language);
  }
}

TEST_F(ReplaseModel, finish_hides_the_button_only_with_a_catalogue) {
  load(testing::catalogue(kChangeableMarker, {{2, kCars, {infernus()}}}));
  // Without a catalogue control, Finish leaves the button as it is.
  record_.wPageGraphicControl(nullptr);
  record_.Finish();
  EXPECT_TRUE(window_.button_visible);
  record_.wPageGraphicControl(&catalogue_);
  record_.Finish();
  EXPECT_FALSE(window_.button_visible);
}

TEST_F(ReplaseModel, installed_models_are_marked_from_the_registry) {
  // Each model id is a subkey under the account key, holding its own values.
  const std::string key = "SOFTWARE\\Torlane\\GTA San Andreas\\0123ABCD\\models";
  const auto root = platform::RegistryRoot::kLocalMachine;
  for (const char* model : {"411", "415", "541"}) ASSERT_TRUE(registry_.create_key(root, key + "\\" + model));
  // Only 411 has a non-empty Name, so only it is marked, as "411=Other Mod". An empty Name (415)
  // or a key with only an ID value (541) is not marked.
  ASSERT_TRUE(registry_.write_string(root, key + "\\411", "Name", "Other Mod"));
  ASSERT_TRUE(registry_.write_string(root, key + "\\415", "Name", ""));
  ASSERT_TRUE(registry_.write_string(root, key + "\\541", "ID", "77"));
  struct Case {
    std::string name;
    std::string key;
    std::vector<std::string> marked;
  };
  // The cases: the matching name with the key marks 411; another name, or a key that does not
  // exist, marks nothing. `disabled` is seeded with "stale" each time to show it is replaced.
  for (const Case& c : {Case{"name", key, {"411=Other Mod"}}, Case{"other", key, {}},
                        Case{"name", "SOFTWARE\\Torlane\\missing", {}}}) {
    catalogue_.disabled = {"stale"};
    record_.SetAccount(c.name, c.key);
    EXPECT_EQ(catalogue_.disabled, c.marked) << c.name << " " << c.key;
  }
  // The callback supplies the account name and key, which the record uses once the game path is
  // set.
  manager_.OnSetAccount = [&](engine::TRVActionManager&, std::string& path, std::string& data) {
    path = "name";
    data = key;
  };
  load(testing::catalogue(0, {{2, kCars, {infernus()}}}));
  // Setting the game path is what triggers the registry marking here.
  manager_.wGamePath("C:\\Games\\SA");
  EXPECT_EQ(catalogue_.disabled, std::vector<std::string>{"411=Other Mod"});
}

TEST_F(ReplaseModel, uninstaller_reads_the_chosen_model_as_its_default) {
  load_presentation(manager_, folder_,
                    {{"V3", testing::xtags({{kTagReplacedModel, kInfernus, ""}})},
                     {"V6", testing::catalogue(kChangeableMarker, {{2, kCars, {infernus(), bullet()}}})}});
  select(bullet(), 1);
  // The uninstaller is built from the base program, the data header and an empty install group,
  // followed by the offset to the data.
  const std::string uninstaller = folder_.join("Uninstall Mod.exe");
  {
    auto out = platform::native_file_system().open(uninstaller, platform::Access::kReadWrite, platform::share::kRead,
                                                   platform::Disposition::kCreateAlways);
    ASSERT_TRUE(out);
    ASSERT_TRUE(manager_.WriteBaseProgramm(**out));
    ASSERT_TRUE(manager_.WriteDataHeaderProgramm(**out));
    // The install group of the uninstaller is empty.
    ASSERT_TRUE(engine::write_count(**out, 0));
    ASSERT_TRUE(manager_.WriteOffsetToData(**out));
  }
  engine::TRVActionManager manager;
  TRVXTEGData xtags;
  xtags.wActionManager(&manager);
  TRVReplaseModel record(platform::native_file_system(), &registry_);
  record.wActionManager(&manager);
  testing::FakeMainWindow window;
  record.wView(&window);
  manager.wFileName(uninstaller);
  manager.LoadData();
  ASSERT_TRUE(manager.LoadError()) << manager.LoadError().error().message;
  // The uninstaller holds a fixed catalogue, so no change button appears, and the earlier
  // selection, bullet, becomes its default.
  EXPECT_EQ(record.marker(), kFixedMarker);
  EXPECT_FALSE(window.button_visible);
  EXPECT_EQ(record.chosen_model_id(), kBullet);
  EXPECT_EQ(manager.ModData().ReadString("DEFAULT_N3", "0", ""), "bullet.dff");
  // The uninstaller's payload is identical to the installer's.
  EXPECT_EQ(written_back(record), written_back(record_));
}

TEST(ReplaseModelStore, default_sections_rename_every_install_section_in_any_case) {
  struct Case {
    std::string data;
    std::string renamed;
  };
  // Numeric id sections are kept. A section name in any case is upper-cased and prefixed ("n3"
  // becomes "DEFAULT_N3"), and a bracket after "en=" is renamed as well. "[x]" inside plain text
  // and a lone "[" are left as they are.
  for (const Case& c : {Case{"[411]\nen=A\n[N3]\n0=a.dff", "[411]\nen=A\n[DEFAULT_N3]\n0=a.dff"},
                        Case{"[n3]\n0=x\n[N6]\n", "[DEFAULT_N3]\n0=x\n[DEFAULT_N6]\n"},
                        Case{"[411]\nen=[Not a section]", "[411]\nen=[DEFAULT_Not a section]"},
                        Case{"plain [x] text [", "plain [x] text ["}}) {
    EXPECT_EQ(default_sections(c.data), c.renamed) << c.data;
  }
}

TEST(ReplaseModelStore, a_later_merge_wins_and_earlier_sections_stay) {
  inifiles::TSPMemIniFile store;
  store.WriteString("MOD_DESCRIPTION", "MOD_NAME", "New Carcols");
  // The first merge uses CRLF line ends and the second LF; both are read.
  merge_into_store(store, "[N3]\r\n0=first.dff\r\n1=first.txd");
  merge_into_store(store, "[N3]\n0=second.dff");
  EXPECT_EQ(store.ReadString("N3", "0", ""), "second.dff");
  EXPECT_EQ(store.ReadString("MOD_DESCRIPTION", "MOD_NAME", ""), "New Carcols");
  inifiles::StringList sections;
  store.ReadSections(sections);
  // Each merge adds a section of its own, so N3 is listed twice while the later value is the one
  // read.
  EXPECT_EQ(sections, (inifiles::StringList{"MOD_DESCRIPTION", "N3", "N3"}));
}

TEST(ReplaseModelPayload, walker_refuses_counts_and_lengths_past_the_end) {
  struct Case {
    std::string name;
    std::vector<uint8_t> payload;
    std::string message;
  };
  // The good payload has marker 0 and one category of kind 2 with the 3-byte text "[2]", holding
  // one model.
  const std::vector<uint8_t> good = testing::catalogue(0, {{2, "[2]", {{1, "png", "data"}}}});
  constexpr size_t kCategory = kReplaceHeaderSize;
  // The first model head follows the catalogue header, the category head and the 3 text bytes.
  constexpr size_t kModel = kCategory + kCategoryHeadSize + 3;
  // This overwrites a little-endian 32-bit value at offset `at` in a copy of `good`.
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    base::store_u32le(&bytes[at], value);
    return bytes;
  };
  std::vector<uint8_t> many_categories = good;
  // Offset 4 is the 16-bit category count, right after the 32-bit marker; it now claims 4
  // categories.
  base::store_u16le(&many_categories[4], 4);
  // Within the category head, the model count is at offset 2 and the text length at offset 6.
  // Within the model head, the picture length is at offset 4 and the data length at offset 8.
  // Cutting one byte off the end must also fail.
  for (const Case& c : {Case{"empty", {}, "catalogue header cut short"},
                        Case{"categories", many_categories, "category count 4 does not fit"},
                        Case{"category text", patched(kCategory + 6, 200), "category 0 text length 200 does not fit"},
                        Case{"category text limit", patched(kCategory + 6, kMaxTextSize + 1), "exceeds the limit"},
                        Case{"models", patched(kCategory + 2, 2), "model count 2 does not fit"},
                        Case{"picture", patched(kModel + 4, 100), "picture length 100 does not fit"},
                        Case{"picture limit", patched(kModel + 4, kMaxPictureSize + 1), "exceeds the limit"},
                        Case{"data", patched(kModel + 8, 5), "data length 5 does not fit"},
                        Case{"cut", std::vector<uint8_t>(good.begin(), good.end() - 1), "does not fit"}}) {
    const base::Status status = testing::walk_payload(replase_model_record_kind(), c.payload);
    ASSERT_FALSE(status) << c.name;
    EXPECT_NE(status.error().message.find(c.message), std::string::npos) << c.name << ": " << status.error().message;
  }
  uint64_t consumed = 0;
  std::vector<engine::RecordFact> facts;
  ASSERT_TRUE(testing::walk_payload(replase_model_record_kind(), good, &consumed, &facts));
  // A valid payload is taken whole.
  EXPECT_EQ(consumed, good.size());
  ASSERT_EQ(facts.size(), 4u);
  EXPECT_EQ(facts[2].value, "kind 2, 1 models");
  EXPECT_EQ(facts[3].value, "1");
}

class ReplaseModelPack : public ::testing::Test {
 protected:
  std::string file(const std::string& name, const std::string& bytes) {
    EXPECT_TRUE(platform::testing::write_file(platform::native_file_system(), folder_.join(name), bytes));
    return folder_.join(name);
  }
  testing::FakeTable model(const Model& m) {
    testing::FakeTable table;
    // The picture is given as the path of a file whose bytes the packer reads.
    table.number("id", m.id).text("data", m.data).text("picture", file(std::to_string(m.id) + ".png", m.picture));
    return table;
  }
  platform::testing::TempFolder folder_;
};

TEST_F(ReplaseModelPack, chosen_model_catalogue_round_trips_byte_exact) {
  // A fixed catalogue of one "All" category without text holding the default model is what
  // a selection of that model writes back: reading and writing it back changes nothing.
  testing::FakeTable category;
  category.number("kind", kAllCategoryKind).table("models", model(infernus()));
  testing::FakeTable table;
  // A "changeable" of 0 packs as marker 0.
  table.files(&platform::native_file_system()).number("changeable", 0).table("categories", category);
  base::MemorySink out;
  ASSERT_TRUE(pack_replase_model(table, out));
  // The packed bytes equal what an installer writes back after a selection.
  EXPECT_EQ(out.bytes(), testing::catalogue(0, {{kAllCategoryKind, "", {infernus()}}}));
  uint64_t consumed = 0;
  ASSERT_TRUE(testing::walk_payload(replase_model_record_kind(), out.bytes(), &consumed));
  EXPECT_EQ(consumed, out.bytes().size());

  engine::TRVActionManager manager;
  TRVXTEGData xtags;
  xtags.wActionManager(&manager);
  // A default-constructed record still reads the V6 payload through the manager.
  TRVReplaseModel record;
  record.wActionManager(&manager);
  load_presentation(manager, folder_,
                    {{"V3", testing::xtags({{kTagReplacedModel, kInfernus, ""}})}, {"V6", out.bytes()}});
  ASSERT_TRUE(manager.LoadError()) << manager.LoadError().error().message;
  EXPECT_EQ(written_back(record), out.bytes());
}

TEST_F(ReplaseModelPack, manifest_catalogue_keeps_its_categories_and_marker) {
  testing::FakeTable cars;
  cars.number("kind", 2).text("text", kCars).table("models", model(infernus())).table("models", model(cheetah()));
  testing::FakeTable all;
  all.number("kind", kAllCategoryKind).text("text", kAll);
  testing::FakeTable table;
  // Leaving out "changeable" packs kChangeableMarker, as the expected bytes below show.
  table.files(&platform::native_file_system()).table("categories", all).table("categories", cars);
  base::MemorySink out;
  ASSERT_TRUE(pack_replase_model(table, out));
  EXPECT_EQ(out.bytes(), testing::catalogue(kChangeableMarker, {{kAllCategoryKind, kAll, {}}, {2, kCars, {infernus(), cheetah()}}}));

  struct Case {
    std::string name;
    testing::FakeTable table;
  };
  testing::FakeTable wide_kind;
  // A kind of 70000 does not fit the 16-bit field.
  wide_kind.number("kind", 70000);
  testing::FakeTable no_picture;
  // The picture path points to a file that was never written.
  no_picture.number("id", 1).text("data", "").text("picture", folder_.join("absent.png"));
  testing::FakeTable missing_file;
  missing_file.number("kind", 2).table("models", no_picture);
  testing::FakeTable bad_marker;
  // Only 0 is checked as a valid "changeable" value; 2 is refused.
  bad_marker.number("changeable", 2);
  testing::FakeTable wide;
  wide.files(&platform::native_file_system()).table("categories", wide_kind);
  testing::FakeTable absent;
  absent.files(&platform::native_file_system()).table("categories", missing_file);
  for (const Case& c : {Case{"kind", wide}, Case{"file", absent}, Case{"changeable", bad_marker}}) {
    base::MemorySink refused;
    EXPECT_FALSE(pack_replase_model(c.table, refused)) << c.name;
  }
}

}  // namespace
}  // namespace varnel::records
