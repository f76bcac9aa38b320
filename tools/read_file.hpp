// read_file.hpp -- a whole file into memory within a deadline and a number
// of bytes: regular files, devices, pipes and FIFOs alike, read once (so a
// FIFO's bytes are not lost to a look at its first ones), the wait for a
// FIFO's writer included in the deadline.  Internal to the companion
// library.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zorle::tools {

enum class ReadEnd {
    Whole,       // every byte is in bytes
    Failed,      // why says what went wrong ("cannot open: ...")
    TimeLimit,   // the deadline passed first
    MemoryLimit, // the file holds more than maxBytes
};

// Reads the file at path into bytes.  deadline is a time of now() (0: none);
// maxBytes bounds what is kept (0: no bound).  A directory is refused ("is
// a directory, not a file"); memory that runs out is "out of memory".
ReadEnd readWholeFile(const char *path, double deadline, size_t maxBytes, std::vector<unsigned char> &bytes,
                      std::string &why);

} // namespace zorle::tools
