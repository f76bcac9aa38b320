// read_file.hpp -- a whole file into memory within a deadline and a number
// of bytes: regular files, devices, pipes and FIFOs alike, read once (so a
// FIFO's bytes are not lost to a look at its first ones), the wait for a
// FIFO's writer included in the deadline.  Internal to the companion
// library.
#pragma once

#include <cstddef>
#include <string>

namespace zorle::tools {

// The bytes of a file, in pages of their own that grow by remapping, never
// by a copy: what they take is what was read.
class FileBytes {
public:
    FileBytes() = default;
    ~FileBytes();
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;

    const unsigned char *data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Room for n more bytes after the last; false when memory runs out.
    bool reserveMore(size_t n);
    unsigned char *end() { return data_ + size_; }
    void grow(size_t n) { size_ += n; }

private:
    unsigned char *data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;
};

enum class ReadEnd {
    Whole,       // every byte is in bytes
    Failed,      // why says what went wrong ("cannot open: ...")
    TimeLimit,   // the deadline passed first
    MemoryLimit, // the file holds more than maxBytes
};

// Reads the file at path into bytes.  deadline is a time of now() (0: none);
// maxBytes bounds what is kept (0: no bound).  A directory is refused ("is
// a directory, not a file"); memory that runs out is "out of memory".
ReadEnd readWholeFile(const char *path, double deadline, size_t maxBytes, FileBytes &bytes, std::string &why);

} // namespace zorle::tools
