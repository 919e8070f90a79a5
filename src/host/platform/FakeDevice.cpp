#include "host/platform/FakeDevice.h"

namespace host {

// Applies the same check as the real device, so a test sees a bad address refused.
bool FakeDevice::OpenUrl(const std::string& url) {
    if (!IsOpenableUrl(url)) return false;
    openedUrls_.push_back(url);
    return true;
}

}  // namespace host
