#pragma once

#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

#include "host/scene/Element.h"
#include "host/scene/Input.h"
#include "host/scene/TextMeasurer.h"

namespace host {

class Behaviour;
class InputField;

// The canvas and its element tree, with the frame's stages the engine (or a test) calls in order:
//   DispatchInput(events)  touches, back, text and wheel of this frame
//   Update(dt)             Start of new behaviours, then Update of every active one
//   Layout()               layout groups with something to place again, deepest first
//   EndFrame()             deferred destruction
// The canvas is CANVAS_WIDTH units wide; its height follows the screen's aspect.
class Scene {
public:
    static constexpr float CANVAS_WIDTH = 600.0f;
    static constexpr float DEFAULT_DPI = 160.0f;

    Scene(int screenWidthPixels, int screenHeightPixels, float dpi = DEFAULT_DPI);
    // Destroys the whole tree with its OnDisable and OnDestroy calls.
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The canvas element; its rectangle is always the whole canvas.
    Element& Root() { return *root_; }
    const Element& Root() const { return *root_; }

    // ---- Screen and canvas ----
    void SetScreenSize(int widthPixels, int heightPixels);
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    float CanvasHeight() const { return CANVAS_WIDTH * static_cast<float>(screenHeight_) / static_cast<float>(screenWidth_); }
    Rect CanvasRect() const { return {0.0f, 0.0f, CANVAS_WIDTH, CanvasHeight()}; }
    // Canvas units per pixel.
    float CanvasScale() const { return CANVAS_WIDTH / static_cast<float>(screenWidth_); }
    // A window position (top-left origin, y down) in canvas units (bottom-left origin, y up).
    Vector2 PixelsToCanvas(Vector2 windowPixels) const;
    float Dpi() const { return dpi_; }
    void SetDpi(float dpi) { dpi_ = dpi > 0.0f ? dpi : DEFAULT_DPI; }
    // Pixels a touch must move before it counts as a drag: DRAG_THRESHOLD_DP scaled by density.
    float DragThresholdPixels() const;

    // ---- Frame stages ----
    void DispatchInput(std::span<const InputEvent> events);
    void Update(double deltaSeconds);
    void Layout();
    void EndFrame();
    void NotifyPause(bool paused);
    void NotifyQuit();

    // ---- This frame's input, for code that reads touches directly ----
    const TouchState& FirstTouch() const { return touch_; }
    bool BackPressed() const { return backPressed_; }
    // The topmost element under a canvas point that takes touches, or null. A non-interactable CanvasGroup
    // swallows the point: the result is then null too, see HitTestDetailed.
    Element* HitTest(Vector2 canvasPoint) const;
    struct Hit {
        Element* element = nullptr;  // topmost raycast target under the point
        bool blocked = false;        // it sits inside a non-interactable group
    };
    Hit HitTestDetailed(Vector2 canvasPoint) const;

    // ---- Focus ----
    InputField* FocusedInput() const { return focused_; }
    // Ends editing on the previous field (its onEndEdit) and focuses the new one (null = none).
    void SetFocus(InputField* field);

    // ---- Text ----
    const ITextMeasurer& TextMeasurer() const { return measurer_ ? *measurer_ : fallbackMeasurer_; }
    // The renderer attaches its own; null returns to the fallback. Not owned.
    void SetTextMeasurer(const ITextMeasurer* measurer) { measurer_ = measurer; }

    // ---- Destruction ----
    // Called by Element::Destroy.
    void QueueDestroy(Element& element);
    size_t PendingDestroyCount() const { return pendingDestroy_.size(); }

private:
    friend class Element;
    friend class Behaviour;
    void Register(Behaviour& b) { live_.insert(&b); }
    void Unregister(Behaviour& b);
    // An element's subtree leaves the scene: drop every reference the scene keeps into it.
    void ForgetSubtree(Element& element);
    bool IsLive(const Behaviour* b) const { return live_.contains(b); }

    void PointerDown(Vector2 windowPixels);
    void PointerMove(Vector2 windowPixels);
    void PointerUp(Vector2 windowPixels);
    void Wheel(const input::Wheel& wheel);
    void SetTouch(TouchPhase phase, Vector2 windowPixels);
    void DestroyNow(Element& element);
    // A behaviour's last notices (OnDisable, then OnDestroy if it woke); none of its routines resumes after.
    void Retire(Behaviour& b);
    void CollectBehaviours(Element& element, std::vector<Behaviour*>& out) const;
    void LayoutRecursive(Element& element);
    void CollectAll(Element& element, std::vector<Behaviour*>& out) const;
    bool HitRecursive(const Element& element, const Rect& rect, Vector2 point, bool blocked, const Rect* clip,
                      Hit& hit) const;

    int screenWidth_;
    int screenHeight_;
    float dpi_;
    std::unique_ptr<Element> root_;
    std::unordered_set<const Behaviour*> live_;
    std::vector<Element*> pendingDestroy_;
    const ITextMeasurer* measurer_ = nullptr;
    FallbackTextMeasurer fallbackMeasurer_;
    InputField* focused_ = nullptr;

    // Touch tracking across frames.
    TouchState touch_;
    bool backPressed_ = false;
    bool pressActive_ = false;
    bool dragging_ = false;
    Vector2 pressPixels_{};
    Vector2 lastCanvas_{};
    PointerEventData pointer_{};
    Element* pressTarget_ = nullptr;       // raycast target the touch began on
    bool pressStoppedGlide_ = false;       // the touch stopped a gliding scroll view: it is no tap
    Element* dragTarget_ = nullptr;        // element holding the drag handler
    bool destroyingAll_ = false;
};

}  // namespace host
