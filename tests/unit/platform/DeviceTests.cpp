/*
 * Covers what a device tells the app: the system language, which addresses may be opened, and the
 * pause and quit notices. The language functions are pure and run on tables, while the SDL device
 * gets hand-made events and hooks in place of a browser and a frame loop. Notices reach a handler
 * only while its NoticeSubscription is held, so the tests keep subscriptions in local variables
 * and end them on purpose. The fake device goes through the same address table as the SDL one, so
 * that tests built on it see the same refusals.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "TestSupport.h"
#include "host/platform/FakeDevice.h"
#include "host/platform/SdlDevice.h"

namespace host {
namespace {

TEST(DeviceTest, LanguageFromLocaleNames) {
    struct Case {
        const char* locale;
        const char* language;
    };
    // The expected language is the part before the first separator, in lower case: "FR" gives "fr"
    // and "tr_TR@euro" gives "tr". Two and three letters pass, one letter does not, and a digit as
    // in "de1" spoils the name. "C" and "POSIX" name no language, so they give an empty string.
    const Case cases[] = {
        {"de_DE.UTF-8", "de"}, {"pt_BR", "pt"},  {"pt-BR", "pt"}, {"tr_TR@euro", "tr"}, {"FR", "fr"},
        {"en.UTF-8", "en"},    {"fil_PH", "fil"}, {"C", ""},       {"C.UTF-8", ""},      {"POSIX", ""},
        {"", ""},              {"d", ""},         {"../x", ""},    {"de1_DE", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageFromLocale(c.locale), c.language) << "locale: " << c.locale;
}

TEST(DeviceTest, LanguageFromEnvironmentOrder) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        const char* language;
    };
    // A value that yields no language does not end the search: with LC_ALL set to "C", LANG still
    // decides. From the colon-separated LANGUAGE list "pt_BR:en" the first entry is taken.
    const Case cases[] = {
        {"LANG alone", {{"LANG", "de_DE.UTF-8"}}, "de"},
        {"LC_ALL wins", {{"LC_ALL", "es_ES.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "de_DE"}}, "es"},
        {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "it_IT"}, {"LANG", "de_DE"}}, "it"},
        {"C is skipped", {{"LC_ALL", "C"}, {"LANG", "da_DK.UTF-8"}}, "da"},
        {"LANGUAGE list last", {{"LANG", "C.UTF-8"}, {"LANGUAGE", "pt_BR:en"}}, "pt"},
        {"nothing", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LanguageFromEnvironment(testing::FakeEnvironment(c.env)), c.language);
    }
}

TEST(DeviceTest, OnlyWebAddressesAreOpened) {
    struct Case {
        const char* url;
        bool openable;
    };
    const Case cases[] = {
        {"https://play.google.com/store/apps/details?id=com.orbilan.app", true},
        {"HTTP://example.com", true},
        {"http://127.0.0.1:8080/x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"intent://scan/#Intent;end", false},
        {"https://", false},
        {"https:///path", false},
        {"https://a.com/ --flag", false},
        {"https://a.com/\n", false},
        {"-https://a.com", false},
        {"", false},
    };
    std::vector<std::string> opened;
    SdlDevice::Options options;
    // The hook stands in for the browser and records what it is given, which shows that refused
    // addresses never get as far as being opened.
    options.openUrl = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    SdlDevice device(options);
    FakeDevice fake;
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        EXPECT_EQ(device.OpenUrl(c.url), c.openable) << c.url;
        EXPECT_EQ(fake.OpenUrl(c.url), c.openable) << c.url;
        if (c.openable) expected.push_back(c.url);
    }
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(fake.OpenedUrls(), expected);
}

TEST(DeviceTest, SdlEventsBecomeNoticesAndQuitRequests) {
    int quitRequests = 0;
    SdlDevice::Options options;
    options.packageIdentifier = "org.example.test";
    options.headlessScreenSize = {720, 1280};
    options.requestQuit = [&] { ++quitRequests; };
    SdlDevice device(options);
    std::vector<std::string> notices;
    // The returned subscriptions must be kept in variables; a discarded one would end at once and
    // its handler would hear nothing.
    auto pause = device.OnPause([&](bool paused) { notices.push_back(paused ? "pause" : "resume"); });
    auto quit = device.OnQuit([&] { notices.push_back("quit"); });

    auto send = [&](Uint32 type, Uint8 windowEvent = 0) {
        SDL_Event event{};
        event.type = type;
        event.window.event = windowEvent;
        device.HandleEvent(event);
    };
    // Going to the background and being minimised both mean paused, so the device has to remember
    // its state and report only changes.
    send(SDL_APP_WILLENTERBACKGROUND);
    send(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);  // already paused: no second notice
    send(SDL_APP_DIDENTERFOREGROUND);
    send(SDL_QUIT);
    EXPECT_EQ(quitRequests, 1);
    send(SDL_APP_TERMINATING);
    device.NotifyQuit();  // the frame loop's end reports it again: still one notice

    EXPECT_EQ(notices, (std::vector<std::string>{"pause", "resume", "quit"}));
    // SDL_QUIT made the first request; the terminating event and the NotifyQuit call together add
    // just one more.
    EXPECT_EQ(quitRequests, 2);
    EXPECT_EQ(device.GetScreenSize(), (ScreenSize{720, 1280}));
    EXPECT_EQ(device.PackageIdentifier(), "org.example.test");
    // The language depends on the machine that runs the test, so only its length is checked.
    EXPECT_EQ(device.SystemLanguage().size(), 2u);
}

TEST(DeviceTest, SubscriptionsEndWithTheirOwner) {
    FakeDevice device;
    std::vector<std::string> calls;
    // Held by pointer so that the moved-from object can be destroyed in the middle of the test,
    // while the moved-to one is still subscribed.
    auto first = std::make_unique<NoticeSubscription>();
    NoticeSubscription second;
    // The first handler destroys the second subscriber, as a screen closed by a pause would be.
    *first = device.OnPause([&](bool) {
        calls.push_back("first");
        // The second handler was registered when the round began, yet it must be skipped: delivery
        // has to check each subscription just before its call, not work through a fixed copy.
        second.Reset();
    });
    second = device.OnPause([&](bool) { calls.push_back("second"); });
    NoticeSubscription moved = std::move(*first);
    first.reset();  // a moved-from subscription unsubscribes nothing

    device.NotifyPause(true);
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    EXPECT_TRUE(device.IsPaused());

    moved.Reset();
    device.NotifyPause(false);
    // Both subscriptions have ended, so the resume notice adds no call to the one from the pause.
    EXPECT_EQ(calls.size(), 1u);

    // A subscription may outlive its device.
    NoticeSubscription late;
    {
        FakeDevice shortLived;
        late = shortLived.OnQuit([] {});
        EXPECT_TRUE(late.IsActive());
    }
    // The device went away at the closing brace, which makes the subscription inactive. The Reset
    // that follows must then not reach into the destroyed device.
    EXPECT_FALSE(late.IsActive());
    late.Reset();
}

}  // namespace
}  // namespace host
