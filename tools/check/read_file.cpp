// read_file.cpp -- reading a whole file within a deadline and a number of
// bytes (read_file.hpp).  The file is opened without blocking, so that a
// FIFO with no writer does not hold the open; every read that would wait
// waits in poll, for at most the time left.
#include "read_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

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

FileBytes::~FileBytes() {
    if (data_ != nullptr) munmap(data_, mapped_);
}

bool FileBytes::reserveMore(size_t n) {
    if (n <= mapped_ - size_) return true;
    if (n > SIZE_MAX / 2 - size_) return false;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t want = std::max(size_ + n, mapped_ + mapped_ / 2);
    want = (want + page - 1) / page * page;
    void *p = data_ == nullptr ? mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                               : mremap(data_, mapped_, want, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) return false;
    data_ = static_cast<unsigned char *>(p);
    mapped_ = want;
    return true;
}

ReadEnd readWholeFile(const char *path, double deadline, size_t maxBytes, FileBytes &bytes, std::string &why) {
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
    const auto outOfMemory = [&why] {
        why = "out of memory";
        return ReadEnd::Failed;
    };
    if (S_ISREG(st.st_mode)) {
        if (uint64_t(st.st_size) > bound) return ReadEnd::MemoryLimit;
        if (st.st_size > 0 && !bytes.reserveMore(static_cast<size_t>(st.st_size))) return outOfMemory();
    }
    // A FIFO that no writer has opened reads as at its end: the first read
    // waits for a writer's bytes (or its close).
    if (S_ISFIFO(st.st_mode) && !waitReadable(fd.get(), deadline)) return ReadEnd::TimeLimit;
    constexpr size_t kChunk = 65536;
    for (;;) {
        if (deadline > 0 && now() >= deadline) return ReadEnd::TimeLimit;
        // Once the bound is reached, one byte more, or the end, tells
        // whether the file fits.
        const bool full = bytes.size() >= bound;
        unsigned char probe;
        const size_t want = full ? 1 : std::min(kChunk, bound - bytes.size());
        if (!full && !bytes.reserveMore(want)) return outOfMemory();
        const ssize_t n = read(fd.get(), full ? &probe : bytes.end(), want);
        if (n == 0) return ReadEnd::Whole;
        if (n > 0 && full) return ReadEnd::MemoryLimit;
        if (n > 0) {
            bytes.grow(static_cast<size_t>(n));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitReadable(fd.get(), deadline)) return ReadEnd::TimeLimit;
        } else if (errno != EINTR) {
            why = std::string("cannot read: ") + std::strerror(errno);
            return ReadEnd::Failed;
        }
    }
}

} // namespace zorle::tools
