#pragma once
// Hand-made zip packages: each part stored under its name, as given.
#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace lv::testing {

using ZipParts = std::vector<std::pair<std::string, std::string>>;

// Writes `parts` as the zip file `path`, replacing it; returns `path`.
inline std::string writeZip(const std::string& path, const ZipParts& parts) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) {
        ADD_FAILURE() << "cannot create " << path << " (libzip error " << err << ")";
        return path;
    }
    for (const auto& [name, content] : parts) {
        zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
        EXPECT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE), 0) << name;
    }
    EXPECT_EQ(zip_close(z), 0) << path;
    return path;
}

}  // namespace lv::testing
