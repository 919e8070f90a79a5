#include "ui/rate/RateAppState.h"

#include <chrono>
#include <ctime>

#include "host/platform/Clock.h"
#include "host/platform/Log.h"
#include "host/platform/Prefs.h"

namespace orbilan {

void RateAppState::Enabled() {
    if (stateRead_) return;
    log_.Info("Has player pred rated APP");
    stateRateApp_ = prefs_.GetInt(RATED_APP_KEY, NOT_ASKED);
    stateRead_ = true;
    if (stateRateApp_ == NOT_ASKED) {
        log_.Info("Has to rate app in a minute");
        elapsedTime_ = ASK_AFTER_SECONDS;
    }
}

bool RateAppState::Tick(double deltaSeconds, bool popUpOpen) {
    if (!stateRead_ || stateRateApp_ != NOT_ASKED) return false;
    elapsedTime_ -= deltaSeconds;
    return elapsedTime_ < 0.0 && !popUpOpen;
}

void RateAppState::PromptOpened() {
    stateRateApp_ = ASKED_THIS_RUN;
    prefs_.Save();
}

void RateAppState::PromptClosed() {
    stateRateApp_ = NEVER_ASK;
    prefs_.SetInt(RATED_APP_KEY, NEVER_ASK);
    StampNow();
    prefs_.Save();
}

void RateAppState::SavePreferences() {
    if (!stateRead_) return;
    if (prefs_.HasKey(RATED_APP_KEY)) {
        prefs_.SetInt(RATED_APP_KEY, stateRateApp_);
    } else {
        // The first save of an installation.
        prefs_.SetInt(RATED_APP_KEY, NEVER_ASK);
        StampNow();
    }
    prefs_.Save();
}

void RateAppState::StampNow() { prefs_.SetString(SYS_STRING_KEY, std::to_string(LocalDateTimeCode(clock_))); }

int64_t RateAppState::LocalDateTimeCode(const host::IClock& clock) {
    using namespace std::chrono;
    const auto now = clock.Now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The local wall-clock reading, counted as if it were UTC.
    const int64_t localSeconds = static_cast<int64_t>(timegm(&local));
    const int64_t micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1'000'000;
    return localSeconds * 1'000'000 + (micros < 0 ? micros + 1'000'000 : micros);
}

void RateStars::ClickStar(int id) {
    if (id == 0 && startsValue_ == 1) id = -1;
    startsValue_ = id + 1;
}

}  // namespace orbilan
