#pragma once

#include <cstdint>
#include <string>

namespace host {
class IClock;
class Log;
class Prefs;
}  // namespace host

namespace orbilan {

// When to ask the user to rate the app, and what is kept of it in the preferences. One per app run, shared by
// the "RateApp" component that decides and the "RatePopUp" that asks. Main thread only.
//
// stateRateApp: 0 not asked yet, 1 never ask again, 2 asked in this app run. The stored value is read when the
// component is first enabled (after the first completed analysis run); a run asks only when it read 0 or
// nothing. Saving before that read would store a state the run never had, so it writes nothing.
class RateAppState {
public:
    static constexpr const char* RATED_APP_KEY = "ratedApp";
    static constexpr const char* SYS_STRING_KEY = "sysString";
    static constexpr double ASK_AFTER_SECONDS = 150.0;
    enum : int { NOT_ASKED = 0, NEVER_ASK = 1, ASKED_THIS_RUN = 2 };

    RateAppState(host::Prefs& prefs, host::Log& log, const host::IClock& clock)
        : prefs_(prefs), log_(log), clock_(clock) {}

    // The component went from off to on. Only the first time in an app run reads the stored state: the
    // analysis switches the component on after every run, and a later read would undo what this run did.
    void Enabled();
    // Frame time passes; true when the prompt should open now (the timer ran out and no pop-up is open).
    bool Tick(double deltaSeconds, bool popUpOpen);
    // The prompt opened: asked in this run.
    void PromptOpened();
    // The prompt was closed: never ask again, kept at once so an app killed afterwards does not ask again.
    void PromptClosed();
    // On going to the background and on quitting.
    void SavePreferences();

    int stateRateApp() const { return stateRateApp_; }
    bool StateRead() const { return stateRead_; }
    double ElapsedTime() const { return elapsedTime_; }

    // The local date and time as one 64-bit number: microseconds since 1970-01-01 00:00 on the local clock.
    static int64_t LocalDateTimeCode(const host::IClock& clock);

private:
    void StampNow();

    host::Prefs& prefs_;
    host::Log& log_;
    const host::IClock& clock_;
    int stateRateApp_ = NOT_ASKED;
    bool stateRead_ = false;
    double elapsedTime_ = 0.0;
};

// The stars of the prompt: how many are selected and what the rate button leads to.
class RateStars {
public:
    static constexpr int STAR_COUNT = 5;
    // id from 0 for the first star. Tapping the first star while it alone is selected turns it off.
    void ClickStar(int id);
    bool IsOn(int star) const { return star < startsValue_; }
    int StartsValue() const { return startsValue_; }
    // Four or five stars lead to the store, fewer to the other panel.
    bool IsGoodRate() const { return startsValue_ >= 4; }

private:
    int startsValue_ = 0;
};

}  // namespace orbilan
