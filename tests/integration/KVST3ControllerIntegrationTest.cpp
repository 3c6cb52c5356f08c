// The built library's edit controller as a host that trusts it reads it: values set on the controller
// read back and reach the processing, defaults, steps and units.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "common/KTestHome.h"
#include "common/KTestText.h"
#include "integration/KProductSupport.h"
#include "platform/vst3/KVST3Abi.h"
#include "platform/vst3/KVST3Ref.h"
#include "testhost/KTestHostPlugin.h"
#include "testhost/KTestHostVST3.h"

namespace
{

using namespace KVst3;
using KTestHost::PluginKind;
using KTestHost::Vst3Host;
using KTestText::U8;

// Each test gets a freshly opened plug-in instance from SetUp and talks to its edit controller
// directly, going through the host only for state and for the record of edits. The tests can
// therefore rely on an untouched instance when they begin.
class Vst3Controller : public KTestHome::Suite
{
protected:
    // The base SetUp runs first, so that what it prepares is in place before the library is
    // opened.
    void SetUp() override
    {
        KTestHome::Suite::SetUp();
        auto opened = KTestHost::OpenPlugin(PluginKind::Vst3, KORVANTA_PLUGIN);
        // The cast gives null when OpenPlugin returned nothing or another kind of host. In that
        // case opened still owns the object and frees it as the assertion leaves SetUp. It lets go
        // only after the check, so the object ends up with exactly one owner.
        host.reset(dynamic_cast<Vst3Host*>(opened.get()));
        ASSERT_NE(host, nullptr);
        opened.release();
        controller = host->getController();
        ASSERT_NE(controller, nullptr);
    }
    // Parameters are listed by index, not by id, so this walks the list until the id matches. An
    // unknown id records a failure without stopping the test and gives a zeroed ParameterInfo, so
    // the caller's own checks still run on it.
    ParameterInfo Info(ParamID id)
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            ParameterInfo info{};
            controller->getParameterInfo(i, info);
            if (info.id == id)
                return info;
        }
        ADD_FAILURE() << "no parameter " << id;
        return {};
    }

    std::unique_ptr<Vst3Host> host;
    // Obtained from host and never released here, so it must not be used once host is closed or
    // reset.
    IEditController* controller = nullptr;
};

TEST_F(Vst3Controller, ValuesSetOnTheControllerReadBackAndReachTheProcessing)
{
    const uint32_t frequency = KProduct::BandParameter(0, KProduct::FieldFrequency);
    const uint32_t enable = KProduct::BandParameter(2, KProduct::FieldEnable);
    const uint32_t type = KProduct::BandParameter(1, KProduct::FieldType);
    struct Case
    {
        ParamID id;
        double value;
    };
    // Float, switch, list (type 6 of 0..8), bypass, a MIDI entry.
    for (const Case& c :
         {Case{frequency, 0.25}, Case{enable, 1.0}, Case{type, 0.75}, Case{32767, 1.0}, Case{10007, 0.4}})
    {
        ASSERT_EQ(controller->setParamNormalized(c.id, c.value), kResultOk) << c.id;
        // The tolerance is tighter than single precision: 0.4 kept as a float would read back
        // about 6e-9 off and fail.
        EXPECT_NEAR(controller->getParamNormalized(c.id), c.value, 1e-9) << c.id;
    }
    // Nothing was announced back to the host.
    EXPECT_TRUE(host->edits().events().empty());
    // The plug-in itself holds them: a second instance loading the saved state shows them.
    auto other = KTestHost::OpenPlugin(PluginKind::Vst3, KORVANTA_PLUGIN);
    ASSERT_TRUE(other->loadState(host->saveState()));
    // The bypass and the MIDI entry are left out because they are not part of the saved state. The
    // tolerance is wider than above, since these values have been through saving and loading.
    for (ParamID id : {frequency, enable, type})
        EXPECT_NEAR(other->getParameter(id), controller->getParamNormalized(id), 1e-6) << id;
}

TEST_F(Vst3Controller, EveryDefaultIsTheValueOfAFreshInstance)
{
    // An empty list would let the loop below pass without checking a single parameter.
    ASSERT_GT(controller->getParameterCount(), 0);
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        // This holds only while nothing has been set on the instance, so no setter may be added
        // before the loop.
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, controller->getParamNormalized(info.id)) << U8(info.title);
    }
}

TEST_F(Vst3Controller, StepsAndListsFollowTheParameterKind)
{
    struct Case
    {
        ParamID id;
        // VST3 counts the steps between values, not the values: 0 is continuous, 1 is a switch,
        // and 8 gives the nine types 0 to 8.
        int32 steps;
        bool list;
    };
    using KProduct::BandParameter;
    for (const Case& c :
         {Case{KProduct::kDryWet, 0, false}, Case{BandParameter(0, KProduct::FieldEnable), 1, false},
          Case{BandParameter(7, KProduct::FieldEnable), 1, false}, Case{BandParameter(0, KProduct::FieldType), 8, true},
          Case{BandParameter(0, KProduct::FieldQ), 0, false},
          Case{BandParameter(4, KProduct::FieldFrequency), 0, false}, Case{32767, 1, false}, Case{10000, 0, false}})
    {
        const ParameterInfo info = Info(c.id);
        EXPECT_EQ(info.stepCount, c.steps) << U8(info.title);
        // A switch is stepped too but carries no list flag, so the step count alone would not tell
        // the two apart.
        EXPECT_EQ((info.flags & kIsList) != 0, c.list) << U8(info.title);
    }
    // Every switch of the plug-in is stepped, e.g. the MIDI controllers' enable switches.
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        ParameterInfo info{};
        controller->getParameterInfo(i, info);
        const std::string title = U8(info.title);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (title.rfind("MIDI controllers - ", 0) == 0 && title.find(" Enabled") != std::string::npos)
        {
            EXPECT_EQ(info.stepCount, 1) << title;
        }
    }
}

TEST_F(Vst3Controller, ParameterGroupsAreUnitsUnderTheRoot)
{
    IPtr<IUnitInfo> units = QueryInterface<IUnitInfo>(controller);
    ASSERT_TRUE(units);
    // Eight bands, four multiparameters, the MIDI and the note controllers, the preset triggers.
    ASSERT_EQ(units->getUnitCount(), 1 + 8 + 4 + 3);
    std::map<std::string, UnitID> byName;
    for (int32 i = 0; i < units->getUnitCount(); ++i)
    {
        UnitInfo unit{};
        ASSERT_EQ(units->getUnitInfo(i, unit), kResultOk);
        EXPECT_EQ(unit.programListId, kNoProgramListId);
        // The tree is flat: index 0 is the root and has no parent, and the others hang directly
        // below it.
        EXPECT_EQ(unit.parentUnitId, i == 0 ? kNoParentUnitId : kRootUnitId);
        EXPECT_EQ(i == 0, unit.id == kRootUnitId);
        // emplace reports false for a name already present. Names have to be unique because the
        // checks below find units by name.
        EXPECT_TRUE(byName.emplace(U8(unit.name), unit.id).second) << U8(unit.name);
    }
    for (const char* name : {"MIDI controllers", "MIDI note controllers", "MultiParameter 1", "MultiParameter 4"})
        EXPECT_EQ(byName.count(name), 1u) << name;
    for (int band = 0; band < KProduct::kBands; ++band)
    {
        // Bands count from 0 in the code and from 1 in the names, so band 0 is "Equalizer band 1".
        const std::string name = "Equalizer band " + std::to_string(band + 1);
        // This has to stop the test on a missing name, because byName[name] below would insert a
        // zero id and compare against that.
        ASSERT_EQ(byName.count(name), 1u) << name;
        for (int field = 0; field < KProduct::kFieldsPerBand; ++field)
            EXPECT_EQ(Info(KProduct::BandParameter(band, KProduct::BandField(field))).unitId, byName[name]);
    }
    // Parameters that belong to no group stay in the root unit.
    EXPECT_EQ(Info(KProduct::kDryWet).unitId, kRootUnitId);
    EXPECT_EQ(Info(32767).unitId, kRootUnitId);
}

}  // namespace
