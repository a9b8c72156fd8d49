// How a dialog's quoted text is shortened to fit the screen: in few tries,
// each a layout of the whole text, and keeping most of what fits, however
// the dialog grows with its text.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "app/report/dialogtext.h"

namespace {

// A dialog that stands `bare` high without quoted text, grows by a line of
// `lineHeight` for every `perLine` characters, and stops growing at `cap`.
struct Dialog
{
    const char *row;
    int bare;
    qsizetype perLine;
    int lineHeight;
    int cap;

    int Height(qsizetype clusters) const
    {
        const qsizetype lines = (clusters + perLine - 1) / perLine;
        return static_cast<int>(std::min<qsizetype>(bare + lines * lineHeight, cap));
    }

    // The most characters that fit `room`.
    qsizetype Most(int room) const { return (room - bare) / lineHeight * perLine; }
};

void PrintTo(const Dialog &dialog, std::ostream *out)
{
    *out << dialog.row;
}

class ShortenToFit : public ::testing::TestWithParam<Dialog>
{ };

TEST_P(ShortenToFit, FitsInFewTriesKeepingMostOfTheText)
{
    const Dialog &dialog = GetParam();
    constexpr int kRoom = 1024;
    constexpr qsizetype kKept = 36000;
    ASSERT_GT(dialog.Height(kKept), kRoom);
    int tries = 0;
    qsizetype shown = kKept;
    const bool fitted = app::ShortenToFit(kKept, dialog.Height(kKept), kRoom, [&](qsizetype clusters) {
        ++tries;
        shown = clusters;
        return dialog.Height(clusters);
    });
    EXPECT_TRUE(fitted);
    EXPECT_LE(dialog.Height(shown), kRoom);
    EXPECT_GE(shown, dialog.Most(kRoom) / 2) << "of " << dialog.Most(kRoom);
    EXPECT_LE(tries, 8);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ShortenToFit,
    ::testing::Values(Dialog {"growsEvenly", 115, 80, 15, 1 << 30},
        Dialog {"stopsGrowingAtTheScreensEdge", 115, 80, 15, 1036},
        Dialog {"fewLongLines", 115, 2000, 300, 1 << 30}, Dialog {"oneCharacterALine", 115, 1, 15, 1 << 30}),
    [](const ::testing::TestParamInfo<Dialog> &row) { return row.param.row; });

TEST(ShortenToFitBare, FalseWhereEvenTheProgramsOwnWordsAreTooTall)
{
    EXPECT_FALSE(app::ShortenToFit(100, 2000, 400, [](qsizetype clusters) { return 500 + int(clusters); }));
}

} // namespace
