#pragma once

#include <string>
#include <string_view>

#include "host/scene/Behaviour.h"
#include "host/scene/Event.h"
#include "host/scene/Input.h"

namespace host {

class Text;

enum class ContentType { Standard, Password, IntegerNumber };

// A one-line (or multi-line) text field: tap to focus, type, backspace, Enter or a tap elsewhere ends editing.
// `textComponent` shows the text (masked for passwords), `placeholder` shows while the text is empty.
class InputField : public Behaviour, public IPointerClickHandler {
public:
    Text* textComponent = nullptr;
    Text* placeholder = nullptr;
    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;  // code points; 0 = no limit
    bool multiLine = false;
    bool interactable = true;
    std::string maskCharacter = "*";
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& GetText() const { return text_; }
    // Fires onValueChanged when the text changes; the caret goes to the end.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    // Switchable at run time (show/hide password); the shown text follows at once.
    void SetContentType(ContentType type);
    // What textComponent shows: the text, or one mask per code point.
    std::string DisplayText() const;

    size_t CaretPosition() const { return caret_; }  // byte offset, always on a code point boundary
    void SetCaretPosition(size_t byteOffset);

    bool IsFocused() const;
    void Activate();
    // Ends editing: onEndEdit with the text.
    void Deactivate();

    // Editing at the caret, as typing does.
    void Type(std::string_view utf8);
    void Backspace();
    void DeleteForward();
    void HandleKey(input::KeyCode key);

    bool IsRaycastTarget() const override { return true; }
    void OnPointerClick(const PointerEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Scene;
    void Changed();
    void RefreshDisplay();
    // The part of `utf8` the field takes when it already holds `count` code points.
    std::string Accept(std::string_view utf8, size_t count) const;

    std::string text_;
    size_t caret_ = 0;
};

}  // namespace host
