#include "server/folder_handle.h"

#include <windows.h>
#include <winternl.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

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

// NTSTATUS values used here (ntstatus.h clashes with windows.h).
constexpr NTSTATUS kNoSuchFile = NTSTATUS(0xC000000F);
constexpr NTSTATUS kNameNotFound = NTSTATUS(0xC0000034);
constexpr NTSTATUS kNameCollision = NTSTATUS(0xC0000035);
constexpr NTSTATUS kPathNotFound = NTSTATUS(0xC000003A);
constexpr NTSTATUS kDeletePending = NTSTATUS(0xC0000056);
constexpr NTSTATUS kIsADirectory = NTSTATUS(0xC00000BA);
constexpr NTSTATUS kNotADirectory = NTSTATUS(0xC0000103);
constexpr NTSTATUS kFileDeleted = NTSTATUS(0xC0000123);

Error ntFailure(NTSTATUS status) {
    Error error = failure(::RtlNtStatusToDosError(status));
    error.exists = status == kNameCollision;
    // A folder deleted while open answers "delete pending" or "deleted": it is gone.
    error.notFound = status == kNameNotFound || status == kPathNotFound || status == kNoSuchFile ||
                     status == kDeletePending || status == kFileDeleted;
    error.wrongKind = status == kIsADirectory || status == kNotADirectory;
    return error;
}

// One name, as the folder's own entry: nothing Windows would read as a path (separators, a
// drive or stream, "." and ".."), nor a name it cannot use as given (trailing dots or spaces).
bool isPlainName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    if (name.find_first_of(L"\\/:") != std::wstring::npos) return false;
    return name.back() != L'.' && name.back() != L' ';
}

Error invalidName() {
    return failure(ERROR_INVALID_NAME);
}

// `name` below the open folder `folder`, never through a link: a link is opened itself.
NTSTATUS openAt(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
                ULONG options, HANDLE& opened) {
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = USHORT(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status{};
    opened = nullptr;
    return ::NtCreateFile(
        &opened, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
        options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
}

// An opened entry that is a link (or another reparse point) rather than a file or folder.
bool isLink(HANDLE opened) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return ::GetFileInformationByHandleEx(opened, FileAttributeTagInfo, &tag, sizeof tag) &&
           (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The same by name. Wine shows a Unix link only this way (opened, it is its target already);
// on Windows the opened entry answers too, without a moment between look and use.
bool namesLink(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The open folder's present place as an NT path; empty when unknown.
std::wstring ntPathOf(HANDLE folder) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(folder, path.data(), DWORD(path.size()), 0);
    if (length >= path.size()) {
        path.resize(length);
        length = ::GetFinalPathNameByHandleW(folder, path.data(), DWORD(path.size()), 0);
    }
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    // The Win32 prefix \\?\ becomes its NT form \??\ (also for \\?\UNC\...).
    if (path.rfind(L"\\\\?\\", 0) == 0) path.replace(0, 4, L"\\??\\");
    return path;
}

// A C runtime descriptor that owns `handle` (closed here when none can be had).
FileHandle descriptorFor(HANDLE handle, int flags, Error& error) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (fd == -1) {
        ::CloseHandle(handle);
        error = failure(ERROR_TOO_MANY_OPEN_FILES);
        return kNoFile;
    }
    return fd;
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

Folder::~Folder() {
    if (m_handle) ::CloseHandle(m_handle);
}

Folder::Folder(Folder&& other) noexcept
    : m_path(std::exchange(other.m_path, {})), m_handle(std::exchange(other.m_handle, nullptr)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (m_handle) ::CloseHandle(m_handle);
        m_path = std::exchange(other.m_path, {});
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

Folder Folder::open(const std::string& path, Error& error) {
    Folder folder;
    const std::wstring native = wide(path);
    // Followed if a link: the user's own arrangement.
    const HANDLE handle = ::CreateFileW(
        native.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = failure(::GetLastError());
        return folder;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(handle);
        error = wrongKind();
        return folder;
    }
    folder.m_path = native;
    folder.m_handle = handle;
    return folder;
}

bool Folder::isOpen() const {
    return m_handle != nullptr;
}

// Every name is opened relative to the open folder, so the folder stays the one that was opened
// even if its path comes to lead elsewhere.
Folder Folder::child(const std::string& name, bool create, Error& error) const {
    Folder folder;
    const std::wstring native = wide(name);
    if (!isPlainName(native)) {
        error = invalidName();
        return folder;
    }
    const std::wstring path = m_path + L"\\" + native;
    if (namesLink(path)) {
        error = wrongKind();
        return folder;
    }
    HANDLE handle = nullptr;
    const NTSTATUS status =
        openAt(m_handle, native, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
               create ? FILE_OPEN_IF : FILE_OPEN, FILE_DIRECTORY_FILE, handle);
    if (status < 0) {
        error = ntFailure(status);
        return folder;
    }
    if (isLink(handle)) {
        ::CloseHandle(handle);
        error = wrongKind();
        return folder;
    }
    folder.m_path = path;
    folder.m_handle = handle;
    return folder;
}

FileHandle Folder::createFile(const std::string& name, Error& error) const {
    const std::wstring native = wide(name);
    if (!isPlainName(native)) {
        error = invalidName();
        return kNoFile;
    }
    HANDLE handle = nullptr;
    const NTSTATUS status =
        openAt(m_handle, native, FILE_GENERIC_WRITE, FILE_CREATE, FILE_NON_DIRECTORY_FILE, handle);
    if (status < 0) {
        error = ntFailure(status);
        return kNoFile;
    }
    return descriptorFor(handle, _O_WRONLY | _O_BINARY, error);
}

FileHandle Folder::openFile(const std::string& name, Error& error) const {
    const std::wstring native = wide(name);
    if (!isPlainName(native)) {
        error = invalidName();
        return kNoFile;
    }
    if (namesLink(m_path + L"\\" + native)) {
        error = wrongKind();
        return kNoFile;
    }
    HANDLE handle = nullptr;
    const NTSTATUS status =
        openAt(m_handle, native, FILE_GENERIC_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE, handle);
    if (status < 0) {
        error = ntFailure(status);
        return kNoFile;
    }
    if (isLink(handle)) {
        ::CloseHandle(handle);
        error = wrongKind();
        return kNoFile;
    }
    return descriptorFor(handle, _O_RDONLY | _O_BINARY, error);
}

bool Folder::rename(const std::string& from, const std::string& to, bool replace,
                    Error& error) const {
    const std::wstring source = wide(from);
    const std::wstring target = wide(to);
    if (!isPlainName(source) || !isPlainName(target)) {
        error = invalidName();
        return false;
    }
    if (namesLink(m_path + L"\\" + target)) {
        error = wrongKind();
        return false;
    }
    HANDLE existing = nullptr;
    if (openAt(m_handle, target, FILE_READ_ATTRIBUTES, FILE_OPEN, 0, existing) >= 0) {
        const bool link = isLink(existing);
        ::CloseHandle(existing);
        if (link) {
            error = wrongKind();
            return false;
        }
    }
    HANDLE handle = nullptr;
    NTSTATUS status = openAt(m_handle, source, DELETE, FILE_OPEN, 0, handle);
    if (status < 0) {
        error = ntFailure(status);
        return false;
    }
    // The new name goes in the folder where it is now, found from its handle (Wine takes no
    // folder handle for a new name).
    const std::wstring where = ntPathOf(m_handle);
    if (where.empty()) {
        ::CloseHandle(handle);
        error = failure(::GetLastError());
        return false;
    }
    const std::wstring newName = where + L"\\" + target;
    std::vector<char> buffer(offsetof(FILE_RENAME_INFORMATION, FileName) +
                             newName.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    info->ReplaceIfExists = replace;
    info->RootDirectory = nullptr;
    info->FileNameLength = ULONG(newName.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, newName.data(), info->FileNameLength);
    IO_STATUS_BLOCK io{};
    status = ::NtSetInformationFile(handle, &io, info, ULONG(buffer.size()), FileRenameInformation);
    ::CloseHandle(handle);
    if (status >= 0) return true;
    error = ntFailure(status);
    return false;
}

void Folder::remove(const std::string& name) const {
    const std::wstring native = wide(name);
    if (!isPlainName(native)) return;
    HANDLE handle = nullptr;
    if (openAt(m_handle, native, DELETE, FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE,
               handle) >= 0)
        ::CloseHandle(handle);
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
