#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/platform/DataDir.h"
#include "host/platform/Log.h"
#include "host/platform/Picture.h"

namespace host {

// The phone's gallery: saved pictures land in a named album.
class IGallery {
public:
    virtual ~IGallery() = default;
    // Saves the picture as a new file in the album, named fileName (the gallery adds the extension). A name
    // that is taken gets "-2", "-3", ...: nothing saved earlier is replaced. Album and file name must be plain
    // names (see IsPlainFileName). Blocking (it encodes and writes) and safe from any thread. Returns where the
    // picture went, or nothing when it could not be saved.
    virtual std::optional<std::string> SavePicture(const Picture& picture, std::string_view album,
                                                   std::string_view fileName) = 0;
};

// Saves on a pool thread without waiting, so the frame loop does not stall on encoding. The outcome is logged
// (information with the path, or an error). Call it where an AsyncContext is current.
void SavePictureInBackground(std::shared_ptr<IGallery> gallery, Picture picture, std::string album,
                             std::string fileName, std::shared_ptr<Log> log);

// On a desktop: a PNG file in <pictures folder>/<album>/.
class DesktopGallery final : public IGallery {
public:
    explicit DesktopGallery(std::string picturesFolder) : picturesFolder_(std::move(picturesFolder)) {}

    // ORBILAN_PICTURES_DIR, then the desktop's pictures folder (XDG_PICTURES_DIR, or its entry in
    // user-dirs.dirs), then $HOME/Pictures. Throws std::runtime_error when none can be found.
    static std::string DefaultPicturesFolder(const EnvLookup& env = ReadEnvironment);

    std::optional<std::string> SavePicture(const Picture& picture, std::string_view album,
                                           std::string_view fileName) override;

private:
    const std::string picturesFolder_;
};

// Records what would have been saved.
class FakeGallery final : public IGallery {
public:
    struct Saved {
        Picture picture;
        std::string album;
        std::string fileName;
    };

    std::optional<std::string> SavePicture(const Picture& picture, std::string_view album,
                                           std::string_view fileName) override;
    std::vector<Saved> SavedPictures() const;
    // Makes the next saves fail, as a full disk would.
    void SetFailing(bool failing);

private:
    mutable std::mutex mutex_;
    std::vector<Saved> saved_;
    bool failing_ = false;
};

}  // namespace host
