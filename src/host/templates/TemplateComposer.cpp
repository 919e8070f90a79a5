/*
 * Rewrites template JSON into plain trees, with instances, parameters and theme names resolved.
 * Compose starts at the root and works down through Node, which hands a node with "template" to
 * Instance and other property values to Value and Named. Instance gets the inner template from the
 * load callback, takes its finished root or composes it again with new values, then lays the
 * instance's own keys on top. The Scope passed along holds the path and parameter values of the
 * template whose text is being read, so names resolve there. Failures inside an inner template are
 * wrapped with the place of the instance.
 */
#include "host/templates/TemplateComposer.h"

#include "host/templates/TemplateError.h"
#include "host/templates/Theme.h"

namespace host {

using nlohmann::json;

namespace {

// Marks a value that a null parameter takes away. Null can't serve for this, because a template
// may write null as a real value, so callers test is_discarded() and drop the key or put null in
// its place.
const json REMOVED = json(json::value_t::discarded);

// A child's path for messages; an instance that keeps its template's root name shows the template.
std::string Join(const std::string& where, const json& child) {
    // Under "Header", a nameless child with "template": "Row" gives "Header/<Row>".
    std::string name = "?";
    if (child.is_object() && child.contains("name") && child["name"].is_string())
        name = child["name"].get<std::string>();
    else if (child.is_object() && child.contains("template") && child["template"].is_string())
        name = "<" + child["template"].get<std::string>() + ">";
    return where.empty() ? name : where + "/" + name;
}

// Searches depth first, the node itself before its children, so of two slots with the same name
// the earlier one is found. The pointer leads into the given tree and is good only until an array
// on its way grows.
json* FindSlot(json& node, const std::string& slot) {
    if (auto it = node.find("slot"); it != node.end() && *it == slot) return &node;
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (json& child : *it)
            if (json* found = FindSlot(child, slot)) return found;
    return nullptr;
}

}  // namespace

void TemplateComposer::Fail(const Scope& scope, const std::string& where, const std::string& what) {
    throw TemplateError("template \"" + scope.path + "\": node \"" + (where.empty() ? "(root)" : where) + "\": " + what);
}

json TemplateComposer::Compose(const Template& tmpl, const json& paramValues) const {
    return Node(tmpl.source, Scope{tmpl.path, paramValues}, "");
}

json TemplateComposer::Defaults(const std::string& path, const json& declared) const {
    static const json NONE = json::object();
    // Scope keeps references, so the empty object has to outlive it. With no values in it, a
    // default written as "$other" fails in Named.
    const Scope scope{path, NONE};
    if (!declared.is_object()) Fail(scope, "", "\"params\" must be an object of names and default values");
    json out = json::object();
    for (const auto& [key, value] : declared.items()) {
        json v = Value(value, scope, "");
        out[key] = v.is_discarded() ? json(nullptr) : std::move(v);
    }
    return out;
}

json TemplateComposer::Node(const json& node, const Scope& scope, const std::string& where) const {
    if (!node.is_object()) Fail(scope, where, "a node must be an object");
    if (node.contains("template")) return Instance(node, scope, where);
    // Without this check the keys would be copied as properties and rejected only when the tree is
    // built.
    for (const char* key : {"with", "slots"})
        if (node.contains(key)) Fail(scope, where, std::string("\"") + key + "\" belongs to a node with \"template\"");
    // TemplateLoader::Load takes "params" off the root before composing, so one found here sits on
    // a nested node.
    if (node.contains("params")) Fail(scope, where, "\"params\" are declared on a template's root only");
    json out = json::object();
    for (const auto& [key, value] : node.items()) {
        // Children may be instances, so they go through Node below; Value would copy their
        // "template" as plain data.
        if (key == "children") continue;
        json v = Value(value, scope, where);
        if (!v.is_discarded()) out[key] = std::move(v);
    }
    out["$from"] = scope.path;
    if (auto it = node.find("children"); it != node.end()) {
        if (!it->is_array()) Fail(scope, where, "\"children\" must be an array");
        json& children = out["children"] = json::array();
        for (const json& child : *it) children.push_back(Node(child, scope, Join(where, child)));
    }
    return out;
}

json TemplateComposer::Instance(const json& node, const Scope& scope, const std::string& where) const {
    const json& path = node["template"];
    if (!path.is_string()) Fail(scope, where, "\"template\" expects a template path");
    const std::string name = path.get<std::string>();
    json with = json::object();
    if (auto it = node.find("with"); it != node.end()) {
        if (!it->is_object()) Fail(scope, where, "\"with\" must be an object");
        // Resolved in the outer scope. A "$name" whose value is null drops the key, so the inner
        // default applies, while a literal null stays and overrides it.
        with = Value(*it, scope, where);
    }

    TemplateRef inner;
    try {
        inner = load_(name);
    } catch (const TemplateError& e) {
        Fail(scope, where, e.what());
    }
    for (const auto& [key, value] : with.items())
        if (!inner->params.contains(key)) Fail(scope, where, "template \"" + name + "\" has no parameter \"" + key + "\"");
    json out;
    // The loader has already composed root with the defaults, so a copy is enough.
    if (with.empty()) {
        out = inner->root;
    } else {
        // With defaults {"a": 1, "b": 2} and "with" {"b": 5}, the inner template is composed with
        // a = 1 and b = 5.
        json values = inner->params;
        values.update(with);
        try {
            out = Compose(*inner, values);
        } catch (const TemplateError& e) {
            Fail(scope, where, e.what());
        }
    }

    for (const auto& [key, value] : node.items()) {
        if (key == "template" || key == "with") continue;
        if (key == "name" || key == "active" || key == "slot") {
            json v = Value(value, scope, where);
            if (!v.is_discarded()) out[key] = std::move(v);
        } else if (key == "rect") {
            // Key by key: an instance that moves the part keeps the part's anchors and size.
            if (!value.is_object()) Fail(scope, where, "\"rect\" must be an object");
            json& rect = out["rect"];
            if (!rect.is_object()) rect = json::object();
            rect.update(Value(value, scope, where));
        } else if (key == "components") {
            if (!value.is_array()) Fail(scope, where, "\"components\" must be an array");
            json& components = out["components"];
            if (!components.is_array()) components = json::array();
            for (const json& c : value) components.push_back(Value(c, scope, where));
        } else if (key == "children") {
            if (!value.is_array()) Fail(scope, where, "\"children\" must be an array");
            json& children = out["children"];
            if (!children.is_array()) children = json::array();
            for (const json& child : value) children.push_back(Node(child, scope, Join(where, child)));
        } else if (key == "slots") {
            if (!value.is_object()) Fail(scope, where, "\"slots\" must be an object of node arrays");
            for (const auto& [slotName, nodes] : value.items()) {
                json* slot = FindSlot(out, slotName);
                if (!slot) Fail(scope, where, "template \"" + name + "\" has no slot \"" + slotName + "\"");
                if (!nodes.is_array()) Fail(scope, where, "slot \"" + slotName + "\" expects an array of nodes");
                json& children = (*slot)["children"];
                if (!children.is_array()) children = json::array();
                // Composed in this scope, not the inner one: "$name" in slot content means a
                // parameter of the template that wrote the instance. The nodes go after what the
                // slot already holds.
                for (const json& child : nodes) children.push_back(Node(child, scope, Join(where, child)));
            }
        } else {
            Fail(scope, where, "unknown key \"" + key + "\" on an instance of \"" + name + "\"");
        }
    }
    return out;
}

json TemplateComposer::Value(const json& value, const Scope& scope, const std::string& where) const {
    if (value.is_string()) return Named(value.get<std::string>(), scope, where);
    if (value.is_array()) {
        json out = json::array();
        for (const json& item : value) {
            json v = Value(item, scope, where);
            // An array keeps its length: [1, "$x", 3] with x null gives [1, null, 3], so later
            // items hold their positions. An object drops the key instead.
            out.push_back(v.is_discarded() ? json(nullptr) : std::move(v));
        }
        return out;
    }
    if (value.is_object()) {
        json out = json::object();
        for (const auto& [key, item] : value.items()) {
            json v = Value(item, scope, where);
            if (!v.is_discarded()) out[key] = std::move(v);
        }
        return out;
    }
    return value;
}

json TemplateComposer::Named(const std::string& text, const Scope& scope, const std::string& where) const {
    // A lone "$" or "@" has no name after it and stays literal text.
    if (text.size() < 2) return text;
    if (text[0] == '$') {
        if (text[1] == '$') return text.substr(1);
        const std::string name = text.substr(1);
        auto it = scope.values.find(name);
        if (it == scope.values.end()) Fail(scope, where, "no parameter \"" + name + "\" in this template's \"params\"");
        // Values arrive resolved: defaults when the template was loaded, "with" in the instancing template.
        return it->is_null() ? REMOVED : *it;
    }
    if (text[0] == '@') {
        if (text[1] == '@') return text.substr(1);
        const std::string name = text.substr(1);
        const json* v = theme_ ? theme_->Find(name) : nullptr;
        if (!v) Fail(scope, where, "no theme value \"" + name + "\"" + (theme_ ? "" : " (no theme is attached)"));
        // Copied as it stands: text starting with "$" or "@" inside a theme value isn't resolved
        // again.
        return *v;
    }
    return text;
}

}  // namespace host
