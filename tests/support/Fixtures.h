#pragma once
// Where the tests find the shared Access fixtures (files written by Access,
// the Jet provider and Jackcess; see the README). The folder is the one that
// VARNOCT_FIXTURES names when the test runs, a relative one taken from the
// project's root, else ../shared/fixtures beside the project. Nothing reads
// it before a test that needs it runs, and where it is missing such a test
// skips, naming the folder it looked for:
//
//     TEST(Rows, ...) { REQUIRE_FIXTURES(); ... testfixtures::path("testV2000.mdb") ... }

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testfixtures {

inline std::string folder()
{
    namespace fs = std::filesystem;
    const char* chosen = std::getenv("VARNOCT_FIXTURES");
    fs::path folder = chosen && *chosen ? fs::path(chosen) : fs::path(VARNOCT_FIXTURES_DEFAULT);
    if (folder.is_relative())
        folder = fs::path(VARNOCT_PROJECT_ROOT) / folder;
    folder = folder.lexically_normal();
    return (folder.has_filename() ? folder : folder.parent_path()).string();
}

inline std::string path(const std::string& name) { return folder() + "/" + name; }

// Why a test that needs the fixtures cannot run here; empty when it can.
inline std::string missing()
{
    std::error_code ec;
    const std::string where = folder();
    if (std::filesystem::is_directory(where, ec))
        return {};
    return "needs the shared Access fixtures, looked for in " + where +
           " (VARNOCT_FIXTURES names another folder; the README says where they come from)";
}

}  // namespace testfixtures

#define REQUIRE_FIXTURES()                                                       \
    do {                                                                         \
        if (const std::string whyNot = testfixtures::missing(); !whyNot.empty()) \
            GTEST_SKIP() << whyNot;                                              \
    } while (0)
