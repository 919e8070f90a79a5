#pragma once

#include "service/exceptions/FailureCause.h"

namespace orbilan {

// The service no longer knows the two-factor attempt (it expired or was replaced): the sign-in starts again.
class TwoFactorExpired : public ServiceFailure {
public:
    TwoFactorExpired() : ServiceFailure(FailureCause::TwoFactorNeeded, "The two-factor sign-in attempt has expired") {}
};

}  // namespace orbilan
