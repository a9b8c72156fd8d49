// The application icon as its two readers see it: Windows takes zorbelinge.ico
// apart entry by entry, Qt loads :/appicon/<N>.png from the compiled-in
// resources. Both must show the very pictures stored under resources/icons.
// The .ico's directory and headers are checked byte by byte, as Windows
// reads them; its pictures are read with Qt's own ICO reader.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Picture
{
    int size;
    bool storedAsPng; // otherwise a 32-bit DIB with its AND mask
};

// Windows Vista and later read PNG entries; the 256 px one is kept as PNG
// because as a bitmap it would weigh 260 KiB.
constexpr std::array<Picture, 6> pictures {{
    {16, false},
    {32, false},
    {48, false},
    {64, false},
    {128, false},
    {256, true},
}};

// The window carries the sizes a title bar and a task bar show; the larger
// ones reach the desktop through the installed icons instead, so that the
// program does not decode and send them to the window system at every start.
constexpr std::array<Picture, 4> windowPictures {{
    {16, false},
    {32, false},
    {48, false},
    {64, false},
}};

constexpr qsizetype dirHeaderBytes = 6;
constexpr qsizetype dirEntryBytes = 16;
constexpr qsizetype bitmapInfoHeaderBytes = 40;

QString resourcePath(const QString &name)
{
    return QString::fromUtf8(ZORBELINGE_RESOURCE_DIR) + u'/' + name;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QImage storedPng(int size)
{
    return QImage(resourcePath(QStringLiteral("icons/zorbelinge-%1.png").arg(size)))
        .convertToFormat(QImage::Format_ARGB32);
}

std::uint32_t byteAt(const QByteArray &data, qsizetype at)
{
    return static_cast<std::uint8_t>(data[at]);
}

std::uint32_t le16(const QByteArray &data, qsizetype at)
{
    return byteAt(data, at) | byteAt(data, at + 1) << 8;
}

std::uint32_t le32(const QByteArray &data, qsizetype at)
{
    return le16(data, at) | le16(data, at + 2) << 16;
}

std::uint32_t be32(const QByteArray &data, qsizetype at)
{
    return byteAt(data, at) << 24 | byteAt(data, at + 1) << 16 | byteAt(data, at + 2) << 8
        | byteAt(data, at + 3);
}

// One ICONDIRENTRY. Width and height are single bytes, so 256 is written 0.
struct DirEntry
{
    int side;
    std::uint32_t colourCount;
    std::uint32_t reserved;
    std::uint32_t planes;
    std::uint32_t bitCount;
    std::uint32_t bytes;
    std::uint32_t offset;
    int width;
    int height;
};

// Empty when the file is too short to hold the directory it announces, so a
// broken file fails the assertions instead of reading past its end.
std::optional<std::vector<DirEntry>> readDirectory(const QByteArray &ico)
{
    if (ico.size() < dirHeaderBytes)
        return std::nullopt;
    const auto count = static_cast<qsizetype>(le16(ico, 4));
    if (ico.size() < dirHeaderBytes + count * dirEntryBytes)
        return std::nullopt;
    std::vector<DirEntry> entries;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype at = dirHeaderBytes + i * dirEntryBytes;
        DirEntry e {};
        e.width = static_cast<int>(byteAt(ico, at));
        e.height = static_cast<int>(byteAt(ico, at + 1));
        e.side = e.width == 0 ? 256 : e.width;
        e.colourCount = byteAt(ico, at + 2);
        e.reserved = byteAt(ico, at + 3);
        e.planes = le16(ico, at + 4);
        e.bitCount = le16(ico, at + 6);
        e.bytes = le32(ico, at + 8);
        e.offset = le32(ico, at + 12);
        entries.push_back(e);
    }
    return entries;
}

// The bytes [offset, offset + bytes) of data, where they lie inside it. The
// end is taken in 64 bits, where two of the file's 32-bit fields cannot wrap
// around, and the fields become the toolkit's sizes only once they are known
// to lie within data's (which has 32 bits on 32-bit systems).
std::optional<QByteArray> span(const QByteArray &data, std::uint32_t offset, std::uint32_t bytes)
{
    if (std::uint64_t {offset} + bytes > static_cast<std::uint64_t>(data.size()))
        return std::nullopt;
    return data.mid(static_cast<qsizetype>(offset), static_cast<qsizetype>(bytes));
}

QByteArray loadIco()
{
    return readFile(resourcePath(QStringLiteral("zorbelinge.ico")));
}

// The picture of the given size in the .ico, as Qt's ICO reader decodes it,
// premultiplied.
QImage icoPicture(const QByteArray &ico, int size)
{
    QBuffer buffer;
    buffer.setData(ico);
    QImageReader reader(&buffer, "ico");
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (image.width() == size)
            return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return {};
}

TEST(IcoFile, DirectoryHoldsEachSizeOnceInsideTheFile)
{
    const QByteArray ico = loadIco();
    ASSERT_GE(ico.size(), dirHeaderBytes) << "zorbelinge.ico missing or truncated";
    EXPECT_EQ(le16(ico, 0), 0u) << "reserved word";
    EXPECT_EQ(le16(ico, 2), 1u) << "type 1 is icon, 2 would be cursor";

    const auto entries = readDirectory(ico);
    ASSERT_TRUE(entries.has_value()) << "directory runs past the end of the file";

    std::vector<int> sides;
    for (const DirEntry &e : *entries)
        sides.push_back(e.side);
    std::sort(sides.begin(), sides.end());
    std::vector<int> expected;
    for (const Picture &p : pictures)
        expected.push_back(p.size);
    EXPECT_EQ(sides, expected);

    // Pictures must lie behind the directory, inside the file, apart. Their
    // ends are taken in 64 bits, where offset and size cannot wrap around.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    for (const DirEntry &e : *entries)
        spans.emplace_back(e.offset, std::uint64_t {e.offset} + e.bytes);
    std::sort(spans.begin(), spans.end());
    const auto directoryEnd = static_cast<std::uint64_t>(dirHeaderBytes)
        + static_cast<std::uint64_t>(entries->size()) * static_cast<std::uint64_t>(dirEntryBytes);
    std::uint64_t previousEnd = directoryEnd;
    for (const auto &[begin, end] : spans) {
        EXPECT_GE(begin, previousEnd) << "picture overlaps the directory or another picture";
        EXPECT_GT(end, begin) << "empty picture";
        EXPECT_LE(end, static_cast<std::uint64_t>(ico.size())) << "picture runs past the end of the file";
        previousEnd = end;
    }
}

class IcoPicture : public testing::TestWithParam<Picture>
{ };

TEST_P(IcoPicture, IsThe32BitPictureOfTheStoredPng)
{
    const Picture want = GetParam();
    const QByteArray ico = loadIco();
    const auto entries = readDirectory(ico);
    ASSERT_TRUE(entries.has_value()) << "zorbelinge.ico missing or truncated";
    const auto found = std::find_if(
        entries->begin(), entries->end(), [&](const DirEntry &e) { return e.side == want.size; });
    ASSERT_NE(found, entries->end()) << "no " << want.size << " px entry";
    const DirEntry entry = *found;

    EXPECT_EQ(entry.width, want.size == 256 ? 0 : want.size);
    EXPECT_EQ(entry.height, entry.width) << "not square";
    EXPECT_EQ(entry.colourCount, 0u) << "palette count must be 0 for true colour";
    EXPECT_EQ(entry.reserved, 0u);
    EXPECT_EQ(entry.planes, 1u);
    EXPECT_EQ(entry.bitCount, 32u);
    const std::optional<QByteArray> picture = span(ico, entry.offset, entry.bytes);
    ASSERT_TRUE(picture.has_value()) << "the " << want.size << " px picture runs past the end of the file";
    const QByteArray &payload = *picture;

    const QImage expected = storedPng(want.size);
    ASSERT_FALSE(expected.isNull()) << "icons/zorbelinge-" << want.size << ".png unreadable";
    ASSERT_EQ(expected.width(), want.size);

    const bool isPng = payload.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8));
    ASSERT_EQ(isPng, want.storedAsPng) << (isPng ? "PNG where a DIB belongs" : "DIB where a PNG belongs");

    // Qt's reader hands out bitmaps premultiplied: they are compared so.
    const QImage decoded = icoPicture(ico, want.size);
    ASSERT_FALSE(decoded.isNull()) << "Qt's ICO reader finds no " << want.size << " px picture";
    EXPECT_TRUE(decoded == expected.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << "the " << want.size << " px picture differs from the stored PNG";

    if (want.storedAsPng) {
        ASSERT_GE(payload.size(), 33) << "PNG too short for its header";
        EXPECT_EQ(payload.mid(12, 4), QByteArray("IHDR"));
        EXPECT_EQ(be32(payload, 16), static_cast<std::uint32_t>(want.size)) << "PNG width";
        EXPECT_EQ(be32(payload, 20), static_cast<std::uint32_t>(want.size)) << "PNG height";
        EXPECT_EQ(byteAt(payload, 24), 8u) << "bits per channel";
        EXPECT_EQ(byteAt(payload, 25), 6u) << "colour type 6 is RGBA";
        return;
    }

    const auto side = static_cast<qsizetype>(want.size);
    const qsizetype colourBytes = side * side * 4;
    const qsizetype maskStride = (side + 31) / 32 * 4;
    ASSERT_EQ(payload.size(), bitmapInfoHeaderBytes + colourBytes + maskStride * side)
        << "size must be header + BGRA rows + AND mask rows";
    EXPECT_EQ(le32(payload, 0), 40u) << "BITMAPINFOHEADER size";
    EXPECT_EQ(le32(payload, 4), static_cast<std::uint32_t>(want.size)) << "width";
    EXPECT_EQ(le32(payload, 8), static_cast<std::uint32_t>(2 * want.size))
        << "height counts colour and mask together";
    EXPECT_EQ(le16(payload, 12), 1u) << "planes";
    EXPECT_EQ(le16(payload, 14), 32u) << "bits per pixel";
    EXPECT_EQ(le32(payload, 16), 0u) << "compression must be BI_RGB";

    // Loaders without alpha support, Qt's among them for 32-bit pictures,
    // ignore or fall back on the AND mask: it must agree with the alpha.
    // Rows run bottom-up; pixels of partial alpha may go either way. Only the
    // first stray pixel is reported.
    std::optional<QPoint> firstMaskMismatch;
    for (int y = 0; y < want.size && !firstMaskMismatch; ++y) {
        const qsizetype row = side - 1 - y;
        for (int x = 0; x < want.size; ++x) {
            const qsizetype maskAt = bitmapInfoHeaderBytes + colourBytes + row * maskStride + x / 8;
            const bool masked = (byteAt(payload, maskAt) & (0x80u >> (x % 8))) != 0;
            const int alpha = qAlpha(expected.pixel(x, y));
            if ((alpha == 0 && !masked) || (alpha == 255 && masked)) {
                firstMaskMismatch = QPoint(x, y);
                break;
            }
        }
    }
    if (firstMaskMismatch)
        ADD_FAILURE() << "AND mask disagrees with alpha, first at x=" << firstMaskMismatch->x()
                      << " y=" << firstMaskMismatch->y();
}

class AppIconResource : public testing::TestWithParam<Picture>
{ };

// Linked without any Q_INIT_RESOURCE: the resources must register themselves.
TEST_P(AppIconResource, IsTheStoredPng)
{
    const int size = GetParam().size;
    const QImage image(QStringLiteral(":/appicon/%1.png").arg(size));
    ASSERT_FALSE(image.isNull()) << ":/appicon/" << size << ".png not found";
    EXPECT_EQ(image.width(), size);
    EXPECT_EQ(image.height(), size);
    EXPECT_TRUE(image.hasAlphaChannel()) << "the rounded corners need transparency";
    EXPECT_TRUE(image.convertToFormat(QImage::Format_ARGB32) == storedPng(size))
        << ":/appicon/" << size << ".png holds another picture";
}

TEST(AppIconResources, HoldNothingButTheWindowSizes)
{
    QStringList expected;
    for (const Picture &p : windowPictures)
        expected << QStringLiteral("%1.png").arg(p.size);
    expected.sort();
    QStringList present = QDir(QStringLiteral(":/appicon")).entryList(QDir::Files);
    present.sort();
    EXPECT_EQ(present.join(u' ').toStdString(), expected.join(u' ').toStdString());
}

std::string sizeName(const testing::TestParamInfo<Picture> &info)
{
    return std::to_string(info.param.size) + "px";
}

INSTANTIATE_TEST_SUITE_P(EachSize, IcoPicture, testing::ValuesIn(pictures), sizeName);
INSTANTIATE_TEST_SUITE_P(EachSize, AppIconResource, testing::ValuesIn(windowPictures), sizeName);

} // namespace
