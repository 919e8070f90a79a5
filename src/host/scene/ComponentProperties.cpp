/*
 * Finds a built-in component type by name with a linear search through a table that the Describe
 * functions fill.
 */
#include "host/scene/ComponentProperties.h"

namespace host {

const BuiltinComponentType* FindBuiltinComponent(const std::string& name) {
    // Filled on the first call and not changed afterwards, so returned pointers into it stay
    // valid.
    static const std::vector<BuiltinComponentType> types = [] {
        std::vector<BuiltinComponentType> list;
        DescribeImage(list);
        DescribeText(list);
        DescribeButtons(list);
        DescribeScrollRects(list);
        DescribeRecyclingListView(list);
        DescribeInputField(list);
        DescribeDropdown(list);
        DescribeAnimator(list);
        DescribeSlideTransition(list);
        DescribeLayoutGroups(list);
        return list;
    }();
    for (const auto& type : types)
        if (name == type.name) return &type;
    return nullptr;
}

}  // namespace host
