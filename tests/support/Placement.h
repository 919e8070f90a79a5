#pragma once

#include <string>

#include "host/scene/Element.h"

namespace host::testing {

// A new child placed by its top-left corner, in canvas units from the parent's top left with y downwards: how
// the scenes that tests and benchmarks build by hand lay themselves out.
inline Element& PlaceTopLeft(Element& parent, const std::string& name, float x, float y, float w, float h) {
    Element& e = parent.AddChild(name);
    e.Rect().anchorMin = e.Rect().anchorMax = {0, 1};
    e.Rect().pivot = {0, 1};
    e.Rect().anchoredPosition = {x, -y};
    e.Rect().sizeDelta = {w, h};
    return e;
}

}  // namespace host::testing
