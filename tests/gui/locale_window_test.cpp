// A desktop with a German locale: each example tender converted from the
// real window under de_DE.UTF-8 gives the workbook that --batch writes under
// C, part for part and byte for byte (but for the creation time).
#include <sys/wait.h>
#include <zip.h>

#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "gui/lvtab_window.hpp"
#include "gui_support.hpp"
#include "support/test_locale.hpp"

using namespace lvtest;

namespace {

namespace fs = std::filesystem;

// Every part of a zip package by name.
std::map<std::string, std::string> zipParts(const std::string& path) {
    std::map<std::string, std::string> parts;
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) {
        ADD_FAILURE() << "cannot open " << path << " (libzip error " << err << ")";
        return parts;
    }
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        std::string bytes(static_cast<std::size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f) {
            ADD_FAILURE() << path << ": part " << st.name << " unreadable";
            continue;
        }
        EXPECT_EQ(zip_fread(f, bytes.data(), bytes.size()), static_cast<zip_int64_t>(bytes.size())) << st.name;
        zip_fclose(f);
        parts[st.name] = bytes;
    }
    zip_discard(z);
    return parts;
}

// The parts with the moment of writing taken out of docProps/core.xml.
std::map<std::string, std::string> comparableParts(const std::string& path) {
    auto parts = zipParts(path);
    auto core = parts.find("docProps/core.xml");
    if (core != parts.end()) {
        static const std::regex moment(R"((<dcterms:(created|modified)[^>]*>)[^<]*(</dcterms:))");
        core->second = std::regex_replace(core->second, moment, "$1…$3");
    }
    return parts;
}

// The first difference of two texts, with some context.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const std::size_t from = i > 80 ? i - 80 : 0;
    return "window: …" + a.substr(from, 160) + "…\nbatch:  …" + b.substr(from, 160) + "…";
}

// The environment variable set for the object's life, as before afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* v = std::getenv(name)) saved_ = v, had_ = true;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_.c_str(), saved_.c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

private:
    std::string name_, saved_;
    bool had_ = false;
};

TEST(LvtabWindowUnderGermanLocale, ExampleTendersGiveTheBatchWorkbookOfTheCLocale) {
    for (const char* example : {"ausschreibung.d83", "ausschreibung.p83", "ausschreibung.x83", "angebot.x84"}) {
        SCOPED_TRACE(example);
        TempDir dir;
        const fs::path source = fs::path(LV_SOURCE_DIR) / "examples" / example;
        ASSERT_TRUE(fs::exists(source)) << source;
        const std::string input = dir.file(example);
        fs::copy_file(source, input);
        const std::string workbook = dir.file(fs::path(example).stem().string() + ".xlsx");

        {
            // The desktop: a German locale in the environment and in the process.
            ScopedEnv lcAll("LC_ALL", "de_DE.UTF-8");
            lv::testing::GermanProcessLocale german;
            ASSERT_TRUE(german.ok()) << "locale de_DE.UTF-8 missing (scripts/setup.sh generates it)";
            lv::gui::LvtabWindow w;
            std::vector<std::string> opened;
            w.openDocument = [&](const std::string& p) {
                opened.push_back(p);
                return true;
            };
            w.endProgram = [](int) {};
            w.show();
            Answerer answerer;
            answerer.answers.assign(8, false);  // every question No, as --batch answers without --regelungen
            w.Kommando(QString::fromStdString(input));
            child<QPushButton>(&w, "Button1")->click();
            ASSERT_EQ(opened, std::vector<std::string>{workbook});
        }
        const std::string fromWindow = dir.file("fenster.xlsx");
        fs::rename(workbook, fromWindow);

        // The same file, the same place, --batch under C.
        const std::string cmd = "LC_ALL=C.UTF-8 '" + std::string(LV_BINARY_DIR) + "/lvtab' --batch '" + input +
                                "' </dev/null >/dev/null 2>&1";
        const int st = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(st)) << cmd;
        EXPECT_LE(WEXITSTATUS(st), 1) << cmd;
        ASSERT_TRUE(fs::exists(workbook)) << cmd;

        const auto window = comparableParts(fromWindow), batch = comparableParts(workbook);
        ASSERT_FALSE(batch.empty());
        for (const auto& [name, bytes] : batch) {
            const auto w = window.find(name);
            if (w == window.end()) {
                ADD_FAILURE() << name << " missing from the window's workbook";
                continue;
            }
            EXPECT_TRUE(w->second == bytes) << name << " differs\n" << firstDifference(w->second, bytes);
        }
        for (const auto& [name, bytes] : window)
            EXPECT_TRUE(batch.count(name)) << name << " only in the window's workbook";
    }
}

}  // namespace
