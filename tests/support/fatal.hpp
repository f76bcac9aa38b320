// fatal.hpp -- death tests of the package's fatal paths: the exact text on
// the expected stream, nothing on the other one, exit status 1, and the
// pause (or its absence).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zt {

enum class Stream { out, err };
enum class Pause { yes, no };

// body runs in a child process and must end it with status 1, writing
// exactly text to stream and nothing to the other one.
inline void expectFatal(const std::function<void()> &body, Stream stream, const std::string &text, Pause pause) {
    // The framework reads the child's standard error; the other stream goes
    // to a file that must stay empty.
    char otherPath[] = "/tmp/zorle-fatal-XXXXXX";
    const int other = mkstemp(otherPath);
    ASSERT_GE(other, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            std::fflush(stderr);
            if (stream == Stream::out) {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                dup2(other, STDERR_FILENO);
            } else {
                dup2(other, STDOUT_FILENO);
            }
            body();
        },
        ::testing::ExitedWithCode(1), ::testing::StrEq(text));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(other);
    std::ifstream in(otherPath);
    const std::string stray((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(otherPath);
    EXPECT_EQ(stray, "") << "written to the other stream";
    if (pause == Pause::yes)
        EXPECT_GE(seconds, 4.9) << "argument errors pause 5 seconds";
    else
        EXPECT_LT(seconds, 4.0) << "this failure ends the process at once";
}

} // namespace zt
