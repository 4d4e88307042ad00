/*
 * Keeps a process-wide, mutex-guarded list of folder paths, in which a directory id is the path's
 * index plus 2. Entries are appended and never removed or reordered, which is what keeps an id
 * valid. specOfPath enters a file's parent folder in the list, and pathInFolder later turns that
 * id and a Mac Roman name back into a UTF-8 path.
 */
#include "files/FolderIds.h"
#include "corefoundation/PascalString.h"
#include "files/Folders.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace tw {
namespace {

std::mutex gMutex;

std::vector<std::string>& folders()
{
    static std::vector<std::string> paths;
    return paths;
}

bool safeComponent(const std::string& part)
{
    return !part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos;
}

} // namespace

SInt32 directoryId(const std::string& folder)
{
    std::lock_guard lock(gMutex);
    auto& list = folders();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == folder)
            return SInt32(i + 2);
    list.push_back(folder);
    // The size already counts the new entry: the first folder gives 1 + 1 = 2, the same as i + 2
    // for index 0.
    return SInt32(list.size() + 1);
}

std::string directoryPath(SInt32 dirID)
{
    std::lock_guard lock(gMutex);
    auto& list = folders();
    // Testing for ids below 2 first keeps the subtraction from overflowing on a very negative id.
    if (dirID < 2 || size_t(dirID - 2) >= list.size())
        return {};
    return list[size_t(dirID - 2)];
}

std::optional<std::string> pathInFolder(FSVolumeRefNum vRefNum, SInt32 dirID, ConstStr255Param name)
{
    if ((vRefNum != kOnSystemDisk && vRefNum != 0) || !name || name[0] == 0)
        return std::nullopt;
    std::string folder = directoryPath(dirID);
    if (folder.empty())
        return std::nullopt;
    std::string relative = utf8FromPascal(name);
    if (relative.empty())
        return std::nullopt;
    // ":a:b" and "a" are below the folder; "a:b" would name a volume.
    if (relative[0] == ':')
        relative.erase(0, 1);
    else if (relative.find(':') != std::string::npos)
        return std::nullopt;
    std::string path = folder;
    size_t start = 0;
    // Each component is checked before it is appended: ":a:b" adds "/a" and "/b", while ":a::b" or
    // ":a:" yields an empty part and is refused.
    while (true) {
        size_t end = relative.find(':', start);
        std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!safeComponent(part))
            return std::nullopt;
        path += "/" + part;
        if (end == std::string::npos)
            return path;
        start = end + 1;
    }
}

bool specOfPath(const std::string& path, FSSpec* spec)
{
    size_t slash = path.rfind('/');
    if (!spec || slash == std::string::npos || slash + 1 == path.size())
        return false;
    std::string roman;
    if (!macRomanFromUtf8(path.substr(slash + 1), roman) || roman.size() > 63 ||
        roman.find(':') != std::string::npos)
        return false;
    spec->vRefNum = kOnSystemDisk;
    // A file directly under the root has its slash at 0, where the substring would be empty.
    spec->parID = directoryId(slash == 0 ? "/" : path.substr(0, slash));
    spec->name[0] = static_cast<unsigned char>(roman.size());
    std::memcpy(spec->name + 1, roman.data(), roman.size());
    return true;
}

} // namespace tw
