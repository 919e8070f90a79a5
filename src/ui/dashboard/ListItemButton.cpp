/*
 * Draws one dashboard entry's badge and count and routes its tap to a screen. The calls that read
 * or change the point go through Resolve first, so they work before or after Awake. The number is
 * also kept in value_, apart from the drawn text, because 0 is drawn as nothing and would
 * otherwise look the same as a count never set.
 */
#include "ui/dashboard/ListItemButton.h"

#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/Text.h"
#include "ui/shell/CanvasController.h"
#include "ui/util/UtilTools.h"

namespace orbilan {

namespace {

constexpr const char* ACTIVE_STORY_UI = "ActiveStoryUI";
constexpr const char* TOAST_UI = "ToastUI";
const host::Color HIDDEN_TEXT{0.5f, 0.5f, 0.5f, 1.0f};

const std::string EMPTY;

void PaintPoint(host::Image* image, host::Text* text, bool shown) {
    if (image) image->SetAlpha(shown ? 1.0f : 0.0f);
    if (text) text->color = shown ? host::Color::White() : HIDDEN_TEXT;
}

}  // namespace

void ListItemButton::Resolve() const {
    if (resolved) return;
    // Set before the lookup, so an entry without the point element is searched once and then keeps
    // null pointers, which the other methods test.
    resolved = true;
    if (host::Element* point = GetElement().Find(POINT_IMAGE)) {
        pointImage = point->GetComponent<host::Image>();
        pointText = point->GetComponentInChildren<host::Text>();
    }
    PaintPoint(pointImage, pointText, false);
    if (pointText) pointText->SetText("");
}

void ListItemButton::Awake() { Resolve(); }

void ListItemButton::ShowPoint(bool value) {
    Resolve();
    PaintPoint(pointImage, pointText, value);
}

bool ListItemButton::PointIsVisible() const {
    Resolve();
    // Exact comparison works because PaintPoint writes only 1 or 0.
    return pointImage && pointImage->Alpha() == 1.0f;
}

void ListItemButton::SetPointValue(std::int32_t value) {
    Resolve();
    if (pointText) pointText->SetText(value == 0 ? std::string{} : UtilTools::IntToStrigChar3(value));
    value_ = value;
}

std::optional<std::string> ListItemButton::DescribeCount(const std::string& caption) const {
    if (!value_) return std::nullopt;
    return caption + ": " + (*value_ == 0 ? std::string("0") : GetPointText());
}

const std::string& ListItemButton::GetPointText() const {
    Resolve();
    return pointText ? pointText->GetText() : EMPTY;
}

void ListItemButton::Click(const std::string& name) {
    CanvasController& canvas = CanvasController::Of(*this);
    // Tests the drawn text, so a count of 0 and one never set both open the toast.
    if (name == ACTIVE_STORY_UI && GetPointText().empty()) {
        canvas.OpenPopUp(TOAST_UI);
        return;
    }
    canvas.PushNextBodyUI(name);
}

void ListItemButton::Open() {
    if (!opens.empty()) Click(opens);
}

}  // namespace orbilan
