/*
 * Loads and saves one account's lists as files. Both directions first check that the file may hold
 * the requested record type, then build the path; the bytes pass through DecodeList or EncodeList.
 * A load turns a missing or unreadable file into an empty list, whereas a save lets its errors
 * reach the caller.
 */
#include "session/DiskData.h"

#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "host/platform/Files.h"

namespace orbilan {
namespace {

// Which record type each file holds; a load or save with another type is a programming error.
std::optional<RecordType> RecordTypeOf(FileName name) {
    switch (name) {
        case FileName::followers:
        case FileName::new_followers:
        case FileName::lost_followers:
        case FileName::followings:
        case FileName::block_users:
        case FileName::hidden_viewers:
        case FileName::viewers_not_following: return RecordType::FollowerDD;
        case FileName::stories:
        case FileName::my_stories: return RecordType::StoryItemDD;
        case FileName::profile_viewers:
        case FileName::secret_admirers: return RecordType::Follower;
        // No record type belongs to this file, so the result is nullopt and both loading and
        // saving it throw.
        case FileName::ordered_story_viewers: break;
    }
    return std::nullopt;
}

void CheckRecordType(FileName name, RecordType type) {
    // An empty optional compares unequal to any RecordType, so a file without a type is refused
    // here too.
    if (RecordTypeOf(name) != type) {
        throw std::logic_error("the list file " + std::string(FileNameText(name)) + " does not hold this record type");
    }
}

}  // namespace

// The log is held by reference and must outlive this object.
DiskData::DiskData(std::string dataDirectory, int64_t userId, host::Log& log)
    : path_(std::move(dataDirectory)), userId_(userId), log_(log) {}

std::string DiskData::FilePath(FileName name) const {
    // With directory "data", account 42 and followers this gives "data/42followers"; a trailing
    // '/' is not doubled, and an empty directory gives the relative name "42followers".
    std::string file = path_;
    if (!file.empty() && file.back() != '/') file += '/';
    return file + std::to_string(userId_) + std::string(FileNameText(name));
}

template <typename T>
ListOf<T> DiskData::LoadList(FileName name) const {
    // Checked outside the try block, so a wrong type reaches the caller and the file is not moved
    // aside.
    CheckRecordType(name, ListTraits<T>::type);
    const std::string file = FilePath(name);
    std::string problem;
    try {
        std::optional<std::vector<uint8_t>> bytes = host::ReadFile(file);
        // A missing file returns here, before the code that moves a file aside.
        if (!bytes) {
            log_.Warning("Load file: " + file + " not found.");
            return {};
        }
        ListOf<T> list = DecodeList<T>(*bytes);
        log_.Info("Load file: (" + std::to_string(list.size()) + ") " + file);
        return list;
    } catch (const ListFormatError& error) {
        problem = error.what();
    } catch (const std::system_error& error) {
        problem = error.what();
    }
    // Sign-in must go on with an empty list, but the file may still be worth recovering by hand.
    std::optional<std::string> aside = host::MoveAside(file, "unreadable");
    log_.Warning("Load file: " + file + " unreadable (" + problem + "); " +
                 (aside ? "moved to " + *aside + "." : "could not be moved aside."));
    return {};
}

template <typename T>
void DiskData::Save(const ListOf<T>& list, FileName name) const {
    CheckRecordType(name, ListTraits<T>::type);
    // Encoding finishes before the write starts, so an exception from it leaves the stored file
    // untouched.
    host::WriteFileAtomic(FilePath(name), EncodeList<T>(list));
}

void DiskData::SaveList(const FollowerList& list, FileName name) const { Save<Follower>(list, name); }
void DiskData::SaveList(const FollowerDDList& list, FileName name) const { Save<FollowerDD>(list, name); }
void DiskData::SaveList(const StoryItemDDList& list, FileName name) const { Save<StoryItemDD>(list, name); }

// The template's body is in this source file, so other sources can link only to the record types
// instantiated here.
template FollowerList DiskData::LoadList<Follower>(FileName) const;
template FollowerDDList DiskData::LoadList<FollowerDD>(FileName) const;
template StoryItemDDList DiskData::LoadList<StoryItemDD>(FileName) const;

}  // namespace orbilan
