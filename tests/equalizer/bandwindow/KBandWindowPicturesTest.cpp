// What the band window and the band list show: the band-type pictures of the built-in style, a
// disabled band's switch drawn faint on the back buffer, and reviewed pictures of the window and
// of the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "common/KTestPictures.h"
#include "dsp/KAudioFilters.h"
#include "equalizer/KPullPointGraph.h"
#include "equalizer/bandwindow/KBandWindowFixture.h"

namespace
{

constexpr const char* FixtureFolder = "equalizer/bandwindow";
constexpr int32_t WindowWidth = 1440, WindowHeight = 460;

class BandWindowPictures : public KTestBandWindow::Fixture
{
protected:
    // Fixed band settings, so that the pictures do not follow the defaults' future.
    void PlaceAllBands()
    {
        for (int32_t i = 0; i < KEqualizerBandCount; ++i)
            Equalizer().EditBand(i, [&](KEqualizerBand& b) {
                b.Reset(i);
                b.type = i % KEqualizerBandWindow::TypeCount;
                b.enabled = i % 3 != 1;
                b.gainDb = i % 2 == 0 ? 4.5 : -7.25;
                b.SetQ(0.5 + i);
                b.harmonicsDepth = 0.125 * i;
            });
        Equalizer().RefreshAllBands();
        Pump();
    }
};

TEST_F(BandWindowPictures, EveryBandTypeHasAPictureOfItsOwn)
{
    KBitmap* pictures[KEqualizerBandWindow::TypeCount] = {};
    for (int32_t type = 0; type < KEqualizerBandWindow::TypeCount; ++type)
    {
        pictures[type] = Editor().GetBandTypeBitmap(type);
        ASSERT_NE(pictures[type], nullptr) << KFilterTypeId(type).ToUTF8();
        EXPECT_EQ(pictures[type]->GetWidth(), 30) << type;
        EXPECT_EQ(pictures[type]->GetHeight(), 20) << type;
        // Something is drawn, and not everywhere.
        int32_t opaque = 0;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 30; ++x)
                opaque += (pictures[type]->At(x, y) >> 24) > 128 ? 1 : 0;
        EXPECT_GT(opaque, 30) << type;
        EXPECT_LT(opaque, 30 * 20 - 30) << type;
    }
    for (int32_t a = 0; a < KEqualizerBandWindow::TypeCount; ++a)
        for (int32_t b = a + 1; b < KEqualizerBandWindow::TypeCount; ++b)
        {
            bool same = true;
            for (int32_t y = 0; y < 20 && same; ++y)
                for (int32_t x = 0; x < 30 && same; ++x)
                    same = pictures[a]->At(x, y) == pictures[b]->At(x, y);
            EXPECT_FALSE(same) << a << " and " << b;
        }
    EXPECT_EQ(Editor().GetBandTypeBitmap(-1), nullptr);
    EXPECT_EQ(Editor().GetBandTypeBitmap(9), nullptr);

    // The list's type buttons show their band's picture, and follow a type change.
    KControl* list = MakeList();
    PlaceAllBands();
    for (int32_t i = 0; i < KEqualizerBandCount; ++i)
    {
        KButton* type = ButtonIn(list, "type" + std::to_string(i + 1));
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->GetContent()->bitmap, pictures[Band(i).type]) << i;
    }
}

// The switch of a disabled band paints its point image at 60 of 256: wherever the image covers
// the button, the pixel lies between the button's own background and the image at full strength
// as that opacity says.
TEST_F(BandWindowPictures, ADisabledBandsSwitchIsFaintOnTheBackBuffer)
{
    KControl* list = MakeList();
    Equalizer().EditBand(2, [](KEqualizerBand& b) { b.enabled = false; });
    Equalizer().RefreshAllBands();
    Pump();
    KButton* button = ButtonIn(list, "enable3");
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->IsSwitched());
    KBitmap* image = KPullPointGraph::PointImage(2);
    ASSERT_NE(image, nullptr);
    ASSERT_GT(image->GetWidth(), 0);

    const KBitmap faint = Picture(button);
    // The same button without a picture: its background.
    const KContentDataRef kept = button->GetContent();
    button->SetContent(KContentDataRef::MakeEmpty());
    Pump();
    const KBitmap background = Picture(button);
    button->SetContent(kept);
    Pump();
    ASSERT_EQ(faint.GetWidth(), background.GetWidth());
    ASSERT_EQ(faint.GetHeight(), background.GetHeight());

    // Where the image lies: the placement that explains the faint pixels best.
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    const auto channel = [](uint32_t word, int shift) { return int32_t((word >> shift) & 0xFF); };
    const auto predicted = [&](uint32_t under, uint32_t over, int32_t opacity, int shift) {
        const int32_t alpha = channel(over, 24) * opacity / 256;
        return channel(under, shift) + (channel(over, shift) - channel(under, shift)) * alpha / 255;
    };
    int32_t bestError = INT_MAX, bestX = 0, bestY = 0;
    for (int32_t oy = 0; oy + h <= faint.GetHeight(); ++oy)
        for (int32_t ox = 0; ox + w <= faint.GetWidth(); ++ox)
        {
            int32_t error = 0;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    for (int shift : {0, 8, 16})
                        error = std::max(error, std::abs(channel(faint.At(ox + x, oy + y), shift) -
                                                         predicted(background.At(ox + x, oy + y), image->At(x, y),
                                                                   KEqualizerBandEditor::DisabledOpacity, shift)));
            if (error < bestError)
            {
                bestError = error;
                bestX = ox;
                bestY = oy;
            }
        }
    EXPECT_LE(bestError, 2) << "at " << bestX << ", " << bestY;
    // Full strength would look clearly different there: the picture is really faint.
    int32_t strongest = 0, changed = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int shift : {0, 8, 16})
            {
                const uint32_t under = background.At(bestX + x, bestY + y);
                strongest = std::max(strongest, std::abs(predicted(under, image->At(x, y), 256, shift) -
                                                         channel(faint.At(bestX + x, bestY + y), shift)));
                changed += faint.At(bestX + x, bestY + y) != under ? 1 : 0;
            }
    EXPECT_GT(strongest, 40);
    EXPECT_GT(changed, 0);
}

TEST_F(BandWindowPictures, BandWindowOfAPeakBand)
{
    // Recorded with the whole program: run as the program's first test, the Order switcher
    // measures a pixel lower than in every later test, which this picture does not hide.
    PlaceAllBands();
    Equalizer().EditBand(4, [](KEqualizerBand& b) {
        b.type = KAudioFilters::Peak;
        b.logFrequency = 3.0;
        b.gainDb = 6.0;
        b.SetQ(1.41);
        b.order = 2;
    });
    Equalizer().ShowBandWindow(4, false);
    Pump();
    KEqualizerBandWindow* window = Current();
    ASSERT_NE(window, nullptr);
    // A size of the picture's own: the window's fitted height may differ by a pixel with what
    // the process measured before.
    window->SetFixedRootSizeFlag(true);
    window->SetSizeFields(WindowWidth, WindowHeight);
    system->SetBounds(window, KRect{0, 0, WindowWidth - 1, WindowHeight - 1});
    Relayout(window);
    KBitmap picture = Picture(window);
    KTestPictures::Check(picture, FixtureFolder, "band-window-peak");
}

TEST_F(BandWindowPictures, BandListGrid)
{
    MakeList();
    PlaceAllBands();
    KBitmap picture = Picture(listWindow);
    KTestPictures::Check(picture, FixtureFolder, "band-list");
}

}  // namespace
