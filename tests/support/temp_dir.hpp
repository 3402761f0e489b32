#pragma once
// A fresh temporary folder for a test's files, removed again afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace lv::testing {

class TempDir {
public:
    // The folder is "<prefix>-XXXXXX" in the system's temporary folder, so a
    // leftover one tells which tests made it.
    explicit TempDir(std::string_view prefix = "lvtest") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + tmpl);
        path_ = tmpl;
    }
    // Tests take the write permission from the folder to see writes fail;
    // give it back so the contents can go.
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of the file `name` inside the folder.
    std::string file(std::string_view name) const { return (path_ / name).string(); }
    // Writes `bytes` to the file `name` inside the folder; returns its path.
    std::string write(std::string_view name, const std::string& bytes) const {
        std::string p = file(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // The names of the folder's entries, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec))
            out.push_back(it->path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::filesystem::path path_;
};

// A test fixture with a folder of its own in `dir_`, named after the test suite.
class TempDirTest : public ::testing::Test {
protected:
    TempDirTest() : tempDir_(suitePrefix()), dir_(tempDir_.path()) {}

    TempDir tempDir_;
    const std::filesystem::path dir_;

private:
    static std::string suitePrefix() {
        std::string prefix = "lv";
        if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
            prefix += '-';
            for (const char c : std::string_view(info->test_suite_name()))
                prefix += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return prefix;
    }
};

}  // namespace lv::testing
