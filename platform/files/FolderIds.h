#pragma once
// Platform-internal: directory ids stand for absolute folder paths, and
// names below a folder become paths that stay inside it.
#include "files/Files.h"

#include <optional>
#include <string>

namespace tw {

// The same id for the same path for the whole run.
SInt32 directoryId(const std::string& folder);
// Empty when the id was never handed out.
std::string directoryPath(SInt32 dirID);
// The path that name (a plain name or a relative path) gives in the folder;
// nothing for an unknown folder or a name that would leave it.
std::optional<std::string> pathInFolder(FSVolumeRefNum vRefNum, SInt32 dirID, ConstStr255Param name);
// The FSSpec of an absolute path; false when its name does not
// fit 63 Mac Roman characters.
bool specOfPath(const std::string& path, FSSpec* spec);

} // namespace tw
