#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace host {

// One template file, parsed and composed once, instantiated by TemplateLoader.
struct Template {
    std::string path;  // resource path without extension ("UIPrefabs/ItemsGrid/UserItemGrid")
    // The tree the builder makes: instances, slots, parameters and theme values already put in place.
    nlohmann::json root;
    // As written, without "params": what an instance composes again with its own parameter values.
    nlohmann::json source;
    // The parameters an instance may set, with their defaults (an object; empty when none are declared).
    nlohmann::json params = nlohmann::json::object();
};

// How controllers keep an item template they instantiate later (a row, a tile).
using TemplateRef = std::shared_ptr<const Template>;

}  // namespace host
