// The two programs as a user runs them: the installer stub and varnel-pack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/bytes.h"
#include "engine/package_format.h"
#include "platform/paths.h"
#include "platform/testing/test_files.h"

namespace varnel::pack {
namespace {

using platform::testing::read_file;
using platform::testing::TempFolder;
using platform::testing::write_file;

// Outcome of one command: the exit code, -1 until run sets it, and the captured output and error
// text.
struct Ran {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Program path in the folder named by VARNEL_BIN, or build/bin relative to the working directory
// when it is unset.
std::filesystem::path bin(std::string_view name) {
  const char* folder = std::getenv("VARNEL_BIN");
  return std::filesystem::path(folder != nullptr ? folder : "build/bin") / std::string(name);
}

// The stub started as from a desktop that has no display.
const std::string kWithoutDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u VARNEL_BACKEND ";

// Runs the built programs through the shell and writes test executables into a temp folder.
class Programs : public ::testing::Test {
 protected:
  // Runs a command line with its output captured in the test's folder.
  Ran run(const std::string& command) {
    // Output and errors go to files in the temp folder, read back after the command ends.
    const std::string out = folder_.native() + "/stdout.txt";
    const std::string err = folder_.native() + "/stderr.txt";
    const int status = std::system((command + " >" + out + " 2>" + err).c_str());
    Ran ran;
    // std::system returns a POSIX wait status; a status of 0x0200 gives exit code 2.
    ran.exit_code = (status >> 8) & 0xFF;  // the exit code in the wait status
    // read_file takes the path converted to Windows form.
    ran.out = *read_file(files_, platform::windows_path_from_native(out));
    ran.err = *read_file(files_, platform::windows_path_from_native(err));
    return ran;
  }
  // Bytes of the built stub, which every package in these tests starts with.
  std::string stub_bytes() { return *read_file(files_, platform::windows_path_from_native(bin("varnel").string())); }
  // Writes an executable file into the test's folder; returns its native path.
  std::string executable(std::string_view name, std::string_view bytes) {
    EXPECT_TRUE(write_file(files_, folder_.join(name), bytes));
    const std::string native = folder_.native() + "/" + std::string(name);
    // owner_all replaces the mode bits with read, write and execute for the owner, so the shell
    // can start the file.
    std::filesystem::permissions(native, std::filesystem::perms::owner_all);
    return native;
  }

  platform::FileSystem& files_ = platform::native_file_system();
  TempFolder folder_;
};

// Four bytes, little-endian: u32(7) is 07 00 00 00.
std::string u32(uint32_t value) {
  base::MemorySink sink;
  (void)base::write_u32le(sink, value);
  return std::string(sink.bytes().begin(), sink.bytes().end());
}

// An installer without records: stub, two counts of 0, trailer.
std::string empty_package(const std::string& stub) { return stub + u32(0) + u32(0) + u32(static_cast<uint32_t>(stub.size())); }

TEST_F(Programs, stub_without_a_display_names_the_windowless_way_and_exits_2) {
  const std::string stub = stub_bytes();
  // The package is valid but has no display to show on, so only the windowless mode is suggested.
  const Ran ran = run(kWithoutDisplay + executable("Mod.exe", empty_package(stub)));
  EXPECT_EQ(ran.exit_code, 2) << ran.err;
  EXPECT_NE(ran.err.find("no display"), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("--unattended"), std::string::npos) << ran.err;
  // The first newline is the last byte, so the message is a single line.
  EXPECT_EQ(ran.err.find('\n'), ran.err.size() - 1) << ran.err;
}

TEST_F(Programs, stub_help_lists_every_mode) {
  const Ran ran = run(executable("Mod.exe", empty_package(stub_bytes())) + " --help");
  EXPECT_EQ(ran.exit_code, 0);
  // Help exits 0 and names each mode, including the short "h- DIR w- TITLE" and "hm-" forms.
  for (const char* mode : {"--unattended", "--game-path", "--manual", "--language", "h- DIR w- TITLE", "hm-"}) {
    EXPECT_NE(ran.out.find(mode), std::string::npos) << mode;
  }
}

// A named way to build a file that carries no package, one per parameterized case.
struct NoPackage {
  const char* name;
  std::string (*make)(const std::string& stub);
};

class StubWithoutPackage : public Programs, public ::testing::WithParamInterface<NoPackage> {};

// Every shape must give the same one-line refusal, exit code 2 and nothing on stdout.
TEST_P(StubWithoutPackage, says_so_in_one_line_and_exits_2) {
  const Ran ran = run(kWithoutDisplay + executable("Mod.exe", GetParam().make(stub_bytes())));
  EXPECT_EQ(ran.exit_code, 2);
  EXPECT_NE(ran.err.find("carries no mod package"), std::string::npos) << ran.err;
  EXPECT_EQ(ran.err.find('\n'), ran.err.size() - 1) << ran.err;
  EXPECT_EQ(ran.out, "");
}

// Cases: a stub with no trailer, a trailer of 0, a trailer far past the file and a truncated one;
// the last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, StubWithoutPackage,
    ::testing::Values(NoPackage{"bare_stub", [](const std::string& stub) { return stub; }},
                      NoPackage{"trailer_zero", [](const std::string& stub) { return stub + u32(0) + u32(0) + u32(0); }},
                      NoPackage{"trailer_beyond_the_file",
                                [](const std::string& stub) { return stub + u32(0) + u32(0) + u32(0x7FFFFFFF); }},
                      NoPackage{"truncated", [](const std::string& stub) {
                                  // Only eight bytes follow the stub: the trailer points at the
                                  // right offset, but one of the two counts is missing.
                                  return stub + u32(0) + u32(static_cast<uint32_t>(stub.size()));
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Programs, stub_refuses_a_record_no_action_reads) {
  const std::string stub = stub_bytes();
  // One record whose id is the letter V and number 99, then an empty second count and the trailer.
  const std::string package = stub + u32(1) + "V" + u32(99) + "garbage" + u32(0) + u32(static_cast<uint32_t>(stub.size()));
  const Ran ran = run(kWithoutDisplay + executable("Mod.exe", package));
  EXPECT_EQ(ran.exit_code, 2);
  // The offset named is the stub size plus the 4-byte count, where the record begins.
  EXPECT_NE(ran.err.find("record V99 at offset " + std::to_string(stub.size() + 4) + ": no action reads this record"),
            std::string::npos)
      << ran.err;
}

// The least a manifest holds: the mod description.
constexpr std::string_view kDescriptionOnly =
    "[[presentation]]\nid = \"V1\"\nmod_name = \"Mod\"\ntype_mod = 1\nid_mod = 1\nid_game = 2\n";

TEST_F(Programs, pack_builds_an_installer_that_the_stub_loads) {
  ASSERT_TRUE(write_file(files_, folder_.join("manifest.toml"), kDescriptionOnly));
  const std::string out = folder_.native() + "/Mod.exe";
  // build writes the stub, the package and a trailer holding the stub's length.
  Ran ran = run(bin("varnel-pack").string() + " build " + folder_.native() + "/manifest.toml -o " + out);
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  const std::string stub = stub_bytes();
  const std::string built = *read_file(files_, folder_.join("Mod.exe"));
  EXPECT_EQ(built.substr(0, stub.size()), stub);
  EXPECT_EQ(built.substr(built.size() - 4), u32(static_cast<uint32_t>(stub.size())));

  ran = run(bin("varnel-pack").string() + " inspect --json " + out);
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  // program_size equals the stub length, the mode is installer and the presentation list starts
  // with V1.
  EXPECT_NE(ran.out.find("\"program_size\": " + std::to_string(stub.size()) + ", \"mode\": \"installer\", \"presentation\": "
                         "[{\"id\": \"V1\""),
            std::string::npos)
      << ran.out;
  // No install records and no slack bytes.
  EXPECT_NE(ran.out.find("\"install\": [], \"slack\": 0}"), std::string::npos) << ran.out;

  // The stub takes the package: without a display it only asks for --unattended.
  ran = run(kWithoutDisplay + out);
  // Exit 2 with "no display" rather than "carries no mod package" shows the stub accepted the
  // package.
  EXPECT_EQ(ran.exit_code, 2);
  EXPECT_NE(ran.err.find("no display"), std::string::npos) << ran.err;
}

TEST_F(Programs, pack_takes_the_stub_given) {
  ASSERT_TRUE(write_file(files_, folder_.join("manifest.toml"), kDescriptionOnly));
  // A 7-byte stub given with --stub ends up at the front, and the trailer holds 7.
  const std::string stub = executable("other-stub", "#!other");
  const Ran ran = run(bin("varnel-pack").string() + " build " + folder_.native() + "/manifest.toml -o " +
                      folder_.native() + "/Mod.exe --stub " + stub);
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  const std::string built = *read_file(files_, folder_.join("Mod.exe"));
  EXPECT_EQ(built.substr(0, 7), "#!other");
  EXPECT_EQ(built.substr(built.size() - 4), u32(7));
}

// A directory entry with 0xFF bytes after the name, as other tools write them.
std::string tool_entry(uint32_t offset, uint32_t size, std::string_view name) {
  // A 32-byte entry: offset, size, the name and its NUL, then 0xFF padding.
  std::string entry = u32(offset) + u32(size) + std::string(name) + '\0';
  entry.resize(32, '\xFF');
  return entry;
}

TEST_F(Programs, pack_lists_a_tolerable_archive_and_refuses_a_fatal_one_in_one_line) {
  // The data file holds two sectors; the second entry claims three from sector 1.
  ASSERT_TRUE(write_file(files_, folder_.join("gta3.img"), std::string(4096, 'x')));
  ASSERT_TRUE(write_file(files_, folder_.join("gta3.dir"), tool_entry(0, 1, "a.dff") + tool_entry(1, 3, "LANDSTAL.DFF")));
  Ran ran = run(bin("varnel-pack").string() + " img list " + folder_.native() + "/gta3.img");
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_NE(ran.out.find(" a.dff\n"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find(" LANDSTAL.DFF  [past end]\n"), std::string::npos) << ran.out;
  // The summary counts the past-end entry as tolerable and both padded names as harmless.
  EXPECT_NE(ran.out.find("\ntolerable: 1 past end; harmless: 2 names with bytes after them\n"), std::string::npos)
      << ran.out;

  // "VER2" header with a count of 200 in a 2048-byte file, so the directory cannot fit.
  std::string fatal = "VER2" + u32(200);  // 200 entries in one sector
  fatal.resize(2048);
  ASSERT_TRUE(write_file(files_, folder_.join("gta3sa.img"), fatal));
  const std::string path = folder_.native() + "/gta3sa.img";
  ran = run(bin("varnel-pack").string() + " img list " + path);
  EXPECT_EQ(ran.exit_code, 2);
  EXPECT_EQ(ran.out, "");
  // Fatal: exit 2, nothing on stdout, and one error line prefixed with the program name and path.
  EXPECT_EQ(ran.err, "varnel-pack: " + path + ": broken archive: a directory of 200 entries runs past the end of the file (2048 bytes)\n");
}

TEST_F(Programs, pack_refuses_a_bad_manifest_in_one_line_and_writes_nothing) {
  // An install record with id N77 makes the manifest refused, and the error names the id.
  ASSERT_TRUE(write_file(files_, folder_.join("manifest.toml"), std::string(kDescriptionOnly) + "[[install]]\nid = \"N77\"\n"));
  const Ran ran = run(bin("varnel-pack").string() + " build " + folder_.native() + "/manifest.toml -o " +
                      folder_.native() + "/Mod.exe");
  EXPECT_EQ(ran.exit_code, 2);
  EXPECT_NE(ran.err.find("N77"), std::string::npos) << ran.err;
  EXPECT_EQ(ran.err.find('\n'), ran.err.size() - 1) << ran.err;
  // Neither the installer nor a .partial file is left behind.
  EXPECT_FALSE(files_.file_exists(folder_.join("Mod.exe")));
  EXPECT_FALSE(files_.file_exists(folder_.join("Mod.exe.partial")));
}

TEST_F(Programs, pack_inspect_refuses_a_file_that_is_not_a_package) {
  // inspect gives the same refusal as the stub for a file carrying no package.
  const Ran ran = run(bin("varnel-pack").string() + " inspect " + executable("plain", "just some bytes"));
  EXPECT_EQ(ran.exit_code, 2);
  EXPECT_NE(ran.err.find("carries no mod package"), std::string::npos) << ran.err;
}

}  // namespace
}  // namespace varnel::pack
