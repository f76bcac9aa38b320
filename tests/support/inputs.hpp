// inputs.hpp -- the files of a fuzz corpus or regression directory, for
// the tests that replay them, and names for the tests made of them.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zt {

// The inputs of a directory, sorted: its files but hidden ones and the
// README; none when there is no such directory.
inline std::vector<std::filesystem::path> inputsIn(const std::filesystem::path &dir) {
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_directory(dir))
        for (const auto &entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name[0] != '.' && name != "README.md") inputs.push_back(entry.path());
        }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// The bytes of a file.
inline std::vector<uint8_t> bytesOf(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A test's name from an input's file name.
inline std::string inputTestName(const ::testing::TestParamInfo<std::filesystem::path> &info) {
    std::string name = info.param.filename().string();
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

} // namespace zt
