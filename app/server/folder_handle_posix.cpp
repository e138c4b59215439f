/*
 * Works on folders and files through POSIX descriptors. Folder::open gets the first descriptor
 * from a path, child() steps down one name at a time, and the other Folder methods take names
 * relative to the descriptor held, so a Folder stays on the same directory even if its path is
 * renamed. Failed system calls mostly go through failure(), which turns errno into the flags of
 * Error. A descriptor from createFile or openFile is the caller's to close.
 */
#include "server/folder_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace beamlet::fs {

namespace {

Error failure(int code) {
    Error error;
    error.code = code;
    error.exists = code == EEXIST;
    error.notFound = code == ENOENT;
    // O_NOFOLLOW answers ELOOP for a link, O_DIRECTORY ENOTDIR for anything but a folder.
    error.wrongKind = code == ELOOP || code == ENOTDIR;
    return error;
}

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

}  // namespace

std::string Error::text() const {
    if (wrongKind && code == 0) return "Not a regular file or folder";
    return std::strerror(code);
}

Folder::~Folder() {
    if (m_fd >= 0) ::close(m_fd);
}

// The source is left at -1, so its destructor does not close the descriptor that now belongs here.
Folder::Folder(Folder&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

Folder Folder::open(const std::string& path, Error& error) {
    Folder folder;
    folder.m_fd = ::open(path.c_str(), kDirectoryFlags);
    if (folder.m_fd < 0) error = failure(errno);
    return folder;
}

bool Folder::isOpen() const {
    return m_fd >= 0;
}

Folder Folder::child(const std::string& name, bool create, Error& error) const {
    Folder folder;
    folder.m_fd = ::openat(m_fd, name.c_str(), kDirectoryFlags | O_NOFOLLOW);
    if (folder.m_fd < 0 && errno == ENOENT && create) {
        // EEXIST is no failure here: someone else may have made the folder since the first openat.
        // The second openat then opens it, or fails if the name turns out to be a link or a file.
        if (::mkdirat(m_fd, name.c_str(), 0777) != 0 && errno != EEXIST) {
            error = failure(errno);
            return folder;
        }
        folder.m_fd = ::openat(m_fd, name.c_str(), kDirectoryFlags | O_NOFOLLOW);
    }
    if (folder.m_fd < 0) error = failure(errno);
    return folder;
}

FileHandle Folder::createFile(const std::string& name, Error& error) const {
    const int fd =
        ::openat(m_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) error = failure(errno);
    return fd;
}

FileHandle Folder::openFile(const std::string& name, Error& error) const {
    // O_NONBLOCK keeps the open itself from waiting for a writer when the name is a pipe; it is
    // cleared below once fstat has shown a regular file.
    const int fd = ::openat(m_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = failure(errno);
        return kNoFile;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // A folder, a pipe or a device: nothing to serve (and a pipe must not block a read).
        ::close(fd);
        // The code stays 0, since fstat may well have succeeded and errno would mean nothing;
        // text() has its own wording for this case.
        error = Error{};
        error.wrongKind = true;
        return kNoFile;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool Folder::rename(const std::string& from, const std::string& to, bool replace,
                    Error& error) const {
    if (replace) {
        if (::renameat(m_fd, from.c_str(), m_fd, to.c_str()) == 0) return true;
        error = failure(errno);
        return false;
    }
#ifdef RENAME_NOREPLACE
    if (::renameat2(m_fd, from.c_str(), m_fd, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only a file system without the flag (EINVAL) or a kernel without the call (ENOSYS) goes on
    // to the link below; any other error, such as EEXIST, is final.
    if (errno != EINVAL && errno != ENOSYS) {
        error = failure(errno);
        return false;
    }
#endif
    // Where the file system cannot rename without replacing, a link cannot replace either.
    if (::linkat(m_fd, from.c_str(), m_fd, to.c_str(), 0) != 0) {
        error = failure(errno);
        return false;
    }
    ::unlinkat(m_fd, from.c_str(), 0);
    return true;
}

void Folder::remove(const std::string& name) const {
    ::unlinkat(m_fd, name.c_str(), 0);
}

bool writeAll(FileHandle file, const char* data, std::int64_t size, Error& error) {
    while (size > 0) {
        const ssize_t written = ::write(file, data, std::size_t(size));
        if (written < 0) {
            if (errno == EINTR) continue;
            error = failure(errno);
            return false;
        }
        // A write may take less than it was given: with 10 bytes left and 4 written, the next
        // round sends 6 from data + 4.
        data += written;
        size -= written;
    }
    return true;
}

bool closeFile(FileHandle file, Error& error) {
    // An interrupted close counts as done: on Linux the descriptor is already released, and
    // closing it again could hit a file that has since reused the number.
    if (::close(file) == 0 || errno == EINTR) return true;
    error = failure(errno);
    return false;
}

}  // namespace beamlet::fs
