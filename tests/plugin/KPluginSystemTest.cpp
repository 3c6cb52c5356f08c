/*
 * Drives a small effect through integer-coded operations, as a host would, and checks what comes
 * back and what changed inside it. Arguments travel in a record of slots. An answer of -1 stands
 * for an operation that is unknown or refused. The effect counts its callbacks, so the tests can
 * check how often updates and commits run as well as the resulting values. Later tests put the
 * real host and loader in front of the same effect, reaching it through an interface function that
 * also creates it. A static count of living effects ties the tests together: several expect exact
 * numbers, so each test has to leave it at zero.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestText.h"
#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KLibraryHandle.h"
#include "io/KXMLItem.h"
#include "plugin/KParameter.h"
#include "plugin/KPlugin.h"
#include "plugin/KPluginSystem.h"
#include "presets/KPresetManager.h"

namespace
{

using KTestText::U8;

// The position in the array is the enumeration value and the text is what gets saved: value 2 of
// the mode is stored as "Natural".
const char* const kModes[] = {"Linear", "Minimum", "Natural"};
const char* const kShapes[] = {"Bell", "Low shelf", "High shelf", "Notch"};

// A preset manager that counts its random presets.
class CountingPresets : public KPresetManagerBase
{
public:
    // Keeps the owner it was handed, so a test can check both how often a preset was drawn and for
    // whom.
    void Randomize(void* presetOwner) override { owners.push_back(presetOwner); }
    std::vector<void*> owners;
};

// A small effect: a few parameters of every type and two bands, each a group.
class TestEffect : public KAudioEffectPlugin
{
public:
    // The order is the descriptor order and also defines the groups: a group runs from its own
    // descriptor up to the next group. Band1 therefore covers 5 to 7 and Band2 covers 8 to 10.
    // Count is 11, the first index past the array.
    enum Index
    {
        Gain,
        Steps,
        Mode,
        Bypass,
        Title,
        Band1,
        Frequency1,
        Shape1,
        Band2,
        Frequency2,
        Shape2,
        Count
    };

    // Counts constructions minus destructions, which shows leaks and early deletions of effects
    // the test did not create itself.
    static int live;
    // Static because the loader creates the effect itself, so a test has no instance to configure
    // beforehand. It has to be set back after use or later loads fail too.
    static bool failOnParameters;

    TestEffect()
    {
        ++live;
        // The range spans 48 units with the default in the middle; the expected values for host
        // changes and partial randomising follow from it.
        d[Gain].InitFloat("Gain", "gain", "", -24.0, 24.0, 0.0, "{+0.2} dB");
        d[Gain].flags |= KParameterInfo::FlagMainOutputGain;
        d[Steps].InitInt("Steps", "steps", "", 0, 10, 3);
        d[Mode].InitEnum("Mode", "mode", "", kModes, 3, 1);
        d[Bypass].InitBool("Bypass", "bypass", "", false);
        // Without this flag a change of Bypass is still reported to the effect but asks for no
        // update. It is the counterpart to Gain in the tests of deferred updates.
        d[Bypass].flags &= ~KParameterInfo::FlagDeferredUpdate;
        d[Title].type = KParameterInfo::TypeString;
        d[Title].name = "Title";
        d[Title].key = "title";
        d[Title].stringValue = "untitled";
        // The group's on/off state lives in the effect's own byte and the descriptor just points
        // to it, so a load changes band1On directly.
        d[Band1].InitGroup("Band 1", "band 1", &band1On);
        // The number in the key keeps the two bands apart in a full save. Group storage strips it,
        // which lets settings of band 1 be loaded into band 2.
        d[Frequency1].InitFloat("Frequency", "frequency 1", "", 20.0, 20000.0, 1000.0);
        d[Shape1].InitEnum("Shape", "shape 1", "", kShapes, 4, 0);
        d[Band2].InitGroup("Band 2", "band 2", &band2On);
        d[Frequency2].InitFloat("Frequency", "frequency 2", "", 20.0, 20000.0, 1000.0);
        d[Shape2].InitEnum("Shape", "shape 2", "", kShapes, 4, 0);
        // The list refers to the array inside this object, so it can be used only as long as the
        // effect lives.
        parameters.descriptors = d;
        parameters.count = Count;
    }
    ~TestEffect() override { --live; }

    // Can answer 0 for the parameter list to imitate an effect without one; everything else goes
    // on to the base dispatcher.
    intptr_t Dispatch(int32_t operation, KPluginCallArgs* args) override
    {
        if (operation == OpGetParameters && failOnParameters)
            return 0;
        return KAudioEffectPlugin::Dispatch(operation, args);
    }

    void OnAttached() override { ++attached; }
    void ParameterChanged(int32_t index) override { changed.push_back(index); }
    void UpdateProcessing() override { ++updates; }
    // Counts, then calls the base, which has to run because tests also check that committed values
    // follow the current ones.
    void CommitParameters() override
    {
        ++commits;
        KAudioEffectPlugin::CommitParameters();
    }
    void CreateEditor(void* parent) override { editorParent = parent; }
    void DestroyEditor(void* editor) override { destroyedEditor = editor; }
    void SettingsLoaded() override { ++loaded; }
    // One method serves both directions, and the storage context tells which one is running. When
    // loading, the present value doubles as the fallback, so an absent attribute leaves it alone.
    void StorePluginSettings(KXMLStorage& context) override
    {
        KXMLItem* item = context.GetCurrentItem();
        if (context.IsStoring())
            item->SetAttribute("extra", extra);
        else
        {
            extra = item->GetAttributeOrDefault("extra", extra);
            // Another thread must find the plug-in's lock taken while the nodes load.
            std::thread probe([&] {
                // Lock(0) answers 0 when it got the lock. The attempt comes from a second thread
                // because a lock that lets its own holder in again would tell the loading thread
                // nothing.
                lockTakenElsewhere = lockPointer->Lock(0) != 0;
                // An attempt that succeeded has to be undone, or the lock would stay with a thread
                // that is about to end.
                if (!lockTakenElsewhere)
                    lockPointer->Unlock();
            });
            // Joining here keeps the captured references valid and makes the result visible before
            // the method returns.
            probe.join();
        }
    }
    // Answers 55 for one argument alone, so a test sees that the argument arrives and the result
    // travels back.
    intptr_t OnHook14(intptr_t argument) override { return argument == 5 ? 55 : -1; }

    // Notes how many updates and commits had run by now, which lets a test prove that both come
    // after the new rate. The 77 is a recognisable answer to follow through the dispatcher.
    int32_t SetBlockSizeAndRate(int32_t size, double rate) override
    {
        blockSize = size;
        sampleRate = rate;
        updatesAtRate = updates;
        commitsAtRate = commits;
        return 77;
    }
    // Stores the pointers as numbers and does not read through them, so a test may pass small
    // integers in place of buffers.
    void Process(float** in, float** out, int32_t count, intptr_t fourth) override
    {
        processed = {reinterpret_cast<intptr_t>(in), reinterpret_cast<intptr_t>(out), count, fourth};
    }
    void ProcessUpdate() override { ++idle; }
    int32_t GetProperty() override { return 1; }
    int32_t GetLatency() override { return 64; }
    int32_t GetTail() override { return 1000; }
    void SetOption(int32_t value) override { option = value; }
    void OnHook107() override { ++hook107; }

    KParameterInfo d[Count];
    uint8_t band1On = 1;
    uint8_t band2On = 0;
    KString extra = "none";
    bool lockTakenElsewhere = false;
    int attached = 0, updates = 0, commits = 0, loaded = 0, idle = 0, hook107 = 0;
    // Starting at -1 separates "the rate was not set yet" from "the rate was set before any
    // update", which gives 0.
    int updatesAtRate = -1, commitsAtRate = -1;
    int32_t blockSize = 0, option = 0;
    double sampleRate = 0.0;
    std::vector<int32_t> changed;
    std::vector<intptr_t> processed;
    void* editorParent = nullptr;
    void* destroyedEditor = nullptr;
};
int TestEffect::live = 0;
bool TestEffect::failOnParameters = false;

// The entry point a host gets. Given no effect and OpGetEffect it makes a TestEffect; given an
// effect it passes the operation on.
intptr_t TestInterface(KPlugin* effect, int32_t operation, KPluginCallArgs* args)
{
    return KPluginInterfaceDispatch<TestEffect>(effect, operation, args);
}

// Answers no plug-in to operation 0.
intptr_t RefusingInterface(KPlugin*, int32_t, KPluginCallArgs*) { return 0; }

// An effect whose construction fails.
class FailingEffect : public TestEffect
{
public:
    // The TestEffect part is complete when this throws, so its destructor still runs and brings
    // the live count back to zero.
    FailingEffect() { throw KException("Out of memory.", KException::General); }
};
intptr_t FailingInterface(KPlugin* effect, int32_t operation, KPluginCallArgs* args)
{
    return KPluginInterfaceDispatch<FailingEffect>(effect, operation, args);
}

// Sends one operation with up to two plain slots. An address passed this way is stored as a value,
// so the record does not take over the object behind it.
intptr_t Call(KPlugin& p, int32_t op, intptr_t slot0 = 0, intptr_t slot1 = 0)
{
    KPluginCallArgs args;
    args.SetValue(0, slot0);
    args.SetValue(1, slot1);
    return p.Dispatch(op, &args);
}

// Requests the effect sends to a host callback.
struct RequestLog
{
    std::vector<int32_t> requests;
    // Receives the same host pointer that was given to the effect together with this function,
    // which is how a static function finds its log.
    static intptr_t Callback(void* host, int32_t request, KPluginCallArgs*)
    {
        static_cast<RequestLog*>(host)->requests.push_back(request);
        return 0;
    }
};

// ---------------------------------------------------------------- the argument record

class Tracked : public KObject
{
public:
    // The parameter hides the member of the same name; both point to the caller's counter, which
    // must outlive the object.
    explicit Tracked(int* alive) : alive(alive) { ++*alive; }
    ~Tracked() override { --*alive; }
    int* alive;
};

// Ownership depends on the setter: SetObject hands the object to the record, which deletes it on
// replacement, on Clear and at its own end. SetPointer and SetValue store a plain number.
TEST(KPluginCallArgs, OwnsItsObjectsOnly)
{
    int alive = 0;
    {
        KPluginCallArgs args;
        args.SetObject(0, new Tracked(&alive));
        args.SetObject(1, new Tracked(&alive));
        Tracked plain(&alive);
        args.SetPointer(2, &plain);
        // Two owned objects and the local one. The local object counts as well but is never the
        // record's to delete.
        EXPECT_EQ(alive, 3);
        EXPECT_EQ(args.GetKind(0), KPluginCallArgs::KindObject);
        EXPECT_EQ(args.GetKind(2), KPluginCallArgs::KindValue);
        EXPECT_EQ(args.GetKind(3), KPluginCallArgs::KindEmpty);
        args.SetValue(1, 9);  // replacing an owned object deletes it
        EXPECT_EQ(alive, 2);
        args.Clear();
        EXPECT_EQ(alive, 1);  // only the plain pointer's object is left
        EXPECT_EQ(args.GetKind(0), KPluginCallArgs::KindEmpty);
        args.SetObject(3, new Tracked(&alive));
        args.SetObject(4, new Tracked(&alive));  // no such slot: not kept, not leaked
        // The local object plus the one in slot 3. The object offered to slot 4 was deleted at
        // once, since the last slot is 3.
        EXPECT_EQ(alive, 2);
        // Reading outside the slots is allowed and looks like an empty slot.
        EXPECT_EQ(args.GetValue(7), 0);
        EXPECT_EQ(args.GetKind(-1), KPluginCallArgs::KindEmpty);
    }
    // Slot 3 was still filled when the scope ended, so reaching zero shows that the record's
    // destructor deletes what it owns.
    EXPECT_EQ(alive, 0);
}

// ---------------------------------------------------------------- the dispatcher

TEST(KPluginDispatch, OperationsWithoutMeaningAnswerMinusOne)
{
    TestEffect e;
    for (int32_t op : {7, 8, 9, 10, 16, 17, 18, 19, 21, 50, 99, 108, 1000, -1})
        EXPECT_EQ(Call(e, op), -1) << op;
    EXPECT_EQ(e.updates, 0);
}

// The answer is compared after a cast to KPlugin*, because a receiver turns the number back into
// that type and a base class may sit at another address than the derived object.
TEST(KPluginDispatch, SetHostKeepsBothAndAnswersThePlugin)
{
    TestEffect e;
    RequestLog log;
    EXPECT_EQ(Call(e, KPlugin::OpSetHost, reinterpret_cast<intptr_t>(&log),
                   reinterpret_cast<intptr_t>(&RequestLog::Callback)),
              reinterpret_cast<intptr_t>(static_cast<KPlugin*>(&e)));
    EXPECT_EQ(e.hostObject, &log);
    EXPECT_EQ(e.CallHost(5), 0);
    EXPECT_EQ(log.requests, std::vector<int32_t>{5});
}

// The list is answered by address, so host and effect work on the same descriptors. The local int
// merely supplies a distinct address for the editor calls.
TEST(KPluginDispatch, PlainOperations)
{
    TestEffect e;
    EXPECT_EQ(Call(e, KPlugin::OpGetParameters), reinterpret_cast<intptr_t>(&e.parameters));
    EXPECT_EQ(Call(e, KPlugin::OpAttached), 0);
    EXPECT_EQ(e.attached, 1);
    int parent = 0;
    EXPECT_EQ(Call(e, KPlugin::OpCreateEditor, reinterpret_cast<intptr_t>(&parent)), 0);
    EXPECT_EQ(e.editorParent, &parent);
    EXPECT_EQ(Call(e, KPlugin::OpDestroyEditor, reinterpret_cast<intptr_t>(&parent)), 0);
    EXPECT_EQ(e.destroyedEditor, &parent);
    EXPECT_EQ(Call(e, KPlugin::OpHook13), 0);
    EXPECT_EQ(Call(e, KPlugin::OpHook14, 5), 55);
    EXPECT_EQ(Call(e, KPlugin::OpHook20, 1, 2), -1);
    EXPECT_EQ(e.Dispatch(KPlugin::OpHook13, nullptr), 0);  // a missing record reads as empty
}

// An update follows unless the index names a descriptor whose deferred flag is cleared, so Bypass
// is the one case with 0. An index without a descriptor, such as 11 or -1, counts as "anything may
// have changed" and updates. The value 1 << 40 is wider than the int32_t that ParameterChanged
// takes and still gives one call and one update.
TEST(KPluginDispatch, ParameterChangedUpdatesForDeferredFlagOrUnknownIndex)
{
    struct Case
    {
        intptr_t index;
        int updates;
    };
    for (Case c : {Case{TestEffect::Gain, 1}, Case{TestEffect::Bypass, 0}, Case{TestEffect::Count, 1}, Case{-1, 1},
                   Case{intptr_t(1) << 40, 1}})
    {
        // A new effect per case, so the counters start at zero.
        TestEffect e;
        EXPECT_EQ(Call(e, KPlugin::OpParameterChanged, c.index), 0);
        ASSERT_EQ(e.changed.size(), 1u);
        EXPECT_EQ(e.updates, c.updates) << c.index;
    }
}

TEST(KPluginDispatch, AudioOperations)
{
    TestEffect e;
    const double rate = 96000.0;
    // A slot holds an integer, so the rate goes in by address and must stay alive during the call.
    EXPECT_EQ(Call(e, KAudioEffectPlugin::OpSetBlockSizeAndRate, 512, reinterpret_cast<intptr_t>(&rate)), 77);
    EXPECT_EQ(e.blockSize, 512);
    EXPECT_DOUBLE_EQ(e.sampleRate, 96000.0);
    // The rate is set first, then the effect updates and commits.
    EXPECT_EQ(e.updatesAtRate, 0);
    // Both snapshots were taken inside SetBlockSizeAndRate, so 0 here and 1 below fix the order:
    // rate, then update and commit.
    EXPECT_EQ(e.commitsAtRate, 0);
    EXPECT_EQ(e.updates, 1);
    EXPECT_EQ(e.commits, 1);
    // No rate to read: refused, nothing runs.
    EXPECT_EQ(Call(e, KAudioEffectPlugin::OpSetBlockSizeAndRate, 256, 0), -1);
    // Still 512 and not 256: the missing rate is noticed before the effect is told about the new
    // size.
    EXPECT_EQ(e.blockSize, 512);

    KPluginCallArgs args;
    for (int i = 0; i < 4; ++i)
        args.SetValue(i, 10 + i);
    EXPECT_EQ(e.Dispatch(KAudioEffectPlugin::OpProcess, &args), 0);
    EXPECT_EQ(e.processed, (std::vector<intptr_t>{10, 11, 12, 13}));

    EXPECT_EQ(Call(e, KAudioEffectPlugin::OpGetProperty), 1);
    EXPECT_EQ(Call(e, KAudioEffectPlugin::OpGetLatency), 64);
    EXPECT_EQ(Call(e, KAudioEffectPlugin::OpSetOption, 3), 0);
    EXPECT_EQ(e.option, 3);
    EXPECT_EQ(Call(e, KAudioEffectPlugin::OpGetTail), 1000);
    EXPECT_EQ(Call(e, KAudioEffectPlugin::OpProcessUpdate), 0);
    EXPECT_EQ(e.idle, 1);
    EXPECT_EQ(Call(e, KAudioEffectPlugin::OpHook107), 0);
    EXPECT_EQ(e.hook107, 1);
    // Operations of the base still arrive.
    EXPECT_EQ(Call(e, KPlugin::OpGetParameters), reinterpret_cast<intptr_t>(&e.parameters));
}

// The effect deletes itself when told to, so it has to come from new and the test must not delete
// it. The lock belongs to the test and outlives the effect.
TEST(KPluginDispatch, DeleteOperationPassesTheLockAndDeletes)
{
    KLock processing;
    auto* e = new TestEffect;
    e->SetParameterLock(&processing);
    EXPECT_EQ(e->GetParameterLock(), &processing);
    ASSERT_EQ(TestEffect::live, 1);
    EXPECT_EQ(Call(*e, KPlugin::OpDelete), 0);
    EXPECT_EQ(TestEffect::live, 0);
    EXPECT_EQ(processing.Lock(0), 0);  // given back
    processing.Unlock();
}

// Deleting the effect while audio is being processed would pull it away from under the processing
// code. The delete operation therefore has to wait for the lock that was set on the effect.
TEST(KPluginDispatch, DeleteWaitsForAHeldProcessingLock)
{
    KLock processing;
    auto* e = new TestEffect;
    e->SetParameterLock(&processing);
    processing.lock();  // a block is inside its locked section
    // Atomic because one thread writes it while the other polls it.
    std::atomic<bool> done{false};
    std::thread releaser([&] {
        Call(*e, KPlugin::OpDelete);
        done = true;
    });
    // Gives the other thread up to 2000 chances to finish and stops early if it does. The bound
    // keeps the test short in the expected case, where the deletion is still waiting.
    for (int i = 0; i < 2000 && !done; ++i)
        std::this_thread::yield();
    // A plain expectation, because an assertion would return here and destroy a thread that is
    // still joinable, which terminates the program.
    EXPECT_FALSE(done);
    EXPECT_EQ(TestEffect::live, 1);
    // Has to come before the join, or the two threads would wait for each other forever.
    processing.unlock();
    releaser.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(TestEffect::live, 0);
}

TEST(KPluginDispatch, SetParameterLockNullRestoresTheOwnLock)
{
    TestEffect e;
    KSynchronizer* own = e.GetParameterLock();
    KLock other;
    e.SetParameterLock(&other);
    e.SetParameterLock(nullptr);
    EXPECT_EQ(e.GetParameterLock(), own);
}

// ---------------------------------------------------------------- storage

TEST(KPluginStorage, SaveWritesOneAttributePerDescriptor)
{
    // Sets the current values directly and leaves the committed ones alone, so the saved text
    // shows that saving reads the current side.
    TestEffect e;
    e.d[TestEffect::Gain].floatValue.current = -3.25;
    e.d[TestEffect::Steps].intValue.current = 7;
    e.d[TestEffect::Mode].enumValue.current = 2;
    e.d[TestEffect::Bypass].boolValue.current = 1;
    e.d[TestEffect::Title].stringValue = "My <setting>";
    e.d[TestEffect::Frequency2].floatValue.current = 1234.56789012345;
    e.extra = "kept";

    KXMLItem element("settings");
    KPluginCallArgs args;
    args.SetPointer(0, &element);
    EXPECT_EQ(e.Dispatch(KPlugin::OpSaveSettings, &args), 0);

    // An attribute name is "parameter" followed by the descriptor's key. The fallback "?" makes an
    // absent attribute differ from an empty one.
    EXPECT_EQ(U8(element.GetAttributeOrDefault("parametergain", "?")), "-3.25");
    EXPECT_EQ(U8(element.GetAttributeOrDefault("parametersteps", "?")), "7");
    EXPECT_EQ(U8(element.GetAttributeOrDefault("parametermodeEnum", "?")), "Natural");
    EXPECT_EQ(element.FindAttribute("parametermode"), -1);  // an enumeration is stored by name only
    EXPECT_EQ(U8(element.GetAttributeOrDefault("parameterbypass", "?")), "1");
    EXPECT_EQ(U8(element.GetAttributeOrDefault("parametertitle", "?")), "My <setting>");
    EXPECT_EQ(U8(element.GetAttributeOrDefault("parameterband 1", "?")), "1");
    EXPECT_EQ(U8(element.GetAttributeOrDefault("parameterband 2", "?")), "0");
    EXPECT_EQ(U8(element.GetAttributeOrDefault("parameterfrequency 2", "?")), "1234.56789012");  // 12 digits
    EXPECT_EQ(U8(element.GetAttributeOrDefault("parametershape 1Enum", "?")), "Bell");
    EXPECT_EQ(U8(element.GetAttributeOrDefault("extra", "?")), "kept");
    // The 11 descriptors plus the effect's own "extra" attribute, so 12; nothing else may be
    // written.
    EXPECT_EQ(element.GetAttributeCount(), TestEffect::Count + 1);
}

// The values set here differ from the defaults, so a new target cannot match them unless they were
// loaded.
TEST(KPluginStorage, RoundTripThroughTheXMLTree)
{
    TestEffect source;
    source.d[TestEffect::Gain].floatValue.current = 6.5;
    source.d[TestEffect::Steps].intValue.current = 9;
    source.d[TestEffect::Mode].enumValue.current = 0;
    source.d[TestEffect::Bypass].boolValue.current = 1;
    source.d[TestEffect::Title].stringValue = "Warm";
    source.band1On = 0;
    source.band2On = 1;
    source.d[TestEffect::Frequency1].floatValue.current = 440.0;
    source.d[TestEffect::Shape2].enumValue.current = 3;
    source.extra = "node";
    KXMLItem element("settings");
    source.SaveSettings(&element);

    TestEffect target;
    KPluginCallArgs args;
    args.SetPointer(0, &element);
    EXPECT_EQ(target.Dispatch(KPlugin::OpLoadSettings, &args), 0);
    // Compares the value fields of all types for each descriptor, which also shows that loading
    // leaves the fields of other types alone.
    for (int i = 0; i < TestEffect::Count; ++i)
    {
        EXPECT_DOUBLE_EQ(target.d[i].floatValue.current, source.d[i].floatValue.current) << i;
        EXPECT_EQ(target.d[i].intValue.current, source.d[i].intValue.current) << i;
        EXPECT_EQ(target.d[i].enumValue.current, source.d[i].enumValue.current) << i;
        EXPECT_EQ(target.d[i].boolValue.current, source.d[i].boolValue.current) << i;
        EXPECT_EQ(target.d[i].stringValue, source.d[i].stringValue) << i;
    }
    EXPECT_EQ(target.band1On, 0);
    EXPECT_EQ(target.band2On, 1);
    EXPECT_EQ(U8(target.extra), "node");
    EXPECT_TRUE(target.lockTakenElsewhere);
    EXPECT_EQ(target.loaded, 1);
    // The whole load ends in one update and one commit, not one per parameter.
    EXPECT_EQ(target.updates, 1);
    EXPECT_EQ(target.commits, 1);
    EXPECT_DOUBLE_EQ(target.d[TestEffect::Frequency1].floatValue.committed, 440.0);
}

// A zero in slot 0 reads as a null element, so the operation is refused before any value or
// callback is touched.
TEST(KPluginStorage, SettingsOperationsWithoutElementAreRefused)
{
    TestEffect e;
    EXPECT_EQ(Call(e, KPlugin::OpSaveSettings, 0), -1);
    EXPECT_EQ(Call(e, KPlugin::OpLoadSettings, 0), -1);
    EXPECT_EQ(e.loaded, 0);
}

// One row of the table: the attributes present in the element, and the parameter to look at
// afterwards. An empty attribute list tests what happens when nothing was stored.
struct LoadCase
{
    const char* what;
    int index;
    std::vector<std::pair<const char*, const char*>> attributes;
    double expected;  // the value read back, by type
};

// Turns each numeric type into a double so that one table column can hold the expectation for all
// of them.
double ReadBack(const TestEffect& e, int index)
{
    const KParameterInfo& d = e.d[index];
    switch (d.type)
    {
    case KParameterInfo::TypeFloat: return d.floatValue.current;
    case KParameterInfo::TypeInt: return d.intValue.current;
    case KParameterInfo::TypeEnum: return d.enumValue.current;
    case KParameterInfo::TypeBool: return d.boolValue.current;
    case KParameterInfo::TypeGroup: return *d.groupSwitch;
    // A string has no number. NAN equals nothing, itself included, so comparing a string this way
    // by mistake fails instead of passing.
    default: return NAN;
    }
}

// Empty because it just binds the parameter type for TEST_P.
class KPluginLoad : public ::testing::TestWithParam<LoadCase>
{
};

// Before each case: gain 5, steps 4, mode 2 (default 1), bypass on, band 1 switched on.
TEST_P(KPluginLoad, ReadsClampsOrKeeps)
{
    const LoadCase& c = GetParam();
    TestEffect e;
    // The start values differ from the defaults (0, 3, 1 and off), so "kept" and "reset to
    // default" give different results.
    e.d[TestEffect::Gain].floatValue.current = 5.0;
    e.d[TestEffect::Steps].intValue.current = 4;
    e.d[TestEffect::Mode].enumValue.current = 2;
    e.d[TestEffect::Bypass].boolValue.current = 1;
    KXMLItem element("settings");
    for (const auto& [name, value] : c.attributes)
        element.SetAttribute(KString(name), KString(value));
    e.LoadSettings(&element);
    EXPECT_DOUBLE_EQ(ReadBack(e, c.index), c.expected) << c.what;
}

// Absent attributes keep the value and numbers outside the range go to the nearest limit: 100
// becomes 24 for the gain. Not-a-number and infinity have no usable limit and keep the value,
// while text that is no number reads as 0. An enumeration name that matches nothing gives the
// default 1, unlike an absent one, which keeps 2. The switch is tested with 256 because cutting
// that to one byte would turn it into 0.
INSTANTIATE_TEST_SUITE_P(
    Table, KPluginLoad,
    ::testing::Values(LoadCase{"float read", TestEffect::Gain, {{"parametergain", "-12.5"}}, -12.5},
                      LoadCase{"float absent keeps", TestEffect::Gain, {}, 5.0},
                      LoadCase{"float clamped high", TestEffect::Gain, {{"parametergain", "100"}}, 24.0},
                      LoadCase{"float clamped low", TestEffect::Gain, {{"parametergain", "-1e300"}}, -24.0},
                      LoadCase{"float nan keeps", TestEffect::Gain, {{"parametergain", "nan"}}, 5.0},
                      LoadCase{"float infinity keeps", TestEffect::Gain, {{"parametergain", "inf"}}, 5.0},
                      LoadCase{"float garbage reads 0", TestEffect::Gain, {{"parametergain", "abc"}}, 0.0},
                      LoadCase{"int read", TestEffect::Steps, {{"parametersteps", "8"}}, 8},
                      LoadCase{"int absent keeps", TestEffect::Steps, {}, 4},
                      LoadCase{"int clamped", TestEffect::Steps, {{"parametersteps", "-3"}}, 0},
                      LoadCase{"int beyond 32 bits", TestEffect::Steps, {{"parametersteps", "99999999999"}}, 10},
                      LoadCase{"enum by name", TestEffect::Mode, {{"parametermodeEnum", "Linear"}}, 0},
                      LoadCase{"enum name in other case", TestEffect::Mode, {{"parametermodeEnum", "nATURAL"}}, 2},
                      LoadCase{
                          "enum unknown name gives default", TestEffect::Mode, {{"parametermodeEnum", "Sharp"}}, 1},
                      LoadCase{"enum empty name gives default", TestEffect::Mode, {{"parametermodeEnum", ""}}, 1},
                      LoadCase{"enum by index", TestEffect::Mode, {{"parametermode", "0"}}, 0},
                      LoadCase{"enum index clamped", TestEffect::Mode, {{"parametermode", "7"}}, 2},
                      LoadCase{"enum negative index clamped", TestEffect::Mode, {{"parametermode", "-7"}}, 0},
                      LoadCase{"enum name wins over index",
                               TestEffect::Mode,
                               {{"parametermode", "2"}, {"parametermodeEnum", "Linear"}},
                               0},
                      LoadCase{"enum absent keeps", TestEffect::Mode, {}, 2},
                      LoadCase{"switch off", TestEffect::Bypass, {{"parameterbypass", "0"}}, 0},
                      LoadCase{"switch any non-zero is on", TestEffect::Bypass, {{"parameterbypass", "256"}}, 1},
                      LoadCase{"group switch read", TestEffect::Band1, {{"parameterband 1", "0"}}, 0},
                      LoadCase{"group switch absent keeps", TestEffect::Band1, {}, 1}));

// Saves band 1 as a group and loads it into band 2. That works because both sides drop the number:
// "frequency 1" and "frequency 2" both become "parameterfrequency".
TEST(KPluginStorage, GroupIsStoredUnderNamesWithoutTheBandNumber)
{
    TestEffect e;
    e.d[TestEffect::Frequency1].floatValue.current = 250.0;
    e.d[TestEffect::Shape1].enumValue.current = 2;
    e.d[TestEffect::Frequency2].floatValue.current = 8000.0;
    KXMLItem group("group");
    e.SaveParameterGroup(TestEffect::Band1, &group);
    EXPECT_EQ(U8(group.GetAttributeOrDefault("parameterband", "?")), "1");
    EXPECT_EQ(U8(group.GetAttributeOrDefault("parameterfrequency", "?")), "250");
    EXPECT_EQ(U8(group.GetAttributeOrDefault("parametershapeEnum", "?")), "High shelf");
    // The switch, the frequency and the shape.
    EXPECT_EQ(group.GetAttributeCount(), 3);  // stops before the next group

    RequestLog log;
    // Connected after the save, so the log can hold only requests caused by the load.
    e.SetHost(&log, &RequestLog::Callback);
    e.LoadParameterGroup(TestEffect::Band2, &group);
    EXPECT_DOUBLE_EQ(e.d[TestEffect::Frequency2].floatValue.current, 250.0);
    EXPECT_DOUBLE_EQ(e.d[TestEffect::Frequency2].floatValue.committed, 250.0);
    EXPECT_EQ(e.d[TestEffect::Shape2].enumValue.current, 2);
    EXPECT_EQ(e.band2On, 1);
    EXPECT_DOUBLE_EQ(e.d[TestEffect::Frequency1].floatValue.current, 250.0);  // band 1 untouched
    EXPECT_EQ(e.loaded, 1);
    EXPECT_EQ(e.updates, 1);
    EXPECT_EQ(e.commits, 1);
    // The host hears of the load once, not once per parameter.
    EXPECT_EQ(log.requests, std::vector<int32_t>{KPlugin::RequestGroupLoaded});
}

// Group names lose digits and white space at both ends until another character is met, so "\t7 low
// 10 " leaves "low". Digits inside stay, as in "band 1 gain", and a key made of digits alone
// leaves the bare prefix. Full names use the key unchanged.
TEST(KPluginStorage, AttributeNamesStripDigitsOnBothEndsForGroups)
{
    struct Case
    {
        const char* key;
        const char* plain;
        const char* group;
    };
    const Case cases[] = {
        {"gain 3", "parametergain 3", "parametergain"},
        {"12 q", "parameter12 q", "parameterq"},
        {"band 1 gain", "parameterband 1 gain", "parameterband 1 gain"},
        {"\t7 low 10 ", "parameter\t7 low 10 ", "parameterlow"},
        {"42", "parameter42", "parameter"},
    };
    for (const Case& c : cases)
    {
        KParameterInfo info;
        info.key = KString(c.key);
        EXPECT_EQ(U8(KPlugin::AttributeName(info, false)), c.plain) << c.key;
        EXPECT_EQ(U8(KPlugin::AttributeName(info, true)), c.group) << c.key;
    }
}

// Indexes before and after the list, as well as a null element, have to be turned away before
// anything is read or written.
TEST(KPluginStorage, GroupOperationsOutsideTheListDoNothing)
{
    TestEffect e;
    KXMLItem group("group");
    e.SaveParameterGroup(-1, &group);
    e.SaveParameterGroup(TestEffect::Count, &group);
    EXPECT_EQ(group.GetAttributeCount(), 0);
    e.SaveParameterGroup(TestEffect::Band2, nullptr);
    e.LoadParameterGroup(TestEffect::Count + 5, &group);
    EXPECT_DOUBLE_EQ(e.d[TestEffect::Frequency2].floatValue.current, 1000.0);
}

TEST(KPluginStorage, FurtherDescriptorsTakePartWhileInUse)
{
    TestEffect e;
    KParameterInfo extra;
    extra.InitInt("Extra", "extra", "", 0, 100, 50);
    e.parameters.further.Add(&extra);
    KXMLItem element("settings");
    e.SaveSettings(&element);
    EXPECT_EQ(element.FindAttribute("parameterextra"), -1);  // the list is not in use
    // Setting the flag is what makes the added descriptor count. It then continues the numbering:
    // index 11 is the extra one and 12 has none.
    e.parameters.flags |= KParameterList::FlagFurtherLists;
    e.SaveSettings(&element);
    EXPECT_EQ(U8(element.GetAttributeOrDefault("parameterextra", "?")), "50");
    EXPECT_EQ(e.GetDescriptor(TestEffect::Count), &extra);
    EXPECT_EQ(e.GetDescriptor(TestEffect::Count + 1), nullptr);
}

// ---------------------------------------------------------------- randomising

TEST(KPluginRandomize, FullAmountDrawsNewValuesAndSubPresets)
{
    TestEffect e;
    // Takes Steps out of the draw, so its value must still be the default 3 afterwards.
    e.d[TestEffect::Steps].flags &= ~KParameterInfo::FlagRandomizable;
    CountingPresets always, never, wrongKind, half;
    int ownerA = 0, ownerB = 0;
    // The last number n means one chance in n: 1 always draws, 2 draws when the random number is
    // even, and 0 does not draw. The number before it selects which entries take part; 2 is left
    // out here even though its chance is 1.
    e.subPresets.Add({&ownerA, &always, 0, 1});
    e.subPresets.Add({&ownerB, &never, 1, 0});
    e.subPresets.Add({&ownerA, &wrongKind, 2, 1});
    e.subPresets.Add({&ownerB, &half, 1, 2});

    const uint32_t seed = 12345;
    // The generator state is shared by the whole program, so it has to be seeded for the draws to
    // be predictable.
    KSharedRandom::SetState(seed);
    // Expected draws: every descriptor takes its own steps first, then one per sub-preset.
    TestEffect probe;
    probe.d[TestEffect::Steps].flags &= ~KParameterInfo::FlagRandomizable;
    // A second effect replays the descriptor draws in list order. The order matters because each
    // draw moves the shared state on.
    for (int i = 0; i < TestEffect::Count; ++i)
        probe.d[i].Randomize(false, 1.0);
    uint32_t state = KSharedRandom::GetState();
    std::vector<uint32_t> draws;
    // Step works out the next state from the one given, so the four later draws are predicted
    // without moving the shared state.
    for (int i = 0; i < 4; ++i)
        draws.push_back(state = KSharedRandom::Step(state));

    // The replay moved the state, so it goes back to the seed before the real run.
    KSharedRandom::SetState(seed);
    const double amount = 1.0;
    KPluginCallArgs args;
    args.SetPointer(0, &amount);
    EXPECT_EQ(e.Dispatch(KPlugin::OpRandomize, &args), 0);

    for (int i = 0; i < TestEffect::Count; ++i)
    {
        // Title is left out because ReadBack gives NAN for a string.
        if (i != TestEffect::Title)
        {
            EXPECT_DOUBLE_EQ(ReadBack(e, i), ReadBack(probe, i)) << i;
        }
    }
    EXPECT_NE(e.d[TestEffect::Gain].floatValue.current, 0.0);
    EXPECT_EQ(e.d[TestEffect::Steps].intValue.current, 3);  // not randomizable
    // The state ends exactly four steps after the descriptors, so each entry uses one step even
    // when it cannot be drawn. Skipping a step would change the outcome of the entries after it.
    EXPECT_EQ(KSharedRandom::GetState(), draws.back());
    EXPECT_EQ(always.owners, std::vector<void*>{&ownerA});
    EXPECT_TRUE(never.owners.empty());
    EXPECT_TRUE(wrongKind.owners.empty());
    // The fourth prediction belongs to the fourth entry. The choice uses the bits from 16 upwards,
    // not the lowest ones.
    EXPECT_EQ(half.owners.size(), ((draws[3] >> 16) % 2 == 0) ? 1u : 0u);
    EXPECT_EQ(e.updates, 1);
}

// Sub-presets are replaced as a whole and cannot be changed by a quarter, so an amount below 1
// passes them over even at a chance of 1.
TEST(KPluginRandomize, PartialAmountLeavesSubPresetsAlone)
{
    TestEffect e;
    CountingPresets always;
    e.subPresets.Add({nullptr, &always, 0, 1});
    KSharedRandom::SetState(99);
    EXPECT_EQ(e.Randomize(0.25), 0);
    EXPECT_TRUE(always.owners.empty());
    EXPECT_EQ(e.updates, 1);
    const double gain = e.d[TestEffect::Gain].floatValue.current;
    // A quarter of 48 is 12 units to either side of the old value 0; the small addition absorbs
    // rounding.
    EXPECT_LE(std::fabs(gain), 0.25 * 48.0 + 1e-9);  // within a quarter of the range around 0
    EXPECT_DOUBLE_EQ(e.d[TestEffect::Gain].floatValue.committed, gain);
}

// The amount comes by address, so a zero slot means there is none to read; the call is refused and
// no update runs.
TEST(KPluginRandomize, RandomizeWithoutAmountIsRefused)
{
    TestEffect e;
    EXPECT_EQ(Call(e, KPlugin::OpRandomize, 0), -1);
    EXPECT_EQ(e.updates, 0);
}

TEST(KPluginRandomize, ParameterPresetsOfDescriptorsWithAManager)
{
    TestEffect e;
    CountingPresets presets;
    int owner = 0;
    // The manager carries its owner, and this is the pointer expected to reach Randomize.
    presets.owner = &owner;
    e.d[TestEffect::Shape1].attached = &presets;
    // The manager is a local variable, so the descriptor must not delete it.
    e.d[TestEffect::Shape1].ownsAttached = false;
    int alive = 0;
    Tracked other(&alive);  // an attached object that is no preset manager
    // Any KObject can be attached, so the type has to be checked before it is used as a preset
    // manager.
    e.d[TestEffect::Shape2].attached = &other;
    e.d[TestEffect::Shape2].ownsAttached = false;
    e.RandomizeParameterPresets();
    EXPECT_EQ(presets.owners, std::vector<void*>{&owner});
}

// ---------------------------------------------------------------- the pending update

TEST(KAudioEffectPlugin, PendingUpdateRunsOnceBeforeTheNextBlock)
{
    TestEffect e;
    // With nothing marked this does nothing, so it can be called before each block.
    e.ApplyPendingUpdate();
    EXPECT_EQ(e.updates, 0);
    e.MarkPendingUpdate();
    EXPECT_TRUE(e.IsUpdatePending());
    e.ApplyPendingUpdate();
    // The first call cleared the mark, so this one must not update again.
    e.ApplyPendingUpdate();
    EXPECT_EQ(e.updates, 1);
    EXPECT_FALSE(e.IsUpdatePending());
}

TEST(KAudioEffectPlugin, HostParameterChangesReachTheEffect)
{
    TestEffect e;
    ParameterFloatT<ParameterBase> gain;
    gain.effect = &e;
    gain.info = &e.d[TestEffect::Gain];
    gain.descriptorIndex = TestEffect::Gain;
    // The host passes a value from 0 to 1, which is spread over the range: -24 + 0.75 * 48 = 12.
    gain.SetValue(0, 0.75, false);
    EXPECT_DOUBLE_EQ(e.d[TestEffect::Gain].floatValue.current, 12.0);
    EXPECT_EQ(e.changed, std::vector<int32_t>{TestEffect::Gain});
    // A host change marks the update as pending, and the processing side carries it out here.
    e.ApplyPendingUpdate();
    EXPECT_EQ(e.updates, 1);

    ParameterBoolT<ParameterBase> bypass;  // no deferred update for this one
    bypass.effect = &e;
    bypass.info = &e.d[TestEffect::Bypass];
    bypass.descriptorIndex = TestEffect::Bypass;
    bypass.SetValue(0, 1.0, false);
    // Bypass has no deferred flag, so nothing was marked and the count stays at 1.
    e.ApplyPendingUpdate();
    EXPECT_EQ(e.updates, 1);
    gain.SetValue(0, 0.5, true);  // silent: the effect is not told
    // One entry from the first gain change and one from Bypass; the silent change added none.
    EXPECT_EQ(e.changed.size(), 2u);
    EXPECT_FALSE(e.IsUpdatePending());
}

// ---------------------------------------------------------------- the host

TEST(KPluginSystem, LoadsAnEffectThroughItsInterfaceFunction)
{
    KPluginSystem system;
    KAudioEffectPluginHost* host = nullptr;
    // An assertion, because the lines below use the host pointer.
    ASSERT_EQ(system.Load(&TestInterface, "Test", host), KPluginSystem::LoadOk);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(TestEffect::live, 1);
    auto* effect = dynamic_cast<TestEffect*>(host->GetEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(host->plugin, effect);
    EXPECT_EQ(host->parameters, &effect->parameters);
    EXPECT_EQ(effect->attached, 1);
    EXPECT_EQ(host->system, &system);
    EXPECT_EQ(U8(host->pluginName), "Test");
    EXPECT_EQ(effect->hostObject, host);

    // Effect to host: a group load sends request 2 to notification 2.
    int notified = 0;
    // The array starts at 0 while requests start at 1, so request 2 arrives at index 1.
    host->notifications[1] = [&](KPluginHost& h, intptr_t) {
        EXPECT_EQ(&h, host);
        ++notified;
    };
    KXMLItem group("group");
    // The element is empty, so the values stay as they are, yet the load is still reported to the
    // host.
    effect->LoadParameterGroup(TestEffect::Band1, &group);
    EXPECT_EQ(notified, 1);

    // Host to effect through the interface function.
    EXPECT_EQ(host->GetTail(), 1000);
    host->ProcessUpdate();
    EXPECT_EQ(effect->idle, 1);
    const double rate = 48000.0;
    KPluginCallArgs args;
    args.SetValue(0, 128);
    args.SetPointer(1, &rate);
    EXPECT_EQ(host->CallHost(KAudioEffectPlugin::OpSetBlockSizeAndRate, &args), 77);

    delete host;  // releases the effect
    EXPECT_EQ(TestEffect::live, 0);
}

TEST(KPluginSystem, LoadFailures)
{
    KPluginSystem system;
    // A non-null start value shows that Load sets the pointer to null on failure. It is compared
    // but not used as a host.
    KAudioEffectPluginHost* host = reinterpret_cast<KAudioEffectPluginHost*>(&system);
    EXPECT_EQ(system.Load(nullptr, "Test", host), KPluginSystem::LoadNoInterface);
    EXPECT_EQ(host, nullptr);

    EXPECT_EQ(system.Load(&RefusingInterface, "Test", host), KPluginSystem::LoadAttachFailed);
    EXPECT_EQ(host, nullptr);

    // The exception from the constructor must not escape from Load; it ends as a failed attach.
    EXPECT_EQ(system.Load(&FailingInterface, "Test", host), KPluginSystem::LoadAttachFailed);
    EXPECT_EQ(host, nullptr);
    EXPECT_EQ(TestEffect::live, 0);

    // Here the effect is made and then has no list to offer, so the loader has to undo a creation
    // that already succeeded.
    TestEffect::failOnParameters = true;
    EXPECT_EQ(system.Load(&TestInterface, "Test", host), KPluginSystem::LoadNoParameters);
    TestEffect::failOnParameters = false;
    EXPECT_EQ(host, nullptr);
    EXPECT_EQ(TestEffect::live, 0);  // the host went and took the effect with it
}

// Attach answers true for failure, so success reads as false. A host without an interface function
// fails the same way, and its calls answer -1.
TEST(KPluginHost, AttachAnswersTrueWhenNoPluginComesBack)
{
    KAudioEffectPluginHost refused(&RefusingInterface);
    EXPECT_TRUE(refused.Attach());
    EXPECT_EQ(refused.plugin, nullptr);
    KAudioEffectPluginHost none;
    EXPECT_TRUE(none.Attach());
    EXPECT_EQ(none.CallHost(KPlugin::OpGetParameters), -1);

    KAudioEffectPluginHost host(&TestInterface);
    EXPECT_FALSE(host.Attach());
    EXPECT_NE(host.plugin, nullptr);
    EXPECT_EQ(TestEffect::live, 1);
    host.ReleasePlugin();
    EXPECT_EQ(host.plugin, nullptr);
    EXPECT_EQ(TestEffect::live, 0);
    // The pointer is null after the first release, which makes a second one harmless, including
    // the one when the host is destroyed.
    host.ReleasePlugin();  // nothing left to release
}

// Stands in for a loaded library and counts how often it is released.
class CountedLibrary : public KLibraryHandle
{
public:
    explicit CountedLibrary(int* freed) : freed(freed) {}
    ~CountedLibrary() override { ++*freed; }
    int* freed;
};

TEST(KPluginHost, DestructionReleasesThePluginAndFreesItsLibrary)
{
    // Lives outside the inner scope because the library's destructor still writes to it.
    int freed = 0;
    {
        KAudioEffectPluginHost host(&TestInterface);
        ASSERT_FALSE(host.Attach());
        // The host takes over the library, so the test does not delete it.
        host.library = new CountedLibrary(&freed);
        EXPECT_EQ(TestEffect::live, 1);
    }
    EXPECT_EQ(TestEffect::live, 0);
    EXPECT_EQ(freed, 1);
}

// An interface function that is given no effect can create one. The host therefore has to answer
// -1 itself while it has no plug-in, or each early call could leave an effect that nobody owns.
TEST(KPluginHost, CallsBeforeAttachMakeNoStrayEffect)
{
    KAudioEffectPluginHost host(&TestInterface);
    EXPECT_EQ(host.CallHost(KPlugin::OpGetParameters), -1);
    EXPECT_EQ(host.GetTail(), -1);
    EXPECT_EQ(host.GetEffect(), nullptr);
    EXPECT_EQ(TestEffect::live, 0);
}

TEST(KPluginHost, DispatcherServesTheNotificationHooks)
{
    KPluginHost host(&TestInterface);
    std::vector<std::pair<int, intptr_t>> seen;
    // The index is captured by value because the loop variable changes while the hooks stay. Each
    // hook records its request number, which is its index plus 1.
    for (int i = 0; i < KPluginHost::NotificationCount; ++i)
        host.notifications[i] = [&seen, i](KPluginHost&, intptr_t argument) { seen.push_back({i + 1, argument}); };
    host.notifications[4] = nullptr;  // an unset hook still answers 0

    KPluginCallArgs args;
    args.SetValue(0, 42);
    EXPECT_EQ(KPluginHost::Callback(&host, 0, &args), -1);
    for (int request = 1; request <= 7; ++request)
        EXPECT_EQ(KPluginHost::Callback(&host, request, &args), 0) << request;
    EXPECT_EQ(KPluginHost::Callback(&host, 8, &args), -1);
    EXPECT_EQ(KPluginHost::Callback(&host, -1, &args), -1);
    // The callback is static and gets its host as a plain pointer, so a null one has to be refused
    // before use.
    EXPECT_EQ(KPluginHost::Callback(nullptr, 1, &args), -1);
    EXPECT_EQ(host.HostDispatch(3, nullptr), 0);

    // Request 5 is absent because its hook is unset. Request 3 alone passes on the value from slot
    // 0, so it shows 42 while the others show 0. The last entry is request 3 with no record, which
    // reads as 0.
    const std::vector<std::pair<int, intptr_t>> expected = {{1, 0}, {2, 0}, {3, 42}, {4, 0}, {6, 0}, {7, 0}, {3, 0}};
    EXPECT_EQ(seen, expected);
}

// The same operation creates an effect when there is none and otherwise answers the one it was
// given, so asking again does not create a second. The caller ends the effect's life with the
// delete operation.
TEST(KPluginInterface, NoEffectAndOperationSevenMakesOne)
{
    auto* effect = reinterpret_cast<KPlugin*>(TestInterface(nullptr, KPlugin::OpGetEffect, nullptr));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(TestEffect::live, 1);
    EXPECT_EQ(TestInterface(effect, KPlugin::OpGetEffect, nullptr), reinterpret_cast<intptr_t>(effect));
    KPluginCallArgs none;
    EXPECT_EQ(TestInterface(effect, KPlugin::OpDelete, &none), 0);
    EXPECT_EQ(TestEffect::live, 0);
}

}  // namespace
