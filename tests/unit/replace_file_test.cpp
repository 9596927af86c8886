// The safe replace of a file, on every system: the new content whole, or the old one whole
// and nothing left beside it.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/replace_file.h"

namespace
{
namespace fs = std::filesystem;

class Replace_File_Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() /
                 ("p8-replace-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    static std::string Content(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    static void Write(const fs::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().u8string());
        return names;
    }

    fs::path folder;
};

TEST_F(Replace_File_Test, ReplacesOrMakesTheFileWholeAndLeavesNothingBeside)
{
    const fs::path old_file = folder / "profile.json";
    Write(old_file, std::string(5000, 'x')); // longer than the new content: nothing of it stays
    // A Chinese name too: the path is UTF-8 on every system.
    const fs::path new_file = folder / fs::u8path("配置.json");
    const std::string bytes = "{\"mode\": \"1003\"}\n\xE4\xB8\xAD";
    std::string error;
    for (const fs::path& path : {old_file, new_file})
    {
        EXPECT_TRUE(Replace_File(path.u8string(), bytes, &error)) << error;
        EXPECT_EQ(Content(path), bytes);
    }
    EXPECT_EQ(Names(), (std::set<std::string>{"profile.json", u8"配置.json"}));
    // Empty content is a file too.
    EXPECT_TRUE(Replace_File(old_file.u8string(), "", &error)) << error;
    EXPECT_TRUE(fs::exists(old_file));
    EXPECT_EQ(fs::file_size(old_file), 0u);
}

// A failure before the temporary file (no such folder) and after it (the target is a folder,
// which no rename replaces): the reason is told, the target is as it was, and no temporary
// file is left.
TEST_F(Replace_File_Test, AFailedReplaceKeepsTheTargetAndLeavesNoTemporaryFile)
{
    fs::create_directory(folder / "taken");
    Write(folder / "taken" / "inside.txt", "kept");
    Write(folder / "old.json", "old");
    const std::set<std::string> before = Names();
    for (const fs::path& path : {folder / "missing" / "new.json", folder / "taken"})
    {
        std::string error;
        EXPECT_FALSE(Replace_File(path.u8string(), "new", &error)) << path;
        EXPECT_FALSE(error.empty()) << path;
        EXPECT_EQ(Names(), before) << path;
    }
    EXPECT_EQ(Content(folder / "taken" / "inside.txt"), "kept");
    EXPECT_EQ(Content(folder / "old.json"), "old");
}
} // namespace
