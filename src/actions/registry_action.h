#pragma once
// TRVRegistry ("N7"): records in the registry which game models a mod replaced, below the
// account of the game folder (the key through which the mod manager knows one installation
// of a game). Installing finds or creates the account and writes one key per model, each
// preceded by an "N7" undo record; the uninstall runs those records and removes the model
// keys again. The account itself stays: its number belongs to the game folder, not to one
// mod. Registry failures pass silently, as the mod manager's records do.
#include <cstdint>
#include <string>
#include <string_view>

#include "actions/registry_payload.h"
#include "engine/action.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace varnel::actions {

class TRVRegistry : public engine::TRVAction {
 public:
  explicit TRVRegistry(platform::Registry& registry = platform::native_registry(),
                       platform::FileSystem& files = platform::native_file_system());

  void InstallMod() override;
  void GetLinks() override;

  // The account whose "install" value is `game_path` ignoring case, searched under every
  // game: game name + "\" + account key, relative to the product key; "" when none.
  std::string GetAccountName(std::string_view game_path);
  // Creates the account of `game_path` under the manager's game name and returns its name;
  // "" when its key already exists or cannot be made.
  std::string CreateAccount(std::string_view game_path);
  // Writes the model key of `data` below the account, replacing an earlier one; false when
  // the account is empty or a step failed.
  bool AddRegInfo(std::string_view account, const TData& data);
  // Deletes the model key of `data` (only its model number counts) when it exists.
  void RemoveRegInfo(std::string_view account, const TData& data);

 private:
  // Writes the entry's undo record, then its key; false when the run has to stop.
  bool InstallEntry(engine::TRVActionManager& manager, std::string& account, const TData& data);

  platform::Registry& registry_;
};

}  // namespace varnel::actions
