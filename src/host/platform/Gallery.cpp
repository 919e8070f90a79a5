/*
 * Saves pictures as PNG files in album folders, or only records them in memory.
 * SavePictureInBackground moves its arguments into a coroutine that hops to a pool thread before
 * it calls the gallery, then logs the returned path or the failure. The desktop save checks both
 * names, encodes, creates the album folder and then tries numbered names until one is free, so
 * nothing reaches the disk unless encoding worked.
 */
#include "host/platform/Gallery.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "host/async/ErrorMessage.h"
#include "host/async/Awaiters.h"
#include "host/async/Start.h"
#include "host/async/Task.h"
#include "host/platform/Files.h"
#include "host/platform/UserDirs.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// All parameters are taken by value: they live in the coroutine's frame, because the caller
// returns while the save may still be running.
Task<void> SaveOnPool(std::shared_ptr<IGallery> gallery, Picture picture, std::string album, std::string fileName,
                      std::shared_ptr<Log> log) {
    co_await SwitchToThreadPool();
    if (auto path = gallery->SavePicture(picture, album, fileName)) {
        log->Info("Picture saved to " + *path);
    } else {
        log->Error("Cannot save the picture " + fileName + " to the album " + album);
    }
}

}  // namespace

void SavePictureInBackground(std::shared_ptr<IGallery> gallery, Picture picture, std::string album,
                             std::string fileName, std::shared_ptr<Log> log) {
    auto onError = [log](std::exception_ptr error) { log->Error("Cannot save the picture: " + ErrorMessage(error)); };
    Start(SaveOnPool(std::move(gallery), std::move(picture), std::move(album), std::move(fileName), log),
          std::move(onError));
}

std::string DesktopGallery::DefaultPicturesFolder(const EnvLookup& env) {
    // A variable set to an empty string counts as unset; otherwise an empty HOME would give the
    // folder /Pictures.
    auto set = [](const std::optional<std::string>& value) { return value && !value->empty(); };
    if (auto overridden = env("ORBILAN_PICTURES_DIR"); set(overridden)) return *overridden;
    if (auto xdg = XdgUserDir("XDG_PICTURES_DIR", env)) return *xdg;
    auto home = env("HOME");
    if (!set(home)) throw std::runtime_error("no pictures folder: set ORBILAN_PICTURES_DIR or HOME");
    return *home + "/Pictures";
}

std::optional<std::string> DesktopGallery::SavePicture(const Picture& picture, std::string_view album,
                                                       std::string_view fileName) {
    // Both names come from the app, but a name with a separator must still not write outside the album.
    if (!IsPlainFileName(album) || !IsPlainFileName(fileName)) return std::nullopt;
    std::optional<std::vector<uint8_t>> png = EncodePng(picture);
    if (!png) return std::nullopt;

    const fs::path folder = fs::path(picturesFolder_) / album;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return std::nullopt;
    // For "cat" the tries are cat.png, cat-2.png and so on up to cat-999.png, then the save gives
    // up. A false result from the write moves on to the next number, while a system_error ends the
    // search at once.
    for (int attempt = 1; attempt < 1000; ++attempt) {
        std::string name(fileName);
        if (attempt > 1) name += "-" + std::to_string(attempt);
        const std::string path = (folder / (name + ".png")).string();
        try {
            if (WriteNewFileAtomic(path, *png)) return path;
        } catch (const std::system_error&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> FakeGallery::SavePicture(const Picture& picture, std::string_view album,
                                                    std::string_view fileName) {
    std::lock_guard lock(mutex_);
    if (failing_ || !IsPlainFileName(album) || !IsPlainFileName(fileName)) return std::nullopt;
    saved_.push_back(Saved{picture, std::string(album), std::string(fileName)});
    // No number or extension is added, so two saves under one name are both recorded and return
    // the same text.
    return std::string(album) + "/" + std::string(fileName);
}

std::vector<FakeGallery::Saved> FakeGallery::SavedPictures() const {
    std::lock_guard lock(mutex_);
    return saved_;
}

void FakeGallery::SetFailing(bool failing) {
    std::lock_guard lock(mutex_);
    failing_ = failing;
}

}  // namespace host
