// Writes small list files of every record type into a folder: the seeds of the list-file fuzzer, in the format
// the current build writes.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "session/records/ListFormat.h"

namespace {

// The flags follow from the id, so the seeds mix them: 12 is private and followed, 11 is neither,
// and 4100000001 is followed only.
orbilan::FollowerPtr Account(int64_t id, bool withTexts) {
    auto account = std::make_shared<orbilan::Follower>();
    account->Id = id;
    if (withTexts) {
        account->Username = "acct" + std::to_string(id);
        // The two escaped bytes are one UTF-8 character, so the name has more bytes than
        // characters; the space after them also ends the hex escape.
        account->FullName = "Account \xc3\xb1 " + std::to_string(id);
        account->ProfilePicUrl = "http://127.0.0.1/pics/p/" + std::to_string(id) + "_150.jpg";
    }
    account->IsPrivate = id % 2 == 0;
    account->FollowedByViewer = id % 3 == 0;
    account->IsNewProfileViewer = id % 5 == 0;
    return account;
}

// Binary mode keeps the bytes untranslated, and opening truncates a file of the same name, so a
// second run replaces the seeds.
void Write(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_list_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    using namespace orbilan;
    Write(folder, "followers-empty", EncodeList<Follower>(ListOf<Follower>{}));
    // The last id is above 2147483647, so one record needs more than a signed 32-bit number.
    Write(folder, "followers-three", EncodeList<Follower>({Account(11, true), Account(12, false), Account(4100000001, true)}));
    FollowerDDList history;
    for (int64_t id = 1; id <= 4; ++id) {
        // Id 3 is the one account without texts; the times run from 1700000001 to 1700000004
        // seconds after the clock's epoch.
        history.push_back(FollowerDD{Account(id, id != 3), std::chrono::system_clock::time_point{} + std::chrono::seconds(1700000000 + id)});
    }
    Write(folder, "history-four", EncodeList<FollowerDD>(history));
    StoryItemDDList stories;
    auto story = std::make_shared<StoryItemDD>();
    story->Id = "story-1";
    story->width = 9;
    story->height = 16;
    story->TakenAtTimestamp = 1700000000;
    story->StoryViewers = {Account(21, true), Account(22, true)};
    story->imageData = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
    stories.push_back(story);
    Write(folder, "stories-one", EncodeList<StoryItemDD>(stories));
    return 0;
}
