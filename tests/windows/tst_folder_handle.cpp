// windows-test-sources: app/server/folder_handle_win.cpp
// windows-test-libs: -lntdll
//
// The received-files folder on Windows: sub-folders, new files, reading, renaming and removing,
// one name at a time, with links inside the folder treated as not there. Wine 8 shows a Unix
// link to a folder as a reparse point, so those are made with the system's `ln` (Wine starts Unix
// programs); it shows a Unix link to a file as the file itself and cannot make a Windows link,
// so links to files are left to a Windows machine.

#include "server/folder_handle.h"

#include "check.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace beamlet;

namespace {

std::string utf8(const std::wstring& text) {
    return wintest::utf8(text);
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool writeFile(const std::wstring& path, const std::string& content) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr) &&
                    written == content.size();
    CloseHandle(file);
    return ok;
}

std::optional<std::string> readFile(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string content(1 << 20, '\0');
    DWORD read = 0;
    ReadFile(file, content.data(), DWORD(content.size()), &read, nullptr);
    CloseHandle(file);
    content.resize(read);
    return content;
}

std::optional<std::string> readHandle(fs::FileHandle file) {
    if (file == fs::kNoFile) return std::nullopt;
    std::string content(1 << 16, '\0');
    const int read = _read(file, content.data(), unsigned(content.size()));
    content.resize(read > 0 ? size_t(read) : 0);
    return content;
}

// The names in a folder, sorted.
std::vector<std::wstring> namesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

void removeTree(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DeleteFileW(path.c_str());  // perhaps a link that leads nowhere
        return;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        for (const std::wstring& name : namesIn(path)) removeTree(path + L"\\" + name);
        RemoveDirectoryW(path.c_str());
    } else if (!DeleteFileW(path.c_str())) {
        RemoveDirectoryW(path.c_str());
    }
}

// Where Wine keeps a Windows path on the Unix side.
std::string unixPath(const std::wstring& path) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    const FARPROC symbol = GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name");
    if (!symbol) return {};
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(symbol));
    char* name = unixName(path.c_str());
    if (!name) return {};
    std::string text = name;
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}

// A throwaway tree in the temporary folder: `received` (the folder under test) and beside it
// `outside` with a file that nothing may reach through the received folder.
struct Tree {
    std::wstring base, received, outside;

    Tree() {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        base = std::wstring(temp) + L"folder-handle-" + std::to_wstring(GetCurrentProcessId()) +
               L"-" + std::to_wstring(++s_count);
        received = base + L"\\received";
        outside = base + L"\\outside";
        CreateDirectoryW(base.c_str(), nullptr);
        CreateDirectoryW(received.c_str(), nullptr);
        CreateDirectoryW(outside.c_str(), nullptr);
        writeFile(outside + L"\\secret.txt", "secret");
    }
    ~Tree() { removeTree(base); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    std::wstring in(const std::wstring& name) const { return received + L"\\" + name; }

    // Unix links in the received folder: each name to its target (a path from `base`, which
    // need not exist). Wine has no way to make one itself, so the system's shell does.
    bool link(const std::vector<std::pair<std::wstring, std::wstring>>& links) const {
        std::string script;
        for (const auto& [name, target] : links)
            script += "ln -s \"$PWD/" + utf8(target) + "\" 'received/" + utf8(name) + "' && ";
        return shell(script + "true");
    }

    // Runs `script` in the system's shell in `base`, as a program other than Wine's would.
    bool shell(const std::string& script) const {
        const std::string unixBase = unixPath(base);
        if (unixBase.empty()) return false;
        const std::wstring done = base + L"\\shell-done";
        const std::string line = "cd '" + unixBase + "' && " + script + " && touch shell-done";
        std::wstring command = L"/bin/sh -c \"" + std::wstring(line.begin(), line.end()) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &process))
            return false;
        // Wine gives no handle to a Unix process: its last step is waited for instead.
        if (process.hProcess) CloseHandle(process.hProcess);
        if (process.hThread) CloseHandle(process.hThread);
        for (int i = 0; i < 300 && !exists(done); ++i) Sleep(50);
        return DeleteFileW(done.c_str());
    }

    fs::Folder open() const {
        fs::Error error;
        return fs::Folder::open(utf8(received), error);
    }

private:
    static inline int s_count = 0;
};

// The error an operation left, for a table of outcomes.
// Refused: not found or the wrong kind. A link that leads nowhere is the one for Wine, which
// follows it, and the other for Windows, which shows the link itself.
enum class Outcome { Ok, Exists, NotFound, WrongKind, OtherError, Refused };

Outcome outcomeOf(const fs::Error& error, Outcome expected = Outcome::Ok) {
    if (!error) return Outcome::Ok;
    if (error.exists) return Outcome::Exists;
    if (expected == Outcome::Refused && (error.notFound || error.wrongKind)) return expected;
    if (error.notFound) return Outcome::NotFound;
    if (error.wrongKind) return Outcome::WrongKind;
    return Outcome::OtherError;
}

}  // namespace

TEST_CASE(openFolder) {
    Tree tree;
    REQUIRE(writeFile(tree.in(L"file.txt"), "x"));
    REQUIRE(tree.link({{L"link", L"outside"}}));

    struct Row {
        std::wstring path;
        Outcome expected;
    };
    const Row rows[] = {
        {tree.received, Outcome::Ok},
        {tree.received + L"\\", Outcome::Ok},
        // A link within the folder's own path is the user's arrangement and is followed.
        {tree.in(L"link"), Outcome::Ok},
        {tree.in(L"file.txt"), Outcome::WrongKind},
        {tree.in(L"missing"), Outcome::NotFound},
    };
    for (const Row& r : rows) {
        wintest::Context row(utf8(r.path));
        fs::Error error;
        const fs::Folder folder = fs::Folder::open(utf8(r.path), error);
        CHECK_EQ(outcomeOf(error), r.expected);
        CHECK_EQ(folder.isOpen(), r.expected == Outcome::Ok);
    }

    fs::Error error;
    fs::Folder through = fs::Folder::open(utf8(tree.in(L"link")), error);
    const fs::FileHandle file = through.openFile("secret.txt", error);
    CHECK_EQ(readHandle(file), std::optional<std::string>("secret"));
    fs::closeFile(file, error);

    // A moved folder is open in its new place only.
    fs::Folder moved = std::move(through);
    CHECK(moved.isOpen());
    CHECK(!through.isOpen());
}

TEST_CASE(childFolder) {
    Tree tree;
    REQUIRE(CreateDirectoryW(tree.in(L"sub").c_str(), nullptr));
    REQUIRE(writeFile(tree.in(L"file"), "x"));
    REQUIRE(tree.link({{L"link", L"outside"}, {L"dangling", L"outside/none"}}));
    const fs::Folder folder = tree.open();
    REQUIRE(folder.isOpen());

    struct Row {
        const char* name;
        bool create;
        Outcome expected;
    };
    const Row rows[] = {
        {"sub", false, Outcome::Ok},           {"sub", true, Outcome::Ok},
        {"missing", false, Outcome::NotFound}, {"made", true, Outcome::Ok},
        {"file", false, Outcome::WrongKind},   {"file", true, Outcome::WrongKind},
        {"link", false, Outcome::WrongKind},   {"link", true, Outcome::WrongKind},
        {"dangling", false, Outcome::Refused}, {"dangling", true, Outcome::Refused},
    };
    for (const Row& r : rows) {
        wintest::Context row(std::string(r.name) + (r.create ? " (create)" : ""));
        fs::Error error;
        const fs::Folder child = folder.child(r.name, r.create, error);
        CHECK_EQ(outcomeOf(error, r.expected), r.expected);
        CHECK_EQ(child.isOpen(), r.expected == Outcome::Ok);
        if (!child.isOpen()) continue;
        // What is made in the child lands in the folder of that name.
        fs::Error createError;
        const fs::FileHandle file = child.createFile("new.txt", createError);
        CHECK(fs::writeAll(file, "new", 3, createError));
        CHECK(fs::closeFile(file, createError));
        CHECK_EQ(readFile(tree.in(std::wstring(r.name, r.name + strlen(r.name)) + L"\\new.txt")),
                 std::optional<std::string>("new"));
        child.remove("new.txt");
    }
    // Wine lists no link that leads nowhere; Windows lists it as a link.
    std::vector<std::wstring> names = namesIn(tree.received);
    std::erase(names, L"dangling");
    CHECK_EQ(names, (std::vector<std::wstring>{L"file", L"link", L"made", L"sub"}));
    CHECK_EQ(namesIn(tree.outside), std::vector<std::wstring>{L"secret.txt"});
}

// A folder removed after it was opened: every use is "not found", and nothing is made in its place.
TEST_CASE(folderGoneAfterOpening) {
    Tree tree;
    REQUIRE(CreateDirectoryW(tree.in(L"sub").c_str(), nullptr));
    fs::Error error;
    const fs::Folder sub = tree.open().child("sub", false, error);
    REQUIRE(sub.isOpen());
    // Removed as another program would: Windows itself keeps a folder that is still open until
    // it is closed, and answers "delete pending" (also "not found") meanwhile.
    REQUIRE(tree.shell("rmdir received/sub"));

    fs::Error childError, createError, openError, renameError;
    CHECK(!sub.child("deeper", true, childError).isOpen());
    CHECK_EQ(outcomeOf(childError), Outcome::NotFound);
    CHECK_EQ(sub.createFile("new.txt", createError), fs::kNoFile);
    CHECK_EQ(outcomeOf(createError), Outcome::NotFound);
    CHECK_EQ(sub.openFile("new.txt", openError), fs::kNoFile);
    CHECK_EQ(outcomeOf(openError), Outcome::NotFound);
    CHECK(!sub.rename("a", "b", true, renameError));
    CHECK_EQ(outcomeOf(renameError), Outcome::NotFound);
    CHECK(namesIn(tree.received).empty());
}

// A folder stays the one that was opened: moved away and a link to elsewhere put in its place,
// what is made and read through it is still in it. (Wine renames and deletes by the path the
// folder had when opened, so those are left to Windows, which goes by the open folder.)
TEST_CASE(folderReplacedByLinkAfterOpening) {
    Tree tree;
    REQUIRE(CreateDirectoryW(tree.in(L"sub").c_str(), nullptr));
    REQUIRE(writeFile(tree.in(L"sub\\old.txt"), "old"));
    REQUIRE(writeFile(tree.outside + L"\\old.txt", "outside"));
    fs::Error error;
    const fs::Folder sub = tree.open().child("sub", false, error);
    REQUIRE(sub.isOpen());
    REQUIRE(tree.shell("mv received/sub received/moved"));
    REQUIRE(tree.link({{L"sub", L"outside"}}));

    const fs::FileHandle file = sub.createFile("new.txt", error);
    CHECK(fs::writeAll(file, "new", 3, error));
    CHECK(fs::closeFile(file, error));
    const fs::FileHandle read = sub.openFile("old.txt", error);
    CHECK_EQ(readHandle(read), std::optional<std::string>("old"));
    fs::closeFile(read, error);
    CHECK(sub.child("deeper", true, error).isOpen());
    CHECK(!error);
    CHECK_EQ(namesIn(tree.in(L"moved")),
             (std::vector<std::wstring>{L"deeper", L"new.txt", L"old.txt"}));
    CHECK_EQ(namesIn(tree.outside), (std::vector<std::wstring>{L"old.txt", L"secret.txt"}));
}

// Names Windows would read as a path or change are refused; the POSIX side gets them split or
// refused before they come here.
TEST_CASE(onlyPlainNames) {
    Tree tree;
    REQUIRE(CreateDirectoryW(tree.in(L"sub").c_str(), nullptr));
    REQUIRE(writeFile(tree.in(L"file.txt"), "x"));
    const fs::Folder folder = tree.open();
    for (const char* name : {"", ".", "..", "..\\outside", "../outside", "sub\\x.txt", "C:x",
                             "file.txt.", "file.txt ", "file.txt:stream"}) {
        wintest::Context row(name);
        fs::Error childError, createError, openError, renameError;
        CHECK(!folder.child(name, true, childError).isOpen());
        CHECK_EQ(folder.createFile(name, createError), fs::kNoFile);
        CHECK_EQ(folder.openFile(name, openError), fs::kNoFile);
        CHECK(!folder.rename("file.txt", name, true, renameError));
        for (const fs::Error& error : {childError, createError, openError, renameError})
            CHECK_EQ(error.code, ERROR_INVALID_NAME);
    }
    CHECK_EQ(readFile(tree.in(L"file.txt")), std::optional<std::string>("x"));
    CHECK(namesIn(tree.in(L"sub")).empty());
    CHECK_EQ(namesIn(tree.base), (std::vector<std::wstring>{L"outside", L"received"}));
    CHECK_EQ(namesIn(tree.outside), std::vector<std::wstring>{L"secret.txt"});
}

TEST_CASE(createFile) {
    Tree tree;
    REQUIRE(writeFile(tree.in(L"taken.txt"), "the user's own"));
    REQUIRE(CreateDirectoryW(tree.in(L"folder").c_str(), nullptr));
    REQUIRE(tree.link({{L"link", L"outside"}, {L"dangling.txt", L"outside/none.txt"}}));
    const fs::Folder folder = tree.open();

    struct Row {
        std::wstring name;
        Outcome expected;
    };
    const Row rows[] = {
        {L"new.txt", Outcome::Ok},
        {L"r\u00e9sum\u00e9 \u2713.txt", Outcome::Ok},
        {L"taken.txt", Outcome::Exists},
        {L"folder", Outcome::Exists},
        {L"link", Outcome::Exists},
        // Nothing is made where the link leads.
        {L"dangling.txt", Outcome::Exists},
    };
    for (const Row& r : rows) {
        wintest::Context row(utf8(r.name));
        fs::Error error;
        const fs::FileHandle file = folder.createFile(utf8(r.name), error);
        CHECK_EQ(outcomeOf(error), r.expected);
        CHECK_EQ(file != fs::kNoFile, r.expected == Outcome::Ok);
        if (file == fs::kNoFile) continue;
        const std::string content(100000, 'c');
        CHECK(fs::writeAll(file, content.data(), std::int64_t(content.size()), error));
        CHECK(fs::closeFile(file, error));
        CHECK(!error);
        CHECK_EQ(readFile(tree.in(r.name)), std::optional<std::string>(content));
    }
    CHECK_EQ(readFile(tree.in(L"taken.txt")), std::optional<std::string>("the user's own"));
    CHECK_EQ(namesIn(tree.outside), std::vector<std::wstring>{L"secret.txt"});
}

TEST_CASE(openFile) {
    Tree tree;
    REQUIRE(writeFile(tree.in(L"file.txt"), "content"));
    REQUIRE(CreateDirectoryW(tree.in(L"folder").c_str(), nullptr));
    REQUIRE(tree.link({{L"link", L"outside"}, {L"dangling.txt", L"outside/none.txt"}}));
    const fs::Folder folder = tree.open();

    struct Row {
        const char* name;
        Outcome expected;
    };
    const Row rows[] = {
        {"file.txt", Outcome::Ok},          {"missing.txt", Outcome::NotFound},
        {"folder", Outcome::WrongKind},     {"link", Outcome::WrongKind},
        {"dangling.txt", Outcome::Refused},
    };
    for (const Row& r : rows) {
        wintest::Context row(r.name);
        fs::Error error;
        const fs::FileHandle file = folder.openFile(r.name, error);
        CHECK_EQ(outcomeOf(error, r.expected), r.expected);
        if (r.expected != Outcome::Ok) {
            CHECK_EQ(file, fs::kNoFile);
            continue;
        }
        CHECK_EQ(readHandle(file), std::optional<std::string>("content"));
        CHECK(fs::closeFile(file, error));
    }
    // A folder reached through a link is refused as well.
    fs::Error error;
    CHECK(!folder.child("link", false, error).isOpen());
}

TEST_CASE(renameWithinFolder) {
    struct Row {
        const char* label;
        const wchar_t* to;
        bool replace;
        Outcome expected;
    };
    const Row rows[] = {
        {"to a free name", L"free.txt", false, Outcome::Ok},
        {"to a free name, replacing", L"free.txt", true, Outcome::Ok},
        {"over a file, replacing", L"taken.txt", true, Outcome::Ok},
        {"over a file", L"taken.txt", false, Outcome::Exists},
        {"over a folder", L"folder", false, Outcome::Exists},
        {"over a folder, replacing", L"folder", true, Outcome::OtherError},
        {"over a link", L"link", false, Outcome::WrongKind},
        {"over a link, replacing", L"link", true, Outcome::WrongKind},
    };
    for (const Row& r : rows) {
        wintest::Context row(r.label);
        Tree tree;
        REQUIRE(writeFile(tree.in(L"part"), "new"));
        REQUIRE(writeFile(tree.in(L"taken.txt"), "old"));
        REQUIRE(CreateDirectoryW(tree.in(L"folder").c_str(), nullptr));
        REQUIRE(tree.link({{L"link", L"outside"}}));
        const fs::Folder folder = tree.open();

        fs::Error error;
        CHECK_EQ(folder.rename("part", utf8(r.to), r.replace, error), r.expected == Outcome::Ok);
        CHECK_EQ(outcomeOf(error), r.expected);
        if (r.expected == Outcome::Ok) {
            CHECK_EQ(readFile(tree.in(r.to)), std::optional<std::string>("new"));
            CHECK(!exists(tree.in(L"part")));
        } else {
            CHECK_EQ(readFile(tree.in(L"part")), std::optional<std::string>("new"));
            CHECK_EQ(readFile(tree.in(L"taken.txt")), std::optional<std::string>("old"));
            CHECK(namesIn(tree.in(L"folder")).empty());
        }
        CHECK_EQ(namesIn(tree.outside), std::vector<std::wstring>{L"secret.txt"});
    }

    Tree tree;
    fs::Error error;
    CHECK(!tree.open().rename("missing", "to", true, error));
    CHECK_EQ(outcomeOf(error), Outcome::NotFound);
}

TEST_CASE(removeTakesTheFileOnly) {
    Tree tree;
    REQUIRE(writeFile(tree.in(L"file.txt"), "x"));
    REQUIRE(tree.link({{L"link", L"outside"}}));
    const fs::Folder folder = tree.open();
    folder.remove("file.txt");
    folder.remove("missing.txt");
    folder.remove("link");
    CHECK(!exists(tree.in(L"file.txt")));
    CHECK_EQ(readFile(tree.outside + L"\\secret.txt"), std::optional<std::string>("secret"));
}

// A failed write or close is reported as a failure with the system's reason, never as success;
// the reason comes from the call itself, not from whatever failed on the thread before.
TEST_CASE(writeAndCloseFailuresAreErrors) {
    Tree tree;
    REQUIRE(writeFile(tree.in(L"file.txt"), "content"));
    const fs::Folder folder = tree.open();
    fs::Error error;
    const fs::FileHandle readOnly = folder.openFile("file.txt", error);
    REQUIRE(readOnly != fs::kNoFile);

    fs::Error writeError;
    SetLastError(ERROR_SUCCESS);
    CHECK(!fs::writeAll(readOnly, "more", 4, writeError));
    CHECK(bool(writeError));
    CHECK(fs::closeFile(readOnly, error));
    SetLastError(ERROR_SUCCESS);
    fs::Error closeError;
    CHECK(!fs::closeFile(readOnly, closeError));
    CHECK(bool(closeError));
    CHECK_EQ(readFile(tree.in(L"file.txt")), std::optional<std::string>("content"));
}

// The reason is the system's text, one line, without a path.
TEST_CASE(errorText) {
    Tree tree;
    fs::Error notFound;
    tree.open().openFile("missing.txt", notFound);
    const std::string text = notFound.text();
    CHECK(!text.empty());
    CHECK(text.find_first_of("\r\n") == std::string::npos);
    CHECK(text.back() != '.');
    CHECK(text.find("missing") == std::string::npos);
    CHECK(text.find(utf8(tree.base)) == std::string::npos);

    fs::Error kindOnly;
    kindOnly.wrongKind = true;
    CHECK_EQ(kindOnly.text(), std::string("Not a regular file or folder"));
}
