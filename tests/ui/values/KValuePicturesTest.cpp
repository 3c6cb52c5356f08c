// Reviewed pictures of the value controls in the plain style: knobs at the minimum, the middle
// and the maximum (label in bold above the value), a rotator, a tracker and an interval tracker.
#include <gtest/gtest.h>

#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "ui/controls/KKnob.h"
#include "ui/controls/KTracker.h"
#include "ui/values/KValuesTestSupport.h"

using namespace KTestWidgets;
using namespace KValuesTest;

namespace
{
const char* const Folder = "ui/values";

class ValuePictures : public Fixture
{
protected:
    template <class T>
    static T* Place(T* control, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        control->SetPosition(x, y);
        control->SetSizeFields(width, height);
        return control;
    }
};
}  // namespace

TEST_F(ValuePictures, KnobsRotatorAndTrackers)
{
    KWindow* window = Window(260, 200);
    const struct
    {
        const char* name;
        double value;
    } knobs[] = {{"knob-min", 0}, {"knob-half", 500}, {"knob-max", 1000}};
    KKnob* made[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        made[i] =
            Place(new KKnob(window, KString(knobs[i].name), MakeDouble(knobs[i].value), true), 5, 5 + 45 * i, 110, 40);
        made[i]->SetLabel(KContentDataRef(KString("Gain"), 8));
    }
    auto* rotator = Place(new KRotator(window, KString("rotator"), MakeDouble(250), true), 130, 5, 40, 40);
    auto* tracker =
        Place(new KTracker(window, KString("tracker"), MakeDouble(300), true, nullptr, false), 5, 145, 160, 20);
    auto* interval =
        Place(new KTracker(window, KString("interval"), MakeDouble(200), true, MakeDouble(700), true), 5, 172, 240, 20);
    Relayout();
    for (int i = 0; i < 3; ++i)
    {
        KBitmap shown = Picture(made[i]);
        KTestPictures::Check(shown, Folder, knobs[i].name);
    }
    KBitmap shownRotator = Picture(rotator);
    KTestPictures::Check(shownRotator, Folder, "rotator");
    KBitmap shownTracker = Picture(tracker);
    KTestPictures::Check(shownTracker, Folder, "tracker");
    KBitmap shownInterval = Picture(interval);
    KTestPictures::Check(shownInterval, Folder, "interval-tracker");
    // The pictures differ where the values differ: the body follows the position.
    KBitmap low = Picture(made[0]), high = Picture(made[2]);
    int differing = 0;
    for (int y = 0; y < low.GetHeight(); ++y)
        for (int x = 0; x < 40; ++x)
            differing += low.At(x, y) != high.At(x, y) ? 1 : 0;
    EXPECT_GT(differing, 20);
}
