#pragma once

#include <string>
#include <vector>

#include "host/platform/Device.h"

namespace host {

// A device for tests: the values are set by the test, quits and opened addresses are recorded, and the test
// sends the notices itself with NotifyPause / NotifyQuit.
class FakeDevice final : public IDevice {
public:
    ScreenSize screenSize{1080, 1920};
    std::string systemLanguage = "en";
    std::string packageIdentifier{DEFAULT_PACKAGE_IDENTIFIER};

    ScreenSize GetScreenSize() const override { return screenSize; }
    std::string SystemLanguage() const override { return systemLanguage; }
    void Quit() override { ++quitRequests_; }
    bool OpenUrl(const std::string& url) override;
    std::string PackageIdentifier() const override { return packageIdentifier; }

    int QuitRequests() const { return quitRequests_; }
    // Addresses that OpenUrl would have opened, in order; refused ones are not listed.
    const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }

private:
    int quitRequests_ = 0;
    std::vector<std::string> openedUrls_;
};

}  // namespace host
