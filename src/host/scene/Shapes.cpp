#include "host/scene/Shapes.h"

#include <atomic>

namespace host {

namespace {
// Versions are unique across components, so two charts that swap places never look like the same drawing.
uint64_t NextVersion() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

void Shapes::Clear() {
    lines_.clear();
    areas_.clear();
    boxes_.clear();
    version_ = NextVersion();
}

void Shapes::AddLine(Line line) {
    lines_.push_back(std::move(line));
    version_ = NextVersion();
}

void Shapes::AddArea(Area area) {
    areas_.push_back(std::move(area));
    version_ = NextVersion();
}

void Shapes::AddBox(Box box) {
    boxes_.push_back(box);
    version_ = NextVersion();
}

}  // namespace host
