// Implementation of the shared X test helpers; see xserver.h.
#include "xserver.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

// Starts private X servers and child programs for tests, captures what they write, and makes sure
// they stop when the test process ends. Programs are forked and handed to exec_child, while the
// parent passes each pid to watch. The first watch in a process forks a watchdog, which learns of
// children as pidfds over a socket and takes the closing of that socket as the death of the test.
// In the ordinary course the destructors and wait_child reap children themselves, and the watchdog
// just drops them. Waiting is done by polling against a steady-clock deadline.
extern char** environ;

namespace testx {
namespace {

using Clock = std::chrono::steady_clock;

// Keyed by variable name with the whole "NAME=value" string as the value, so an entry of `extra`
// replaces the inherited one: "PATH=/tmp/x" leaves a single PATH. Among duplicates in `extra` the
// last wins.
std::vector<std::string> merged_env(const std::vector<std::string>& extra) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        vars[s.substr(0, s.find('='))] = s;
    }
    for (const std::string& s : extra) vars[s.substr(0, s.find('='))] = s;
    std::vector<std::string> out;
    for (auto& [k, v] : vars) out.push_back(v);
    return out;
}

// The pointers borrow the strings' own buffers, so `v` must outlive the result and stay unchanged.
// The closing null is the end mark that exec expects.
std::vector<char*> c_strings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (auto& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// In a forked child: replaces the process by argv with env, or exits 127.
[[noreturn]] void exec_child(std::vector<std::string> argv, const std::vector<std::string>& env) {
    std::vector<std::string> all = merged_env(env);
    auto args = c_strings(argv);
    auto envp = c_strings(all);
    // The program name is looked up on the PATH of the calling process, not the one in `envp`. The
    // call returns only on failure, and _exit then ends the fork without running the test's exit
    // handlers or flushing its copied buffers.
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
}

// Folds a wait status into one number as shells do: exit 3 gives 3, death by SIGKILL (9) gives
// 137.
int decode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The watchdog. It runs in a fork of the test process that may hold other
// threads' locks, so it makes system calls only: no allocation, no stdio.
constexpr int kMaxWatched = 4096;

// Through syscall(): the C library's header for these lacks C linkage.
int open_pidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
int signal_pidfd(int pidfd, int sig) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
}

// The pid a pidfd stands for, from /proc/self/fdinfo; 0 when unknown.
pid_t pid_of(int pidfd) {
    char path[64] = "/proc/self/fdinfo/";
    char digits[16];
    int n = 0;
    // Digits come out lowest first and are copied back in reverse: 42 is stored as '2', '4' and
    // written as "42". The `n == 0` test gives descriptor 0 its one digit.
    for (int v = pidfd; n == 0 || v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    size_t at = std::strlen(path);
    while (n > 0) path[at++] = digits[--n];
    path[at] = '\0';
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[512];
    ssize_t len = read(fd, text, sizeof text - 1);
    close(fd);
    if (len <= 0) return 0;
    text[len] = '\0';
    const char* line = std::strstr(text, "Pid:");
    if (!line) return 0;
    pid_t pid = 0;
    for (line += 4; *line == ' ' || *line == '\t'; ++line) {
    }
    // A process already waited for is shown as -1; the loop stops at the minus sign and the result
    // stays 0, the value for unknown.
    for (; *line >= '0' && *line <= '9'; ++line) pid = pid * 10 + (*line - '0');
    return pid;
}

// Sends `sig` to the process behind `pidfd` and, when it leads a process
// group, to the whole group.
void signal_watched(int pidfd, int sig) {
    // The pid is read before the check that the process still exists. If the check succeeds, the
    // number belonged to this process when it was read, and not to a later one.
    pid_t pid = pid_of(pidfd);
    if (signal_pidfd(pidfd, 0) != 0) return;  // ended
    if (pid > 0 && getpgid(pid) == pid) kill(-pid, sig);
    signal_pidfd(pidfd, sig);
}

// Drops the pidfds whose processes have ended; waits at most `ms`.
int drop_ended(int* fds, int count, int ms) {
    // A pidfd becomes readable when its process ends. Survivors are moved to the front in order:
    // with 7, 8, 9 and 8 ended, `fds` starts 7, 9 and 2 is returned. On a timeout or a failed poll
    // nothing changes.
    pollfd p[kMaxWatched];
    for (int i = 0; i < count; ++i) p[i] = {fds[i], POLLIN, 0};
    if (poll(p, static_cast<nfds_t>(count), ms) <= 0) return count;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i].revents)
            close(fds[i]);
        else
            fds[kept++] = fds[i];
    }
    return kept;
}

[[noreturn]] void watchdog(int sock) {
    // Only the test process's death ends it, not a signal sent to the whole
    // process group, and it holds none of the test's files or connections.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(sig, SIG_IGN);
    // Among the descriptors closed is the inherited copy of the test's end of the socket; while it
    // was open, the death of the test would never show as end of file. Copies of pipe write ends
    // go too, since run() calls watch() before closing its own and would otherwise wait for their
    // end forever. The guard keeps `sock - 1` from wrapping when the socket is 0.
    if (sock > 0) close_range(0, static_cast<unsigned>(sock - 1), 0);
    close_range(static_cast<unsigned>(sock + 1), ~0U, 0);
    int fds[kMaxWatched];
    int count = 0;
    for (;;) {
        pollfd p[kMaxWatched + 1];
        p[0] = {sock, POLLIN, 0};
        for (int i = 0; i < count; ++i) p[i + 1] = {fds[i], POLLIN, 0};
        if (poll(p, static_cast<nfds_t>(count + 1), -1) < 0) continue;
        // Ended processes must leave the set on every wake-up, as their pidfds stay readable and
        // would make the next poll return at once.
        if (count > 0) count = drop_ended(fds, count, 0);
        if (!p[0].revents) continue;
        char byte;
        iovec io{&byte, 1};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        msghdr msg{};
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n = recvmsg(sock, &msg, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the test process is gone
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        if (!c || c->cmsg_type != SCM_RIGHTS) continue;
        int fd;
        std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
        // The table has a fixed size because nothing may be allocated here; when it is full, the
        // new descriptor is closed and its process is not watched.
        if (count < kMaxWatched)
            fds[count++] = fd;
        else
            close(fd);
    }
    for (int i = 0; i < count; ++i) signal_watched(fds[i], SIGTERM);
    // At most 20 rounds of up to 100 ms; a round ends early when some process ends. Whatever
    // remains gets SIGKILL, which cannot be ignored.
    for (int waited = 0; count > 0 && waited < 2000; waited += 100)
        count = drop_ended(fds, count, 100);
    for (int i = 0; i < count; ++i) signal_watched(fds[i], SIGKILL);
    _exit(0);
}

// Our end of the socket to the watchdog, and the process it watches: a fork
// of the test process starts a watchdog of its own.
int watchdog_socket = -1;
// 0 is never the caller's pid, so the first watch() always starts a watchdog.
pid_t watchdog_owner = 0;

void start_watchdog() {
    if (watchdog_socket >= 0) close(watchdog_socket);
    watchdog_socket = -1;
    // Set before anything can fail, so that a failed start is not tried again for each child;
    // watch() then finds the socket at -1 and gives up quietly.
    watchdog_owner = getpid();
    int ends[2];
    // Close-on-exec matters: a started program that kept the test's end would hide the test's
    // death from the watchdog. With SOCK_SEQPACKET each descriptor arrives as a message of its
    // own.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
    pid_t pid = fork();
    if (pid == 0) watchdog(ends[1]);
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        return;
    }
    watchdog_socket = ends[0];
}

// Hands the watchdog a pidfd of the child `pid`, taken before the child can
// have been waited for, so that it names that process and no later one.
void watch(pid_t pid) {
    if (pid <= 0) return;
    if (watchdog_owner != getpid()) start_watchdog();
    int fd = open_pidfd(pid);
    if (fd < 0 || watchdog_socket < 0) {
        if (fd >= 0) close(fd);
        return;
    }
    // The byte has no meaning, but without it the message would have length 0, which the watchdog
    // reads as the end of the test process.
    char byte = 0;
    iovec io{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    sendmsg(watchdog_socket, &msg, MSG_NOSIGNAL);
    // The message carries its own reference to the process, so this copy can go as soon as it is
    // sent.
    close(fd);
}

void stop(pid_t pid) {
    // A failed fork leaves -1, and kill() with -1 or 0 would signal far more than one process.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!wait_child(pid, std::chrono::seconds(5))) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

}  // namespace

DisplayPtr open_display(const char* name) { return DisplayPtr(XOpenDisplay(name)); }

// The condition is tested before the clock, so it is checked at least once even with a timeout of
// 0.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto end = Clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Events that do not match are taken off the queue and lost to the caller.
std::optional<XEvent> wait_for_event(Display* dpy, const std::function<bool(const XEvent&)>& match,
                                     std::chrono::milliseconds timeout) {
    auto end = Clock::now() + timeout;
    XFlush(dpy);
    for (;;) {
        // The queue is emptied before polling, because events the library has already read from
        // the connection would not make the socket readable.
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (match(ev)) return ev;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
}

// Pixels are stored row by row: with w = 3, the one at column 1, row 2 is at index 7. Only the low
// 24 bits are kept, and the result is empty when no image could be had.
std::vector<unsigned long> read_pixels(Display* dpy, Drawable d, int x, int y, unsigned w,
                                       unsigned h) {
    ImagePtr img(XGetImage(dpy, d, x, y, w, h, AllPlanes, ZPixmap));
    std::vector<unsigned long> out;
    if (!img) return out;
    out.reserve(static_cast<size_t>(w) * h);
    for (unsigned r = 0; r < h; ++r)
        for (unsigned c = 0; c < w; ++c)
            out.push_back(XGetPixel(img.get(), static_cast<int>(c), static_cast<int>(r)) &
                          0xFFFFFF);
    return out;
}

PrivateServer::PrivateServer(Wm wm, const std::string& screen, int screens) {
    int fds[2];
    if (pipe(fds) != 0) return;
    // The server picks a free display number itself and writes it with a newline to descriptor 3,
    // so servers running side by side do not collide.
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "3"};
    for (int i = 0; i < screens; ++i) {
        argv.insert(argv.end(), {"-screen", std::to_string(i), screen});
    }
    argv.insert(argv.end(), {"-nolisten", "tcp", "-noreset"});
    server_ = fork();
    if (server_ == 0) {
        close(fds[0]);
        // When the pipe end is already 3, closing it after the dup2 would close the very
        // descriptor the server writes to.
        if (fds[1] != 3) {
            dup2(fds[1], 3);
            close(fds[1]);
        }
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        exec_child(argv, {});
    }
    watch(server_);
    // With the parent's write end closed, a server that dies early gives end of file below;
    // `number` stays empty and the constructor returns without setting `ok_`.
    close(fds[1]);
    std::string number;
    auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    ok_ = wm == Wm::none || start_wm();
}

bool PrivateServer::start_wm() {
    char tmpl[] = "/tmp/wm-home-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    wm_home_ = tmpl;
    // The fresh home and config directories keep the window manager away from the settings of the
    // user who runs the tests.
    wm_ = spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + name_, "HOME=" + wm_home_,
                                              "XDG_CONFIG_HOME=" + wm_home_ + "/.config"});
    DisplayPtr dpy = connect();
    if (!dpy) return false;
    Atom check = XInternAtom(dpy.get(), "_NET_SUPPORTING_WM_CHECK", False);
    // The window manager sets this property early in its start-up, before it
    // handles map requests; only a probe window that it reparents shows it
    // is ready.
    bool announced = wait_until([&] {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(dpy.get(), DefaultRootWindow(dpy.get()), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &n, &after, &data);
        XPtr<unsigned char> hold(data);
        return n == 1;
    });
    if (!announced) return false;
    auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        // Each round maps a new window, as one mapped before the manager took over may never be
        // reparented. The match ignores which window the event is for: a late one for an earlier
        // probe proves readiness just as well.
        Window probe =
            XCreateSimpleWindow(dpy.get(), DefaultRootWindow(dpy.get()), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(dpy.get(), probe, StructureNotifyMask);
        XMapWindow(dpy.get(), probe);
        bool managed = wait_for_event(
                           dpy.get(), [](const XEvent& e) { return e.type == ReparentNotify; },
                           std::chrono::milliseconds(300))
                           .has_value();
        XDestroyWindow(dpy.get(), probe);
        XSync(dpy.get(), False);
        if (managed) return true;
    }
    return false;
}

PrivateServer::~PrivateServer() {
    // The window manager is a client of the server, so it is stopped first; its home is removed
    // only once it can no longer write there.
    stop(wm_);
    stop(server_);
    if (!wm_home_.empty()) std::filesystem::remove_all(wm_home_);
}

// Returns at once, with -1 if the fork fails. Input is /dev/null, and output is dropped unless a
// file is named, which is then truncated. The caller reaps the child, for instance with
// wait_child.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& out_file, const std::string& err_file) {
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        int out = open(out_file.empty() ? "/dev/null" : out_file.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_file.empty() ? "/dev/null" : err_file.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        exec_child(argv, env);
    }
    watch(pid);
    return pid;
}

// Empty on timeout, and also when waitpid fails, for example because the child was already reaped;
// that case ends the wait at once.
std::optional<int> wait_child(pid_t pid, std::chrono::milliseconds timeout) {
    int status = 0;
    std::optional<int> result;
    wait_until(
        [&] {
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) result = decode(status);
            return r != 0;
        },
        timeout);
    return result;
}

RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::string& input, std::chrono::milliseconds timeout) {
    int in[2], out[2], err[2];
    RunResult r;
    if (pipe(in) || pipe(out) || pipe(err)) return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The child must not keep its own copy of in[1], or a program such as cat would never see
        // the end of its input.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        exec_child(argv, env);
    }
    watch(pid);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A child may close its input early; the write then fails with an error instead of killing the
    // test. The setting stays in force after the return.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    if (input.empty()) {
        close(in[1]);
        in[1] = -1;
    }
    auto end = Clock::now() + timeout;
    bool out_open = true, err_open = true;
    // Runs until both streams reach end of file, not until the child exits. Output of background
    // processes that inherited the streams is therefore captured too, as the script tests need.
    while (out_open || err_open) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) {
            // On timeout the status is -1, and the output read so far is still returned.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            r.status = -1;
            if (in[1] >= 0) close(in[1]);
            close(out[0]);
            close(err[0]);
            return r;
        }
        // poll skips entries with a negative descriptor and clears their revents, so closed
        // streams need no separate handling below.
        pollfd p[3] = {{out_open ? out[0] : -1, POLLIN, 0},
                       {err_open ? err[0] : -1, POLLIN, 0},
                       {in[1], POLLOUT, 0}};
        poll(p, 3, static_cast<int>(left));
        char buf[65536];
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(p[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
            } else {
                (i == 0 ? out_open : err_open) = false;
            }
        }
        if (in[1] >= 0 && (p[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(in[1], input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if (n < 0 || written == input.size()) {
                close(in[1]);
                in[1] = -1;
            }
        }
    }
    if (in[1] >= 0) close(in[1]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = decode(status);
    return r;
}

TempDir::TempDir() {
    // An array rather than a pointer to a literal, since mkdtemp writes the chosen name into it.
    // If it fails, `path_` stays empty and the destructor removes nothing.
    char tmpl[] = "/tmp/desk-test-XXXXXX";
    if (mkdtemp(tmpl)) path_ = tmpl;
}

TempDir::~TempDir() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of the statement, so the file is complete when a
    // test goes on to run or read it.
    std::ofstream(*this / name, std::ios::binary) << bytes;
}

// A missing file reads as an empty string, which lets callers poll for a file that a child has yet
// to write.
std::string TempDir::read(const std::string& name) const {
    std::ifstream in(*this / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testx
