/*
 * Drives the list templates through their public methods and checks three things after each
 * change: the order of the elements, the capacity, and which objects are still alive. Short lists
 * are built from letters and printed back as one string, so a single comparison covers the whole
 * order. Ownership is read from static live counters, which the tests that look at them set to
 * zero first because the counters outlast a test. Object counts are mostly checked again after the
 * list's scope has closed, so that the work of the destructor is covered too.
 */
#include "core/KList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestText.h"
#include "core/KObjectList.h"

namespace
{
using KTestText::U8;

// Puts one space between elements, so a list of a, b, c gives "a b c" and an empty list gives an
// empty string.
template <class L>
std::string Joined(const L& list)
{
    std::string out;
    for (int i = 0; i < list.Count(); ++i)
    {
        if (i > 0)
            out += ' ';
        // Decided at compile time, so just the fitting branch is instantiated. Elements that are
        // not strings are cast to char, which means a list of ints would print characters and not
        // digits.
        if constexpr (std::is_same_v<typename L::Element, KString>)
            out += U8(list[i]);
        else
            out += static_cast<char>(list[i]);
    }
    return out;
}

// Makes one string of length one per letter and stops at the terminating zero, so the argument
// must not be null. "abc" gives three elements and, by the growth rule, a capacity of 4.
KList<KString> Letters(const char* letters)
{
    KList<KString> list;
    for (const char* p = letters; *p; ++p)
        list.Add(KString::FromAscii(p, 1));
    return list;
}

KList<char> Chars(const char* letters)
{
    KList<char> list;
    for (const char* p = letters; *p; ++p)
        list.Add(*p);
    return list;
}

// Expects "Index out of range." with an empty context and code 0.
template <class F>
void ExpectIndexOutOfRange(F&& f)
{
    try
    {
        // ADD_FAILURE records the failure without leaving the function. An exception of another
        // type is not caught here and fails the test as it escapes.
        f();
        ADD_FAILURE() << "no exception";
    }
    catch (const KException& e)
    {
        EXPECT_EQ(U8(e.GetMessage()), "Index out of range.");
        EXPECT_TRUE(e.GetContext().IsEmpty());
        EXPECT_EQ(e.GetCode(), 0);
    }
}

// Objects that count how many of them are alive.
struct Tracked
{
    static int alive;
    int value;
    explicit Tracked(int v) : value(v) { ++alive; }
    // Copies must count as well: the destructor subtracts for them too, and without this the
    // counter would fall below the true number after a list copy.
    Tracked(const Tracked& o) : value(o.value) { ++alive; }
    ~Tracked() { --alive; }
};
int Tracked::alive = 0;

// The destructor overrides a virtual one in KObject, so a delete through a KObject pointer still
// reaches the decrement.
struct TrackedObject : KObject
{
    static int alive;
    int value;
    explicit TrackedObject(int v) : value(v) { ++alive; }
    ~TrackedObject() override { --alive; }
};
int TrackedObject::alive = 0;

// The sorting tests pass no key function for this type and expect the order to follow the name.
// The id tells records apart whose names differ only in case.
struct Record
{
    KString name;
    int id;
};
}  // namespace

// ---------------------------------------------------------------- capacity

TEST(KListCapacity, RuleIsExactUpToTwoThenNextPowerOfTwo)
{
    // The pairs lie around the steps of the rule: 4 stays 4 while 5 needs 8, and 1024 stays while
    // 1025 needs 2048.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2},  {3, 4},       {4, 4},
                                         {5, 8}, {8, 8}, {9, 16}, {1024, 1024}, {1025, 2048}};
    for (auto [count, capacity] : cases)
        EXPECT_EQ(KList<int>::TargetCapacity(count), capacity) << count;
}

TEST(KListCapacity, GrowsAndShrinksWithTheCount)
{
    KList<int> list;
    EXPECT_EQ(list.Capacity(), 0);
    // An empty list holds no array at all, not an array of size zero.
    EXPECT_EQ(list.Items(), nullptr);
    for (int i = 0; i < 3; ++i)
        list.Add(i);
    EXPECT_EQ(list.Capacity(), 4);
    list.Add(3);
    list.Add(4);
    EXPECT_EQ(list.Capacity(), 8);
    // Removal refits the array as well: the count goes 5, 4, 3, 2 and the capacity 8, 4, 4, 2.
    list.RemoveAt(4);
    list.RemoveAt(3);
    list.RemoveAt(2);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Capacity(), 2);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[1], 1);
}

TEST(KListCapacity, FollowsTheRuleAfterEveryStepBothWays)
{
    KList<KString> list;
    // Forty elements cross the steps at 4, 8, 16 and 32 and end with a capacity of 64.
    for (int i = 0; i < 40; ++i)
    {
        list.Add(KIntegerToString(i));
        ASSERT_EQ(list.Capacity(), KList<KString>::TargetCapacity(list.Count())) << i;
    }
    while (!list.IsEmpty())
    {
        // Half the count is a valid index as long as the list is not empty: 20 of 40 at the start,
        // 0 for the last element. Taking from the middle makes the list close a gap and shrink in
        // the same call.
        list.RemoveAt(list.Count() / 2);
        ASSERT_EQ(list.Capacity(), KList<KString>::TargetCapacity(list.Count())) << list.Count();
    }
    EXPECT_EQ(list.Items(), nullptr);
}

TEST(KListCapacity, AddRepeatedFillsAndGrowsByTheRule)
{
    KList<int> list;
    list.Add(1);
    // One element plus four makes five, so the capacity goes to 8.
    list.AddRepeated(4, 7);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Capacity(), 8);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(list[i], 7);
    // A repeat count of zero or less adds nothing and raises nothing.
    list.AddRepeated(0, 9);
    list.AddRepeated(-3, 9);
    EXPECT_EQ(list.Count(), 5);
}

TEST(KListCapacity, TruncateClampsAndFits)
{
    KList<char> list = Chars("abc");
    // A length above the count is cut to the count, so neither the elements nor the capacity of 4
    // change. A negative length further down acts as zero and gives up the array.
    list.Truncate(5);
    EXPECT_EQ(Joined(list), "a b c");
    EXPECT_EQ(list.Capacity(), 4);
    list.Truncate(1);
    EXPECT_EQ(Joined(list), "a");
    EXPECT_EQ(list.Capacity(), 1);
    list.Truncate(-4);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

// ---------------------------------------------------------------- indices

TEST(KListIndex, RemoveAtOutsideRaisesAndLeavesTheListUnchanged)
{
    KList<KString> list = Letters("abc");
    // Kept to show that a refused call did not even move the elements to another array.
    const KString* items = list.Items();
    // Valid indices are 0 to 2, so -1 and 3 are the nearest bad ones on each side.
    for (int bad : {-1, 3, 100, INT32_MIN})
    {
        ExpectIndexOutOfRange([&] { list.RemoveAt(bad); });
        ExpectIndexOutOfRange([&] { list.Take(bad); });
    }
    EXPECT_EQ(Joined(list), "a b c");
    EXPECT_EQ(list.Capacity(), 4);
    EXPECT_EQ(list.Items(), items);

    KList<int> empty;
    ExpectIndexOutOfRange([&] { empty.RemoveAt(0); });
    KOwnedList<Tracked> owned;
    ExpectIndexOutOfRange([&] { owned.RemoveAt(0); });
}

TEST(KListIndex, InsertClampsTheIndex)
{
    KList<KString> list = Letters("abc");
    // The result is the index really used: 100 becomes 3, the end, and -5 becomes 0. The list goes
    // from "a b c x" to "y a b c x", and z at 2 then lands behind a.
    EXPECT_EQ(list.Insert(100, KString("x")), 3);
    EXPECT_EQ(list.Insert(-5, KString("y")), 0);
    EXPECT_EQ(list.Insert(2, KString("z")), 2);
    EXPECT_EQ(Joined(list), "y a z b c x");
}

TEST(KListIndex, MoveClampsBothIndices)
{
    struct Case
    {
        int from, to;
        const char* expected;
    };
    // The second index is the place the element has afterwards, counted without its old slot:
    // moving A from 0 to 3 gives B C D A E. Indices outside are clamped, so 9 means 4 and -3 means
    // 0.
    const Case cases[] = {
        {0, 3, "B C D A E"}, {9, 0, "E A B C D"}, {4, 1, "A E B C D"}, {-3, 9, "B C D E A"},
        {2, 2, "A B C D E"}, {1, 0, "B A C D E"}, {3, 4, "A B C E D"},
    };
    for (const Case& c : cases)
    {
        KList<KString> strings = Letters("ABCDE");
        strings.Move(c.from, c.to);
        EXPECT_EQ(Joined(strings), c.expected) << c.from << " -> " << c.to;
        // The same cases run on plain chars, since a list may move simple values in another way
        // than strings and both must end in the same order.
        KList<char> chars = Chars("ABCDE");
        chars.Move(c.from, c.to);
        EXPECT_EQ(Joined(chars), c.expected) << c.from << " -> " << c.to;
    }
    KList<int> empty;
    empty.Move(0, 3);
    EXPECT_EQ(empty.Count(), 0);
}

TEST(KListOrder, SwapAndReverse)
{
    KList<KString> list = Letters("abcde");
    list.Swap(0, 4);
    EXPECT_EQ(Joined(list), "e b c d a");
    // Five elements leave the middle one in place; the list of four below has no middle.
    list.Reverse();
    EXPECT_EQ(Joined(list), "a d c b e");
    KList<char> even = Chars("abcd");
    even.Reverse();
    EXPECT_EQ(Joined(even), "d c b a");
}

// An element of the list itself, added while the array must grow, must not
// be read from the freed array.
TEST(KListAdd, AddingAnOwnElementWhileGrowing)
{
    KList<KString> strings;
    strings.Add(KString::FromAscii("first"));
    strings.Add(KString::FromAscii("second"));
    strings.Add(strings[0]);  // 2 -> 4
    // The array has room here, but the insert shifts the elements. Slot 2 holds "second" after the
    // shift, so the value must be secured before it, or the wrong string would go to the front.
    strings.Insert(0, strings[2]);
    strings.Add(strings[1]);  // 4 -> 8
    EXPECT_EQ(Joined(strings), "first first second first first");

    KList<int> ints;
    ints.Add(41);
    ints.Add(42);
    ints.Add(ints[1]);
    // Three elements plus three exceed the capacity of 4, so the source value lies in the array
    // being replaced while it is still needed for every copy.
    ints.AddRepeated(3, ints[0]);
    EXPECT_EQ(ints[2], 42);
    EXPECT_EQ(ints[5], 41);
}

// ---------------------------------------------------------------- strings held by value

TEST(KListValues, StringsAreSharedAndReleased)
{
    const KString heap = KString::FromAscii("shared text");
    // The test's own string is the first share; each list element that holds the same text adds
    // one.
    ASSERT_EQ(heap.ShareCount(), 1);
    {
        KList<KString> list;
        list.Add(heap);
        list.Add(heap);
        list.Add(heap);  // the array moves twice with the strings in it
        EXPECT_EQ(heap.ShareCount(), 4);
        list.RemoveAt(1);
        EXPECT_EQ(heap.ShareCount(), 3);
        // Three shares remain after the removal, and the copy adds its two elements to make five.
        // Emptying the copy brings the number back to three.
        KList<KString> copy(list);
        EXPECT_EQ(heap.ShareCount(), 5);
        EXPECT_EQ(copy.Capacity(), 2);
        copy.Truncate(0);
        EXPECT_EQ(heap.ShareCount(), 3);
        // The list's share passes to the taken string, so the number stays at three: heap, taken
        // and the one element left.
        KString taken = list.Take(0);
        EXPECT_EQ(heap.ShareCount(), 3);
        EXPECT_EQ(U8(taken), "shared text");
    }
    EXPECT_EQ(heap.ShareCount(), 1);
}

TEST(KListValues, CopyFromReplacesAndFits)
{
    KList<KString> a = Letters("abcde");
    KList<KString> b = Letters("xyz");
    // Five elements give way to three, and the capacity drops from 8 to 4 with them.
    a.CopyFrom(b);
    EXPECT_EQ(Joined(a), "x y z");
    EXPECT_EQ(a.Capacity(), 4);
    // Copying a list to itself must change nothing; clearing the target first would destroy the
    // source.
    a.CopyFrom(a);
    EXPECT_EQ(Joined(a), "x y z");
    KList<KString> empty;
    a = empty;
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
}

TEST(KListValues, MoveToAnEmptyTargetHandsOverTheArray)
{
    KList<KString> source = Letters("abc");
    // Finding the same address in the target later proves that the array itself was handed over
    // and no element was copied.
    const KString* items = source.Items();
    KList<KString> target;
    source.MoveTo(target);
    EXPECT_EQ(target.Items(), items);
    EXPECT_EQ(target.Capacity(), 4);
    EXPECT_EQ(Joined(target), "a b c");
    EXPECT_EQ(source.Count(), 0);
    EXPECT_EQ(source.Capacity(), 0);
    EXPECT_EQ(source.Items(), nullptr);
}

TEST(KListValues, MoveToAFilledTargetAppends)
{
    KList<KString> source = Letters("cde");
    KList<KString> target = Letters("ab");
    source.MoveTo(target);
    EXPECT_EQ(Joined(target), "a b c d e");
    EXPECT_EQ(target.Capacity(), 8);
    EXPECT_EQ(source.Count(), 0);
    EXPECT_EQ(source.Capacity(), 0);
    // Moving a list into itself must neither double nor lose its elements.
    target.MoveTo(target);
    EXPECT_EQ(target.Count(), 5);
}

// ---------------------------------------------------------------- owned pointers

TEST(KListOwned, RemovingAndClearingDeletesUnlessKept)
{
    Tracked::alive = 0;
    {
        KOwnedList<Tracked> list;
        for (int i = 0; i < 6; ++i)
            list.Add(new Tracked(i));
        EXPECT_EQ(Tracked::alive, 6);
        list.RemoveAt(0);
        EXPECT_EQ(Tracked::alive, 5);
        // Read before the removal, because afterwards the list no longer knows the pointer.
        Tracked* kept = list[0];
        // With true the object leaves the list alive and the caller has to delete it. Object 0 is
        // gone already, so this is object 1.
        list.RemoveAt(0, true);
        EXPECT_EQ(Tracked::alive, 5);
        EXPECT_EQ(kept->value, 1);
        delete kept;
        Tracked* taken = list.Take(0);
        EXPECT_EQ(taken->value, 2);
        delete taken;
        EXPECT_EQ(Tracked::alive, 3);
        // Objects 3, 4 and 5 are left at this point; cutting to one deletes 4 and 5.
        list.Truncate(1);
        EXPECT_EQ(Tracked::alive, 1);
        EXPECT_EQ(list[0]->value, 3);
        // Two fresh objects, one at each end, give the destructor three to delete.
        list.Add(new Tracked(9));
        list.Insert(0, new Tracked(8));
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(KListOwned, ClearWithKeepLeavesTheObjects)
{
    Tracked::alive = 0;
    Tracked* a = new Tracked(1);
    Tracked* b = new Tracked(2);
    {
        KOwnedList<Tracked> list;
        list.Add(a);
        list.Add(b);
        list.Clear(true);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.Capacity(), 0);
        EXPECT_EQ(Tracked::alive, 2);
        // The same object may go back into the list, since the earlier clear gave up ownership.
        // Truncate with true has to release it in the same way.
        list.Add(a);
        list.Truncate(0, true);
        EXPECT_EQ(Tracked::alive, 2);
    }
    EXPECT_EQ(Tracked::alive, 2);
    delete a;
    delete b;
}

TEST(KListOwned, CopyFromMakesNewObjects)
{
    Tracked::alive = 0;
    {
        KOwnedList<Tracked> a;
        a.Add(new Tracked(1));
        a.Add(new Tracked(2));
        a.Add(new Tracked(3));
        KOwnedList<Tracked> b;
        b.Add(new Tracked(7));
        // The old object 7 is deleted and three copies are made: three in a and three in b make
        // six.
        b.CopyFrom(a);
        EXPECT_EQ(Tracked::alive, 6);
        ASSERT_EQ(b.Count(), 3);
        for (int i = 0; i < 3; ++i)
        {
            // Shared pointers would be deleted twice when both lists end.
            EXPECT_NE(b[i], a[i]);
            EXPECT_EQ(b[i]->value, a[i]->value);
        }
        KOwnedList<Tracked> c(a);
        EXPECT_EQ(Tracked::alive, 9);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

// Polymorphic objects are copied by their own Clone, keeping their class.
TEST(KListOwned, CopyOfPolymorphicObjectsUsesClone)
{
    struct Shape : KObject
    {
        // Shape is abstract and cannot be copied by its own constructor, so a list of Shape
        // pointers depends on this method to make copies.
        virtual Shape* Clone() const = 0;
        virtual int Sides() const = 0;
    };
    struct Triangle : Shape
    {
        Shape* Clone() const override { return new Triangle(*this); }
        int Sides() const override { return 3; }
    };
    struct Square : Shape
    {
        Shape* Clone() const override { return new Square(*this); }
        int Sides() const override { return 4; }
    };
    KOwnedList<Shape> shapes;
    shapes.Add(new Square);
    shapes.Add(new Triangle);
    KOwnedList<Shape> copy(shapes);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_NE(copy[0], shapes[0]);
    EXPECT_EQ(copy[0]->Sides(), 4);
    EXPECT_EQ(copy[1]->Sides(), 3);
}

TEST(KListOwned, MoveToTransfersOwnership)
{
    Tracked::alive = 0;
    {
        // Declared outside the inner block so that it outlives the source. If the source still
        // owned anything after the moves, its end would lower the live count.
        KOwnedList<Tracked> target;
        {
            KOwnedList<Tracked> source;
            source.Add(new Tracked(1));
            source.Add(new Tracked(2));
            source.MoveTo(target);  // empty target
            // The source stays usable after giving its array away. This time the target has
            // elements, so the object is appended at index 2.
            source.Add(new Tracked(3));
            source.MoveTo(target);  // filled target
        }
        EXPECT_EQ(Tracked::alive, 3);
        ASSERT_EQ(target.Count(), 3);
        EXPECT_EQ(target[2]->value, 3);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(KListOwned, ObjectListDeletesThroughTheVirtualDestructor)
{
    TrackedObject::alive = 0;
    {
        KObjectList objects;
        objects.Add(new TrackedObject(1));
        objects.Add(new TrackedObject(2));
        objects.Add(new TrackedObject(3));
        objects.RemoveAt(1);
        EXPECT_EQ(TrackedObject::alive, 2);
        // Compiles only if KObjectList can be used as a KObject; the cast to void below just
        // avoids a warning about an unused variable.
        KObject* root = &objects;
        (void)root;
    }
    EXPECT_EQ(TrackedObject::alive, 0);

    KObject* list = new KObjectList;
    static_cast<KObjectList*>(list)->Add(new TrackedObject(4));
    // Deleting through the base pointer must run the list's own destructor, which in turn deletes
    // object 4.
    delete list;
    EXPECT_EQ(TrackedObject::alive, 0);
}

TEST(KListOwned, SlotsResetByMode)
{
    TrackedObject::alive = 0;
    // Lives on the stack, so a slot or pointer that deleted it would destroy it a second time at
    // the end of the test.
    TrackedObject referenced(1);
    KOwnedObjectSlot slot{KOwnedObjectSlot::Referenced, &referenced};
    slot.Reset();
    EXPECT_EQ(slot.mode, 0);
    EXPECT_EQ(TrackedObject::alive, 1);

    slot = {KOwnedObjectSlot::Owned, new TrackedObject(2)};
    EXPECT_TRUE(slot.OwnsObject());
    slot.Reset();
    EXPECT_EQ(slot.mode, 0);
    EXPECT_EQ(slot.object, nullptr);
    EXPECT_EQ(TrackedObject::alive, 1);
    // A second reset finds an emptied slot and has nothing to delete.
    slot.Reset();

    KOwnedPtr ptr{new TrackedObject(3), true};
    ptr.Reset();
    EXPECT_EQ(ptr.object, nullptr);
    EXPECT_EQ(TrackedObject::alive, 1);
    KOwnedPtr borrowed{&referenced, false};
    borrowed.Reset();
    // A borrowed pointer stays set after the reset, unlike an owned one, which becomes null.
    EXPECT_EQ(borrowed.object, &referenced);
}

// ---------------------------------------------------------------- sorted insertion and search

TEST(KListSorted, InsertSortedGoesBeforeEqualNames)
{
    KList<KString> list;
    list.Add(KString("Alpha"));
    list.Add(KString("Beta"));
    list.Add(KString("Gamma"));
    // Upper and lower case compare as equal, and the new string goes in front of its equals: beta
    // takes index 1 and pushes Beta to 2. The result is the index used.
    EXPECT_EQ(list.InsertSorted(KString("beta")), 1);
    EXPECT_EQ(Joined(list), "Alpha beta Beta Gamma");
    EXPECT_EQ(list.InsertSorted(KString("zeta")), 4);
    EXPECT_EQ(list.InsertSorted(KString("ALPHA")), 0);
    EXPECT_EQ(list.InsertSorted(KString("delta")), 4);
    EXPECT_EQ(Joined(list), "ALPHA Alpha beta Beta delta Gamma zeta");
}

TEST(KListSorted, InsertSortedByRecordName)
{
    KList<Record> records;
    records.InsertSorted(Record{KString("m"), 1});
    records.InsertSorted(Record{KString("B"), 2});
    records.InsertSorted(Record{KString("x"), 3});
    records.InsertSorted(Record{KString("b"), 4});
    // The order grows as 1, then 2 1, then 2 1 3. Record 4, named b, equals B and goes before it.
    const int expected[] = {4, 2, 1, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(records[i].id, expected[i]);

    KOwnedList<Record> owned;
    // Pointers are ordered by the name in the record they point to, not by address.
    owned.InsertSorted(new Record{KString("b"), 1});
    owned.InsertSorted(new Record{KString("a"), 2});
    EXPECT_EQ(owned[0]->id, 2);
}

TEST(KListSorted, BinarySearchOverObjectKeys)
{
    KList<Tracked*> list;  // pointers the list does not own
    // These end before the list does, as they are declared after it, so the list's destructor must
    // not touch what its pointers refer to.
    Tracked a(1), b(5), c(9);
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    auto key = [](const Tracked* t) { return t->value; };
    struct Case
    {
        int key;
        bool upper;
        int expected;
    };
    // A key that is missing gives a neighbour: 7 lies between 5 and 9, so the lower answer is 1
    // and the upper 2. Beyond the ends the answer is clamped, as 0 gives 0 and 12 gives 2 either
    // way. A caller therefore has to compare the key at the result to know whether it was found.
    const Case cases[] = {{7, false, 1}, {7, true, 2}, {0, false, 0}, {0, true, 0},  {12, false, 2}, {12, true, 2},
                          {5, false, 1}, {5, true, 1}, {1, true, 0},  {9, false, 2}, {2, false, 0},  {2, true, 1}};
    for (const Case& k : cases)
        EXPECT_EQ(list.BinarySearch(k.key, k.upper, key), k.expected) << k.key << " " << k.upper;

    KList<Tracked*> empty;
    // An empty list has no neighbour to offer, so -1 appears here.
    EXPECT_EQ(empty.BinarySearch(3, false, key), -1);
    KList<Tracked*> one;
    one.Add(&b);
    EXPECT_EQ(one.BinarySearch(3, true, key), 0);
    EXPECT_EQ(one.BinarySearch(8, true, key), 0);
}
