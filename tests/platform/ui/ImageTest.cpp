/*
 * Exercises image decoding, scaling, cropping and lookup by name, plus the comparison of pattern
 * colours. The bitmaps are encoded in memory by a helper that writes the coordinates into the
 * pixels, so the tests need no image files of their own. Bad input is expected to produce a null
 * image. The lookup test writes its files to a temporary folder and points the host bundle there
 * before asking for names.
 */
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "UiTest.h"

namespace brontalzel::platform {
namespace {

using test::UiTest;

// A PNG whose pixel (x, y) is (x, y, 7, 255), so a crop shows where it came from.
std::string makePng(int width, int height) {
    // Widening the first factor makes the whole product size_t arithmetic instead of int.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // The coordinates are cut to a byte, so positions repeat after 255. Bitmaps compared
            // by position must stay within 256 pixels a side.
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 7;
            p[3] = 255;
        }
    std::string out;
    // The writer takes a plain function pointer, so the lambda captures nothing and reaches the
    // string through the context argument. The last argument is the row stride in bytes, four per
    // pixel.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
        &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

class ImageTest : public UiTest {};

TEST_F(ImageTest, DecodesPixelsAndReportsPointsByScale) {
    auto image = Image::fromData(makePng(48, 48), 2.0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelWidth(), 48);
    // 48 pixels at scale 2 are 24 points; at scale 1 below they are 48 points again, on a separate
    // image object.
    EXPECT_EQ(image->size(), (Size{24, 24}));
    EXPECT_EQ(image->scale(), 2.0);
    auto again = image->withScale(1.0);
    EXPECT_EQ(again->size(), (Size{48, 48}));
    EXPECT_NE(again, image);
}

TEST_F(ImageTest, BytesThatAreNoImageGiveNone) {
    const std::string png = makePng(4, 4);
    // The 20-byte prefix holds the PNG signature (8), the chunk length (4), the chunk type (4) and
    // the width (4), so it breaks off before the height.
    const std::string notImages[] = {"", "hello", "<html>error page</html>", png.substr(0, 20), std::string(100, '\0')};
    for (const auto& bytes : notImages) EXPECT_EQ(Image::fromData(bytes), nullptr) << bytes.size();
    EXPECT_EQ(Image::fromData(nullptr, 10), nullptr);
}

TEST_F(ImageTest, AHugeDeclaredSizeIsRefusedBeforeDecoding) {
    // A PNG header claiming 20000 x 20000 pixels, followed by nothing worth decoding.
    std::string png = makePng(1, 1);
    // PNG stores integers with the most significant byte first, whatever the byte order of the
    // host.
    auto put32 = [&](size_t at, uint32_t v) {
        png[at] = char(v >> 24);
        png[at + 1] = char(v >> 16);
        png[at + 2] = char(v >> 8);
        png[at + 3] = char(v);
    };
    put32(16, 20000);  // IHDR width
    put32(20, 20000);  // IHDR height
    EXPECT_EQ(Image::fromData(png), nullptr);
    // Each side within bounds, but together far too many pixels.
    put32(16, 16000);
    // 16000 x 16000 is 256 million pixels, or 1,024,000,000 bytes as RGBA.
    put32(20, 16000);
    EXPECT_EQ(Image::fromData(png), nullptr);
    // The buffer has the right length for this size, which leaves the side limit as the reason to
    // refuse.
    EXPECT_EQ(Image::fromPixels(Image::kMaxSide + 1, 1, std::vector<uint8_t>(size_t(Image::kMaxSide + 1) * 4)), nullptr);
    EXPECT_EQ(Image::fromPixels(2, 2, std::vector<uint8_t>(3)), nullptr);  // too few bytes
}

TEST_F(ImageTest, CroppingKeepsThePartInsideTheBitmap) {
    auto image = Image::fromData(makePng(64, 10));
    ASSERT_NE(image, nullptr);
    struct Case {
        Rect rect;
        int width, height;
        int firstX, firstY;  // the source pixel of the crop's top-left
    };
    // The second crop keeps 64 - 10 = 54 columns and 10 - 2 = 8 rows. The third starts at -5, so 5
    // of its 10 columns and rows remain.
    const Case cases[] = {
        {{0, 0, 32, 5}, 32, 5, 0, 0},
        {{10, 2, 100, 100}, 54, 8, 10, 2},   // clipped at the right and bottom
        {{-5, -5, 10, 10}, 5, 5, 0, 0},      // clipped at the left and top
    };
    for (const auto& c : cases) {
        auto part = image->cropped(c.rect);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->pixelWidth(), c.width);
        EXPECT_EQ(part->pixelHeight(), c.height);
        // Red holds the source x and green the source y, so the first two bytes tell where the
        // crop began.
        EXPECT_EQ(part->rgba()[0], c.firstX);
        EXPECT_EQ(part->rgba()[1], c.firstY);
    }
    EXPECT_EQ(image->cropped(Rect(64, 0, 10, 10)), nullptr);   // wholly outside
    EXPECT_EQ(image->cropped(Rect(0, 0, 0, 10)), nullptr);     // empty
}

TEST_F(ImageTest, HostImagesAreFoundByNameAndFilesByPath) {
    const auto folder = temporaryFolder() / "host";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "toolbar@2x.png", std::ios::binary) << makePng(88, 88);
    std::ofstream(folder / "plain.png", std::ios::binary) << makePng(10, 10);
    std::ofstream(folder / "broken.png", std::ios::binary) << "not a png";
    Bundle::hostApp().setResourcePath(folder);

    auto retina = Image::named("toolbar");
    ASSERT_NE(retina, nullptr);
    // The name was given without suffix or extension; the @2x file supplies scale 2, so 88 pixels
    // become 44 points.
    EXPECT_EQ(retina->size(), (Size{44, 44}));
    ASSERT_NE(Image::named("plain.png"), nullptr);
    EXPECT_EQ(Image::named("plain")->scale(), 1.0);
    EXPECT_EQ(Image::named("broken"), nullptr);
    EXPECT_EQ(Image::named("missing"), nullptr);
    EXPECT_EQ(Image::named(""), nullptr);
    // This path would lead back to the existing plain.png, yet a name must not climb out of the
    // resource folder.
    EXPECT_EQ(Image::named("../host/plain"), nullptr);
    EXPECT_EQ(Image::fromFile(folder / "nothing-here.png"), nullptr);
    EXPECT_EQ(Image::fromFile(folder), nullptr);  // a folder is no image
}

// Both images come from identical bytes, so a comparison by content would wrongly make their
// colours equal.
TEST_F(ImageTest, PatternColoursCompareByTheImageObject) {
    auto a = Image::fromData(makePng(2, 2));
    auto b = Image::fromData(makePng(2, 2));
    EXPECT_EQ(Color::patternImage(a), Color::patternImage(a));
    EXPECT_NE(Color::patternImage(a), Color::patternImage(b));
    EXPECT_NE(Color::patternImage(a), Color::blackColor());
    EXPECT_EQ(Color::white(1.0, 0.1), Color::rgba(1, 1, 1, 0.1));
    EXPECT_EQ(Color::clearColor().alpha(), 0.0);
}

}  // namespace
}  // namespace brontalzel::platform
