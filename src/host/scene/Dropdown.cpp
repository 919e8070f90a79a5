/*
 * Shows the current option in a caption and, while open, builds a list of tappable rows under the
 * scene root. Value changes go through SetValueWithoutNotify, which clamps the index and refreshes
 * the caption; SetValue adds the event. list_ doubles as the open flag: Show sets it along with
 * blocker_, and Hide clears both after asking the root's children to be destroyed.
 */
#include "host/scene/Dropdown.h"

#include <algorithm>

#include "host/scene/CanvasGroup.h"
#include "host/scene/ClickEvents.h"
#include "host/scene/ComponentProperties.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/Scene.h"
#include "host/scene/Text.h"

namespace host {

void Dropdown::SetValueWithoutNotify(int value) {
    // With 3 options a value of 7 becomes 2 and -1 becomes 0. The empty case is split off because
    // clamp needs an upper bound that is not below the lower one.
    value_ = options.empty() ? 0 : std::clamp(value, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
}

void Dropdown::SetValue(int value) {
    const int before = value_;
    SetValueWithoutNotify(value);
    // Compared after clamping, so asking for 7 while the last of 3 options is selected raises no
    // event.
    if (value_ != before) onValueChanged.Invoke(value_);
}

void Dropdown::SetOptions(std::vector<std::string> newOptions) {
    options = std::move(newOptions);
    SetValueWithoutNotify(value_);
}

void Dropdown::RefreshShownValue() {
    if (!captionText) return;
    captionText->text = value_ >= 0 && value_ < static_cast<int>(options.size()) ? options[static_cast<size_t>(value_)] : "";
}

void Dropdown::Show() {
    Scene* scene = GetScene();
    if (!scene || list_ || options.empty()) return;
    Element& root = scene->Root();
    // Behind the list, over everything else: a tap outside the list closes it and reaches nothing.
    blocker_ = &root.AddChild("Blocker");
    blocker_->Rect().Stretch();
    blocker_->AddComponent<Image>().color = Color::Clear();
    blocker_->AddComponent<ClickEvents>().onPointerClick.AddListener([this] { Hide(); });

    const Rect own = GetElement().WorldRect();
    list_ = &root.AddChild("Dropdown List");
    RectTransform& r = list_->Rect();
    // Anchored to the root's bottom left with the pivot at the list's own top left, so the list
    // hangs from this element's lower edge: with that edge at y 500 and 3 rows of 60, it spans 320
    // to 500.
    r.anchorMin = r.anchorMax = {0.0f, 0.0f};
    r.pivot = {0.0f, 1.0f};
    r.anchoredPosition = {own.x, own.y};
    r.sizeDelta = {own.width, itemHeight * static_cast<float>(options.size())};
    list_->AddComponent<Image>().color = Color::White();
    for (size_t i = 0; i < options.size(); ++i) {
        Element& item = list_->AddChild("Item " + std::to_string(i));
        RectTransform& ir = item.Rect();
        ir.anchorMin = {0.0f, 1.0f};
        ir.anchorMax = {1.0f, 1.0f};
        ir.pivot = {0.5f, 1.0f};
        ir.anchoredPosition = {0.0f, -itemHeight * static_cast<float>(i)};
        ir.sizeDelta = {0.0f, itemHeight};
        item.AddComponent<Image>().color = static_cast<int>(i) == value_ ? Color{0.85f, 0.85f, 0.85f, 1} : Color::White();
        const int index = static_cast<int>(i);
        item.AddComponent<ClickEvents>().onPointerClick.AddListener([this, index] {
            // Destroy is deferred inside a scene, so this row outlasts the call. Closing first
            // means listeners of onValueChanged already see the dropdown collapsed.
            Hide();
            SetValue(index);
        });
        Element& label = item.AddChild("Item Label");
        label.Rect().Stretch();
        label.Rect().SetOffsetMin({16.0f, 0.0f});
        auto& text = label.AddComponent<Text>();
        text.text = options[i];
        text.fontSize = itemFontSize;
        text.color = Color::Black();
        text.alignment = TextAnchor::MiddleLeft;
    }
}

void Dropdown::Hide() {
    // The list lives under the canvas, not under us, so it may already be gone (the scene tearing down).
    if (Scene* scene = GetScene()) {
        // list_ and blocker_ are only compared with the root's present children, not dereferenced,
        // so they may point to elements that are gone.
        for (const auto& child : scene->Root().Children()) {
            if (child.get() == list_ || child.get() == blocker_) child->Destroy();
        }
    }
    list_ = nullptr;
    blocker_ = nullptr;
}

void Dropdown::OnPointerClick(const PointerEventData&) {
    if (!interactable || !IsInteractableInHierarchy(GetElement())) return;
    if (IsExpanded()) Hide();
    else Show();
}

void Dropdown::OnEnable() { RefreshShownValue(); }

void Dropdown::OnDisable() { Hide(); }

void DescribeDropdown(std::vector<BuiltinComponentType>& list) {
    list.push_back({"Dropdown", [](Element& e, PropertyReader& p) {
                        auto& c = e.AddComponent<Dropdown>();
                        p.Value("options", c.options);
                        p.Ref("captionText", c.captionText);
                        p.Value("interactable", c.interactable);
                        p.Value("itemHeight", c.itemHeight);
                        int value = 0;
                        if (p.Value("value", value))
                            p.AfterBind([&c, value] { c.SetValueWithoutNotify(value); });
                    }});
}

}  // namespace host
