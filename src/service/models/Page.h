#pragma once

#include <string>
#include <vector>

namespace orbilan {

// One page of results; an empty endCursor means there is no further page.
template <class T>
struct Page {
    std::string endCursor;
    std::vector<T> list;
};

}  // namespace orbilan
