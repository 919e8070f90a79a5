#pragma once

#include <string>
#include <vector>

#include "host/scene/Behaviour.h"
#include "host/scene/Event.h"
#include "host/scene/Input.h"

namespace host {

class Text;

// A choice among options. A tap opens the list over everything (a blocker behind it closes it); tapping an
// option selects it. `captionText` shows the selected option.
class Dropdown : public Behaviour, public IPointerClickHandler {
public:
    std::vector<std::string> options;
    Text* captionText = nullptr;
    bool interactable = true;
    float itemHeight = 60.0f;
    float itemFontSize = 28.0f;
    Event<int> onValueChanged;

    int Value() const { return value_; }
    // Clamped to the options; fires onValueChanged when it changes.
    void SetValue(int value);
    void SetValueWithoutNotify(int value);
    void SetOptions(std::vector<std::string> newOptions);
    void RefreshShownValue();

    bool IsExpanded() const { return list_ != nullptr; }
    void Show();
    void Hide();
    // The open list (a child of the canvas) with one child "Item <i>" per option, or null.
    Element* List() const { return list_; }

    bool IsRaycastTarget() const override { return true; }
    void OnPointerClick(const PointerEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    int value_ = 0;
    Element* list_ = nullptr;
    Element* blocker_ = nullptr;
};

}  // namespace host
