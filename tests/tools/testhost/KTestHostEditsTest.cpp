/*
 * Plays call sequences into EditRecorder by hand, with no host or plug-in, and compares the three
 * things it derives from them: the event list, the count of calls outside a gesture and the number
 * of gestures still open. The first test also fixes the text form, while the second runs a table
 * of short sequences, each on a fresh recorder.
 */
#include <gtest/gtest.h>

#include "testhost/KTestHostEdits.h"

using namespace KTestHost;

TEST(KTestHostEdits, AGestureIsRecordedInOrderWithoutFaults)
{
    EditRecorder r;
    r.begin(3);
    r.perform(3, 0.25);
    r.perform(3, 0.5);
    r.end(3);
    // A restart belongs to no gesture, so it adds an event here but no fault.
    r.restart(8);
    EXPECT_EQ(r.outOfGesture(), 0);
    EXPECT_EQ(r.openGestures(), 0u);
    EXPECT_EQ(r.describe(), "begin 3\nperform 3 0.25\nperform 3 0.5\nend 3\nrestart 8\n");
}

TEST(KTestHostEdits, EditsOutsideTheirGestureAreCounted)
{
    struct Case
    {
        const char* what;
        void (*play)(EditRecorder&);
        int faults;
        size_t open;
    };
    const Case cases[] = {
        {"perform alone", [](EditRecorder& r) { r.perform(1, 0.5); }, 1, 0},
        {"perform of another parameter",
         [](EditRecorder& r) {
             r.begin(1);
             r.perform(2, 0.5);
             r.end(1);
         },
         1, 0},
        {"perform after the end",
         [](EditRecorder& r) {
             r.begin(1);
             r.end(1);
             r.perform(1, 0.5);
         },
         1, 0},
        {"end without begin", [](EditRecorder& r) { r.end(4); }, 1, 0},
        {"begun twice",
         [](EditRecorder& r) {
             // Two begins less one end leave one gesture open, and the repetition counts as one
             // fault.
             r.begin(1);
             r.begin(1);
             r.end(1);
         },
         1, 1},
        {"never ended",
         [](EditRecorder& r) {
             // A missing end is no fault in itself; it shows only in the open count.
             r.begin(1);
             r.perform(1, 0.1);
         },
         0, 1},
        {"two interleaved gestures",
         [](EditRecorder& r) {
             r.begin(1);
             r.begin(2);
             r.perform(1, 0);
             r.perform(2, 1);
             r.end(1);
             r.end(2);
         },
         0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EditRecorder r;
        c.play(r);
        EXPECT_EQ(r.outOfGesture(), c.faults);
        EXPECT_EQ(r.openGestures(), c.open);
        r.clear();
        EXPECT_TRUE(r.events().empty());
        EXPECT_EQ(r.outOfGesture(), 0);
    }
}
