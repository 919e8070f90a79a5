/*
 * Keeps a UTF-8 string with a caret counted in bytes and shows it through a separate text
 * component, masked for passwords. Text set by code or typed passes through Accept, which filters
 * by content type and enforces the character limit. Typing and deleting update text_ and caret_
 * first, then call Changed, which refreshes the display before it notifies listeners. The scene
 * holds the focus: Activate asks for it, and disabling the field gives it up.
 */
#include "host/scene/InputField.h"

#include "host/scene/CanvasGroup.h"
#include "host/scene/ComponentProperties.h"
#include "host/scene/Element.h"
#include "host/scene/Scene.h"
#include "host/scene/Text.h"

namespace host {

void InputField::SetText(std::string text) {
    // Accept lets a leading minus through only while the caret is at 0, so the old caret is reset
    // before filtering.
    caret_ = 0;
    text = Accept(text, 0);
    if (text == text_) return;
    text_ = std::move(text);
    caret_ = text_.size();
    Changed();
}

void InputField::SetTextWithoutNotify(std::string text) {
    caret_ = 0;
    text_ = Accept(text, 0);
    caret_ = text_.size();
    RefreshDisplay();
}

void InputField::SetContentType(ContentType type) {
    if (type == contentType) return;
    contentType = type;
    RefreshDisplay();
}

std::string InputField::DisplayText() const {
    if (contentType != ContentType::Password) return text_;
    std::string masked;
    // One mask per code point, not per byte: a two-byte letter gives a single mask.
    for (size_t i = 0; i < Utf8CodePointCount(text_); ++i) masked += maskCharacter;
    return masked;
}

void InputField::SetCaretPosition(size_t byteOffset) {
    // An offset past the end becomes the end. UTF-8 continuation bytes have the form 10xxxxxx, so
    // offset 1 inside a leading two-byte letter steps back to 0, which keeps later edits from
    // splitting it.
    byteOffset = std::min(byteOffset, text_.size());
    // Snap to the start of the code point it falls in.
    while (byteOffset > 0 && byteOffset < text_.size() && (static_cast<unsigned char>(text_[byteOffset]) & 0xC0) == 0x80)
        --byteOffset;
    caret_ = byteOffset;
}

bool InputField::IsFocused() const {
    const Scene* scene = GetScene();
    return scene && scene->FocusedInput() == this;
}

void InputField::Activate() {
    if (!interactable || !IsActiveAndEnabled()) return;
    if (Scene* scene = GetScene()) scene->SetFocus(this);
}

void InputField::Deactivate() {
    if (!IsFocused()) return;
    // IsFocused is true only with a scene, so the pointer is not null here.
    GetScene()->SetFocus(nullptr);
}

// Control characters never enter the text; line breaks only in a multi-line field; digits only for numbers.
std::string InputField::Accept(std::string_view utf8, size_t count) const {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const size_t next = Utf8NextBoundary(utf8, i);
        const char32_t cp = Utf8Decode(utf8, i);
        bool ok = cp >= 0x20 && cp != 0x7F;
        if (cp == '\n') ok = multiLine;
        // Replaces the checks above for numbers: "12-3" becomes "123", as a minus passes only at
        // the start of the input with the caret at 0.
        if (contentType == ContentType::IntegerNumber) ok = (cp >= '0' && cp <= '9') || (cp == '-' && i == 0 && caret_ == 0);
        // count starts with the code points already in the field: with a limit of 5 and 3 present,
        // typing "abcd" inserts "ab". A limit of 0 or less means none.
        if (ok && characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
        if (ok) {
            out.append(utf8.substr(i, next - i));
            ++count;
        }
        i = next;
    }
    return out;
}

void InputField::Type(std::string_view utf8) {
    if (!interactable) return;
    const std::string accepted = Accept(utf8, Utf8CodePointCount(text_));
    if (accepted.empty()) return;
    text_.insert(caret_, accepted);
    caret_ += accepted.size();
    Changed();
}

void InputField::Backspace() {
    if (!interactable || caret_ == 0) return;
    const size_t start = Utf8PreviousBoundary(text_, caret_);
    text_.erase(start, caret_ - start);
    caret_ = start;
    Changed();
}

void InputField::DeleteForward() {
    if (!interactable || caret_ >= text_.size()) return;
    const size_t end = Utf8NextBoundary(text_, caret_);
    text_.erase(caret_, end - caret_);
    // The caret stays put, since the removed bytes lay after it.
    Changed();
}

void InputField::HandleKey(input::KeyCode key) {
    switch (key) {
        case input::KeyCode::Backspace: Backspace(); break;
        case input::KeyCode::Delete: DeleteForward(); break;
        case input::KeyCode::Left: caret_ = Utf8PreviousBoundary(text_, caret_); break;
        case input::KeyCode::Right: caret_ = Utf8NextBoundary(text_, caret_); break;
        case input::KeyCode::Home: caret_ = 0; break;
        case input::KeyCode::End: caret_ = text_.size(); break;
        case input::KeyCode::Enter:
            // The line break goes through Type, so the filter and the limit apply to it too.
            if (multiLine) Type("\n");
            else Deactivate();
            break;
    }
}

void InputField::OnPointerClick(const PointerEventData&) {
    if (IsInteractableInHierarchy(GetElement())) Activate();
}

void InputField::OnEnable() { RefreshDisplay(); }

void InputField::OnDisable() {
    // A hidden field cannot keep the keyboard.
    Deactivate();
}

void InputField::Changed() {
    RefreshDisplay();
    onValueChanged.Invoke(text_);
}

void InputField::RefreshDisplay() {
    if (textComponent) textComponent->text = DisplayText();
    if (placeholder) placeholder->GetElement().SetActive(text_.empty());
}

void DescribeInputField(std::vector<BuiltinComponentType>& list) {
    list.push_back({"InputField", [](Element& e, PropertyReader& p) {
                        auto& c = e.AddComponent<InputField>();
                        p.Ref("textComponent", c.textComponent);
                        p.Ref("placeholder", c.placeholder);
                        p.Enum<ContentType>("contentType", c.contentType,
                                            {{"Standard", ContentType::Standard},
                                             {"Password", ContentType::Password},
                                             {"IntegerNumber", ContentType::IntegerNumber}});
                        p.Value("characterLimit", c.characterLimit);
                        p.Value("multiLine", c.multiLine);
                        p.Value("interactable", c.interactable);
                        std::string text;
                        // Put off until the elements exist, because the setter writes to
                        // textComponent and placeholder.
                        if (p.Value("text", text)) p.AfterBind([&c, text] { c.SetTextWithoutNotify(text); });
                    }});
}

}  // namespace host
