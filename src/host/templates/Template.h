#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace host {

// One parsed template file: a tree of nodes, instantiated by TemplateLoader.
struct Template {
    std::string path;  // resource path without extension ("UIPrefabs/ItemsGrid/UserItemGrid")
    nlohmann::json root;
};

// How controllers keep an item template they instantiate later (a row, a tile).
using TemplateRef = std::shared_ptr<const Template>;

}  // namespace host
