#pragma once
// What a start does first in a game folder: a run that was killed, lost its power or
// could not finish its rollback left its journal in the uninstall folder; it is rolled
// back before anything else happens, so that a new run never builds on half a change.
#include <functional>
#include <string>

#include "engine/action_manager.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace varnel::app {

// "a rollback could not finish: ..." for a rollback (in the run or at a start) that left
// undo steps failed: how many, where what is left to undo is kept, and how to finish.
std::string unfinished_rollback_text(const engine::TRVActionManager& manager);

// Rolls back every journal in the uninstall folder of `game_folder` whose run is not going
// on any more, newest records first. A rollback that completes removes its journal, then
// the uninstall folder when nothing else is in it. Each line of what happened goes to
// `report`. False when a rollback could not finish (its journal stays for the next try).
bool recover_interrupted_runs(platform::FileSystem& files, platform::Registry& registry,
                              const std::string& game_folder, const std::function<void(const std::string&)>& report);

// After a run: a rollback that completed leaves neither its journal nor the uninstall
// folder it made; one that could not finish keeps the journal. `began_as_installer` is
// the mode the run started in (a rollback turns the manager into an uninstaller).
void discard_rolled_back_journal(engine::TRVActionManager& manager, bool began_as_installer);

}  // namespace varnel::app
