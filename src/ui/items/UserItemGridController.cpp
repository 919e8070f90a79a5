/*
 * Takes one account row through its set-up and keeps the progress in the bound UserItemData, so a
 * reused row can carry on where that entry stopped. Bind shows what the entry holds; a fresh entry
 * then goes through ResolveFullName, LoadPicture and Complete, which enables the tap and asks for
 * the story picture. Answers arrive in callbacks that first check, through StillBound, that the
 * row still shows the entry they were requested for.
 */
#include "ui/items/UserItemGridController.h"

#include <utility>

#include "host/platform/Log.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/Text.h"

namespace orbilan {

void UserItemGridController::Awake() {
    // A row bound before the scene woke it has taken its template's look already.
    if (awoken_) return;
    // The template's look has to be saved before ShowData first overwrites it; rows fall back to
    // it when an entry has no picture or count.
    if (profileImage) templatePicture_ = profileImage->sprite;
    if (storyThumbnail) {
        templateStory_ = storyThumbnail->sprite;
        templateStoryShown_ = storyThumbnail->GetElement().ActiveSelf();
    }
    if (countText) templateCount_ = countText->GetText();
    awoken_ = true;
}

void UserItemGridController::SetData(FollowerPtr follower, bool isNew, std::shared_ptr<host::Sprite> storyImage,
                                     std::optional<std::string> count) {
    // Unbinding comes first because data_ may point at own_, which is about to be overwritten.
    Unbind();
    own_ = UserItemData{};
    own_.follower = std::move(follower);
    own_.isNew = isNew;
    own_.storyImage = std::move(storyImage);
    own_.count = std::move(count);
    // The row owns this entry, so it also makes the token that Bind expects; the next SetData
    // replaces it.
    ownAlive_ = std::make_shared<const int>(0);
    Bind(own_, ownAlive_);
}

// The row keeps a plain pointer to the entry, so the caller must leave it in place for as long as
// the alive token lasts.
void UserItemGridController::Bind(UserItemData& data, std::weak_ptr<const void> alive) {
    Unbind();
    if (!awoken_) Awake();
    data_ = &data;
    dataAlive_ = std::move(alive);
    ++generation_;
    ShowData();
    switch (data.stage) {
        case UserItemData::Stage::Failed:
            break;
        case UserItemData::Stage::Complete:
            // The set-up is done, but ShowData has just put the template's picture back, so the
            // pictures are loaded again without completing a second time.
            LoadPicture(false);
            LoadStoryPicture();
            break;
        case UserItemData::Stage::Fresh:
            ResolveFullName();
            break;
    }
}

// Dropping the tickets gives up the open requests, and the new generation makes StillBound refuse
// a callback that comes anyway. Bind raises the generation once more, which is harmless as it is
// only compared for equality.
void UserItemGridController::Unbind() {
    nameTicket_ = FullNames::Ticket();
    pictureTicket_ = host::PictureTicket();
    storyTicket_ = host::PictureTicket();
    data_ = nullptr;
    dataAlive_.reset();
    ++generation_;
}

void UserItemGridController::OnDestroy() { Unbind(); }

bool UserItemGridController::StillBound(uint64_t generation) const {
    return data_ && generation == generation_ && !dataAlive_.expired();
}

// Everything the row shows comes from the entry, both ways, so a reused element keeps nothing of the last one.
void UserItemGridController::ShowData() {
    const UserItemData& data = *data_;
    const bool complete = data.stage == UserItemData::Stage::Complete;
    if (button) button->SetActive(complete);
    if (isNewImage) isNewImage->SetActive(data.isNew);
    if (fullNameText) fullNameText->SetText(data.fullName.value_or(""));
    if (userNameText) userNameText->SetText(data.follower->Username.value_or(""));
    if (profileImage) profileImage->sprite = templatePicture_;
    ShowExtras(complete);
}

// The story picture and the count belong to the end of the set-up.
void UserItemGridController::ShowExtras(bool shown) {
    const UserItemData& data = *data_;
    if (storyThumbnail) {
        const bool hasStory = shown && data.storyImage;
        storyThumbnail->sprite = hasStory ? data.storyImage : templateStory_;
        // A template that shows its thumbnail keeps it visible without a story picture; otherwise
        // the element is hidden.
        storyThumbnail->GetElement().SetActive(hasStory || templateStoryShown_);
    }
    if (countText) countText->SetText(shown && data.count && !data.count->empty() ? *data.count : templateCount_);
}

// Leaves a name in the entry, so a row unbound while its picture was loading goes straight to the
// picture when bound again. Without a name source the record's own name is taken, empty if it has
// none.
void UserItemGridController::ResolveFullName() {
    UserItemData& data = *data_;
    if (!data.fullName && context && context->fullNames) {
        static const FollowerList none;
        data.fullName = context->fullNames->Known(*data.follower, context->followers ? *context->followers : none,
                                                  context->followings ? *context->followings : none);
    } else if (!data.fullName) {
        data.fullName = data.follower->FullName.value_or("");
    }
    if (data.fullName) {
        if (fullNameText) fullNameText->SetText(*data.fullName);
        LoadPicture(true);
        return;
    }
    const uint64_t generation = generation_;
    std::weak_ptr<const void> life = LifeToken();
    // Reaching this point means that Known found nothing, so context and fullNames are both set.
    nameTicket_ = context->fullNames->Fetch(*data.follower, [this, generation, life](std::optional<std::string> name) {
        // The life token is tested first, because StillBound reads members of the row, which may
        // be gone by now.
        if (life.expired() || !StillBound(generation)) return;
        if (!name) {
            Fail("the profile of " + data_->follower->Username.value_or("") + " could not be fetched");
            return;
        }
        data_->fullName = std::move(name);
        if (fullNameText) fullNameText->SetText(*data_->fullName);
        LoadPicture(true);
    });
}

// The flag is true during the first set-up, where the row becomes tappable only after the picture
// request has ended, and false when a finished entry is shown again.
void UserItemGridController::LoadPicture(bool completesSetUp) {
    const std::string url = data_->follower->ProfilePicUrl.value_or("");
    if (url.empty() || !context || !context->pictures) {
        // With no picture to wait for, the set-up finishes within this call.
        if (completesSetUp) Complete();
        return;
    }
    const uint64_t generation = generation_;
    pictureTicket_ = context->pictures->Load(url, [this, generation, completesSetUp, url](const host::PictureResult& r) {
        // The ticket goes with the binding and the row, so this row still shows the entry it asked for.
        if (!StillBound(generation)) return;
        if (r.sprite && profileImage) profileImage->sprite = r.sprite;
        // A picture that failed leaves the template's and a warning; the row stays usable.
        if (r.error && context->log) context->log->Warning("Account row: no picture for " + url);
        if (completesSetUp) Complete();
    });
}

void UserItemGridController::Complete() {
    // The stage is stored before the story picture is requested, since that callback shows the
    // picture only for a complete entry.
    data_->stage = UserItemData::Stage::Complete;
    ShowExtras(true);
    if (button) button->SetActive(true);
    LoadStoryPicture();
}

// A thumbnail that fails leaves the row as it is: the picture is no part of the set-up.
void UserItemGridController::LoadStoryPicture() {
    // A picture already in the entry is not requested again; the callback below stores its sprite
    // there, so a later binding finds it.
    if (data_->storyImage || !data_->storyPictureUrl || data_->storyPictureUrl->empty() || !context ||
        !context->pictures) {
        return;
    }
    const uint64_t generation = generation_;
    storyTicket_ = context->pictures->Load(*data_->storyPictureUrl, [this, generation](const host::PictureResult& r) {
        if (!StillBound(generation) || !r.sprite) return;
        data_->storyImage = r.sprite;
        ShowExtras(data_->stage == UserItemData::Stage::Complete);
    });
}

// The button stays hidden, as ShowData left it, and the stored stage makes later bindings of this
// entry stop after ShowData.
void UserItemGridController::Fail(const std::string& why) {
    data_->stage = UserItemData::Stage::Failed;
    if (context && context->log) context->log->Warning("Account row: " + why);
}

// The stage is checked here as well as through the button, so a click on an unbound or unfinished
// row does nothing.
void UserItemGridController::ClickUser() {
    if (!data_ || data_->stage != UserItemData::Stage::Complete || !context || !context->openUser) return;
    context->openUser(data_->follower->Username.value_or(""));
}

}  // namespace orbilan
