#pragma once

#include <cstddef>
#include <vector>

#include "service/models/Media.h"

namespace host {
class RecyclingListView;
}

namespace orbilan {

// A profile's posts as rows of thumbnails in a recycling list: the posts are the screen's data, the rows and
// their cells are reused as the list scrolls. A row template holds COLUMNS cells (ImagePostController).
class PostGrid {
public:
    static constexpr size_t COLUMNS = 3;

    // Binds the list's rows to these posts; the list lives as long as the screen that holds both.
    void Attach(host::RecyclingListView& list);
    void Append(const Media& post);
    void Append(const std::vector<Media>& posts);
    const std::vector<Media>& Posts() const { return posts_; }
    size_t Count() const { return posts_.size(); }

private:
    void Grow();

    host::RecyclingListView* list_ = nullptr;
    std::vector<Media> posts_;
};

}  // namespace orbilan
