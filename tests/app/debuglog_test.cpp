// The debug log's file: its name taken byte for byte, and entries that stay
// whole however many writers share the file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "app/log/debuglog.h"

namespace {

class DebugLogFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/debuglog_test.XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder_ = name;
    }

    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string folder_;
};

TEST_F(DebugLogFile, NameThatIsNoValidTextIsKeptAsItsBytes)
{
    const std::string path = folder_ + "/lat\xe9.log";
    TDebugLog log({"zorbelinge", "--debug-log=" + path}, "zorbelinge");
    EXPECT_EQ(log.FileName(), path);
    log.Write("entry\n");
    log.Close();
    struct stat status
    { };
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << "no file named " << path;
    EXPECT_EQ(status.st_size, 6);
}

TEST_F(DebugLogFile, EntriesOfWritersSharingTheFileNeverMix)
{
    // Each entry is larger than a pipe's or a stdio buffer's 4 KB, where
    // writing in pieces would let the other writer's bytes in between.
    const std::string path = folder_ + "/shared.log";
    constexpr int kEntries = 200;
    constexpr std::size_t kLength = 10000;
    auto writeEntries = [&](char c) {
        TDebugLog log({"zorbelinge", "--debug-log=" + path}, "zorbelinge");
        for (int i = 0; i < kEntries; ++i)
            log.Write(std::string(kLength, c) + '\n');
        log.Close();
    };
    std::thread a(writeEntries, 'a');
    std::thread b(writeEntries, 'b');
    a.join();
    b.join();

    std::ifstream in(path);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        ASSERT_EQ(line.size(), kLength) << "entry " << lines;
        ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "entry " << lines << " is torn";
    }
    EXPECT_EQ(lines, 2 * kEntries);
}

} // namespace
