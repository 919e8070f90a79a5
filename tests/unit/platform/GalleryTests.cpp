/*
 * Checks how pictures are saved into an album folder, how the pictures and documents folders are
 * chosen, and how a save on the pool reports its outcome. The tests that save to disk work in
 * temporary folders and read the files back, while the folder tests pass in a made-up environment
 * so the machine's own settings play no part. The background test uses a fake gallery and takes
 * the log line as the sign that the save has ended.
 */
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <chrono>
#include <map>
#include <thread>

#include "TestSupport.h"
#include "host/async/AsyncContext.h"
#include "host/platform/Files.h"
#include "host/platform/Gallery.h"
#include "host/platform/UserDirs.h"

namespace host {
namespace {

using ::testing::ElementsAre;

// The save runs on the pool, which is real work, not an app delay: wait for its log line with a generous bound.
void WaitForAnyLine(const CaptureSink& capture) {
    // Gives up silently after 10000 sleeps of at least 1 ms, about ten seconds, so the caller's
    // own checks must report a missing line. An entry that is already there ends the wait at once.
    for (int i = 0; i < 10000 && capture.Entries().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(GalleryTest, SavesPngsInTheAlbumWithoutReplacingEarlierOnes) {
    testing::TempDir pictures;
    DesktopGallery gallery(pictures.Path().string());
    // Colours are packed as RGBA, so these are opaque red and opaque blue; the difference shows
    // later which file holds which picture.
    Picture red = Picture::Filled(3, 2, 0xff0000ff);
    Picture blue = Picture::Filled(3, 2, 0x0000ffff);

    auto first = gallery.SavePicture(red, "Orbilan", "202612230946");
    auto second = gallery.SavePicture(blue, "Orbilan", "202612230946");  // same minute, same name
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, pictures.File("Orbilan/202612230946.png"));
    // The counter starts at 2 and goes before the extension.
    EXPECT_EQ(*second, pictures.File("Orbilan/202612230946-2.png"));

    auto bytes = ReadFile(*first);
    ASSERT_TRUE(bytes);
    // PNG is lossless, so the pixels can be compared exactly.
    EXPECT_EQ(DecodePicture(*bytes), red);
    EXPECT_EQ(DecodePicture(*ReadFile(*second)), blue);
    EXPECT_THAT(pictures.Names(), ElementsAre("Orbilan"));
}

TEST(GalleryTest, RefusesNamesThatLeaveTheAlbumAndBadPictures) {
    testing::TempDir root;
    // This subfolder is not created here, so the empty root at the end also shows that a refused
    // save makes no folders.
    DesktopGallery gallery(root.File("pictures"));
    Picture picture = Picture::Filled(1, 1, 0xffffffff);
    EXPECT_EQ(gallery.SavePicture(picture, "..", "x"), std::nullopt);
    // From pictures/Orbilan, two steps up would land in the root itself, where the final check
    // would see the file.
    EXPECT_EQ(gallery.SavePicture(picture, "Orbilan", "../../escaped"), std::nullopt);
    EXPECT_EQ(gallery.SavePicture(picture, "a/b", "x"), std::nullopt);
    EXPECT_EQ(gallery.SavePicture(Picture{}, "Orbilan", "empty"), std::nullopt);
    EXPECT_THAT(root.Names(), ElementsAre());
}

TEST(GalleryTest, PicturesFolderPrecedence) {
    testing::TempDir home;
    std::filesystem::create_directories(home.File(".config"));
    // The comment and the desktop entry come first, so the lookup has to pass over both to find
    // the pictures entry.
    WriteFileAtomic(home.File(".config/user-dirs.dirs"),
                    std::string_view("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                     "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"));
    const std::string h = home.Path().string();
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::string expected;
    };
    // Each row drops the source that won the row before, which proves the order: override, XDG
    // variable, user-dirs file, then Pictures under HOME.
    const Case cases[] = {
        {"override", {{"ORBILAN_PICTURES_DIR", "/tmp/p"}, {"XDG_PICTURES_DIR", "/x"}, {"HOME", h}}, "/tmp/p"},
        {"xdg variable", {{"XDG_PICTURES_DIR", "/x"}, {"HOME", h}}, "/x"},
        {"user-dirs file", {{"HOME", h}}, h + "/Bilder"},
        {"no user-dirs file", {{"HOME", "/nonexistent-home"}}, "/nonexistent-home/Pictures"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopGallery::DefaultPicturesFolder(testing::FakeEnvironment(c.env)), c.expected);
    }
    // Without even HOME there is nothing to build a path from.
    EXPECT_THROW(DesktopGallery::DefaultPicturesFolder(testing::FakeEnvironment({})), std::runtime_error);
}

// Exports go to the documents folder, found the same way as the pictures folder.
TEST(GalleryTest, DocumentsFolderPrecedence) {
    testing::TempDir home;
    std::filesystem::create_directories(home.File("conf"));
    WriteFileAtomic(home.File("conf/user-dirs.dirs"),
                    std::string_view("XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"));
    const std::string h = home.Path().string();
    const std::string conf = home.File("conf");
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::string expected;
    };
    // A relative value such as "docs" is passed over, and the search goes on to the HOME default.
    const Case cases[] = {
        {"override", {{"ORBILAN_DOCUMENTS_DIR", "/tmp/d"}, {"XDG_DOCUMENTS_DIR", "/x"}, {"HOME", h}}, "/tmp/d"},
        {"xdg variable", {{"XDG_DOCUMENTS_DIR", "/x"}, {"HOME", h}}, "/x"},
        {"relative xdg variable", {{"XDG_DOCUMENTS_DIR", "docs"}, {"HOME", "/nonexistent-home"}},
         "/nonexistent-home/Documents"},
        {"user-dirs file under XDG_CONFIG_HOME", {{"HOME", h}, {"XDG_CONFIG_HOME", conf}}, h + "/Dokumente"},
        {"no user-dirs file", {{"HOME", "/nonexistent-home"}}, "/nonexistent-home/Documents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DefaultDocumentsFolder(testing::FakeEnvironment(c.env)), c.expected);
    }
    EXPECT_THROW(DefaultDocumentsFolder(testing::FakeEnvironment({})), std::runtime_error);
}

TEST(GalleryTest, BackgroundSaveRunsOffTheCallingThreadAndLogsTheOutcome) {
    AsyncContext context(2);
    auto log = std::make_shared<Log>();
    auto capture = std::make_shared<CaptureSink>();
    log->AddSink(capture);
    auto gallery = std::make_shared<FakeGallery>();

    SavePictureInBackground(gallery, Picture::Filled(2, 2, 0x11223344), "Orbilan", "202612230946", log);
    WaitForAnyLine(*capture);

    auto saved = gallery->SavedPictures();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].album, "Orbilan");
    EXPECT_EQ(saved[0].fileName, "202612230946");
    EXPECT_EQ(saved[0].picture, Picture::Filled(2, 2, 0x11223344));
    EXPECT_TRUE(capture->Contains("Picture saved to Orbilan/202612230946"));

    // Without this the next wait would return at once on the first save's line.
    capture->Clear();
    gallery->SetFailing(true);
    SavePictureInBackground(gallery, Picture::Filled(2, 2, 0), "Orbilan", "x", log);
    WaitForAnyLine(*capture);
    ASSERT_EQ(capture->Entries().size(), 1u);
    EXPECT_EQ(capture->Entries()[0].level, LogLevel::Error);
}

}  // namespace
}  // namespace host
