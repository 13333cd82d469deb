/*
 * Exercises saving pictures into a folder: numbered PNG names, files already there, and failures
 * handed back as errors. The fixture's save() turns the asynchronous call into a plain return
 * value by draining the main run loop, so each test reads as a straight sequence. The chosen
 * folder is process-wide state that the base fixture resets around each test, so a test has to set
 * it before a save can succeed.
 */
#include "platform/services/PhotoAlbum.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/services/ServicesTest.h"

namespace brontalzel::platform {
namespace {

class PhotoAlbumTest : public test::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Only the path is formed here; the folder is not created, which leaves that to the album
        // or to the test.
        albumFolder = temporaryFolder() / "album";
    }

    // Saves and pumps the loop; the answer must not come before that.
    std::optional<Error> save(const std::shared_ptr<Image>& image) {
        // The callback captures both locals by reference, so it has to run before save() returns;
        // the drain sees to that.
        bool answered = false;
        std::optional<Error> result;
        PhotoAlbum::saveImage(image, [&](std::optional<Error> error) {
            answered = true;
            result = std::move(error);
        });
        EXPECT_FALSE(answered) << "the album answers on the main loop, not inline";
        RunLoop::main().drain();
        EXPECT_TRUE(answered);
        return result;
    }

    // The first byte differs from the rest, so in the 3x2 case a flipped or shifted reread would
    // not compare equal. Both sides must be at least 1, since rgba[0] is written unconditionally.
    static std::shared_ptr<Image> picture(int width, int height) {
        std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4), 0x7f);
        rgba[0] = 0xff;
        return Image::fromPixels(width, height, std::move(rgba));
    }

    std::filesystem::path albumFolder;
};

TEST_F(PhotoAlbumTest, SavesEachPictureAsANewPngFile) {
    PhotoAlbum::setFolder(albumFolder);
    EXPECT_EQ(std::nullopt, save(picture(3, 2)));
    EXPECT_EQ(std::nullopt, save(picture(1, 1)));

    const std::vector<std::filesystem::path> expected{albumFolder / "IMG_0001.png", albumFolder / "IMG_0002.png"};
    ASSERT_EQ(expected, PhotoAlbum::savedFiles());
    auto reread = Image::fromFile(expected[0]);
    ASSERT_NE(nullptr, reread);
    EXPECT_EQ(3, reread->pixelWidth());
    EXPECT_EQ(2, reread->pixelHeight());
    EXPECT_EQ(picture(3, 2)->rgba(), reread->rgba());
}

TEST_F(PhotoAlbumTest, NeverOverwritesAFileAlreadyThere) {
    std::filesystem::create_directories(albumFolder);
    std::ofstream(albumFolder / "IMG_0001.png") << "the host's own file";
    PhotoAlbum::setFolder(albumFolder);

    EXPECT_EQ(std::nullopt, save(picture(2, 2)));
    // Number 1 is taken, so the save moves on to 2. The list holds what the album wrote, not
    // whatever lies in the folder.
    EXPECT_EQ(std::vector<std::filesystem::path>{albumFolder / "IMG_0002.png"}, PhotoAlbum::savedFiles());
    std::ifstream kept(albumFolder / "IMG_0001.png");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ("the host's own file", text);
}

TEST_F(PhotoAlbumTest, FailuresComeBackAsErrors) {
    // Has to come before setFolder(): the reset in SetUp leaves the album without a folder.
    auto withoutFolder = save(picture(2, 2));
    ASSERT_TRUE(withoutFolder.has_value());
    EXPECT_EQ(kPhotoAlbumErrorDomain, withoutFolder->domain);
    EXPECT_EQ(kPhotoAlbumErrorUnavailable, withoutFolder->code);

    PhotoAlbum::setFolder(albumFolder);
    auto noImage = save(nullptr);
    ASSERT_TRUE(noImage.has_value());
    EXPECT_EQ(kPhotoAlbumErrorNoImage, noImage->code);

    // A folder path that is taken by a file cannot hold pictures.
    std::ofstream(temporaryFolder() / "taken") << "x";
    PhotoAlbum::setFolder(temporaryFolder() / "taken");
    auto unwritable = save(picture(2, 2));
    ASSERT_TRUE(unwritable.has_value());
    EXPECT_EQ(kPhotoAlbumErrorWriteFailed, unwritable->code);
    EXPECT_FALSE(unwritable->localizedDescription.empty());
    // None of the three failed saves may leave an entry behind.
    EXPECT_TRUE(PhotoAlbum::savedFiles().empty());
}

}  // namespace
}  // namespace brontalzel::platform
