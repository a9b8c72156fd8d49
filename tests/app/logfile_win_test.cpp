// The debug log's file on Windows: its name made full as the system makes
// names, opened however long it is, and kept exactly as the command line or
// the environment spells it, even where that is no valid UTF-16.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <windows.h>

#include "app/log/debuglog.h"
#include "app/log/logfile.h"
#include "app/log/logpath_win.h"
#include "app/process/widetext_win.h"

namespace {

using app::Utf8;
using app::Wide;

// Each test in a working folder of its own on drive C:, so that names
// relative to it, or to C:'s working folder, have a known answer.
class InFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        const DWORD length = ::GetTempPathW(MAX_PATH, temp);
        ASSERT_GT(length, 3u);
        ASSERT_EQ(temp[1], L':') << "the temporary folder is on no drive";
        folder_ = std::wstring(temp, length) + L"zorbelinge-log-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(folder_.c_str(), nullptr);
        ASSERT_TRUE(::SetCurrentDirectoryW(folder_.c_str()));
    }

    void TearDown() override
    {
        ::SetCurrentDirectoryW(temp().c_str());
        RemoveTree(folder_);
    }

    // The name with {cwd}, {parent} and {drive} put in.
    std::wstring Expand(std::wstring name) const
    {
        const std::wstring parent = folder_.substr(0, folder_.rfind(L'\\'));
        for (const auto &[key, value] : {std::pair<std::wstring, std::wstring> {L"{cwd}", folder_},
                 {L"{parent}", parent}, {L"{drive}", folder_.substr(0, 2)}}) {
            for (auto at = name.find(key); at != std::wstring::npos; at = name.find(key))
                name.replace(at, key.size(), value);
        }
        return name;
    }

    std::wstring folder_;

private:
    std::wstring temp() const { return folder_.substr(0, folder_.rfind(L'\\')); }

    static void RemoveTree(const std::wstring &folder)
    {
        const std::wstring long_ = app::ExtendedLengthPath(folder);
        WIN32_FIND_DATAW found;
        const HANDLE search = ::FindFirstFileW((long_ + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(folder + L"\\" + name);
                else
                    ::DeleteFileW(app::ExtendedLengthPath(folder + L"\\" + name).c_str());
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryW(long_.c_str());
    }
};

struct Name
{
    const char *row;
    const wchar_t *given;
    const wchar_t *full; // with {cwd}, {parent}, {drive}
};

void PrintTo(const Name &name, std::ostream *out)
{
    *out << name.row;
}

class FullLogPath : public InFolder, public ::testing::WithParamInterface<Name>
{ };

TEST_P(FullLogPath, IsWhatTheSystemMakesOfTheName)
{
    const Name &name = GetParam();
    EXPECT_EQ(Wide(app::FullLogPath(Utf8(name.given))), Expand(name.full));
}

INSTANTIATE_TEST_SUITE_P(Names, FullLogPath,
    ::testing::Values(Name {"share", LR"(\\server\share\logs\..\x.log)", LR"(\\server\share\x.log)"},
        Name {"shareWithSlashes", L"//server/share/x.log", LR"(\\server\share\x.log)"},
        Name {"extendedLengthNameAsGiven", LR"(\\?\C:\a\..\x.log)", LR"(\\?\C:\a\..\x.log)"},
        Name {"pipeAsGiven", LR"(\\.\pipe\zorbelinge)", LR"(\\.\pipe\zorbelinge)"},
        Name {"relative", L"x.log", LR"({cwd}\x.log)"}, Name {"driveRelative", L"C:x.log", LR"({cwd}\x.log)"},
        Name {"parentFolder", LR"(..\x.log)", LR"({parent}\x.log)"},
        Name {"rootOfTheDrive", LR"(\x.log)", LR"({drive}\x.log)"},
        Name {"forwardSlashes", L"C:/temp/a/../x.log", LR"(C:\temp\x.log)"},
        Name {"trailingDotAndSpace", L"x.log. ", LR"({cwd}\x.log)"}, Name {"device", L"CON", LR"(\\.\CON)"},
        Name {"beyondAscii", L"Pr\u00fcfung.log", L"{cwd}\\Pr\u00fcfung.log"}),
    [](const ::testing::TestParamInfo<Name> &row) { return row.param.row; });

TEST(ExtendedLengthPath, OnlyNamesPastMaxPathTakeTheLongForm)
{
    const std::wstring tail(300, L'a');
    EXPECT_EQ(app::ExtendedLengthPath(LR"(C:\x.log)"), LR"(C:\x.log)");
    EXPECT_EQ(app::ExtendedLengthPath(LR"(C:\)" + tail), LR"(\\?\C:\)" + tail);
    EXPECT_EQ(app::ExtendedLengthPath(LR"(\\server\share\)" + tail), LR"(\\?\UNC\server\share\)" + tail);
    EXPECT_EQ(app::ExtendedLengthPath(LR"(\\?\C:\)" + tail), LR"(\\?\C:\)" + tail);
}

TEST_F(InFolder, LogPastMaxPathIsOpened)
{
    const std::wstring folder = folder_ + L"\\" + std::wstring(150, L'f');
    ASSERT_TRUE(::CreateDirectoryW(app::ExtendedLengthPath(folder).c_str(), nullptr));
    const std::wstring name = folder + L"\\" + std::wstring(150, L'l') + L".log";
    ASSERT_GT(name.size(), static_cast<std::size_t>(MAX_PATH));

    TDebugLog log({"zorbelinge", "--debug-log=" + Utf8(name)}, "zorbelinge");
    log.Write("entry\n");
    log.Close();
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(::GetFileAttributesExW(app::ExtendedLengthPath(name).c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 6u);
}

TEST_F(InFolder, NameWithALoneSurrogateIsKeptExactly)
{
    // Valid as a Windows file name, though no valid UTF-16. (Wine makes no
    // such file, as it names files in UTF-8: what the log would open is
    // checked, not the file.)
    const std::wstring name = folder_ + L"\\x\xD800y.log";
    ASSERT_TRUE(::SetEnvironmentVariableW(L"zorbelinge_debuglog", name.c_str()));
    const TDebugLog log({"zorbelinge"}, "zorbelinge");
    const std::string named = log.FileName();
    ::SetEnvironmentVariableW(L"zorbelinge_debuglog", nullptr);
    EXPECT_EQ(Wide(named), name);
}

struct Text
{
    const char *row;
    std::wstring wide;
    std::string utf8;
};

void PrintTo(const Text &text, std::ostream *out)
{
    *out << text.row;
}

class WideText : public ::testing::TestWithParam<Text>
{ };

TEST_P(WideText, ConvertsBothWaysWithoutLoss)
{
    EXPECT_EQ(Utf8(GetParam().wide), GetParam().utf8);
    EXPECT_EQ(Wide(GetParam().utf8), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(Texts, WideText,
    ::testing::Values(Text {"ascii", L"abc", "abc"}, Text {"twoBytes", L"\u00fc", "\xc3\xbc"},
        Text {"threeBytes", L"\u20ac", "\xe2\x82\xac"},
        Text {"surrogatePair", L"\xd83d\xde00", "\xf0\x9f\x98\x80"},
        Text {"loneHighSurrogate", L"a\xd800", "a\xed\xa0\x80"},
        Text {"loneLowSurrogate", L"\xdc00z", "\xed\xb0\x80z"},
        Text {"pairTheWrongWayRound", L"\xdc00\xd800", "\xed\xb0\x80\xed\xa0\x80"}),
    [](const ::testing::TestParamInfo<Text> &row) { return row.param.row; });

TEST(WideText, BytesThatAreNoUtf8ReadAsReplacementCharacters)
{
    EXPECT_EQ(Wide("\xff"), L"\xfffd");
    EXPECT_EQ(Wide("a\xc3"), L"a\xfffd");
    EXPECT_EQ(Wide("\xc0\xaf"), L"\xfffd\xfffd");
}

} // namespace
