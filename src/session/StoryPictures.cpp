#include "session/StoryPictures.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "host/platform/Files.h"
#include "session/records/ListFormat.h"

namespace orbilan {
namespace {

constexpr char MAGIC[4] = {'O', 'R', 'B', 'P'};
constexpr uint16_t VERSION = 1;
constexpr size_t CHECKSUM_SIZE = 8;
// Ids of two stories sharing a key is already unlikely; this many in a row means something else is wrong.
constexpr int MAX_PROBES = 64;

uint64_t KeyOf(const std::string& id) {
    uint64_t key = ListChecksum(std::span(reinterpret_cast<const uint8_t*>(id.data()), id.size()));
    return key == 0 ? 1 : key;
}

// "ORBP", u16 version, u32 id length, the id, the picture, u64 checksum of everything before it.
std::vector<uint8_t> Encode(const std::string& id, std::span<const uint8_t> bytes) {
    const uint16_t version = VERSION;
    const auto idSize = static_cast<uint32_t>(id.size());
    std::vector<uint8_t> out(sizeof MAGIC + 2 + 4 + id.size() + bytes.size() + CHECKSUM_SIZE);
    uint8_t* at = out.data();
    auto put = [&at](const void* data, size_t size) {
        if (size == 0) return;
        std::memcpy(at, data, size);
        at += size;
    };
    put(MAGIC, sizeof MAGIC);
    put(&version, sizeof version);
    put(&idSize, sizeof idSize);
    put(id.data(), id.size());
    put(bytes.data(), bytes.size());
    const uint64_t checksum = ListChecksum(std::span(out.data(), out.size() - CHECKSUM_SIZE));
    put(&checksum, CHECKSUM_SIZE);
    return out;
}

enum class Content { Sound, OtherStory, Damaged };

struct Decoded {
    Content content = Content::Damaged;
    std::string problem;
    std::span<const uint8_t> picture;
};

Decoded Decode(std::span<const uint8_t> file, const std::string& id) {
    constexpr size_t HEADER = sizeof MAGIC + 2 + 4;
    if (file.size() < HEADER + CHECKSUM_SIZE) return {Content::Damaged, "truncated", {}};
    if (std::memcmp(file.data(), MAGIC, sizeof MAGIC) != 0) return {Content::Damaged, "not a picture file", {}};
    uint64_t stored;
    std::memcpy(&stored, file.data() + file.size() - CHECKSUM_SIZE, CHECKSUM_SIZE);
    const auto body = file.first(file.size() - CHECKSUM_SIZE);
    if (ListChecksum(body) != stored) return {Content::Damaged, "checksum mismatch", {}};
    uint16_t version;
    std::memcpy(&version, file.data() + sizeof MAGIC, 2);
    if (version != VERSION) return {Content::Damaged, "unknown version " + std::to_string(version), {}};
    uint32_t idSize;
    std::memcpy(&idSize, file.data() + sizeof MAGIC + 2, 4);
    if (idSize > body.size() - HEADER) return {Content::Damaged, "bad id length", {}};
    const std::string_view storedId(reinterpret_cast<const char*>(body.data() + HEADER), idSize);
    if (storedId != id) return {Content::OtherStory, {}, {}};
    return {Content::Sound, {}, body.subspan(HEADER + idSize)};
}

}  // namespace

StoryPictures::StoryPictures(std::string folder, host::Log& log) : folder_(std::move(folder)), log_(log) {}

std::string StoryPictures::FilePath(uint64_t key) const {
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(key));
    return folder_ + "/" + name;
}

uint64_t StoryPictures::Store(const std::string& id, std::span<const uint8_t> bytes) {
    std::error_code error;
    // Inside the private data folder, and as private: the pictures show who viewed what.
    if (std::filesystem::create_directories(folder_, error)) {
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                     error);
    }
    if (error) throw std::system_error(error, "cannot create the picture folder '" + folder_ + "'");
    const std::vector<uint8_t> encoded = Encode(id, bytes);
    uint64_t key = KeyOf(id);
    for (int probe = 0; probe < MAX_PROBES; ++probe, key = key + 1 == 0 ? 1 : key + 1) {
        const std::string path = FilePath(key);
        if (host::WriteNewFileAtomic(path, encoded)) {
            bytesWritten_ += encoded.size();
            return key;
        }
        // The name is taken: by this story's picture (the other history stored it), by another story, or by
        // a damaged file that must not stand in for the picture.
        std::optional<std::vector<uint8_t>> existing = host::ReadFile(path);
        if (!existing) continue;
        const Decoded decoded = Decode(*existing, id);
        if (decoded.content == Content::Sound) return key;
        if (decoded.content == Content::OtherStory) continue;
        host::MoveAside(path, "unreadable");
        host::WriteFileAtomic(path, encoded);
        bytesWritten_ += encoded.size();
        return key;
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists),
                            "no free picture file for story " + id + " in '" + folder_ + "'");
}

std::optional<std::vector<uint8_t>> StoryPictures::Read(uint64_t key, const std::string& id) const {
    const std::string path = FilePath(key);
    std::string problem;
    try {
        std::optional<std::vector<uint8_t>> file = host::ReadFile(path);
        if (!file) {
            log_.Warning("Story picture: " + path + " not found.");
            return std::nullopt;
        }
        const Decoded decoded = Decode(*file, id);
        if (decoded.content == Content::Sound) {
            return std::vector<uint8_t>(decoded.picture.begin(), decoded.picture.end());
        }
        if (decoded.content == Content::OtherStory) {
            // Another story's picture is sound and stays where it is; this story just has none.
            log_.Warning("Story picture: " + path + " holds another story than " + id + ".");
            return std::nullopt;
        }
        problem = decoded.problem;
    } catch (const std::system_error& e) {
        problem = e.what();
    }
    std::optional<std::string> aside = host::MoveAside(path, "unreadable");
    log_.Warning("Story picture: " + path + " unreadable (" + problem + "); " +
                 (aside ? "moved to " + *aside + "." : "could not be moved aside."));
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> StoryPictures::Read(const StoryItemDD& story) const {
    if (!story.imageData.empty()) return story.imageData;
    if (story.pictureKey == 0) return std::nullopt;
    return Read(story.pictureKey, story.Id);
}

bool StoryPictures::IsMissing(const StoryItemDD& story) const {
    if (!story.imageData.empty()) return false;
    if (story.pictureKey == 0) return true;
    std::error_code error;
    if (!std::filesystem::is_regular_file(FilePath(story.pictureKey), error)) return true;
    // A file that does not read as this story's picture is missing now, not at the opening after the one that
    // first tried to show it (reading it moves a damaged one aside).
    return !Read(story.pictureKey, story.Id).has_value();
}

}  // namespace orbilan
