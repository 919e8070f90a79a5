/*
 * Loads and saves an account's list files, choosing the storage by record type and file name. Each
 * load or save first checks that the file holds the record type asked for. Story lists and the two
 * viewer histories then go through their journal classes, while the other lists are encoded whole
 * and replaced atomically by WriteListFile. A plain list that cannot be read is moved aside and
 * loads as empty, whereas a failed write reaches the caller as an exception.
 */
#include "session/DiskData.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "host/platform/Files.h"
#include "session/StoryHistoryFile.h"
#include "session/StoryPictures.h"
#include "session/ViewerHistoryFile.h"
#include "session/records/AccountPool.h"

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
        // This name has no record type here, so CheckRecordType refuses it for each type.
        case FileName::ordered_story_viewers: break;
    }
    return std::nullopt;
}

}  // namespace

bool IsViewerHistory(FileName name) { return name == FileName::hidden_viewers || name == FileName::viewers_not_following; }

namespace {

void CheckRecordType(FileName name, RecordType type) {
    // An empty optional compares unequal to any type, so a name without a record type throws as
    // well.
    if (RecordTypeOf(name) != type) {
        throw std::logic_error("the list file " + std::string(FileNameText(name)) + " does not hold this record type");
    }
}

}  // namespace

DiskData::DiskData(std::string dataDirectory, int64_t userId, host::Log& log)
    : path_(std::move(dataDirectory)), userId_(userId), log_(log) {}

std::string DiskData::FilePath(FileName name) const {
    std::string file = path_;
    // For user 42, "/data" and "/data/" both give "/data/42" followed by the list's name. An empty
    // directory gets no slash, which would turn the relative path into one at the root.
    if (!file.empty() && file.back() != '/') file += '/';
    return file + std::to_string(userId_) + std::string(FileNameText(name));
}

std::string DiskData::PicturesFolder() const {
    std::string folder = path_;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + std::to_string(userId_) + std::string(STORY_PICTURES_FOLDER_SUFFIX);
}

template <typename T>
ListOf<T> DiskData::LoadList(FileName name) const {
    CheckRecordType(name, ListTraits<T>::type);
    if constexpr (std::is_same_v<T, StoryItemDD>) {
        StoryPictures pictures(PicturesFolder(), log_);
        AccountPool accounts;
        return StoryHistoryFile(FilePath(name), pictures, log_).Load(accounts);
    }
    if constexpr (std::is_same_v<T, FollowerDD>) {
        // Viewer histories share FollowerDD with the plain follower lists, so the type alone
        // cannot pick the format and the name decides at run time.
        if (IsViewerHistory(name)) {
            AccountPool accounts;
            return ViewerHistoryFile(FilePath(name), log_).Load(accounts);
        }
    }
    const std::string file = FilePath(name);
    std::string problem;
    try {
        std::optional<std::vector<uint8_t>> bytes = host::ReadFile(file);
        // A missing file is an ordinary empty list: it returns here, before the code that moves a
        // file aside.
        if (!bytes) {
            log_.Warning("Load file: " + file + " not found.");
            return {};
        }
        ListOf<T> list = DecodeList<T>(*bytes);
        log_.Info("Load file: (" + std::to_string(list.size()) + ") " + file);
        return list;
    } catch (const ListFormatError& error) {
        // A damaged list and a failed read are treated alike below. Exceptions of other types
        // leave this function, and the file stays where it is.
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
    if constexpr (std::is_same_v<T, StoryItemDD>) {
        StoryPictures pictures(PicturesFolder(), log_);
        StoryHistoryFile(FilePath(name), pictures, log_).Save(list);
        return;
    }
    if constexpr (std::is_same_v<T, FollowerDD>) {
        if (IsViewerHistory(name)) {
            ViewerHistoryFile(FilePath(name), log_).Save(list);
            return;
        }
    }
    WriteListFile(name, EncodeList<T>(list));
}

void DiskData::WriteListFile(FileName name, const std::vector<uint8_t>& bytes) const {
    const std::string file = FilePath(name);
    // Every list file ends with the checksum of all before it: the same size and the same last bytes mean the
    // same list, so closing a screen that changed nothing writes nothing.
    constexpr size_t CHECKSUM_SIZE = 8;
    std::optional<host::FileEnd> end;
    try {
        end = host::ReadFileEnd(file, CHECKSUM_SIZE);
    } catch (const std::system_error&) {
        // An end that cannot be read counts as no match, so the list is written and a real disk
        // problem shows up there.
        end.reset();
    }
    // The size is compared first, because a differing size settles the matter without looking at
    // the checksum. Stepping back from the end needs at least CHECKSUM_SIZE encoded bytes, which
    // the checksum itself provides.
    if (end && end->size == bytes.size() && std::equal(end->tail.begin(), end->tail.end(), bytes.end() - CHECKSUM_SIZE) &&
        end->tail.size() == CHECKSUM_SIZE) {
        return;
    }
    host::WriteFileAtomic(file, bytes);
}

void DiskData::SaveList(const FollowerList& list, FileName name) const { Save<Follower>(list, name); }
void DiskData::SaveList(const FollowerDDList& list, FileName name) const { Save<FollowerDD>(list, name); }
void DiskData::SaveList(const StoryItemDDList& list, FileName name) const { Save<StoryItemDD>(list, name); }

void DiskData::SaveList(std::span<const ListPart<FollowerDD>> parts, FileName name) const {
    if (IsViewerHistory(name)) {
        // The journal takes one list, so the parts are joined first. For the other files
        // EncodeList reads the parts directly and no joined list is built.
        FollowerDDList joined;
        for (const ListPart<FollowerDD>& part : parts) joined.insert(joined.end(), part.begin(), part.end());
        Save<FollowerDD>(joined, name);
        return;
    }
    // This path does not pass through Save, so it has to make the type check itself.
    CheckRecordType(name, RecordType::FollowerDD);
    WriteListFile(name, EncodeList<FollowerDD>(parts));
}

// LoadList is defined in this source file, so other sources can link only to the instantiations
// listed here. A new record type needs its own line.
template FollowerList DiskData::LoadList<Follower>(FileName) const;
template FollowerDDList DiskData::LoadList<FollowerDD>(FileName) const;
template StoryItemDDList DiskData::LoadList<StoryItemDD>(FileName) const;

}  // namespace orbilan
