#pragma once

#include "ui/shell/NextBodyBehaviour.h"

namespace orbilan {

// Screens of features still to come: a title, a back arrow and a notice.

void RegisterPlaceholderScreens(host::ControllerRegistry& registry);

// Back pops the screen at once, without the closing animation.
class ImmediateBackController : public NextBodyBehaviour {
public:
    void ClickBackImage() override;
};

class DeletedTaggedPostController : public ImmediateBackController {};
class ILikeButDontFollowController : public ImmediateBackController {};
class UserWhoHaveLikedYouController : public ImmediateBackController {};

// Ignores the back key; its back arrow closes it with the animation.
class UsersWhoHaveDeletedLikesController : public NextBodyBehaviour {
public:
    void OnBackKey() override {}
};

}  // namespace orbilan
