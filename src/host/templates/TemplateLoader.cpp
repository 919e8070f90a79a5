/*
 * Reads template files and builds element trees from them. Load parses a file, has
 * TemplateComposer resolve it and caches the result; the composer calls Load again for the
 * templates it instances, and composing_ catches cycles. Build hands a composed template to a
 * TemplateBuild, which works in two passes: the first creates elements and components and queues
 * steps in binds_, the second runs those steps in order, when paths can be resolved against the
 * full tree. Problems found in a template are reported as TemplateError with the node's path.
 * Instantiate then puts the finished tree under its parent.
 */
#include "host/templates/TemplateLoader.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "host/scene/Animator.h"
#include "host/scene/Button.h"
#include "host/scene/ClickEvents.h"
#include "host/scene/ComponentProperties.h"
#include "host/scene/Dropdown.h"
#include "host/scene/InputField.h"
#include "host/scene/LayoutGroup.h"
#include "host/scene/ScrollRect.h"
#include "host/templates/TemplateComposer.h"

namespace host {

using nlohmann::json;

namespace {

// Splits at both kinds of slash and refuses empty, "." and ".." parts, as well as a leading slash
// or a colon anywhere.
bool SafeResourcePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\' || path.find(':') != std::string_view::npos)
        return false;
    size_t start = 0;
    // "<=" lets a trailing slash show up as an empty part: for "a/" the second round starts at 2,
    // which is the size, finds an empty part and returns false. For "a" the start moves to 2, past
    // the size of 1, and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

TemplateLoader::TemplateLoader(std::filesystem::path resourceDir, const ControllerRegistry& registry)
    : resourceDir_(std::move(resourceDir)), registry_(registry) {}

TemplateRef TemplateLoader::Load(std::string_view resourcePath) {
    // Templates enter the cache only when finished, so a hit needs no path or cycle check.
    if (auto it = cache_.find(resourcePath); it != cache_.end()) return it->second;
    const std::string name(resourcePath);
    if (!SafeResourcePath(resourcePath))
        throw TemplateError("template \"" + name + "\": not a path inside the resources folder");
    // composing_ holds the templates whose composition is under way, outermost first; without this
    // check a cycle would recurse without end. With A and B in it, a request for A reports the
    // chain "A -> B -> A".
    if (std::find(composing_.begin(), composing_.end(), name) != composing_.end()) {
        std::string chain;
        for (const auto& p : composing_) chain += p + " -> ";
        throw TemplateError("template \"" + name + "\": instances itself (" + chain + name + ")");
    }
    const std::filesystem::path file = resourceDir_ / (name + ".json");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw TemplateError("template \"" + name + "\": file not found: " + file.string());
    auto tmpl = std::make_shared<Template>();
    tmpl->path = name;
    try {
        tmpl->source = json::parse(in);
    } catch (const json::exception& e) {
        // Turned into a TemplateError because the composer catches that type to put the outer
        // template and node in front.
        throw TemplateError("template \"" + name + "\": not valid JSON: " + e.what());
    }
    if (!tmpl->source.is_object()) throw TemplateError("template \"" + name + "\": the root is not a node object");

    composing_.push_back(name);
    // Pops the name on the way out, also when composing throws. A name left behind would make the
    // next load of this template look like a cycle.
    struct Done {
        std::vector<std::string>& stack;
        ~Done() { stack.pop_back(); }
    } done{composing_};
    // Theme values are written into the composed root, so the cached template keeps those of the
    // theme attached at this moment.
    const TemplateComposer composer([this](std::string_view path) { return Load(path); }, theme_.get());
    // The defaults are read first, since the iterator points into source. Then "params" is erased,
    // because the composer refuses that key when it walks the nodes.
    if (auto it = tmpl->source.find("params"); it != tmpl->source.end()) {
        tmpl->params = composer.Defaults(name, *it);
        tmpl->source.erase(it);
    }
    tmpl->root = composer.Compose(*tmpl, tmpl->params);
    // Reached only on success: a template that failed is read from its file again on the next
    // Load.
    cache_.emplace(name, tmpl);
    return tmpl;
}

// One instantiation: builds the elements and components, then binds references and controllers once the
// whole tree exists (a field may point at a node defined after it).
class TemplateBuild {
public:
    TemplateBuild(TemplateLoader& loader, const Template& tmpl) : loader_(loader), tmpl_(tmpl) {}

    std::unique_ptr<Element> Run(std::string name) {
        auto root = std::make_unique<Element>();
        // Set before building starts, because Fail and ResolvePath work from the root.
        root_ = root.get();
        BuildNode(tmpl_.root, *root);
        // Done after BuildNode, so the given name replaces the one written in the template.
        root->SetName(std::move(name));
        // Steps run in the order they were queued: those of a node's components before those of
        // its children. A step must not queue another, since growing the vector would invalidate
        // this loop.
        for (auto& step : binds_) step();
        return root;
    }

private:
    // Gives the field readers lookups relative to one node and adds the node and field to their
    // errors. It lives on the stack for one bind step or one property, so nothing may hold on to
    // it.
    class Context final : public BindContext {
    public:
        Context(TemplateBuild& build, Element& node) : build_(build), node_(node) {}
        // Set before a value is read, so that a failure starts with the field's name. Event steps
        // leave it empty, as their messages name the event themselves.
        std::string field;
        Element& ResolvePath(const std::string& path) override {
            Element* e = node_.Find(path);
            // Lookups stay inside the instance being built.
            if (!e || (e != build_.root_ && !e->IsDescendantOf(*build_.root_))) Fail("no element at path \"" + path + "\"");
            return *e;
        }
        TemplateRef LoadTemplate(const std::string& path) override {
            try {
                // A field may name the very template being built: composing_ covers only instances
                // put in while loading, so this isn't taken for a cycle.
                return build_.loader_.Load(path);
            } catch (const TemplateError& e) {
                Fail(e.what());  // with the outer template and node in front
            }
        }
        std::shared_ptr<Sprite> LoadSprite(const std::string& path) override {
            // A sprite loader is optional until a template names a sprite.
            if (!build_.loader_.spriteLoader_) Fail("sprite \"" + path + "\" but no sprite loader is attached");
            auto sprite = build_.loader_.spriteLoader_(path);
            if (!sprite) Fail("sprite \"" + path + "\" not found");
            return sprite;
        }
        [[noreturn]] void Fail(const std::string& what) override {
            build_.Fail(node_, (field.empty() ? "" : "field \"" + field + "\": ") + what);
        }

    private:
        TemplateBuild& build_;
        Element& node_;
    };

    // The "from" part appears only for nodes written in another template, for example: template
    // "A": node "Header/Back" (from "B"): followed by the message.
    [[noreturn]] void Fail(const Element& node, const std::string& what) const {
        const std::string where = &node == root_ ? "(root)" : node.PathFrom(root_);
        std::string from;
        if (auto it = from_.find(&node); it != from_.end() && it->second != tmpl_.path)
            from = " (from \"" + it->second + "\")";
        throw TemplateError("template \"" + tmpl_.path + "\": node \"" + where + "\"" + from + ": " + what);
    }

    // ---- Values ----
    template <class T>
    T Get(const Element& node, const json& v, const char* key) const {
        // A failed conversion becomes a TemplateError that names the node. Numbers do convert
        // between kinds: 2.5 read as an int gives 2.
        try {
            return v.get<T>();
        } catch (const json::exception&) {
            Fail(node, std::string("property \"") + key + "\" has a value of the wrong type");
        }
    }
    Vector2 Vec(const Element& node, const json& v, const char* key) const {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            Fail(node, std::string("property \"") + key + "\" expects [x, y]");
        return {v[0].get<float>(), v[1].get<float>()};
    }
    Color Col(const Element& node, const json& v, const char* key) const {
        Color c;
        if (!v.is_string() || !Color::FromHex(v.get<std::string>(), c))
            Fail(node, std::string("property \"") + key + "\" expects \"#RRGGBB\" or \"#RRGGBBAA\"");
        return c;
    }
    template <class E>
    E Enum(const Element& node, const json& v, const char* key,
           std::initializer_list<std::pair<const char*, E>> names) const {
        // A value that isn't a string falls through to the same error as an unknown name, and the
        // message lists the accepted ones.
        if (v.is_string())
            for (const auto& [n, e] : names)
                if (v.get<std::string>() == n) return e;
        std::string list;
        for (const auto& [n, e] : names) list += std::string(list.empty() ? "" : ", ") + n;
        Fail(node, std::string("property \"") + key + "\" expects one of " + list);
    }
    // ---- Nodes ----
    void BuildNode(const json& node, Element& e) {
        if (!node.is_object()) Fail(e, "a node must be an object");
        for (const auto& [key, value] : node.items()) {
            // The name is set in a pass of its own, so that errors about the other keys can show
            // it in the node's path.
            if (key == "name") e.SetName(Get<std::string>(e, value, "name"));
        }
        for (const auto& [key, value] : node.items()) {
            // Children and components have their own steps below, and "slot" matters only while
            // composing.
            if (key == "name" || key == "children" || key == "components" || key == "slot") continue;
            if (key == "$from") {
                if (value != tmpl_.path) from_[&e] = Get<std::string>(e, value, "$from");
            } else if (key == "template") Fail(e, "\"template\" is composed when the template is loaded, not here");
            else if (key == "active") e.SetActive(Get<bool>(e, value, "active"));
            else if (key == "rect") ApplyRect(e, value);
            else Fail(e, "unknown node key \"" + key + "\"");
        }
        // Components come before children, so while a component is built the nodes below it don't
        // exist yet. Lookups of other nodes are therefore queued in binds_.
        if (auto it = node.find("components"); it != node.end()) {
            if (!it->is_array()) Fail(e, "\"components\" must be an array");
            for (const auto& c : *it) AddComponent(e, c);
        }
        if (auto it = node.find("children"); it != node.end()) {
            if (!it->is_array()) Fail(e, "\"children\" must be an array");
            // The child joins the tree before it is filled, which lets Fail work out its path from
            // the root.
            for (const auto& child : *it) BuildNode(child, e.AddChild({}));
        }
    }

    void ApplyRect(Element& e, const json& r) {
        if (!r.is_object()) Fail(e, "\"rect\" must be an object");
        RectTransform& t = e.Rect();
        // Anchors and size first; offsets last, since they are derived from the rest.
        static const char* ORDER[] = {"stretch", "anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta",
                                      "offsetMin", "offsetMax"};
        // Checked separately, because the loop below looks up the known keys and would pass over a
        // misspelt one in silence.
        for (const auto& [key, value] : r.items()) {
            bool known = false;
            for (const char* k : ORDER) known = known || key == k;
            if (!known) Fail(e, "unknown rect key \"" + key + "\"");
        }
        // The order comes from the list and not from the JSON object, which by default yields its
        // keys sorted: there "offsetMin" would come before "sizeDelta", and "stretch" last.
        for (const char* key : ORDER) {
            auto it = r.find(key);
            if (it == r.end()) continue;
            const std::string k = key;
            if (k == "stretch") {
                // A value of false changes nothing. Keys later in the list override what Stretch
                // sets, so a template can stretch a node and then adjust one anchor.
                if (Get<bool>(e, *it, key)) t.Stretch();
            } else if (k == "anchorMin") t.anchorMin = Vec(e, *it, key);
            else if (k == "anchorMax") t.anchorMax = Vec(e, *it, key);
            else if (k == "pivot") t.pivot = Vec(e, *it, key);
            else if (k == "anchoredPosition") t.anchoredPosition = Vec(e, *it, key);
            else if (k == "sizeDelta") t.sizeDelta = Vec(e, *it, key);
            else if (k == "offsetMin") t.SetOffsetMin(Vec(e, *it, key));
            else if (k == "offsetMax") t.SetOffsetMax(Vec(e, *it, key));
        }
    }

    // ---- Components ----
    using Props = std::vector<std::pair<std::string, const json*>>;

    void AddComponent(Element& e, const json& c) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            Fail(e, "a component needs a \"type\"");
        const std::string type = c["type"].get<std::string>();
        // The entries point into the template's JSON and aren't copies, so they are good only as
        // long as the template is.
        Props props;
        for (const auto& [key, value] : c.items())
            if (key != "type") props.emplace_back(key, &value);
        // Built-in types are tried first, so a controller registered under the same name as one of
        // them wouldn't be reached.
        if (BuildBuiltin(e, type, props)) return;
        if (const ControllerType* controller = loader_.registry_.Find(type)) {
            BuildController(e, *controller, c);
            return;
        }
        Fail(e, "unknown component type \"" + type + "\"");
    }

    // Each property is taken by exactly one setter; what is left over is a typo in the template.
    class JsonProperties final : public PropertyReader {
    public:
        // used takes its size from the member, because the parameter of the same name has been
        // moved from by then. For that, props has to stay declared before used.
        JsonProperties(TemplateBuild& build, Element& e, const std::string& type, Props props)
            : build(build), e(e), type(type), props(std::move(props)), used(this->props.size(), false) {}

        TemplateBuild& build;
        Element& e;
        const std::string& type;
        Props props;
        std::vector<bool> used;

        // Null means that the template leaves the property out. Asking for a property marks it as
        // used, which is what Finish goes by.
        const json* Take(const char* key) {
            for (size_t i = 0; i < props.size(); ++i) {
                if (props[i].first == key) {
                    used[i] = true;
                    return props[i].second;
                }
            }
            return nullptr;
        }
        // Leaves out untouched when the property is absent, so the value the caller had there
        // stays. The result tells whether the template gave one.
        template <class T>
        bool Read(const char* key, T& out) {
            const json* v = Take(key);
            if (v) out = build.Get<T>(e, *v, key);
            return v != nullptr;
        }
        bool Value(const char* key, bool& out) override { return Read(key, out); }
        bool Value(const char* key, int& out) override { return Read(key, out); }
        bool Value(const char* key, float& out) override { return Read(key, out); }
        bool Value(const char* key, std::string& out) override { return Read(key, out); }
        bool Value(const char* key, std::vector<std::string>& out) override { return Read(key, out); }
        bool Vec(const char* key, Vector2& out) override {
            const json* v = Take(key);
            if (v) out = build.Vec(e, *v, key);
            return v != nullptr;
        }
        bool Col(const char* key, Color& out) override {
            const json* v = Take(key);
            if (v) out = build.Col(e, *v, key);
            return v != nullptr;
        }
        bool Pad(Padding& out) override {
            const json* v = Take("padding");
            if (!v) return false;
            if (!v->is_array() || v->size() != 4)
                build.Fail(e, "property \"padding\" expects [left, right, top, bottom]");
            out = {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(), (*v)[3].get<float>()};
            return true;
        }
        bool SpriteAt(const char* key, std::shared_ptr<Sprite>& out) override {
            const json* v = Take(key);
            if (!v) return false;
            // Read at once and not queued, since a sprite doesn't depend on other nodes of the
            // tree.
            Context ctx(build, e);
            ctx.field = key;
            out = detail::FieldReader<std::shared_ptr<Sprite>>::Read(*v, ctx);
            return true;
        }
        bool RowTemplate(const char* key, std::function<std::unique_ptr<Element>()>& make) override {
            const json* v = Take(key);
            if (!v) return false;
            Context ctx(build, e);
            ctx.field = key;
            const TemplateRef item = detail::FieldReader<TemplateRef>::Read(*v, ctx);
            // "UIPrefabs/ItemsGrid/UserItemGrid" gives "UserItemGrid". Without a slash
            // find_last_of returns npos, and adding 1 wraps it to 0, so the whole path is the
            // name.
            const std::string rowName = item->path.substr(item->path.find_last_of('/') + 1);
            // The function keeps the template alive through item but holds the loader by
            // reference, so the loader must outlive whatever stores the function. Each call builds
            // a new tree with no parent.
            make = [&loader = build.loader_, item, rowName] { return loader.Build(*item, rowName); };
            return true;
        }
        void AnimatorGraph(Animator& animator) override { build.BuildAnimator(*this, animator); }
        // Queued behind the steps added so far, so references the component asked for earlier are
        // set when this one runs.
        void AfterBind(std::function<void()> step) override { build.binds_.push_back(std::move(step)); }
        // Has to come after the component has asked for its properties: until then, the ones it
        // knows still count as unknown.
        void Finish() {
            for (size_t i = 0; i < props.size(); ++i)
                if (!used[i]) build.Fail(e, type + ": unknown property \"" + props[i].first + "\"");
        }

    protected:
        // Gives the position in names: with "A", "B" and "C", the text "B" sets out to 1. Other
        // text, or a value that isn't a string, fails and doesn't return.
        bool EnumIndex(const char* key, size_t& out, const std::vector<const char*>& names) override {
            const json* v = Take(key);
            if (!v) return false;
            if (v->is_string())
                for (size_t i = 0; i < names.size(); ++i)
                    if (v->get<std::string>() == names[i]) {
                        out = i;
                        return true;
                    }
            std::string list;
            for (const char* n : names) list += std::string(list.empty() ? "" : ", ") + n;
            build.Fail(e, std::string("property \"") + key + "\" expects one of " + list);
        }
        bool RefTo(const char* key, std::function<bool(Element&)> assign) override {
            const json* v = Take(key);
            if (!v) return false;
            if (!v->is_string())
                build.Fail(e, std::string("property \"") + key + "\" expects an element path");
            // The target may not exist yet, so the lookup waits. This reader is gone when the step
            // runs, so the step has its own copies of the path and key and refers to the build and
            // the node, not to this object.
            build.binds_.push_back([&build = build, &node = e, path = v->get<std::string>(),
                                    key = std::string(key), assign = std::move(assign)] {
                Context ctx(build, node);
                ctx.field = key;
                Element& target = ctx.ResolvePath(path);
                if (!assign(target)) ctx.Fail("element \"" + path + "\" has no component of the needed type");
            });
            // Says only that the property was given; a path that leads nowhere fails later, in the
            // step.
            return true;
        }
    };

    bool BuildBuiltin(Element& e, const std::string& type, const Props& props) {
        const BuiltinComponentType* builtin = FindBuiltinComponent(type);
        // Returning false sends AddComponent on to the registered controllers.
        if (!builtin) return false;
        JsonProperties p(*this, e, type, props);
        builtin->build(e, p);
        p.Finish();
        return true;
    }

    // Parameters and states are read before transitions, because ReadTransition checks its names
    // against both.
    void BuildAnimator(JsonProperties& p, Animator& a) {
        Element& e = p.e;
        if (const json* params = p.Take("parameters")) {
            if (!params->is_object()) Fail(e, "Animator: \"parameters\" must be an object");
            for (const auto& [name, value] : params->items()) {
                // The JSON kind picks the parameter's type: true declares a bool and 1 an integer,
                // while 1.0 counts as a float and fails.
                if (value.is_boolean()) a.DeclareBool(name, value.get<bool>());
                else if (value.is_number_integer()) a.DeclareInteger(name, value.get<int>());
                else Fail(e, "Animator: parameter \"" + name + "\" must be a bool or an int");
            }
        }
        p.Value("defaultState", a.defaultState);
        if (const json* states = p.Take("states")) {
            if (!states->is_array()) Fail(e, "Animator: \"states\" must be an array");
            for (const auto& s : *states) a.states.push_back(ReadState(e, s));
        }
        if (const json* transitions = p.Take("transitions")) {
            if (!transitions->is_array()) Fail(e, "Animator: \"transitions\" must be an array");
            for (const auto& t : *transitions) a.transitions.push_back(ReadTransition(e, a, t));
        }
    }

    AnimatorState ReadState(Element& e, const json& s) {
        AnimatorState state;
        // at() throws when a required key is missing, and value() supplies a default for an
        // optional one. The catch below turns json errors into a TemplateError; errors from Enum
        // already are one and pass it unchanged.
        try {
            state.name = s.at("name").get<std::string>();
            state.speed = s.value("speed", 1.0f);
            const json& clip = s.at("clip");
            state.clip.name = state.name;
            state.clip.duration = clip.at("duration").get<float>();
            state.clip.loop = clip.value("loop", false);
            for (const auto& t : clip.value("tracks", json::array())) {
                AnimationTrack track;
                track.path = t.value("path", std::string{});
                track.property = Enum<AnimatedProperty>(
                    e, t.at("property"), "property",
                    {{"anchoredPosition.x", AnimatedProperty::AnchoredPositionX},
                     {"anchoredPosition.y", AnimatedProperty::AnchoredPositionY},
                     {"sizeDelta.x", AnimatedProperty::SizeDeltaX}, {"sizeDelta.y", AnimatedProperty::SizeDeltaY},
                     {"anchorMin.x", AnimatedProperty::AnchorMinX}, {"anchorMin.y", AnimatedProperty::AnchorMinY},
                     {"anchorMax.x", AnimatedProperty::AnchorMaxX}, {"anchorMax.y", AnimatedProperty::AnchorMaxY},
                     {"groupAlpha", AnimatedProperty::GroupAlpha}, {"imageAlpha", AnimatedProperty::ImageAlpha},
                     {"active", AnimatedProperty::Active}});
                for (const auto& k : t.at("keys")) track.keys.push_back({k.at(0).get<float>(), k.at(1).get<float>()});
                // The animated nodes may be children not built yet.
                binds_.push_back([this, &e, name = state.name, path = track.path] {
                    if (!e.Find(path)) Fail(e, "Animator: state \"" + name + "\" animates missing path \"" + path + "\"");
                });
                state.clip.tracks.push_back(std::move(track));
            }
            for (const auto& ev : clip.value("events", json::array())) {
                AnimationEvent event;
                event.time = ev.at("time").get<float>();
                event.function = ev.at("function").get<std::string>();
                // Both parameters stay unset when absent, so BindAnimation can tell a missing
                // argument from an empty text or 0.
                if (ev.contains("string")) event.stringParameter = ev["string"].get<std::string>();
                if (ev.contains("int")) event.intParameter = ev["int"].get<int>();
                state.clip.events.push_back(std::move(event));
            }
        } catch (const json::exception& ex) {
            Fail(e, std::string("Animator: a state is malformed: ") + ex.what());
        }
        return state;
    }

    AnimatorTransition ReadTransition(Element& e, const Animator& a, const json& t) {
        AnimatorTransition tr;
        try {
            tr.from = t.value("from", std::string{});
            tr.to = t.at("to").get<std::string>();
            for (const auto& c : t.value("conditions", json::array())) {
                AnimatorCondition cond;
                cond.parameter = c.at("parameter").get<std::string>();
                cond.mode = Enum<AnimatorCondition::Mode>(
                    e, c.at("mode"), "mode",
                    {{"If", AnimatorCondition::Mode::If}, {"IfNot", AnimatorCondition::Mode::IfNot},
                     {"Equals", AnimatorCondition::Mode::Equals}, {"NotEqual", AnimatorCondition::Mode::NotEqual},
                     {"Greater", AnimatorCondition::Mode::Greater}, {"Less", AnimatorCondition::Mode::Less}});
                cond.threshold = c.value("threshold", 0);
                if (!a.HasParameter(cond.parameter)) Fail(e, "Animator: unknown parameter \"" + cond.parameter + "\"");
                tr.conditions.push_back(std::move(cond));
            }
        } catch (const json::exception& ex) {
            Fail(e, std::string("Animator: a transition is malformed: ") + ex.what());
        }
        auto known = [&a](const std::string& name) {
            for (const auto& s : a.states)
                if (s.name == name) return true;
            return false;
        };
        // An omitted "from" is read as an empty string and isn't looked up, while "to" has to name
        // a state of this animator.
        if (!known(tr.to) || (!tr.from.empty() && !known(tr.from)))
            Fail(e, "Animator: a transition names a missing state (\"" + tr.from + "\" -> \"" + tr.to + "\")");
        return tr;
    }

    // ---- Controllers ----
    void BuildController(Element& e, const ControllerType& type, const json& c) {
        auto owned = type.create();
        // The reference is taken before the move, which leaves owned empty. From then on the
        // element owns the controller, and the steps below rely on it staying there.
        Behaviour& controller = *owned;
        e.AttachComponent(std::move(owned));
        for (const auto& [key, value] : c.items()) {
            if (key != "type" && key != "fields" && key != "events")
                Fail(e, type.name + ": unknown key \"" + key + "\" (fields go in \"fields\")");
        }
        if (auto it = c.find("fields"); it != c.end()) {
            if (!it->is_object()) Fail(e, type.name + ": \"fields\" must be an object");
            for (const auto& [name, value] : it->items()) {
                // A wrong field name fails here, in the first pass. The value is checked only when
                // the step runs, since it may be a path to a node that isn't built yet.
                auto field = type.fields.find(name);
                if (field == type.fields.end()) Fail(e, "no field \"" + name + "\" on " + type.name);
                binds_.push_back([this, &e, &controller, bind = field->second, name = name, value = value] {
                    Context ctx(*this, e);
                    ctx.field = name;
                    bind(controller, value, ctx);
                });
            }
        }
        if (auto it = c.find("events"); it != c.end()) {
            if (!it->is_array()) Fail(e, type.name + ": \"events\" must be an array");
            for (const auto& ev : *it) BindEvent(e, type, controller, ev);
        }
        // Queued last, so the callback finds this controller's own fields set and its events
        // attached. Controllers further down the tree bind theirs after it.
        if (type.bound) {
            binds_.push_back([this, &e, &type, &controller] {
                // Controller code may throw other exception types, so they are turned into a
                // TemplateError that gives the node's place.
                try {
                    type.bound(controller);
                } catch (const std::exception& ex) {
                    Fail(e, type.name + ": " + ex.what());
                }
            });
        }
    }

    // The reference leads into the type's method map, so the entry has to stay in place until the
    // bind steps have run.
    const ControllerType::Method& MethodOf(Element& e, const ControllerType& type, const std::string& name) const {
        auto it = type.methods.find(name);
        if (it == type.methods.end()) Fail(e, "no method \"" + name + "\" on " + type.name);
        return it->second;
    }

    // Calls a method of the controller, unless the controller is gone by then.
    static std::function<void(const EventArg&)> Caller(Behaviour& controller, const ControllerType::Method& m) {
        // Listeners stay on elements after the build is over, so this one takes a copy of the
        // method and depends on neither the build nor the registry. Once the token can't be
        // locked, a call does nothing.
        return [token = controller.LifeToken(), &controller, call = m.call](const EventArg& arg) {
            if (token.lock()) call(controller, arg);
        };
    }

    void BindEvent(Element& e, const ControllerType& type, Behaviour& controller, const json& ev) {
        if (!ev.is_object() || !ev.contains("on") || !ev["on"].is_string())
            Fail(e, type.name + ": an event needs \"on\"");
        const std::string on = ev["on"].get<std::string>();
        const std::string path = ev.value("element", std::string{});
        EventArg bound;
        if (auto a = ev.find("arg"); a != ev.end()) {
            if (a->is_string()) bound.text = a->get<std::string>();
            else if (a->is_number_integer()) {
                // An int also sets the text, so 7 serves Int and String methods alike. The string
                // "7" sets only the text and gives an Int method no number.
                bound.number = a->get<int>();
                bound.text = std::to_string(*bound.number);
            } else Fail(e, type.name + ": an event's \"arg\" must be a string or an int");
        }
        const bool hasMethod = ev.contains("method");
        // Clip events name their own functions, so only "animation" may leave "method" out. The
        // pointer is then null, and that branch below doesn't use it.
        if (on != "animation" && !hasMethod) Fail(e, type.name + ": event \"" + on + "\" needs a \"method\"");
        const ControllerType::Method* method =
            hasMethod ? &MethodOf(e, type, ev["method"].get<std::string>()) : nullptr;

        // The event's form and method name are checked above; the element is looked up in the
        // step, when the whole tree exists. Text and argument are copied, since the locals are
        // gone by then.
        binds_.push_back([this, &e, &type, &controller, on, path, bound, method] {
            Context ctx(*this, e);
            Element& target = ctx.ResolvePath(path);
            // The parameter is what the event itself supplies. An Int method needs its number from
            // there or from the bound argument; without this check it would be called with 0.
            auto need = [&](MethodArg arg) {
                if (method->arg == MethodArg::Int && !bound.number && arg != MethodArg::Int)
                    ctx.Fail("event \"" + on + "\" at \"" + path + "\" gives no int for its method");
            };
            if (on == "click") {
                need(MethodArg::None);
                // A click brings no text of its own, so a String method depends on the bound
                // argument. An int will do, as it was given a text form above.
                if (method->arg == MethodArg::String && !bound.text)
                    ctx.Fail("event \"click\" at \"" + path + "\" gives no text for its method");
                auto call = [fn = Caller(controller, *method), bound] { fn(bound); };
                // On an element with both components, the Button gets the listener.
                if (auto* b = target.GetComponent<Button>()) b->onClick.AddListener(call);
                else if (auto* c = target.GetComponent<ClickEvents>()) c->onPointerClick.AddListener(call);
                else ctx.Fail("event \"click\": element \"" + path + "\" has no Button or ClickEvents");
            } else if (on == "valueChanged" || on == "endEdit") {
                if (auto* field = target.GetComponent<InputField>()) {
                    need(MethodArg::String);
                    auto call = [fn = Caller(controller, *method), bound](const std::string& text) {
                        // The bound argument wins over the field's text: with "arg": "x" a String
                        // method gets "x" whatever was typed.
                        EventArg arg = bound;
                        if (!arg.text) arg.text = text;
                        fn(arg);
                    };
                    (on == "valueChanged" ? field->onValueChanged : field->onEndEdit).AddListener(call);
                } else if (auto* dropdown = target.GetComponent<Dropdown>(); dropdown && on == "valueChanged") {
                    auto call = [fn = Caller(controller, *method), bound](int value) {
                        // Choosing value 2 with no bound argument gives number 2 and text "2".
                        // With "arg": 5 the method gets 5 or "5" whatever was chosen.
                        EventArg arg = bound;
                        if (!arg.number) arg.number = value;
                        if (!arg.text) arg.text = std::to_string(value);
                        fn(arg);
                    };
                    dropdown->onValueChanged.AddListener(call);
                } else {
                    // Also reached for "endEdit" on a Dropdown, which is bound for "valueChanged"
                    // only.
                    ctx.Fail("event \"" + on + "\": element \"" + path + "\" has no InputField or Dropdown");
                }
            } else if (on == "pageChanged") {
                auto* snap = target.GetComponent<ScrollSnapRect>();
                if (!snap) ctx.Fail("event \"pageChanged\": element \"" + path + "\" has no ScrollSnapRect");
                snap->onPageChanged.AddListener([fn = Caller(controller, *method), bound](int page) {
                    // Each call fills a fresh copy, so the number of one page doesn't stay behind
                    // for the next. Page 3 with no bound int calls the method with number 3.
                    EventArg arg = bound;
                    if (!arg.number) arg.number = page;
                    fn(arg);
                });
            } else if (on == "animation") {
                BindAnimation(ctx, type, controller, target, path);
            } else {
                ctx.Fail("unknown event \"" + on + "\"");
            }
        });
    }

    // Every event function of the animator's clips must be a method of the controller: checked now.
    void BindAnimation(Context& ctx, const ControllerType& type, Behaviour& controller, Element& target,
                       const std::string& path) {
        auto* animator = target.GetComponent<Animator>();
        if (!animator) ctx.Fail("event \"animation\": element \"" + path + "\" has no Animator");
        std::map<std::string, std::function<void(const EventArg&)>> calls;
        // The states were filled in while the components were built, so the clips the template
        // gives this animator are there to be checked.
        for (const auto& state : animator->states) {
            for (const auto& ev : state.clip.events) {
                auto it = type.methods.find(ev.function);
                if (it == type.methods.end())
                    ctx.Fail("animation \"" + state.name + "\" calls \"" + ev.function + "\", no method of " + type.name);
                // A function used by several clips gets one entry, since emplace keeps the first;
                // the callers would be the same.
                calls.emplace(ev.function, Caller(controller, it->second));
            }
        }
        animator->onAnimationEvent.AddListener([calls = std::move(calls)](const AnimationEvent& ev) {
            auto it = calls.find(ev.function);
            // A function with no entry wasn't in the clips at bind time, and its event is ignored.
            if (it == calls.end()) return;
            EventArg arg{ev.stringParameter, ev.intParameter};
            // An int of 3 also gives the text "3" for a String method, while a text set in the
            // clip is kept.
            if (!arg.text && arg.number) arg.text = std::to_string(*arg.number);
            it->second(arg);
        });
    }

    TemplateLoader& loader_;
    const Template& tmpl_;
    Element* root_ = nullptr;
    // Work queued while building and carried out at the end of Run. Many steps hold a pointer to
    // this object, so it has to stay in place until they have run.
    std::vector<std::function<void()>> binds_;
    // The template each node was written in, where it is not this one (an instance's nodes).
    std::map<const Element*, std::string> from_;
};

std::unique_ptr<Element> TemplateLoader::Build(const Template& tmpl, std::string name) {
    // The build object lasts for this call only. The tree it returns belongs to the caller and has
    // no parent yet.
    return TemplateBuild(*this, tmpl).Run(std::move(name));
}

Element& TemplateLoader::Instantiate(const Template& tmpl, Element& parent, std::string name) {
    // The parent adopts the tree only after building and binding are done, so a template that
    // fails leaves it as it was.
    return parent.AdoptChild(Build(tmpl, std::move(name)));
}

Element& TemplateLoader::Instantiate(std::string_view resourcePath, Element& parent, std::string name) {
    // Holds a share of the template until the instance is built, because TemplateBuild keeps only
    // a reference to it.
    const TemplateRef tmpl = Load(resourcePath);
    return Instantiate(*tmpl, parent, std::move(name));
}

}  // namespace host
