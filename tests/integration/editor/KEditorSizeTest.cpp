// The editor's size through the built library, both interfaces: the host is told 560 x 560 before
// it opens, and the editor paints that size on a parent in memory and in a real host window under a
// virtual X server, the same picture in both; resized by the host to 800 x 700 it fills the larger
// window laid out anew, and resized back it shows the first picture again.
#include <gtest/gtest.h>

#include <set>

#include "integration/KEditorX11Support.h"
#include "integration/editor/KEditorHostSupport.h"
#include "testhost/KTestHostX11.h"

using namespace KProduct;
using KEditorHost::ExpectSamePicture;
using KEditorHost::HostResize;
using KEditorHost::HostSize;
using KEditorHost::Size;
using KTestHost::EditorCapture;
using KTestHost::EditorOutcome;

namespace
{

constexpr Size kDefault{560, 560};
constexpr Size kLarge{800, 700};

using EditorSize = KEditorX11::ServerSuite;

size_t Colours(const EditorCapture& capture)
{
    return std::set<uint32_t>(capture.pixels.begin(), capture.pixels.end()).size();
}

// The top-left `size` of a picture.
std::vector<uint32_t> Corner(const EditorCapture& capture, Size size)
{
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < size.height && y < capture.pictureHeight; ++y)
        for (int32_t x = 0; x < size.width && x < capture.pictureWidth; ++x)
            out.push_back(capture.pixels[size_t(y) * size_t(capture.pictureWidth) + size_t(x)] | 0xFF000000u);
    return out;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Product, EditorSize, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3), KindTestName);

TEST_P(EditorSize, OpensAt560By560AndPaintsTheSameInMemoryAndOnScreen)
{
    auto host = Open(kind());
    EXPECT_EQ(HostSize(*host, kind()), kDefault);
    const EditorCapture inMemory = host->captureEditor(3);
    const EditorCapture onScreen = host->captureEditorX11(6);
    for (const EditorCapture* capture : {&inMemory, &onScreen})
    {
        ASSERT_EQ(capture->outcome, EditorOutcome::Captured) << capture->error;
        EXPECT_EQ((Size{capture->width, capture->height}), kDefault);
        EXPECT_EQ((Size{capture->pictureWidth, capture->pictureHeight}), kDefault);
        EXPECT_GE(Colours(*capture), 3u);
    }
    ExpectSamePicture(inMemory, onScreen);
}

TEST_P(EditorSize, ResizedTo800By700AndBackItIsLaidOutAgain)
{
    auto host = Open(kind());
    EditorCapture first, large;
    const EditorCapture back =
        host->captureEditorX11(3, [&](KTestHost::X11HostWindow& window, const std::function<void()>& pump) {
            ASSERT_TRUE(window.capture(first.pixels));
            first.pictureWidth = window.width();
            first.pictureHeight = window.height();
            HostResize(*host, kind(), window, kLarge.width, kLarge.height);
            for (int i = 0; i < 4; ++i)
                pump();
            ASSERT_TRUE(window.capture(large.pixels));
            large.pictureWidth = window.width();
            large.pictureHeight = window.height();
            EXPECT_EQ(HostSize(*host, kind()), kLarge);
            HostResize(*host, kind(), window, kDefault.width, kDefault.height);
            for (int i = 0; i < 4; ++i)
                pump();
        });
    ASSERT_EQ(back.outcome, EditorOutcome::Captured) << back.error;
    ASSERT_EQ((Size{first.pictureWidth, first.pictureHeight}), kDefault);
    ASSERT_EQ((Size{large.pictureWidth, large.pictureHeight}), kLarge);
    // The editor fills the larger window: nothing of the host's black shows at its right and bottom.
    for (int32_t y = 0; y < kLarge.height; y += 7)
        EXPECT_NE(large.pixels[size_t(y) * size_t(kLarge.width) + size_t(kLarge.width - 1)], 0xFF000000u) << y;
    for (int32_t x = 0; x < kLarge.width; x += 7)
        EXPECT_NE(large.pixels[size_t(kLarge.height - 1) * size_t(kLarge.width) + size_t(x)], 0xFF000000u) << x;
    // Laid out anew, not only extended: what the first size showed moved.
    EXPECT_FALSE(Corner(large, kDefault) == Corner(first, kDefault));
    first.outcome = EditorOutcome::Captured;
    ExpectSamePicture(first, back);
    EXPECT_EQ(HostSize(*host, kind()), kDefault);
}
