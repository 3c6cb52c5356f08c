// The waveform picture: the image against the waveform renderer over the visible frames (views
// before the first or after the last frame clamp, the amplitude range with and without direct
// range, the vertical orientation), the stretched paint at the picture opacity, rendering again
// when the plot changes, and where the image lives after SetData (own, shared, copied), always
// left empty for the next paint; without a source nothing is painted.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/KTestWidgetWindow.h"
#include "dsp/KAudioSample.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "graphics/KWaveformImage.h"
#include "ui/editors/KAudioImageGraph.h"
#include "ui/editors/KGraphEditor.h"

namespace
{

// An opaque grey, so a translucent paint changes it visibly and untouched pixels are easy to tell.
constexpr KColor Background = 0xFF707070u;
// White with zero alpha: the colour an image has wherever no waveform was drawn.
constexpr KColor Transparent = 0x00FFFFFFu;

// Two channels of 100 frames: a sine period and a falling ramp.
void MakeSample(KAudioSample& sample, int frames, double cycles)
{
    // With zero frames the loop below does not run, so the division by the frame count is not
    // reached.
    sample.SetSize(2, frames);
    for (int i = 0; i < frames; ++i)
    {
        sample.GetChannelData(0)[i] = float(0.8 * std::sin(2.0 * 3.14159265358979 * cycles * i / frames));
        // The ramp starts at 0.9 and crosses zero halfway, at frame 50 of 100. It looks different
        // in every part of the sample, so a wrong frame range shows in the picture.
        sample.GetChannelData(1)[i] = float(0.9 - 1.8 * i / frames);
    }
}

bool HasInk(const KBitmap& image)
{
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.At(x, y) != Transparent)
                return true;
    return false;
}

// A failed ASSERT leaves only this function, not the test that called it; the caller goes on with
// its next line.
void ExpectSame(const KBitmap& a, const KBitmap& b, const char* what)
{
    ASSERT_EQ(a.GetWidth(), b.GetWidth()) << what;
    ASSERT_EQ(a.GetHeight(), b.GetHeight()) << what;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            ASSERT_EQ(a.At(x, y), b.At(x, y)) << what << " at (" << x << ", " << y << ")";
}

class AudioImageGraph : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        KWindow* window = Window(200, 160);
        editor = new KGraphEditor(window, KString("graph"));
        // Laid out once before the tests replace the plot and the view with values of their own.
        Relayout();
        MakeSample(sample, 100, 1.0);
        // Three periods instead of one, so a picture of this sample cannot be mistaken for one of
        // the first.
        MakeSample(other, 100, 3.0);
        graph = std::make_unique<KAudioImageGraph>();
    }
    void TearDown() override
    {
        // Walks a copy of the list, because removing a graph changes the editor's own. The graph
        // belongs to the test and is destroyed after this, so the editor must let go of it here.
        for (KGraph* g : std::vector<KGraph*>(editor->GetGraphs()))
            editor->RemoveGraph(g);
        Fixture::TearDown();
    }

    // Writes the editor's geometry directly, so the expected frames and sizes follow from the
    // numbers in the test and not from the editor's layout.
    void UseGeometry(const KRect& plot, double x0, double x1, double y0, double y1)
    {
        editor->plotRect = plot;
        editor->viewXStart = x0;
        editor->viewXEnd = x1;
        editor->viewYStart = y0;
        editor->viewYEnd = y1;
    }
    // What the renderer draws for the frames and amplitudes into a transparent white image.
    KBitmap Waveform(const KAudioSample& s, int w, int h, bool vertical, int first, int last, float low, float high)
    {
        // The expected picture uses style colours 5 and 7 with their alpha forced to opaque,
        // whatever alpha the style gives them.
        KColor c5 = 0, c7 = 0;
        editor->GetStyleColor(c5, 5);
        editor->GetStyleColor(c7, 7);
        KBitmap ref(w, h);
        ref.Fill(Transparent);
        KRenderWaveform(s, &ref, vertical, first, last, low, high, c5 | 0xFF000000u, c7 | 0xFF000000u, 0);
        return ref;
    }
    // The graph painted onto a grey bitmap of the editor's size.
    KBitmap Painted()
    {
        // Larger than the plot on all sides, so paint that leaves the plot would show in a
        // comparison of the whole bitmap.
        KBitmap target(140, 110);
        target.Fill(Background);
        KDrawerToKBitmap drawer(&target);
        drawer.SetClipRect(KRect{0, 0, 139, 109});
        graph->Paint(editor, &drawer);
        return target;
    }

    KGraphEditor* editor = nullptr;
    KAudioSample sample;
    KAudioSample other;
    std::unique_ptr<KAudioImageGraph> graph;
};

// Inclusive edges: 125 - 6 + 1 = 120 and 93 - 4 + 1 = 90.
const KRect Plot{6, 4, 125, 93};  // 120 x 90

TEST_F(AudioImageGraph, StartsEmptyWithOpacity200)
{
    EXPECT_EQ(graph->GetSource(), nullptr);
    EXPECT_TRUE(graph->GetImage()->IsEmpty());
    EXPECT_FALSE(graph->IsImageSupplied());
    EXPECT_EQ(graph->pictureOpacity, 200);
    EXPECT_EQ(graph->directRange, 0);
    EXPECT_EQ(graph->flags & KAudioImageGraph::FlagVertical, 0u);
}

TEST_F(AudioImageGraph, TheImageShowsTheVisibleFramesClampedToTheSample)
{
    struct Case
    {
        const char* what;
        double x0, x1, y0, y1;
        bool vertical;
        int32_t direct;
        int first, last;
        float low, high;
    };
    // A view position times the 100 frames gives the frame: 0.25 to 0.5 is 25 to 50, and 1.0
    // clamps to 99. The amplitude is 2 * y - 1, so 0.25 to 0.75 becomes -0.5 to 0.5; with direct
    // range the view values are taken as they are. Vertical swaps the axes: y 0.25 to 0.5 selects
    // frames 25 to 50, and x 0.1 to 0.6 gives amplitudes -0.8 to 0.2.
    const Case cases[] = {
        {"the whole sample", 0.0, 1.0, 0.0, 1.0, false, 0, 0, 99, -1.0f, 1.0f},
        {"a view wider than the sample", -0.5, 1.5, 0.0, 1.0, false, 0, 0, 99, -1.0f, 1.0f},
        {"a quarter", 0.25, 0.5, 0.0, 1.0, false, 0, 25, 50, -1.0f, 1.0f},
        {"before the first frame", -0.3, 0.1, 0.0, 1.0, false, 0, 0, 10, -1.0f, 1.0f},
        {"after the last frame", 0.9, 1.2, 0.0, 1.0, false, 0, 90, 99, -1.0f, 1.0f},
        {"amplitudes zoomed", 0.0, 1.0, 0.25, 0.75, false, 0, 0, 99, -0.5f, 0.5f},
        {"direct range", 0.0, 1.0, 0.25, 0.75, false, 1, 0, 99, 0.25f, 0.75f},
        {"vertical", 0.1, 0.6, 0.25, 0.5, true, 0, 25, 50, -0.8f, 0.2f},
        {"vertical after the last frame", 0.0, 1.0, 0.5, 3.0, true, 0, 50, 99, -1.0f, 1.0f},
    };
    graph->SetData(&sample);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UseGeometry(Plot, c.x0, c.x1, c.y0, c.y1);
        // One graph serves all the cases, so the flag has to be cleared as well as set; the other
        // flags are kept.
        graph->flags = c.vertical ? (graph->flags | KAudioImageGraph::FlagVertical)
                                  : (graph->flags & ~KAudioImageGraph::FlagVertical);
        graph->directRange = c.direct;
        // Attach renders for the new view. The plot keeps its size from case to case, so a paint
        // would keep the old picture.
        graph->Attach(editor);
        const KBitmap& image = *graph->GetImage();
        ASSERT_EQ(image.GetWidth(), 120);
        ASSERT_EQ(image.GetHeight(), 90);
        // Without this check, two blank images would pass the comparison that follows.
        EXPECT_TRUE(HasInk(image));
        ExpectSame(image, Waveform(sample, 120, 90, c.vertical, c.first, c.last, c.low, c.high), c.what);
    }
}

TEST_F(AudioImageGraph, PaintStretchesTheImageOntoThePlotAtThePictureOpacity)
{
    graph->SetData(&sample);
    UseGeometry(Plot, 0.0, 1.0, 0.0, 1.0);
    // The image is rendered once, in the first round; later rounds change only the opacity, which
    // must act when painting and not in the image.
    for (const int32_t opacity : {200, 255, 60})
    {
        graph->pictureOpacity = opacity;
        const KBitmap shown = Painted();
        // The first paint rendered the image at the plot's size.
        const KBitmap& image = *graph->GetImage();
        ASSERT_EQ(image.GetWidth(), 120);
        ASSERT_EQ(image.GetHeight(), 90);
        KBitmap ref(140, 110);
        ref.Fill(Background);
        ref.SetClipRect(KRect{0, 0, 139, 109});
        // Source 0 to 119 by 0 to 89 meets a plot of 120 x 90, so the stretch is one to one here.
        // The opacity travels in the top byte of the colour: 200 becomes 0xC8000000.
        ref.StretchBlt<KColorOp::Alphablend>(Plot.left, Plot.top, Plot.right, Plot.bottom, image, 0.0f, 0.0f, 119.0f,
                                             89.0f, uint32_t(opacity) << 24);
        ExpectSame(shown, ref, "painted");
    }
}

TEST_F(AudioImageGraph, ANewPlotSizeRendersTheImageAgain)
{
    graph->SetData(&sample);
    UseGeometry(Plot, 0.0, 1.0, 0.0, 1.0);
    Painted();
    EXPECT_EQ(graph->GetImage()->GetWidth(), 120);
    UseGeometry(KRect{0, 0, 49, 29}, 0.0, 1.0, 0.0, 1.0);
    // The plot is now 50 x 30 while the image is still 120 x 90, and this difference in size makes
    // the paint render again.
    Painted();
    ExpectSame(*graph->GetImage(), Waveform(sample, 50, 30, false, 0, 99, -1.0f, 1.0f), "resized");
    // The same size keeps the image: a view change alone waits for Attach.
    UseGeometry(KRect{0, 0, 49, 29}, 0.5, 1.0, 0.0, 1.0);
    Painted();
    ExpectSame(*graph->GetImage(), Waveform(sample, 50, 30, false, 0, 99, -1.0f, 1.0f), "kept");
    // Attach renders even though the size is unchanged: the view from 0.5 to 1.0 now shows frames
    // 50 to 99.
    graph->Attach(editor);
    ExpectSame(*graph->GetImage(), Waveform(sample, 50, 30, false, 50, 99, -1.0f, 1.0f), "attached");
}

TEST_F(AudioImageGraph, SetDataLeavesAnEmptyImageWhichTheNextPaintRenders)
{
    UseGeometry(Plot, 0.0, 1.0, 0.0, 1.0);
    graph->SetData(&sample);
    graph->Attach(editor);
    ASSERT_FALSE(graph->GetImage()->IsEmpty());
    // Changing the source only empties the image; until the next paint there is no picture of
    // either sample.
    graph->SetData(&other);
    EXPECT_EQ(graph->GetSource(), &other);
    EXPECT_TRUE(graph->GetImage()->IsEmpty());
    EXPECT_EQ(graph->GetImage()->GetPixels(), nullptr);
    Painted();
    ExpectSame(*graph->GetImage(), Waveform(other, 120, 90, false, 0, 99, -1.0f, 1.0f), "new source");
}

TEST_F(AudioImageGraph, ASharedImageOfTheCallerIsUsedAndEmptied)
{
    UseGeometry(Plot, 0.0, 1.0, 0.0, 1.0);
    // Given a size and a colour of its own, so the checks can tell that SetData emptied it.
    KBitmap mine(10, 10);
    mine.Fill(0xFF0000FFu);
    graph->SetData(&sample, KBitmapArgument::Shared(&mine));
    EXPECT_EQ(graph->GetImage(), &mine);
    EXPECT_TRUE(graph->IsImageSupplied());
    EXPECT_TRUE(mine.IsEmpty());
    EXPECT_EQ(mine.GetPixels(), nullptr);
    // The paint renders into the caller's bitmap.
    Painted();
    ExpectSame(mine, Waveform(sample, 120, 90, false, 0, 99, -1.0f, 1.0f), "shared");

    // Back to the own image: the caller's bitmap is left as it is now.
    graph->SetData(&other);
    EXPECT_NE(graph->GetImage(), &mine);
    EXPECT_FALSE(graph->IsImageSupplied());
    EXPECT_TRUE(graph->GetImage()->IsEmpty());
    EXPECT_EQ(mine.GetWidth(), 120);
    Painted();
    EXPECT_EQ(graph->GetImage()->GetWidth(), 120);
    // The second paint drew the other sample, so finding the first one here shows that it went
    // elsewhere.
    ExpectSame(mine, Waveform(sample, 120, 90, false, 0, 99, -1.0f, 1.0f), "left alone");
}

TEST_F(AudioImageGraph, ACopiedImageGoesIntoTheGraphNeverIntoAnEarlierSharedOne)
{
    UseGeometry(Plot, 0.0, 1.0, 0.0, 1.0);
    KBitmap mine(10, 10);
    graph->SetData(&sample, KBitmapArgument::Shared(&mine));
    Painted();
    // A copy of the pixels, kept to show later that the shared bitmap did not change.
    const KBitmap rendered = mine;
    KBitmap given(8, 8);
    given.Fill(0xFF00FF00u);
    // The graph counts the image as supplied, yet none of the green pixels survive: its copy is
    // emptied like any other image and is filled by the next paint.
    graph->SetData(&other, KBitmapArgument::Copied(given));
    EXPECT_TRUE(graph->IsImageSupplied());
    EXPECT_NE(graph->GetImage(), &mine);
    EXPECT_NE(graph->GetImage(), &given);
    EXPECT_TRUE(graph->GetImage()->IsEmpty());
    // Neither the caller's copy source nor the earlier shared bitmap changed.
    ASSERT_EQ(given.GetWidth(), 8);
    EXPECT_EQ(given.At(3, 3), 0xFF00FF00u);
    ExpectSame(mine, rendered, "earlier shared");
    Painted();
    ExpectSame(*graph->GetImage(), Waveform(other, 120, 90, false, 0, 99, -1.0f, 1.0f), "copied");
}

TEST_F(AudioImageGraph, WithoutASourceNothingIsPainted)
{
    // A usable plot and view, so the missing source is the only reason for painting nothing.
    UseGeometry(Plot, 0.0, 1.0, 0.0, 1.0);
    // A fresh graph.
    KBitmap shown = Painted();
    for (int y = 0; y < shown.GetHeight(); ++y)
        for (int x = 0; x < shown.GetWidth(); ++x)
            ASSERT_EQ(shown.At(x, y), Background);
    // After a source was shown and taken away.
    graph->SetData(&sample);
    graph->Attach(editor);
    // The image held a picture of the sample until here; taking the source away must empty it, or
    // the next paint would still show it.
    graph->SetData(nullptr);
    EXPECT_TRUE(graph->GetImage()->IsEmpty());
    shown = Painted();
    for (int y = 0; y < shown.GetHeight(); ++y)
        for (int x = 0; x < shown.GetWidth(); ++x)
            ASSERT_EQ(shown.At(x, y), Background);
    EXPECT_TRUE(graph->GetImage()->IsEmpty());
    // Attach without a source keeps no pixels either.
    graph->SetData(&sample);
    graph->Attach(editor);
    // The argument is shared but names no bitmap. The graph must cope with that and still have an
    // image to ask about after Attach.
    graph->SetData(nullptr, KBitmapArgument::Shared(nullptr));
    graph->Attach(editor);
    EXPECT_TRUE(graph->GetImage()->IsEmpty());
}

TEST_F(AudioImageGraph, AnEmptyPlotOrSampleDrawsNothing)
{
    graph->SetData(&sample);
    UseGeometry(Plot, 0.0, 1.0, 0.0, 1.0);
    // Renders a picture first, so the empty plot below has something to clear.
    graph->Attach(editor);
    // Right and bottom of -1 give a width and height of zero.
    UseGeometry(KRect{0, 0, -1, -1}, 0.0, 1.0, 0.0, 1.0);
    graph->Attach(editor);
    EXPECT_TRUE(graph->GetImage()->IsEmpty());
    KBitmap shown = Painted();
    // This point lies inside the earlier plot, where a leftover picture would show.
    EXPECT_EQ(shown.At(50, 50), Background);

    // A sample without frames: a transparent image, nothing on the plot.
    KAudioSample silent;
    silent.SetSize(1, 0);
    graph->SetData(&silent);
    // The view reaches past both ends of a sample that has no frame to clamp to. The image still
    // takes the plot's size, 120 x 90, but stays transparent.
    UseGeometry(Plot, -1.0, 2.0, 0.0, 1.0);
    shown = Painted();
    ASSERT_EQ(graph->GetImage()->GetWidth(), 120);
    EXPECT_FALSE(HasInk(*graph->GetImage()));
}

TEST_F(AudioImageGraph, InAnEditorTheImageFollowsThePlot)
{
    graph->SetData(&sample);
    // The editor gets a bare pointer and the test keeps ownership, which is why TearDown removes
    // the graph.
    editor->AddGraph(graph.get(), false);
    Relayout();
    const KRect plot = editor->plotRect;
    // An empty plot would let the size checks below agree on zero and prove nothing.
    ASSERT_FALSE(plot.IsEmpty());
    EXPECT_EQ(int64_t(graph->GetImage()->GetWidth()), plot.Width());
    EXPECT_EQ(int64_t(graph->GetImage()->GetHeight()), plot.Height());
    EXPECT_TRUE(HasInk(*graph->GetImage()));
}

}  // namespace
