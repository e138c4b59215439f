#include "server/folder_handle.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace beamlet::fs {

namespace {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring text(std::size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), length);
    return text;
}

Error failure(DWORD code) {
    Error error;
    error.code = int(code);
    error.exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    error.notFound = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    return error;
}

// Reset before a C runtime call whose failure runtimeFailure() reports.
void clearRuntimeError() {
    _doserrno = 0;
    errno = 0;
}

// A C runtime call failed: the system's code it met, or one for its errno where it failed the
// call itself (a closed descriptor, say), when the thread's last error belongs to an earlier call.
Error runtimeFailure(int number) {
    DWORD code = DWORD(_doserrno);
    if (code == 0) {
        switch (number) {
            case EEXIST:
                code = ERROR_FILE_EXISTS;
                break;
            case ENOENT:
                code = ERROR_FILE_NOT_FOUND;
                break;
            case EBADF:
                code = ERROR_INVALID_HANDLE;
                break;
            case ENOSPC:
                code = ERROR_DISK_FULL;
                break;
            case EACCES:
                code = ERROR_ACCESS_DENIED;
                break;
            default:
                code = ERROR_GEN_FAILURE;
                break;
        }
    }
    return failure(code);
}

Error wrongKind() {
    Error error;
    error.wrongKind = true;
    return error;
}

// What is at `path`: nothing (INVALID_FILE_ATTRIBUTES) or its attributes.
DWORD attributesOf(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str());
}

bool isReparsePoint(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

std::string Error::text() const {
    if (wrongKind && code == 0) return "Not a regular file or folder";
    char* message = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(code), 0, reinterpret_cast<char*>(&message), 0, nullptr);
    std::string text = length ? std::string(message, length) : "Unknown error";
    if (message) ::LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    return text;
}

Folder::~Folder() = default;
Folder::Folder(Folder&& other) noexcept : m_path(std::exchange(other.m_path, {})) {}
Folder& Folder::operator=(Folder&& other) noexcept {
    m_path = std::exchange(other.m_path, {});
    return *this;
}

Folder Folder::open(const std::string& path, Error& error) {
    Folder folder;
    const std::wstring native = wide(path);
    const DWORD attributes = attributesOf(native);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = failure(::GetLastError());
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = wrongKind();
    } else {
        folder.m_path = native;
    }
    return folder;
}

bool Folder::isOpen() const {
    return !m_path.empty();
}

// Windows has no descriptor-relative calls: each name is checked before it is used. Links
// (reparse points) are refused rather than followed.
Folder Folder::child(const std::string& name, bool create, Error& error) const {
    Folder folder;
    const std::wstring path = m_path + L"\\" + wide(name);
    DWORD attributes = attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES && create) {
        if (!::CreateDirectoryW(path.c_str(), nullptr) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS) {
            error = failure(::GetLastError());
            return folder;
        }
        attributes = attributesOf(path);
    }
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = failure(::GetLastError());
    } else if (isReparsePoint(attributes) || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = wrongKind();
    } else {
        folder.m_path = path;
    }
    return folder;
}

FileHandle Folder::createFile(const std::string& name, Error& error) const {
    const std::wstring path = m_path + L"\\" + wide(name);
    int fd = kNoFile;
    clearRuntimeError();
    const errno_t result =
        ::_wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYNO,
                    _S_IREAD | _S_IWRITE);
    if (result != 0) {
        error = runtimeFailure(result);
        return kNoFile;
    }
    return fd;
}

FileHandle Folder::openFile(const std::string& name, Error& error) const {
    const std::wstring path = m_path + L"\\" + wide(name);
    const DWORD attributes = attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = failure(::GetLastError());
        return kNoFile;
    }
    if (isReparsePoint(attributes) || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = wrongKind();
        return kNoFile;
    }
    int fd = kNoFile;
    clearRuntimeError();
    if (const errno_t result =
            ::_wsopen_s(&fd, path.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYNO, 0)) {
        error = runtimeFailure(result);
        return kNoFile;
    }
    return fd;
}

bool Folder::rename(const std::string& from, const std::string& to, bool replace,
                    Error& error) const {
    const std::wstring source = m_path + L"\\" + wide(from);
    const std::wstring target = m_path + L"\\" + wide(to);
    if (isReparsePoint(attributesOf(target))) {
        error = wrongKind();
        return false;
    }
    if (::MoveFileExW(source.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0))
        return true;
    error = failure(::GetLastError());
    return false;
}

void Folder::remove(const std::string& name) const {
    ::DeleteFileW((m_path + L"\\" + wide(name)).c_str());
}

bool writeAll(FileHandle file, const char* data, std::int64_t size, Error& error) {
    while (size > 0) {
        const unsigned int piece = size > 0x40000000 ? 0x40000000u : unsigned(size);
        clearRuntimeError();
        const int written = ::_write(file, data, piece);
        if (written < 0) {
            error = runtimeFailure(errno);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool closeFile(FileHandle file, Error& error) {
    clearRuntimeError();
    if (::_close(file) == 0) return true;
    error = runtimeFailure(errno);
    return false;
}

}  // namespace beamlet::fs
