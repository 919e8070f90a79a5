#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/scene/Element.h"
#include "host/templates/ControllerRegistry.h"
#include "host/templates/Template.h"
#include "host/templates/Theme.h"

namespace host {

struct Sprite;

// Loads templates by resource path ("UIPrefabs/Bodies/AnalysisUI" is <resources>/UIPrefabs/Bodies/AnalysisUI.json)
// and instantiates them: the whole tree is built and bound outside the scene, then attached in one step, so
// controllers see their fields set in Awake. Anything missing throws TemplateError naming the template.
class TemplateLoader {
public:
    using SpriteLoader = std::function<std::shared_ptr<Sprite>(const std::string& resourcePath)>;

    TemplateLoader(std::filesystem::path resourceDir, const ControllerRegistry& registry);

    // Parsed once and cached. Paths are relative to the resources folder: no absolute paths, no "..".
    TemplateRef Load(std::string_view resourcePath);
    Element& Instantiate(std::string_view resourcePath, Element& parent, std::string name);
    Element& Instantiate(const Template& tmpl, Element& parent, std::string name);
    // The bound tree, not attached anywhere.
    std::unique_ptr<Element> Build(const Template& tmpl, std::string name);

    // The values "@name" stands for. Attach it before the first Load: composed templates are cached.
    void SetTheme(std::shared_ptr<const Theme> theme) { theme_ = std::move(theme); }
    const Theme* GetTheme() const { return theme_.get(); }
    // Sprites named in templates; without a loader they are refused.
    void SetSpriteLoader(SpriteLoader loader) { spriteLoader_ = std::move(loader); }
    const std::filesystem::path& ResourceDir() const { return resourceDir_; }

private:
    friend class TemplateBuild;
    std::filesystem::path resourceDir_;
    const ControllerRegistry& registry_;
    SpriteLoader spriteLoader_;
    std::shared_ptr<const Theme> theme_;
    // Templates being composed right now, to refuse one that instances itself.
    std::vector<std::string> composing_;
    std::map<std::string, TemplateRef, std::less<>> cache_;
};

}  // namespace host
