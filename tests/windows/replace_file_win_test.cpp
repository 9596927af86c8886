// The safe replace and the record on Windows, at names that are no file on a disk: the null
// device is written through (never a file made beside it or moved over it), a named pipe gets
// the bytes its reader reads, and a folder or a read-only file is refused before anything is
// made. A record is a file on a disk only.
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/record_file.h"
#include "platform/replace_file.h"

namespace
{
namespace fs = std::filesystem;

class Replace_File_Win_Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() /
                 ("p8-replace-win-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Relative names (NUL) are looked up here: nothing may appear beside them.
        previous = fs::current_path();
        fs::current_path(folder);
    }
    void TearDown() override
    {
        fs::current_path(previous);
        std::error_code ignored;
        SetFileAttributesW((folder / "read-only.json").c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(folder, ignored);
    }
    size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator())); }
    static std::string Content(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    fs::path folder;
    fs::path previous;
};

TEST_F(Replace_File_Win_Test, TheNullDeviceIsWrittenThroughAndNothingIsMade)
{
    for (const std::string& name : std::vector<std::string>{"NUL", "nul", "\\\\.\\NUL", (folder / "NUL").u8string()})
    {
        std::string reason;
        EXPECT_TRUE(Can_Replace_File(name, &reason)) << name << ": " << reason;
        std::string error;
        EXPECT_TRUE(Replace_File(name, "{\"delay_a\": 42}\r\n", &error)) << name << ": " << error;
    }
    EXPECT_EQ(Entries(), 0u);
}

// The pipe's reader gets the bytes; a pipe that nobody serves is refused at once, not waited for.
TEST_F(Replace_File_Win_Test, ANamedPipeGetsTheBytesItsReaderReads)
{
    const std::string path = "\\\\.\\pipe\\p8-replace-win-" + std::to_string(GetCurrentProcessId());
    const std::wstring name(path.begin(), path.end());
    const HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 4096,
                                         0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    std::string taken;
    std::thread reader([&] {
        // Connected already, or even gone again (what it wrote is still there to read).
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED &&
            GetLastError() != ERROR_NO_DATA)
            return;
        char buffer[256];
        DWORD read = 0;
        while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
            taken.append(buffer, read);
    });
    std::string error;
    EXPECT_TRUE(Replace_File(path, "{\"delay_a\": 42}\r\n", &error)) << error;
    reader.join();
    CloseHandle(pipe);
    EXPECT_EQ(taken, "{\"delay_a\": 42}\r\n");

    const std::string missing = path + "-missing";
    std::string reason;
    EXPECT_FALSE(Can_Replace_File(missing, &reason));
    EXPECT_FALSE(Replace_File(missing, "x", &error));
    EXPECT_FALSE(error.empty());
}

// A folder, and a file the move would not replace, are refused by the check and by the save,
// and nothing is made beside them.
TEST_F(Replace_File_Win_Test, AFolderAndAReadOnlyFileAreRefusedBeforeAnythingIsMade)
{
    fs::create_directory(folder / "taken");
    std::ofstream(folder / "read-only.json", std::ios::binary) << "old";
    ASSERT_TRUE(SetFileAttributesW((folder / "read-only.json").c_str(), FILE_ATTRIBUTE_READONLY));
    for (const fs::path& path : {folder / "taken", folder / "read-only.json"})
    {
        std::string reason, error;
        EXPECT_FALSE(Can_Replace_File(path.u8string(), &reason)) << path;
        EXPECT_FALSE(reason.empty());
        EXPECT_FALSE(Replace_File(path.u8string(), "new", &error)) << path;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(Content(folder / "read-only.json"), "old");
    EXPECT_EQ(Entries(), 2u);
    // The check on a new name makes nothing either.
    std::string reason;
    EXPECT_TRUE(Can_Replace_File((folder / "new.json").u8string(), &reason)) << reason;
    EXPECT_EQ(Entries(), 2u);
}

TEST_F(Replace_File_Win_Test, ARecordIsAFileOnADiskOnly)
{
    fs::create_directory(folder / "taken");
    for (const std::string& name : std::vector<std::string>{"NUL", "CON", "\\\\.\\NUL", (folder / "taken").u8string()})
    {
        Record_File record;
        EXPECT_EQ(record.Open(name), Record_File::Opened::Not_A_File) << name;
    }
    Record_File record;
    ASSERT_EQ(record.Open((folder / "record.jsonl").u8string()), Record_File::Opened::Yes);
    EXPECT_EQ(record.Append("{\"module\": 1}"), Record_File::Appended::Synced);
    EXPECT_EQ(Content(folder / "record.jsonl"), "{\"module\": 1}\n");
    EXPECT_EQ(Entries(), 2u);
}
} // namespace
