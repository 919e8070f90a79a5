#pragma once

#include <string>

#include "host/scene/Behaviour.h"

namespace orbilan {

class LocalizationManager;

// Fills the Text of its element with the text of `key` once the LocalizationManager on an ancestor (the app's
// root element) is ready, then switches itself off, so each element is looked up once. Texts on screen keep
// their language until their screen is rebuilt.
class LocalizedText : public host::Behaviour {
public:
    std::string key;  // set on the template

    void Update(double deltaSeconds) override;

private:
    LocalizationManager* manager_ = nullptr;
};

}  // namespace orbilan
