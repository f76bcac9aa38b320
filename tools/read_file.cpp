// read_file.cpp -- reading a whole file within a deadline and a number of
// bytes (read_file.hpp).  The file is opened without blocking, so that a
// FIFO with no writer does not hold the open; every read that would wait
// waits in poll, for at most the time left.
#include "read_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "clock.hpp"

namespace zorle::tools {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Waits until fd can be read or the deadline passes; false at the deadline.
bool waitReadable(int fd, double deadline) {
    for (;;) {
        int timeout = -1;
        if (deadline > 0) {
            const double left = deadline - now();
            if (left <= 0) return false;
            timeout = static_cast<int>(std::min(std::ceil(left * 1000.0), 1e9));
        }
        pollfd p{fd, POLLIN, 0};
        const int n = poll(&p, 1, timeout);
        if (n > 0) return true;
        if (n == 0) {
            if (deadline > 0 && now() >= deadline) return false;
            continue;
        }
        if (errno != EINTR) return true; // the read that follows reports it
    }
}

} // namespace

ReadEnd readWholeFile(const char *path, double deadline, size_t maxBytes, std::vector<unsigned char> &bytes,
                      std::string &why) {
    bytes.clear();
    const Descriptor fd(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        why = std::string("cannot open: ") + std::strerror(errno);
        return ReadEnd::Failed;
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) {
        why = std::string("cannot read: ") + std::strerror(errno);
        return ReadEnd::Failed;
    }
    if (S_ISDIR(st.st_mode)) {
        why = "is a directory, not a file";
        return ReadEnd::Failed;
    }
    const size_t bound = maxBytes > 0 ? maxBytes : SIZE_MAX;
    try {
        if (S_ISREG(st.st_mode)) {
            if (uint64_t(st.st_size) > bound) return ReadEnd::MemoryLimit;
            bytes.reserve(static_cast<size_t>(st.st_size));
        }
        // A FIFO that no writer has opened reads as at its end: the first
        // read waits for a writer's bytes (or its close).
        if (S_ISFIFO(st.st_mode) && !waitReadable(fd.get(), deadline)) return ReadEnd::TimeLimit;
        unsigned char chunk[65536];
        for (;;) {
            if (deadline > 0 && now() >= deadline) return ReadEnd::TimeLimit;
            const ssize_t n = read(fd.get(), chunk, sizeof chunk);
            if (n == 0) return ReadEnd::Whole;
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    if (!waitReadable(fd.get(), deadline)) return ReadEnd::TimeLimit;
                    continue;
                }
                why = std::string("cannot read: ") + std::strerror(errno);
                return ReadEnd::Failed;
            }
            const size_t got = static_cast<size_t>(n);
            if (got > bound - bytes.size()) return ReadEnd::MemoryLimit;
            // Growth by doubling, but never past the bound: what is kept is
            // what the bound allows.
            if (bytes.size() + got > bytes.capacity())
                bytes.reserve(std::min(bound, std::max(bytes.size() + got, 2 * bytes.capacity())));
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    } catch (const std::bad_alloc &) {
        why = "out of memory";
        return ReadEnd::Failed;
    } catch (const std::length_error &) {
        why = "out of memory";
        return ReadEnd::Failed;
    }
}

} // namespace zorle::tools
