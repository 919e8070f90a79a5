#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/templates/Template.h"

namespace host {

class Theme;

// Turns a template as written into the tree the builder makes:
// - a node with "template" is an instance of that template: its "name" and "active" replace the instanced
//   root's, its "rect" keys replace the same keys of the root's rect, its "components" and "children" are
//   added after the root's, "with" sets the
//   instanced template's parameters and "slots" fills the instanced template's named slots;
// - "$name" as a whole value is the parameter `name` of the template being composed (a null value leaves the
//   property out), "@name" a value of the theme; "$$" and "@@" start a literal "$" or "@".
// Every node keeps "$from", the template it was written in, so errors can name it through instances.
class TemplateComposer {
public:
    using LoadFn = std::function<TemplateRef(std::string_view path)>;

    TemplateComposer(LoadFn load, const Theme* theme) : load_(std::move(load)), theme_(theme) {}

    // Throws TemplateError naming the template and the node, through every instance on the way.
    nlohmann::json Compose(const Template& tmpl, const nlohmann::json& paramValues) const;

    // A template's declared parameters with their defaults resolved (theme values); "$" names none.
    nlohmann::json Defaults(const std::string& path, const nlohmann::json& declared) const;

private:
    struct Scope {
        const std::string& path;
        const nlohmann::json& values;
    };

    nlohmann::json Node(const nlohmann::json& node, const Scope& scope, const std::string& where) const;
    nlohmann::json Instance(const nlohmann::json& node, const Scope& scope, const std::string& where) const;
    nlohmann::json Value(const nlohmann::json& value, const Scope& scope, const std::string& where) const;
    nlohmann::json Named(const std::string& text, const Scope& scope, const std::string& where) const;
    [[noreturn]] static void Fail(const Scope& scope, const std::string& where, const std::string& what);

    LoadFn load_;
    const Theme* theme_;
};

}  // namespace host
