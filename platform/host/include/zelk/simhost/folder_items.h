// FolderItem: the host's name for a file or folder by its native path.
//
// Members host code reaches: Path and Name (String), Exists and Directory
// (Boolean), Child(name) (a FolderItem inside this one), OpenAsMovie() (the
// file as a Movie the host opens, or nil: movies.h), Delete() (true when
// the file, or the empty folder, is gone). Plugins reach the path through
// ZELKpathFromFolderItem and make items with FolderItemFromPath.
#pragma once

#include <optional>
#include <string>

#include "zelk/simhost/host.h"

namespace zelk::simhost {

void InstallFolderItems(Host& host);

// A FolderItem for `path` (made absolute; it need not exist), or nil for an
// empty path.
ObjectRef MakeFolderItem(Host& host, const std::string& path);
// The native path of a live FolderItem, or nullopt.
std::optional<std::string> FolderItemPath(Host& host, void* item);

}  // namespace zelk::simhost
