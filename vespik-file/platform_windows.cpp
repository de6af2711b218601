#include "platform.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <windows.h>

namespace vespik_file::platform {

namespace {

// The errno that fits a failed Win32 call, for one-line messages.
int errno_of(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    default:
        return EIO;
    }
}

// A new file next to path, open for writing as text or as bytes, named in
// temporary. Returns nullptr with errno set on failure, leaving nothing behind.
std::FILE *create_beside(const std::string &path, bool text, std::string &temporary) {
    // Names are tried until one is free; CREATE_NEW makes taking one safe.
    // Sharing deletion lets the file be removed while it is still open, as an
    // interrupt does.
    DWORD seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08lx",
                      static_cast<unsigned long>(seed + static_cast<DWORD>(attempt) * 7919u));
        std::string name = path + suffix;
        HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            errno = errno_of(error);
            return nullptr;
        }
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), text ? _O_TEXT : _O_BINARY);
        if (fd < 0) {
            int number = errno;
            CloseHandle(handle);
            DeleteFileA(name.c_str());
            errno = number;
            return nullptr;
        }
        std::FILE *file = _fdopen(fd, text ? "w" : "wb");
        if (file == nullptr) {
            int number = errno;
            _close(fd);
            DeleteFileA(name.c_str());
            errno = number;
            return nullptr;
        }
        temporary = name;
        return file;
    }
    errno = EEXIST;
    return nullptr;
}

} // namespace

void set_binary(std::FILE *stream) {
    _setmode(_fileno(stream), _O_BINARY);
}

bool is_terminal(std::FILE *stream) {
    // _isatty() says yes for any character device, NUL too: only a console counts.
    DWORD mode;
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void hold_standard_streams() {
    // A file opened here never takes the place of a missing standard stream.
}

closed_streams closed_at_start() {
    return {};
}

const char *held_stream_at(const std::string &) {
    return nullptr;
}

file_id id_of(std::FILE *) {
    return {};
}

outcome open_at_once(const std::string &, out_placement &target) {
    target = {};
    return outcome::beside;
}

outcome open_beside(const std::string &path, bool text, out_placement &target, file_id *) {
    target = {};
    target.stream = create_beside(path, text, target.temporary);
    if (target.stream == nullptr)
        return outcome::failed; // the new file goes where OUT is: if OUT may be written, so may it
    target.replaced = path;
    return outcome::beside;
}

bool open_through(const std::string &, out_placement &) {
    errno = EINVAL; // not called: open_beside finds no descriptor links here
    return false;
}

int sync_to_disk(std::FILE *stream) {
    return _commit(_fileno(stream)) == 0 ? 0 : errno;
}

int put_in_place(const out_placement &target) {
    // rename() refuses when the old file exists; this replaces it in one step.
    if (!MoveFileExA(target.temporary.c_str(), target.replaced.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return errno_of(GetLastError());
    return 0;
}

not_replaced why_not_replaced(const out_placement &, int) {
    return not_replaced::unknown;
}

void remove_new_file(out_placement &target) {
    if (!target.temporary.empty())
        DeleteFileA(target.temporary.c_str());
    target.temporary.clear();
}

void defer_signals() {}

void deliver_deferred_signals() {}

void on_termination(void (*handler)(int)) {
    for (int signal_number : {SIGINT, SIGTERM})
        if (std::signal(signal_number, handler) == SIG_IGN)
            std::signal(signal_number, SIG_IGN);
}

void remove_in_handler(int, const char *path) {
    DeleteFileA(path);
}

bool is_regular_file(std::FILE *stream) {
    struct _stat64 st {};
    int fd = _fileno(stream);
    return fd >= 0 && _fstat64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}

std::string file_stamp(std::FILE *stream) {
    struct _stat64 st {};
    int fd = _fileno(stream);
    if (fd < 0 || _fstat64(fd, &st) != 0)
        return "";
    return std::to_string(st.st_size) + " " + std::to_string(st.st_mtime);
}

std::FILE *scratch_file(std::string *where) {
    // The C library's tmpfile() would make its file in the root of the drive,
    // where a user may not write: the user's temporary directory is the place.
    char directory[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof directory, directory);
    *where = length > 0 && length <= MAX_PATH ? directory : "";
    if (length == 0 || length > MAX_PATH || GetTempFileNameA(directory, "vsp", 0, name) == 0) {
        errno = errno_of(GetLastError());
        return nullptr;
    }
    // D: deleted when closed, also when the process ends without closing it.
    std::FILE *file = std::fopen(name, "w+bD");
    if (file == nullptr) {
        int number = errno;
        DeleteFileA(name);
        errno = number;
    }
    return file;
}

void write_past_size_limit_fails() {}

} // namespace vespik_file::platform
