#pragma once

#include "service/exceptions/InstagramException.h"

namespace orbilan {

// The account asked for does not exist.
class InstagramNotFoundException : public InstagramException {
public:
    using InstagramException::InstagramException;
};

}  // namespace orbilan
