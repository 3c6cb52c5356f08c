#pragma once
// Base of a VST3 edit controller: IEditController over a parameter list with a value store,
// IEditController2 and IUnitInfo answering the root unit and the units the final class adds. FUnknown is left to the final class,
// which answers queries through queryEditController. Each host-facing method carries its thread mark.
#include <unordered_map>
#include <vector>

#include "platform/vst3/KVST3Abi.h"

namespace KVst3
{

class EditControllerEx1 : public IEditController, public IEditController2, public IUnitInfo
{
public:
    EditControllerEx1();  // [host set-up]
    virtual ~EditControllerEx1();
    EditControllerEx1(const EditControllerEx1&) = delete;
    EditControllerEx1& operator=(const EditControllerEx1&) = delete;

    // ---- IPluginBase
    tresult initialize(FUnknown* context) override;  // [host set-up & created] kResultFalse when already initialised
    // [host set-up & initialized] Releases the context and the component handler.
    tresult terminate() override;

    // ---- IEditController
    tresult setComponentState(IBStream* state) override;                       // [any thread] kNotImplemented
    tresult setState(IBStream* state) override;                                // [any thread] kNotImplemented
    tresult getState(IBStream* state) override;                                // [any thread] kNotImplemented
    int32 getParameterCount() override;                                        // [any thread]
    tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) override;  // [any thread]
    // [any thread] Default text: the plain value with two decimals (no locale), the step number for
    // stepped ones.
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) override;
    // [any thread]
    tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override;
    // [any thread] Default mapping: continuous parameters are 0..1; stepped ones 0..stepCount.
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;  // [any thread]
    ParamValue getParamNormalized(ParamID id) override;                             // [any thread]
    tresult setParamNormalized(ParamID id, ParamValue value) override;  // [any thread] kept in the value store
    tresult setComponentHandler(IComponentHandler* handler) override;   // [host set-up] holds one reference
    IPlugView* createView(FIDString name) override;                     // [user-interface] none by default

    // ---- IEditController2
    tresult setKnobMode(int32 mode) override;        // [user-interface]
    tresult openHelp(TBool onlyCheck) override;      // [user-interface]
    tresult openAboutBox(TBool onlyCheck) override;  // [user-interface]

    // ---- IUnitInfo: the root unit (id 0, "Root") first, then the added units; no program lists
    // [any thread] All of them.
    int32 getUnitCount() override { return 1 + static_cast<int32>(units.size()); }
    tresult getUnitInfo(int32 unitIndex, UnitInfo& info) override;
    int32 getProgramListCount() override { return 0; }
    tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) override;
    tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) override;
    tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                           String128 attributeValue) override;
    tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) override;
    tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch, String128 name) override;
    UnitID getSelectedUnit() override { return kRootUnitId; }
    tresult selectUnit(UnitID unitId) override;
    tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel, UnitID& unitId) override;
    tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) override;

    // ---- parameters
    // [host set-up] Before the host reads them. kInvalidArgument for an id above kMaxPluginParamId or
    // one already registered.
    tresult addParameter(const ParameterInfo& info);
    tresult addParameter(ParamID id, const char16* title, int32 stepCount, ParamValue defaultNormalized, int32 flags,
                         UnitID unitId = kRootUnitId, const char16* units = nullptr,
                         const char16* shortTitle = nullptr);
    void removeAllParameters();
    const ParameterInfo* findParameter(ParamID id) const;

    // ---- units
    // [host set-up] Before the host reads them. kInvalidArgument for the root's id, one already
    // added, or a parent that is not known.
    tresult addUnit(UnitID id, const char16* name, UnitID parentUnitId = kRootUnitId);
    void removeAllUnits() { units.clear(); }

    // ---- calls to the host's component handler (kNotInitialized without one)
    tresult beginEdit(ParamID id);                                // [user-interface]
    tresult performEdit(ParamID id, ParamValue valueNormalized);  // [user-interface]
    tresult endEdit(ParamID id);                                  // [user-interface]
    tresult restartComponent(int32 flags);                        // [user-interface]
    IComponentHandler* getComponentHandler() const { return componentHandler; }
    FUnknown* getHostContext() const { return hostContext; }
    bool isInitialized() const { return initialized; }

protected:
    // Answers IEditController, IEditController2, IUnitInfo (and IPluginBase / FUnknown as the
    // IEditController sub-object when offerBase is set); false for anything else.
    bool queryEditController(const char8* _iid, void** obj, bool offerBase = true);

    struct Parameter
    {
        ParameterInfo info;
        ParamValue value;
    };
    Parameter* findParameterEntry(ParamID id);

    std::vector<Parameter> parameters;
    std::unordered_map<ParamID, size_t> parameterIndex;
    std::vector<UnitInfo> units;  // without the root

private:
    bool initialized = false;
    FUnknown* hostContext = nullptr;                // one reference, from initialize to terminate
    IComponentHandler* componentHandler = nullptr;  // one reference
};

}  // namespace KVst3
