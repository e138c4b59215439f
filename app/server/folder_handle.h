#pragma once

// Kept free of Qt: the Windows implementation is compile-checked with mingw-w64.

#include <cstdint>
#include <string>

namespace beamlet::fs {

// An open file: a POSIX descriptor, or a C runtime descriptor on Windows.
using FileHandle = int;
constexpr FileHandle kNoFile = -1;

// A failure: the system's error number (errno, or GetLastError on Windows).
struct Error {
    int code = 0;
    bool exists = false;     // something is already there
    bool notFound = false;   // nothing is there (or the folder itself is gone)
    bool wrongKind = false;  // a link, or something other than what was asked for, is there

    explicit operator bool() const { return code != 0 || wrongKind; }
    // The system's text for it, without any path.
    std::string text() const;
};

// An open folder. Everything below it is reached one name at a time without following links,
// so no name a peer sends can lead out of it; links inside are treated as not there.
class Folder {
public:
    Folder() = default;
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // The folder at `path` (UTF-8). Links within `path` itself are followed: they are the
    // user's own arrangement, not a peer's.
    static Folder open(const std::string& path, Error& error);

    bool isOpen() const;
    // The sub-folder `name` (one path component), made when `create` is set and it is missing.
    Folder child(const std::string& name, bool create, Error& error) const;
    // A new file for writing; fails when anything of that name exists.
    FileHandle createFile(const std::string& name, Error& error) const;
    // A regular file for reading.
    FileHandle openFile(const std::string& name, Error& error) const;
    // Moves `from` to `to` within this folder; without `replace`, fails when `to` exists.
    bool rename(const std::string& from, const std::string& to, bool replace, Error& error) const;
    void remove(const std::string& name) const;

private:
#ifdef _WIN32
    std::wstring m_path;       // for the look by name that Wine needs to show a link
    void* m_handle = nullptr;  // the open folder, which every name is taken relative to
#else
    int m_fd = -1;
#endif
};

// Writes all of `data`; false when it could not.
bool writeAll(FileHandle file, const char* data, std::int64_t size, Error& error);
// Closes the file; false when data could not be flushed.
bool closeFile(FileHandle file, Error& error);

}  // namespace beamlet::fs
