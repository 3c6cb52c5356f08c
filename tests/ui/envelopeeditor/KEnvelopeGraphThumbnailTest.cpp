// Envelope preset thumbnails: the range comparison (6-decimal defaults for absent attributes, no
// tolerance beyond 1e-50), the picture itself (background, outline, curve) against a reviewed
// fixture, and the content entry: made private when shared, owning its picture, untouched when
// no picture is made.
#include <gtest/gtest.h>

#include <string>

#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "graphics/KDrawer.h"
#include "io/KXMLItem.h"
#include "plugin/KContentData.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/editors/KEnvelopeGraph.h"

namespace
{

class Thumbnails : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        window = Window(120, 120);
    }
    // The graph's current envelope over the ranges with a rising and falling curve.
    void SetCurrent(double minX, double maxX, double minY, double maxY)
    {
        KEnvelope* e = graph.GetEnvelope();
        e->xMin = minX, e->xMax = maxX, e->yMin = minY, e->yMax = maxY;
    }
    // A preset saved by a graph over 0..1 x 0..1 with a peak in the middle.
    static void SavePreset(KXMLItem& preset)
    {
        KEnvelopeGraph source;
        KEnvelope* e = source.GetEnvelope();
        e->AddPoint(0.0, 0.0);
        e->AddPoint(0.5, 1.0);
        e->AddPoint(1.0, 0.25);
        ASSERT_TRUE(source.SaveToXml(&preset));
    }
    KColor Colour(int32_t index)
    {
        KScopedDrawer drawer(window);
        return drawer->GetControlColor(index);
    }

    KWindow* window = nullptr;
    KEnvelopeGraph graph;
};

TEST_F(Thumbnails, EqualRangesGiveTheCurveInAnOutlinedBitmapThatTheContentOwns)
{
    KXMLItem preset(KString("preset"));
    SavePreset(preset);
    KContentDataRef content = KContentDataRef::FromText("Peak");
    ASSERT_TRUE(graph.MakePresetThumbnail(&preset, content, window));
    const KContentData* data = content.Get();
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data->flags & KContentData::HasPicture, 0);
    EXPECT_NE(data->flags & KContentData::HasText, 0);  // the name stays beside the picture
    EXPECT_EQ(data->pictureKind, KContentData::PictureBitmap);
    ASSERT_NE(data->bitmap, nullptr);
    EXPECT_EQ(data->attached, static_cast<KObject*>(data->bitmap));
    EXPECT_EQ(data->attachedKind, KContentData::AttachedOwned);
    KBitmap& picture = *data->bitmap;
    ASSERT_EQ(picture.GetWidth(), style->ScaleX(48));
    ASSERT_EQ(picture.GetHeight(), style->ScaleY(48));

    // The outline: colour 7 with alpha ((alpha + 1) x 32) >> 8, copied.
    const KColor c = Colour(7);
    const KColor outline = (c & 0x00FFFFFFu) | ((((c >> 24) + 1u) * 32u >> 8) << 24);
    const int32_t w = picture.GetWidth(), h = picture.GetHeight();
    for (int32_t i = 0; i < w; ++i)
    {
        EXPECT_EQ(picture.At(i, 0), outline) << i;
        EXPECT_EQ(picture.At(i, h - 1), outline) << i;
    }
    for (int32_t i = 0; i < h; ++i)
    {
        EXPECT_EQ(picture.At(0, i), outline) << i;
        EXPECT_EQ(picture.At(w - 1, i), outline) << i;
    }
    // Away from the curve: colour 7 with alpha 0. The top right inner corner lies above the
    // falling end of the curve.
    EXPECT_EQ(picture.At(w - 3, 2), c & 0x00FFFFFFu);
    KTestPictures::Check(picture, "ui/envelopeeditor", "thumbnail-peak");
}

TEST_F(Thumbnails, CurvesOfOtherRangesAndShapesSpanTheInnerArea)
{
    struct Shape
    {
        double minX, maxX, minY, maxY;
        struct Point
        {
            double x, y;
            int type;
            double c;
        } points[3];
        int count;
    };
    const Shape shapes[] = {
        // Four stairs up over the unit square.
        {0.0, 1.0, 0.0, 1.0, {{0.0, 0.0, 7, 0.25}, {1.0, 1.0, 1, 0.0}}, 2},
        // Four waves from the bottom to the top of -1..1 over 0..4.
        {0.0, 4.0, -1.0, 1.0, {{0.0, -1.0, 11, 0.25}, {4.0, 1.0, 1, 0.0}}, 2},
        // A fourth-order fall and a rise over -2..2 x 0..10, ending below the top.
        {-2.0, 2.0, 0.0, 10.0, {{-2.0, 10.0, 1, 0.8}, {0.0, 0.0, 1, -0.8}, {2.0, 7.0, 1, 0.0}}, 3},
    };
    const int32_t w = style->ScaleX(48), h = style->ScaleY(48);
    KBitmap sheet(3 * w, h);
    int32_t column = 0;
    for (const Shape& shape : shapes)
    {
        KEnvelopeGraph source;
        KEnvelope* e = source.GetEnvelope();
        e->xMin = shape.minX, e->xMax = shape.maxX, e->yMin = shape.minY, e->yMax = shape.maxY;
        for (int i = 0; i < shape.count; ++i)
        {
            KEnvelopePoint& p = e->AddPoint(shape.points[i].x, shape.points[i].y, shape.points[i].c);
            p.type = shape.points[i].type;
        }
        KXMLItem preset(KString("preset"));
        ASSERT_TRUE(source.SaveToXml(&preset));
        SetCurrent(shape.minX, shape.maxX, shape.minY, shape.maxY);
        KContentDataRef content;
        ASSERT_TRUE(graph.MakePresetThumbnail(&preset, content, window)) << column;
        const KBitmap& picture = *content->bitmap;
        ASSERT_EQ(picture.GetWidth(), w);
        ASSERT_EQ(picture.GetHeight(), h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                sheet.At(column * w + x, y) = picture.At(x, y);
        ++column;
    }
    KTestPictures::Check(sheet, "ui/envelopeeditor", "thumbnails");
}

TEST_F(Thumbnails, TheCurveStartsAtTheMinimumAndEndsAtTheMaximumX)
{
    // A ramp from the bottom to the top of the range: the first inner column shows the bottom
    // value, the last inner column the top value.
    KEnvelopeGraph source;
    KEnvelope* e = source.GetEnvelope();
    e->AddPoint(0.0, 0.0).type = 1;
    e->AddPoint(1.0, 1.0);
    KXMLItem preset(KString("preset"));
    ASSERT_TRUE(source.SaveToXml(&preset));
    KContentDataRef content;
    ASSERT_TRUE(graph.MakePresetThumbnail(&preset, content, window));
    const KBitmap& picture = *content->bitmap;
    const int32_t w = picture.GetWidth(), h = picture.GetHeight();
    const KColor curve = Colour(1);
    // The curve's colour (one step darker where two segments meet), well covered: the line
    // kernel gives an end pixel about half its cover.
    auto onCurve = [curve](KColor pixel) {
        for (int shift : {0, 8, 16})
        {
            const int d = int((curve >> shift) & 0xFFu) - int((pixel >> shift) & 0xFFu);
            if (d < 0 || d > 1)
                return false;
        }
        return (pixel >> 24) >= 64u;
    };
    // Rows 1 (the top value) to h - 2 (the bottom value) lie inside the outline.
    EXPECT_TRUE(onCurve(picture.At(1, h - 2))) << std::hex << picture.At(1, h - 2);
    EXPECT_TRUE(onCurve(picture.At(w - 2, 1))) << std::hex << picture.At(w - 2, 1);
}

TEST_F(Thumbnails, RangesMustMatchWithinTheTolerance)
{
    struct Case
    {
        const char* attribute;  // changed (or removed when value is null) in the saved preset
        const char* value;
        double currentMinX;
        bool picture;
    } cases[] = {
        {"maxy", "1.0000001", 0.0, false},  // the seventh decimal
        {"maxy", "0.9999999", 0.0, false},   {"minx", "1e-40", 0.0, false},
        {"maxy", "1.0", 0.0, true},          {"minx", nullptr, 0.0, true},  // the default text "0.000000" reads 0
        {"minx", nullptr, 0.1234567, false},                                // the default text reads 0.123457
        {"minx", nullptr, 0.123457, true},   {"minx", "0.1234567", 0.1234567, true},
        {"maxx", "nan", 0.0, false},         {"miny", "abc", 0.0, true},  // reads 0, the current minimum
    };
    for (const Case& c : cases)
    {
        SetCurrent(c.currentMinX, 1.0, 0.0, 1.0);
        KXMLItem preset(KString("preset"));
        SavePreset(preset);
        if (c.value == nullptr)
            preset.RemoveAttribute(KString(c.attribute));
        else
            preset.SetAttribute(KString(c.attribute), KString(c.value));
        KContentDataRef content = KContentDataRef::FromText("Name");
        const KContentDataRef before = content;
        EXPECT_EQ(graph.MakePresetThumbnail(&preset, content, window), c.picture)
            << c.attribute << " " << (c.value ? c.value : "(none)") << " " << c.currentMinX;
        if (!c.picture)
        {
            // Nothing changed: the same shared block, no picture.
            EXPECT_TRUE(content.SameBlock(before));
            EXPECT_EQ(content->flags & KContentData::HasPicture, 0);
        }
    }
}

TEST_F(Thumbnails, PresetWithoutRangeAttributesMatchesRangesOfAtMostSixDecimals)
{
    KXMLItem preset(KString("preset"));
    SavePreset(preset);
    for (const char* name : {"minx", "maxx", "miny", "maxy"})
        preset.RemoveAttribute(KString(name));
    KContentDataRef content;
    SetCurrent(-0.5, 2.25, -1.0, 0.000001);
    EXPECT_TRUE(graph.MakePresetThumbnail(&preset, content, window));
    KContentDataRef other;
    SetCurrent(-0.5, 2.25, -1.0, 0.0000015);
    EXPECT_FALSE(graph.MakePresetThumbnail(&preset, other, window));
    EXPECT_TRUE(other.IsNull());
}

TEST_F(Thumbnails, SharedContentIsCopiedAndAFormerPictureReleased)
{
    KXMLItem preset(KString("preset"));
    SavePreset(preset);
    KContentDataRef content = KContentDataRef::FromText("Shared");
    const KContentDataRef sharer = content;
    ASSERT_TRUE(graph.MakePresetThumbnail(&preset, content, window));
    EXPECT_FALSE(content.SameBlock(sharer));
    EXPECT_EQ(sharer->flags & KContentData::HasPicture, 0);
    EXPECT_EQ(sharer->bitmap, nullptr);
    // A second picture replaces the first (the sanitiser build sees a leak or a double free).
    const KBitmap* first = content->bitmap;
    ASSERT_TRUE(graph.MakePresetThumbnail(&preset, content, window));
    ASSERT_NE(content->bitmap, nullptr);
    EXPECT_EQ(content->attached, static_cast<const KObject*>(content->bitmap));
    (void)first;
}

TEST_F(Thumbnails, ThePictureShowsThePresetsPointsNotTheCurrentOnes)
{
    KXMLItem preset(KString("preset"));
    SavePreset(preset);
    // The current envelope differs (another type of segment, other points): the picture is the
    // preset's, the same as for a current envelope without points.
    KEnvelope* e = graph.GetEnvelope();
    e->AddPoint(0.0, 1.0).type = 7;
    e->AddPoint(1.0, 1.0);
    KContentDataRef withPoints, empty;
    ASSERT_TRUE(graph.MakePresetThumbnail(&preset, withPoints, window));
    KEnvelopeGraph other;
    ASSERT_TRUE(other.MakePresetThumbnail(&preset, empty, window));
    const KBitmap& a = *withPoints->bitmap;
    const KBitmap& b = *empty->bitmap;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x)
            ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << ", " << y;
    // And the current envelope kept its own points.
    EXPECT_EQ(e->Count(), 2);
}

TEST_F(Thumbnails, NoElementOrNoWindowGivesNoPicture)
{
    KXMLItem preset(KString("preset"));
    SavePreset(preset);
    KContentDataRef content;
    EXPECT_FALSE(graph.MakePresetThumbnail(nullptr, content, window));
    EXPECT_FALSE(graph.MakePresetThumbnail(&preset, content, nullptr));
    EXPECT_TRUE(content.IsNull());
}

}  // namespace
