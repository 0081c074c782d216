#pragma once

#include <filesystem>
#include <set>

namespace tarn {

// The record of the files the launcher creates in a game folder beside the
// game's own: download targets, the hidden temporaries of files being
// replaced, the list, a prepared launcher build. Each is noted before it is
// created and forgotten once it is renamed in place or removed, so that a
// later run removes exactly what an interrupted one left, and nothing that
// a player made.
//
// The record lives in the state folder, one per game folder, named by a
// digest of the folder's path. It is process-wide and bound to one game
// folder for the length of a run; unbound, every call here does nothing. A
// second launcher working the same folder at the same time gets no binding:
// it neither records nor removes anything, so it cannot take the first one's
// files for left-overs. Safe to call from any thread; never raises.

// The run's start, as soon as it knows its game folder and before it
// creates anything there: binds the record to gameFolder (absolute) and
// reads what earlier runs left in it.
void BeginCreatedFiles(const std::filesystem::path& gameFolder);
// The run's end, once it has removed what it removes itself: what is gone
// is forgotten, what still exists is kept for the next run (a prepared
// launcher build waiting for Update.bat).
void EndCreatedFiles();

// file is about to be created. Only names inside the game folder are noted.
void NoteCreating(const std::filesystem::path& file);
// file, noted before, was renamed in place or removed.
void NoteGone(const std::filesystem::path& file);

// Removes what earlier runs created in the game folder and never saw gone.
// keep holds names (relative to the game folder) that must stay whatever
// the record says, such as the files the current list names; what this run
// created stays too. Each removal is logged.
void RemoveLeftByEarlierRuns(const std::set<std::filesystem::path>& keep);

}  // namespace tarn
