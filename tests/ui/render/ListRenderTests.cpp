/*
 * Draws a list of ten thousand entries under a header and checks by pixels that the few row
 * elements, reused while scrolling, show the colour, name and avatar of the entry they now stand
 * for. The fixture supplies one callback that makes a bare row and one that fills it for an index.
 * The test jumps to distant positions, draws a frame at each and probes every live row whose
 * middle is on screen.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "../../unit/platform/TestSupport.h"
#include "PixelProbe.h"
#include "host/platform/Texture2D.h"
#include "host/render/RoundedCorners.h"
#include "host/render/SceneRenderer.h"
#include "host/scene/Image.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/Scene.h"
#include "host/scene/Text.h"
#include "support/Placement.h"

namespace host {
namespace {

using testing::CountDiffering;
using testing::Near;
using testing::PixelAt;
using testing::PlaceTopLeft;

// One pixel per canvas unit: a 600 x 1067 screen with a 100-unit header over a list of account-like rows.
constexpr int WIDTH = 600;
constexpr int HEIGHT = 1067;
constexpr float HEADER = 100.0f;
constexpr float ROW = 60.0f;  // 52 of card, 8 of spacing
const Rgba8 HEADER_COLOUR{40, 60, 200, 255};
const Rgba8 EVEN{255, 255, 255, 255};
// Neighbouring entries differ by 19 in green and 55 in blue, far more than the tolerance of 4 used
// below, so a row left with its neighbour's colour fails.
const Rgba8 ODD{255, 236, 200, 255};

Color ColourOf(Rgba8 c) { return Color{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f}; }

struct ListOnScreen {
    FontLibrary fonts;
    SurfaceTarget target{WIDTH, HEIGHT};
    Scene scene{WIDTH, HEIGHT};
    SceneRenderer renderer{target, fonts};
    RecyclingListView* list = nullptr;
    std::shared_ptr<Sprite> avatar;

    ListOnScreen() {
        renderer.Attach(scene);
        auto texture = std::make_shared<Texture2D>();
        texture->SetPixels(Picture::Filled(150, 150, 0x2A9D8FFF));
        avatar = Sprite::OverWholeTexture(texture);
        // The list first, then the header drawn over it.
        Element& view = PlaceTopLeft(scene.Root(), "List", 0, HEADER, 600, HEIGHT - HEADER);
        view.AddComponent<Image>().color = Color{0.95f, 0.95f, 0.97f, 1};
        list = &view.AddComponent<RecyclingListView>();
        list->spacing = ROW - 52.0f;
        list->padding = Padding{16, 16, 0, 0};
        // Builds only what all rows share. Whatever depends on the entry belongs in bindRow, since
        // a row is made once and then serves many entries.
        list->makeRow = [] {
            auto row = std::make_unique<Element>("Row");
            row->Rect().sizeDelta = {0, 52};
            row->AddComponent<Image>();
            row->AddComponent<RoundedCorners>().radius = 12;
            // 7 + 38 + 7 fills the 52 of the card. With the list's padding of 16 the avatar's
            // centre lies at x = 16 + 8 + 19 = 43 and the name starts at 72, the columns probed in
            // the test.
            Image& picture = PlaceTopLeft(*row, "Avatar", 8, 7, 38, 38).AddComponent<Image>();
            picture.circleMask = true;
            Text& name = PlaceTopLeft(*row, "Name", 56, 14, 480, 24).AddComponent<Text>();
            name.fontSize = 18;
            name.color = Color{0.1f, 0.1f, 0.15f, 1};
            return row;
        };
        // A reused row still carries its former entry's values, so each one that varies must be
        // set here. The lambda keeps a pointer to this object, which therefore must not be copied
        // or moved.
        list->bindRow = [this](Element& row, size_t i) {
            row.GetComponent<Image>()->color = ColourOf(i % 2 == 0 ? EVEN : ODD);
            row.Find("Avatar")->GetComponent<Image>()->sprite = avatar;
            row.Find("Name")->GetComponent<Text>()->text = "kullanıcı." + std::to_string(i);
        };
        // Comes after both callbacks are set, as the list needs them to make and fill rows.
        list->SetCount(10000);
        PlaceTopLeft(scene.Root(), "Header", 0, 0, 600, HEADER).AddComponent<Image>().color = ColourOf(HEADER_COLOUR);
    }
    Picture Frame() {
        scene.Layout();
        renderer.Render(scene);
        scene.EndFrame();
        return *target.ReadPixels();
    }
};

TEST(ListRender, RecycledRowsDrawTheirOwnEntriesInsideTheListOnly) {
    ListOnScreen screen;
    host::testing::TempDir shots;
    // Positions through the list, each drawn after the rows have been reused for other entries.
    for (size_t top : {0u, 5000u, 9990u, 37u}) {
        SCOPED_TRACE(top);
        screen.list->ScrollToRow(top);
        screen.list->content->Rect().anchoredPosition.y += 25.0f;  // part of the first row scrolled away
        const Picture p = screen.Frame();
        const std::string path = shots.File("recycling_list_" + std::to_string(top) + ".png");
        ASSERT_TRUE(screen.target.SavePng(path));
        std::cout << "screenshot: " << path << "\n";

        EXPECT_TRUE(Near(PixelAt(p, 300, 50), HEADER_COLOUR)) << PixelAt(p, 300, 50);
        const auto [first, end] = screen.list->LiveRange();
        screen.list->ForEachLiveRow([&](const Element& row, size_t i) {
            // The card's middle, at its right end past the text, in screen pixels (y down).
            const Rect r = row.WorldRect();
            const int y = static_cast<int>(HEIGHT - (r.y + r.height / 2));
            // Live rows can lie partly or wholly outside the view; one whose middle is under the
            // header or off the screen has nothing to probe.
            if (y <= HEADER + 2 || y >= HEIGHT - 2) return;
            // The name's box ends at 72 + 480 = 552 and the card at 584, so x = 560 is plain card.
            EXPECT_TRUE(Near(PixelAt(p, 560, y), i % 2 == 0 ? EVEN : ODD, 4)) << i << " " << PixelAt(p, 560, y);
            EXPECT_GT(CountDiffering(p, 72, y - 10, 300, y + 10, i % 2 == 0 ? EVEN : ODD), 60) << i;  // its name
            EXPECT_TRUE(Near(PixelAt(p, 43, y), Rgba8{0x2A, 0x9D, 0x8F, 255}, 6)) << i;  // its avatar
        });
        // The list is 967 units high, room for about 16 rows of 60.
        EXPECT_GT(end - first, 15u);
    }
}

}  // namespace
}  // namespace host
