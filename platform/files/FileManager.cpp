#include "files/FolderIds.h"
#include "files/Folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace {

// Open files by reference number.
struct OpenFiles {
    std::mutex mutex;
    std::map<SInt16, int> descriptors;
    SInt16 next = 1;
};

OpenFiles& openFiles()
{
    static OpenFiles files;
    return files;
}

OSErr errorOf(int error)
{
    switch (error) {
    case ENOENT:
        return fnfErr;
    case ENOTDIR:
        return dirNFErr;
    case EEXIST:
        return dupFNErr;
    case EACCES:
    case EPERM:
    case EROFS:
        return permErr;
    case ENOSPC:
        return dskFulErr;
    case EMFILE:
    case ENFILE:
        return tmfoErr;
    case ENAMETOOLONG:
        return bdNamErr;
    default:
        return ioErr;
    }
}

int descriptorOf(SInt16 refNum)
{
    OpenFiles& files = openFiles();
    std::lock_guard lock(files.mutex);
    auto it = files.descriptors.find(refNum);
    return it == files.descriptors.end() ? -1 : it->second;
}

OSErr openPath(const std::string& path, SInt8 permission, SInt16* refNum)
{
    if (!refNum)
        return paramErr;
    int flags = permission == fsRdPerm ? O_RDONLY : permission == fsWrPerm ? O_WRONLY : O_RDWR;
    int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0 && permission == fsCurPerm && (errno == EACCES || errno == EROFS))
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errorOf(errno);
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return S_ISDIR(info.st_mode) ? OSErr(fnfErr) : OSErr(ioErr);
    }
    OpenFiles& files = openFiles();
    std::lock_guard lock(files.mutex);
    for (int tries = 0; tries < 0x7fff; ++tries) {
        SInt16 candidate = files.next;
        files.next = SInt16(files.next == 0x7fff ? 1 : files.next + 1);
        if (!files.descriptors.count(candidate)) {
            files.descriptors[candidate] = fd;
            *refNum = candidate;
            return noErr;
        }
    }
    close(fd);
    return tmfoErr;
}

OSErr createPath(const std::string& path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errorOf(errno);
    close(fd);
    return noErr;
}

std::optional<std::string> pathOfSpec(const FSSpec* spec)
{
    if (!spec || spec->name[0] > 63)
        return std::nullopt;
    return tw::pathInFolder(spec->vRefNum, spec->parID, spec->name);
}

} // namespace

OSErr HOpenDF(FSVolumeRefNum vRefNum, SInt32 dirID, ConstStr255Param fileName, SInt8 permission, SInt16* refNum)
{
    auto path = tw::pathInFolder(vRefNum, dirID, fileName);
    return path ? openPath(*path, permission, refNum) : OSErr(bdNamErr);
}

OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, SInt16* refNum)
{
    auto path = pathOfSpec(spec);
    return path ? openPath(*path, permission, refNum) : OSErr(bdNamErr);
}

OSErr HCreate(FSVolumeRefNum vRefNum, SInt32 dirID, ConstStr255Param fileName, OSType, OSType)
{
    auto path = tw::pathInFolder(vRefNum, dirID, fileName);
    return path ? createPath(*path) : OSErr(bdNamErr);
}

OSErr FSpCreate(const FSSpec* spec, OSType, OSType, SInt16)
{
    auto path = pathOfSpec(spec);
    return path ? createPath(*path) : OSErr(bdNamErr);
}

OSErr DirCreate(FSVolumeRefNum vRefNum, SInt32 parentDirID, ConstStr255Param directoryName, SInt32* createdDirID)
{
    auto path = tw::pathInFolder(vRefNum, parentDirID, directoryName);
    if (!path)
        return bdNamErr;
    if (mkdir(path->c_str(), 0777) != 0)
        return errorOf(errno);
    if (createdDirID)
        *createdDirID = tw::directoryId(*path);
    return noErr;
}

OSErr FSRead(SInt16 refNum, SInt32* count, void* buffer)
{
    int fd = descriptorOf(refNum);
    if (fd < 0)
        return rfNumErr;
    if (!count || *count < 0 || (*count && !buffer))
        return paramErr;
    auto bytes = static_cast<char*>(buffer);
    SInt32 done = 0;
    while (done < *count) {
        ssize_t n = read(fd, bytes + done, size_t(*count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *count = done;
            return errorOf(errno);
        }
        if (n == 0)
            break;
        done += SInt32(n);
    }
    bool ended = done < *count;
    *count = done;
    return ended ? OSErr(eofErr) : OSErr(noErr);
}

OSErr FSWrite(SInt16 refNum, SInt32* count, const void* buffer)
{
    int fd = descriptorOf(refNum);
    if (fd < 0)
        return rfNumErr;
    if (!count || *count < 0 || (*count && !buffer))
        return paramErr;
    auto bytes = static_cast<const char*>(buffer);
    SInt32 done = 0;
    while (done < *count) {
        ssize_t n = write(fd, bytes + done, size_t(*count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *count = done;
            return n < 0 ? errorOf(errno) : OSErr(ioErr);
        }
        done += SInt32(n);
    }
    return noErr;
}

OSErr FSClose(SInt16 refNum)
{
    OpenFiles& files = openFiles();
    std::lock_guard lock(files.mutex);
    auto it = files.descriptors.find(refNum);
    if (it == files.descriptors.end())
        return rfNumErr;
    int fd = it->second;
    files.descriptors.erase(it);
    return close(fd) == 0 ? OSErr(noErr) : OSErr(ioErr);
}
