// Files: reading a whole file, "~" expansion, and the atomic save. Start at
// `save_to`: it resolves a symbolic link to the file it names, creates a
// temporary file beside that file, gives it the old file's owner, group and
// mode before writing it, flushes it, renames it over the file and flushes the
// folder. Until the rename the target is untouched; every failure before it
// removes the temporary file.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "node.h"
#include "plist.h"

namespace plist {

namespace {

std::string reason(int err) { return std::strerror(err); }

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now, reporting the error close() gives (a delayed write error).
    int close() {
        int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

std::string home_of_user(const char* name) {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    int r = name ? getpwnam_r(name, &pw, buf.data(), buf.size(), &found)
                 : getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found);
    if (r != 0 || !found || !found->pw_dir) return {};
    return found->pw_dir;
}

std::string folder_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Follows symbolic links from `path` to the file that would be written: the
// last link's destination, which need not exist yet.
bool resolve_links(const std::string& path, std::string& target, int& err) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n;
        for (;;) {
            n = readlink(target.c_str(), buf.data(), buf.size());
            if (n < 0) {
                err = errno;
                return false;
            }
            if (static_cast<std::size_t>(n) < buf.size()) break;
            buf.resize(buf.size() * 2);  // the link grew since lstat
        }
        std::string dest(buf.data(), static_cast<std::size_t>(n));
        if (!dest.empty() && dest[0] != '/') {
            std::string dir = folder_of(target);
            dest = (dir == "/" ? "" : dir) + "/" + dest;
        }
        target = dest;
    }
    err = ELOOP;
    return false;
}

bool write_all(int fd, std::string_view text, int& err) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Creates a fresh temporary file beside `target` with `mode` less the umask
// (the kernel applies it, so the umask need not be read).
int create_temp(const std::string& target, mode_t mode, std::string& temp, int& err) {
    std::string dir = folder_of(target);
    std::size_t slash = target.rfind('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // Keep the temporary name within the usual 255-byte limit of a name.
    if (base.size() > 200) base.resize(200);
    std::random_device rd;
    std::mt19937_64 gen((std::uint64_t{rd()} << 32) ^ rd() ^ static_cast<std::uint64_t>(getpid()));
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "." + base + ".";
        for (int i = 0; i < 8; ++i) name += letters[gen() % (sizeof letters - 1)];
        name += ".tmp";
        temp = (dir == "/" ? "" : dir) + "/" + name;
        if (slash == std::string::npos) temp = name;
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            err = errno;
            return -1;
        }
    }
    err = EEXIST;
    return -1;
}

// Gives the temporary file `fd` the owner, group and permission bits of the
// file it replaces, `old`. Only root may give a file away, and others only
// their own groups: an owner or group that cannot be given (nor one that this
// user namespace cannot map) stays the process's own. The set-user-ID,
// set-group-ID and sticky bits are not given here (see `save_to`).
bool take_identity(int fd, const struct stat& old, int& err) {
    const auto not_permitted = [] { return errno == EPERM || errno == EINVAL; };
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (!not_permitted()) {
            err = errno;
            return false;
        }
        if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && !not_permitted()) {
            err = errno;
            return false;
        }
    }
    if (::fchmod(fd, old.st_mode & 0777) != 0) {
        err = errno;
        return false;
    }
    return true;
}

}  // namespace

std::string expand_tilde(std::string_view path) {
    if (path.empty() || path[0] != '~') return std::string(path);
    std::size_t slash = path.find('/');
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash);
    std::string_view name =
        path.substr(1, (slash == std::string_view::npos ? path.size() : slash) - 1);
    std::string home;
    if (name.empty()) {
        const char* env = std::getenv("HOME");
        home = env && *env ? env : home_of_user(nullptr);
    } else {
        home = home_of_user(std::string(name).c_str());
    }
    if (home.empty()) return std::string(path);
    return home + std::string(rest);
}

namespace {

// A file's text while it is read: no byte is cleared before the read fills
// it, and a large one is a large block (large_alloc).
class Buffer {
public:
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { large_free(data_, size_); }
    char* data() { return data_; }
    std::size_t size() const { return size_; }
    // A block of `bytes` bytes that keeps the first `keep` bytes.
    void resize(std::size_t bytes, std::size_t keep) {
        char* grown = static_cast<char*>(large_alloc(bytes));
        if (keep) std::memcpy(grown, data_, keep);
        large_free(data_, size_);
        data_ = grown;
        size_ = bytes;
    }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

Parsed read_whole_file(const std::string& path) {
    Parsed out;
    out.error.path = path;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        out.error.what = reason(errno);
        return out;
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0) {
        out.error.what = reason(errno);
        return out;
    }
    if (S_ISDIR(st.st_mode)) {
        out.error.what = reason(EISDIR);
        return out;
    }
    // Read straight into a buffer of the file's size; files whose size
    // fstat does not know (pipes, /proc) simply grow it. A large buffer is
    // rounded up to whole huge pages: it lives only while the text is read.
    std::size_t size =
        S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 65536;
    size = large_size(size);
    Buffer text;
    text.resize(size, 0);
    std::size_t len = 0;
    for (;;) {
        if (len == text.size()) text.resize(text.size() * 2, len);
        ssize_t n = ::read(fd.get(), text.data() + len, text.size() - len);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.error.what = reason(errno);
            return out;
        }
        if (n == 0) break;
        len += static_cast<std::size_t>(n);
    }
    fd.close();
    Parsed parsed = read_bytes({text.data(), len}, true);
    if (!parsed) {
        parsed.error.path = path;
        return parsed;
    }
    parsed.value.set_filename(path);
    return parsed;
}

}  // namespace

Parsed read_file(const std::string& given) {
    try {
        return read_whole_file(expand_tilde(given));
    } catch (const std::bad_alloc&) {
        Parsed out;
        out.error.path = expand_tilde(given);
        out.error.what = "out of memory";
        return out;
    }
}

bool save_to(const Value& value, const std::string& path, std::string& why) {
    auto failed = [&](int err) {
        why = path + ": " + reason(err);
        return false;
    };
    if (!value) {
        why = path + ": nothing to save";
        return false;
    }
    if (path.empty()) return failed(ENOENT);
    std::string target;
    int err = 0;
    if (!resolve_links(path, target, err)) return failed(err);

    struct stat st;
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return failed(errno);
    if (exists && S_ISDIR(st.st_mode)) return failed(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        why = path + ": not a regular file";
        return false;
    }

    std::optional<TextBlock> text;
    try {
        text.emplace(file_text_block(value));
    } catch (const std::bad_alloc&) {
        why = path + ": out of memory";
        return false;
    }
    // No byte is written while the temporary file is more open than the file
    // it replaces: that one's is created private and given the old identity
    // first. A new file is created with its final mode.
    std::string temp;
    int raw = create_temp(target, exists ? 0600 : 0666, temp, err);
    if (raw < 0) return failed(err);
    Fd fd(raw);
    auto abandon = [&](int e) {
        ::unlink(temp.c_str());
        return failed(e);
    };
    if (exists && !take_identity(fd.get(), st, err)) return abandon(err);
    if (!write_all(fd.get(), text->view(), err)) return abandon(err);
    if (::fsync(fd.get()) != 0) return abandon(errno);
    // A change of owner, and a write by anyone but root, clear the
    // set-user-ID and set-group-ID bits, so those (and the sticky bit) come
    // last.
    if (exists && (st.st_mode & 07000) && ::fchmod(fd.get(), st.st_mode & 07777) != 0) {
        return abandon(errno);
    }
    if (fd.close() != 0) return abandon(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) return abandon(errno);

    // The file is in place; flushing the folder makes the rename durable.
    // A folder that cannot be flushed (some file systems refuse) does not
    // undo a save that has already happened.
    Fd dir(::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

bool save(const Value& value, std::string& why) {
    std::string name = value.filename();
    if (name.empty()) {
        why = "property list has no file name";
        return false;
    }
    return save_to(value, name, why);
}

}  // namespace plist
