// Entry point of `tessik`: hands the command line and the standard streams to
// the comparer's core (tessik.h), where everything else happens, and turns a
// report that could not be written into a failure.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "tessik.h"

namespace {

// Standard output, buffered, keeping the reason of the first write that
// failed (a full disk, a file size limit); what comes after it is dropped.
class ReportBuffer : public std::streambuf {
public:
    ReportBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
    ReportBuffer(const ReportBuffer&) = delete;
    ReportBuffer& operator=(const ReportBuffer&) = delete;

    // The errno of the failed write, or 0.
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain() {
        const char* p = pbase();
        std::size_t left = static_cast<std::size_t>(pptr() - pbase());
        while (left > 0 && error_ == 0) {
            const ssize_t n = ::write(STDOUT_FILENO, p, left);
            if (n >= 0) {
                p += n;
                left -= static_cast<std::size_t>(n);
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd out{STDOUT_FILENO, POLLOUT, 0};  // a non-blocking descriptor
                ::poll(&out, 1, -1);
            } else if (errno != EINTR) {
                error_ = errno;
            }
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return error_ == 0;
    }

    char buffer_[1 << 16];
    int error_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // A write past the file size limit fails with its error instead of
    // ending the program, so a failed save is reported and cleaned up.
    std::signal(SIGXFSZ, SIG_IGN);
    std::ios::sync_with_stdio(false);
    static ReportBuffer report;
    std::ostream out(&report);
    const std::vector<std::string> args(argv, argv + argc);
    const int status = tessik::run(args, out, std::cerr);
    out.flush();
    if (report.error() != 0) {
        std::cerr << "Unable to write standard output: " << std::strerror(report.error()) << '\n';
        return 1;
    }
    return status;
}
