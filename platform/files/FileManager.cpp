/*
 * Serves file calls by reference number on top of POSIX descriptors. Opening turns a folder and a
 * name into a path, then registers either the file itself, for reading, or a full temporary copy,
 * for writing. Reads and writes look the number up and work on that descriptor with the table
 * locked; the first failed write is remembered in the entry. FSClose takes the entry out and
 * closes it, discards the copy or renames it over the target, so written data appears under the
 * target's name only then.
 */
#include "files/FolderIds.h"
#include "files/Folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// An open file. One opened for writing is a copy beside its target: writes
// go to the copy, and closing puts the copy in the target's place in one
// rename, so a crash leaves the old file or the new one, never a mix.
struct OpenFile {
    int fd = -1;
    bool readable = true;
    std::string target;    // empty when reading only
    std::string temporary; // the copy
    OSErr failure = noErr; // the first failed write: closing keeps the old file
};

// Open files by reference number.
struct OpenFiles {
    std::mutex mutex;
    std::map<SInt16, OpenFile> files;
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
    case EFBIG:
    case EDQUOT:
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

// Runs f on the open file of refNum with the table locked; rfNumErr when
// there is none.
template <typename F> OSErr withFile(SInt16 refNum, F f)
{
    // The lock is held while f runs, so FSClose cannot take the file away in the middle of a read
    // or write. The mutex is not recursive: f must not call withFile or registerFile.
    OpenFiles& files = openFiles();
    std::lock_guard lock(files.mutex);
    auto it = files.files.find(refNum);
    return it == files.files.end() ? OSErr(rfNumErr) : f(it->second);
}

OSErr registerFile(OpenFile file, SInt16* refNum)
{
    OpenFiles& files = openFiles();
    std::lock_guard lock(files.mutex);
    // One round tries each number from 1 to 32767 once, going on from the last one given, so a
    // number just closed is not reused at once. After 32767 comes 1; 0 and negative numbers are
    // never given out.
    for (int tries = 0; tries < 0x7fff; ++tries) {
        SInt16 candidate = files.next;
        files.next = SInt16(files.next == 0x7fff ? 1 : files.next + 1);
        if (!files.files.count(candidate)) {
            files.files[candidate] = std::move(file);
            *refNum = candidate;
            return noErr;
        }
    }
    return tmfoErr;
}

bool writeAll(int fd, const char* bytes, size_t count, int* error)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as an I/O error, or the loop could go round forever.
        if (n <= 0) {
            *error = n < 0 ? errno : EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// The copy that writes go to: the target's bytes and mode, in its folder.
OSErr makeCopy(int original, const struct stat& info, OpenFile& file)
{
    // "/music/a.mid" gives "/music/.a.mid.XXXXXX", whose last six characters mkostemp replaces in
    // place. The copy has to be in the target's own folder because rename cannot cross file
    // systems.
    size_t slash = file.target.rfind('/');
    file.temporary = file.target.substr(0, slash + 1) + "." + file.target.substr(slash + 1) + ".XXXXXX";
    int fd = mkostemp(file.temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return errorOf(errno);
    int error = 0;
    char buffer[65536];
    while (true) {
        ssize_t n = read(original, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0 || !writeAll(fd, buffer, size_t(n), &error))
            break;
    }
    // mkostemp creates the file for its owner alone, so the target's mode is put back. Copying
    // left the offset at the end; the caller expects to start at byte 0.
    if (!error && (fchmod(fd, info.st_mode & 07777) != 0 || lseek(fd, 0, SEEK_SET) != 0))
        error = errno;
    if (error) {
        close(fd);
        unlink(file.temporary.c_str());
        return errorOf(error);
    }
    file.fd = fd;
    return noErr;
}

OSErr openPath(const std::string& path, SInt8 permission, SInt16* refNum)
{
    if (!refNum)
        return paramErr;
    // Opened for reading even when the caller wants to write, since the original serves only as
    // the source of the copy. A file that cannot be read therefore cannot be opened for writing
    // either.
    int original = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (original < 0)
        return errorOf(errno);
    struct stat info {};
    if (fstat(original, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(original);
        return S_ISDIR(info.st_mode) ? OSErr(fnfErr) : OSErr(ioErr);
    }
    OpenFile file;
    // fsCurPerm takes what it can get: writing where the file allows it, else reading. Any other
    // permission but fsRdPerm fails when the file is not writable.
    bool writing = permission != fsRdPerm && access(path.c_str(), W_OK) == 0;
    if (permission != fsRdPerm && permission != fsCurPerm && !writing) {
        // Saved before close, which may change errno.
        int error = errno;
        close(original);
        return errorOf(error);
    }
    OSErr result = noErr;
    if (writing) {
        // Symbolic links are resolved, so that closing replaces the file a link leads to and not
        // the link itself.
        char* resolved = realpath(path.c_str(), nullptr);
        file.target = resolved ? resolved : path;
        free(resolved);
        file.readable = permission != fsWrPerm;
        result = makeCopy(original, info, file);
        close(original);
    } else {
        file.fd = original;
    }
    // makeCopy clears up after its own failures, so only a full table is undone here. registerFile
    // was given a copy of the record, and this one still has the descriptor and the name.
    if (result == noErr && (result = registerFile(file, refNum)) != noErr) {
        close(file.fd);
        if (writing)
            unlink(file.temporary.c_str());
    }
    return result;
}

// Puts a finished copy in its target's place, the folder entry included.
OSErr replaceTarget(OpenFile& file)
{
    // The data must be on disk before the rename; otherwise a crash could leave the target's name
    // on a file whose contents never got there. Of several errors the first is reported, and after
    // any of them the copy is removed and the target stays as it was.
    bool ok = fsync(file.fd) == 0;
    int error = ok ? 0 : errno;
    if (close(file.fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(file.temporary.c_str(), file.target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(file.temporary.c_str());
        return errorOf(error);
    }
    std::string folder = file.target.substr(0, file.target.rfind('/') + 1);
    // Syncing the folder makes the rename itself last through a crash. A failure here is not
    // reported, as the new file is already in place.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return noErr;
}

OSErr createPath(const std::string& path)
{
    // O_EXCL makes an existing file an error, reported as dupFNErr, and leaves its contents alone.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errorOf(errno);
    close(fd);
    return noErr;
}

std::optional<std::string> pathOfSpec(const FSSpec* spec)
{
    // The first byte of the name is its length; more than 63 is refused before the name is used.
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
    // Bad arguments still go through withFile, so an unknown reference number is reported as
    // rfNumErr ahead of paramErr.
    if (!count || *count < 0 || (*count && !buffer))
        return withFile(refNum, [](OpenFile&) { return OSErr(paramErr); });
    return withFile(refNum, [&](OpenFile& file) {
        if (!file.readable)
            return OSErr(ioErr);
        auto bytes = static_cast<char*>(buffer);
        SInt32 done = 0;
        while (done < *count) {
            ssize_t n = read(file.fd, bytes + done, size_t(*count - done));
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
        // Asking for 100 bytes where 60 are left sets *count to 60 and gives eofErr, with the 60
        // bytes in the buffer. A request that is met exactly gives noErr, even if it ends at the
        // last byte.
        bool ended = done < *count;
        *count = done;
        return ended ? OSErr(eofErr) : OSErr(noErr);
    });
}

OSErr FSWrite(SInt16 refNum, SInt32* count, const void* buffer)
{
    if (!count || *count < 0 || (*count && !buffer))
        return withFile(refNum, [](OpenFile&) { return OSErr(paramErr); });
    return withFile(refNum, [&](OpenFile& file) {
        // An empty target marks a file opened for reading only.
        if (file.target.empty())
            return OSErr(permErr);
        // After one failure the copy may lack bytes in the middle, so later writes are turned away
        // with the same error and FSClose discards the copy.
        if (file.failure) {
            *count = 0;
            return file.failure;
        }
        int error = 0;
        if (!writeAll(file.fd, static_cast<const char*>(buffer), size_t(*count), &error)) {
            *count = 0;
            file.failure = errorOf(error);
            return file.failure;
        }
        return OSErr(noErr);
    });
}

OSErr FSClose(SInt16 refNum)
{
    OpenFile file;
    // Only the removal from the table happens under the lock; the syncing and renaming below run
    // without it. The record is moved out first, because the erase destroys what open refers to.
    OSErr found = withFile(refNum, [&](OpenFile& open) {
        file = std::move(open);
        openFiles().files.erase(refNum);
        return OSErr(noErr);
    });
    if (found != noErr)
        return found;
    if (file.target.empty())
        return close(file.fd) == 0 ? OSErr(noErr) : OSErr(ioErr);
    // The caller hears of the failed write once more here, and the target keeps its old contents.
    if (file.failure) {
        close(file.fd);
        unlink(file.temporary.c_str());
        return file.failure;
    }
    return replaceTarget(file);
}
