/*
 * Tries two small components on bare elements added under the harness's root, apart from the
 * shell's own screens. One swaps pictures as the selection in a bar moves, the other turns taps on
 * an element into an event.
 */
#include <memory>

#include <gtest/gtest.h>

#include "host/platform/Texture2D.h"
#include "host/scene/Image.h"
#include "ui/shell/MenuBarController.h"
#include "ui/shell/MyEvents.h"
#include "ShellFixture.h"

namespace orbilan::test {
namespace {

TEST(MenuBar, SelectedButtonShowsTheSecondPictureOthersTheFirst) {
    ShellHarness app;
    host::Element& bar = app.Root().AddChild("Bar");
    auto& menu = bar.AddComponent<MenuBarController>();
    for (int i = 0; i < 3; ++i) menu.barButtonImages.push_back(&bar.AddChild("B" + std::to_string(i)).AddComponent<host::Image>());
    auto normal = std::make_shared<host::Sprite>();
    auto selected = std::make_shared<host::Sprite>();
    menu.barButtonSprites = {normal, selected};
    menu.selectedButtonId = 1;
    app.Frame();  // its start selects the button it already has: nothing changes
    // The pictures are assigned only when a selection changes, so even the selected button has
    // none yet.
    EXPECT_EQ(menu.barButtonImages[1]->sprite, nullptr);

    menu.ClickBarButton(2);
    EXPECT_EQ(menu.barButtonImages[1]->sprite, normal);
    EXPECT_EQ(menu.barButtonImages[2]->sprite, selected);
    EXPECT_EQ(menu.selectedButtonId, 2);
    menu.ClickBarButton(7);  // no such button: the old one is released, nothing breaks
    EXPECT_EQ(menu.barButtonImages[2]->sprite, normal);
    EXPECT_EQ(menu.selectedButtonId, 7);
    // The old id 7 has no button to release, and the new one must still be selected.
    menu.ClickBarButton(0);
    EXPECT_EQ(menu.barButtonImages[0]->sprite, selected);
}

TEST(MyEventsClick, AnyElementActsAsAButtonOnceAHandlerIsAttached) {
    ShellHarness app;
    host::Element& tile = app.Root().AddChild("Tile");
    // Gives the tile the area of its parent; Tap() aims at the centre of that area.
    tile.Rect().Stretch();
    auto& events = tile.AddComponent<MyEvents>();
    app.Tap(tile);  // no handler yet: nothing to raise
    int clicks = 0;
    events.PointerClick.AddListener([&] { ++clicks; });
    app.Tap(tile);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace orbilan::test
