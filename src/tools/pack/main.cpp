// varnel-pack: builds installers from a manifest and shows what any installer or
// uninstall package holds.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "tools/pack/img_command.h"
#include "tools/pack/package_report.h"
#include "tools/pack/manifest.h"
#include "tools/pack/package_writer.h"
#include "tools/pack/record_kinds.h"

namespace {

// Every input or tool failure and every parse error exit with 2; a help request exits with CLI11's
// own code.
constexpr int kExitBadInput = 2;
constexpr std::string_view kStubName = "varnel";

// A command-line path as the core writes paths.
std::string core_path(const std::string& native) {
  // Makes the path absolute against the current folder and drops "." and ".." before turning it
  // into the core's Windows form, so "out/../a.exe" becomes the current folder's "a.exe".
  return varnel::platform::windows_path_from_native(std::filesystem::absolute(native).lexically_normal().string());
}

// The installer stub that was built beside this tool, with this tool's extension (".exe" on
// Windows, none elsewhere).
std::string default_stub() {
  const std::string self = varnel::platform::running_program_path();
  // With no known program path, the stub is the bare name "varnel", which core_path later resolves
  // against the current folder.
  if (self.empty()) return std::string(kStubName);
  const std::string self_name = varnel::base::file_name_part(self);
  // The extension is taken from the last "." of this tool's own file name: "varnel-pack.exe" gives
  // ".exe", so the stub is "varnel.exe" in the same folder; a name without a dot gives plain
  // "varnel".
  const size_t dot = self_name.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : self_name.substr(dot);
  return varnel::platform::native_path_from_windows(varnel::base::folder_part(self) + std::string(kStubName) +
                                                    extension);
}

int fail(const std::string& message) {
  std::cerr << "varnel-pack: " << message << "\n";
  return kExitBadInput;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varnel;
  CLI::App app{"Builds mod installers and shows what a package holds."};
  app.require_subcommand(1);

  // The stub default is computed before parsing so that --stub, when given, overwrites it.
  std::string manifest_path, out_path, stub_path = default_stub();
  CLI::App* build = app.add_subcommand("build", "Build an installer from a TOML manifest");
  build->add_option("MANIFEST", manifest_path, "The manifest (TOML)")->required();
  build->add_option("-o,--output", out_path, "The installer to write")->required();
  build->add_option("--stub", stub_path, "The installer stub (default: varnel beside this tool)");

  std::string inspect_path;
  bool json = false;
  CLI::App* inspect = app.add_subcommand("inspect", "List the records of an installer or uninstall package");
  inspect->add_option("FILE", inspect_path, "The installer or uninstall package")->required();
  inspect->add_flag("--json", json, "One JSON object instead of text");

  std::string img_path;
  std::vector<std::string> img_sources;
  CLI::App* img = app.add_subcommand("img", "Look inside game archives or make a small one");
  // img needs exactly one of list or create; both share img_path, since only one of them can
  // parse.
  img->require_subcommand(1);
  CLI::App* img_list = img->add_subcommand("list", "List the entries of an archive with offsets and sizes");
  img_list->add_option("FILE", img_path, "The archive (IMG, or its .dir, or RPF)")->required();
  CLI::App* img_create = img->add_subcommand("create", "Write a new IMG version 2 archive");
  img_create->add_option("FILE", img_path, "The archive to write (must not exist)")->required();
  img_create->add_option("ENTRIES", img_sources, "Entries as NAME=SOURCE, in order");

  // Calls parse directly rather than CLI11_PARSE so that parse errors return kExitBadInput while
  // help keeps app.exit's code.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    app.exit(error);
    return kExitBadInput;
  }

  platform::FileSystem& files = platform::native_file_system();
  // Subcommands are tried in turn; one is required at the top, so getting past the img checks
  // means inspect was given.
  if (build->parsed()) {
    auto manifest = pack::load_manifest(core_path(manifest_path), files);
    if (!manifest) return fail(manifest.error().message);
    const std::string out = core_path(out_path);
    if (auto s = pack::build_installer(*manifest, pack::record_kinds(), core_path(stub_path), out, files); !s) {
      return fail(s.error().message);
    }
    (void)platform::make_executable(out);
    return 0;
  }
  if (img_list->parsed()) {
    auto listing = pack::list_img(files, core_path(img_path));
    if (!listing) return fail(img_path + ": " + listing.error().message);
    std::cout << *listing;
    return 0;
  }
  if (img_create->parsed()) {
    std::vector<pack::ImgSource> sources;
    // The first malformed argument stops the command before any archive file is created; sources
    // become core paths, while entry names are kept as typed.
    for (const std::string& argument : img_sources) {
      auto source = pack::parse_img_source(argument);
      if (!source) return fail(source.error().message);
      source->source = core_path(source->source);
      sources.push_back(std::move(*source));
    }
    if (auto s = pack::create_img(files, core_path(img_path), sources); !s) return fail(s.error().message);
    return 0;
  }
  auto report = pack::inspect_package(core_path(inspect_path), pack::record_kinds(),
                                      json ? pack::InspectFormat::kJson : pack::InspectFormat::kText, files);
  if (!report) return fail(inspect_path + " " + report.error().message);
  std::cout << *report;
  return 0;
}
