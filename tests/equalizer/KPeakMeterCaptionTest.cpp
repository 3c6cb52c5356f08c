/*
 * Builds captions from a filled and an empty string and checks that only the filled one asks for a
 * label, with its id, text and top docking.
 */
#include "equalizer/KPeakMeterCaption.h"

#include <gtest/gtest.h>

TEST(KPeakMeterCaption, ACaptionGetsANameLabelDockedAtTheTop)
{
    const KPeakMeterCaption c = KPeakMeterCaption::For(KString("Output"));
    EXPECT_TRUE(c.createLabel);
    EXPECT_EQ(c.id.ToUTF8(), "name");
    EXPECT_EQ(c.text.ToUTF8(), "Output");
    EXPECT_TRUE(c.dockTop);
}

TEST(KPeakMeterCaption, AnEmptyCaptionCreatesNoLabel)
{
    const KPeakMeterCaption c = KPeakMeterCaption::For(KString());
    EXPECT_FALSE(c.createLabel);
    EXPECT_TRUE(c.id.IsEmpty());
    EXPECT_TRUE(c.text.IsEmpty());
}
