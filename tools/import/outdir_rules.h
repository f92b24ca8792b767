// Which folders the importer may replace with a data set, and how the user's files
// beside an old set are carried into the new one. OUTDIR is a new folder, an empty one
// or a data set (it holds class/ and data/): any other is refused before anything is
// written, so that a slip such as -o ~ or -o / cannot swap a folder of the user's own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qx::import {

enum class OutdirState { New, Empty, DataSet };

// Throws InputError naming the folder when OUTDIR is no folder, is the root folder,
// holds files but no data set, or when the user may not make the work folder beside
// it or remove the old set after the swap. out is absolute, links resolved.
OutdirState CheckOutdir(const std::filesystem::path& out);

// Whether the user may empty dir and remove it: every folder of the tree can be
// listed, and written or made writable (its owner's). Returns the first folder that
// cannot, or an empty path.
std::filesystem::path FirstFolderNotToRemove(const std::filesystem::path& dir);

// Puts every entry of from, except the names of skip, into to (a folder that exists):
// folders are made anew with the same permissions, links copied, files and special
// files (named pipes, sockets, devices) hard-linked. Where a link is refused (another
// file system), a file is copied and a special file made anew; a special file is
// never opened. Throws FileError naming the entry that cannot be kept.
void KeepEntries(const std::filesystem::path& from, const std::filesystem::path& to,
                 const std::vector<std::string>& skip);

// Removes a tree, first making its owner's read-only folders writable; returns false
// when something stays.
bool RemoveTree(const std::filesystem::path& dir);

}  // namespace qx::import
