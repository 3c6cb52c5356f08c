#include "platform/vst3/EditControllerEx1.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/vst3/KVST3Ref.h"
#include "platform/vst3/KVST3Text.h"

namespace KVst3
{

namespace
{
ParamValue Clamp01(ParamValue v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; }
}  // namespace

EditControllerEx1::EditControllerEx1() = default;

EditControllerEx1::~EditControllerEx1()
{
    if (componentHandler != nullptr)
        componentHandler->release();
    if (hostContext != nullptr)
        hostContext->release();
}

bool EditControllerEx1::queryEditController(const char8* _iid, void** obj, bool offerBase)
{
    if (OfferInterface<IEditController>(_iid, static_cast<IEditController*>(this), obj) ||
        OfferInterface<IEditController2>(_iid, static_cast<IEditController2*>(this), obj) ||
        OfferInterface<IUnitInfo>(_iid, static_cast<IUnitInfo*>(this), obj))
        return true;
    return offerBase && (OfferInterface<IPluginBase>(_iid, static_cast<IEditController*>(this), obj) ||
                         OfferInterface<FUnknown>(_iid, static_cast<IEditController*>(this), obj));
}

// ---------------------------------------------------------------- IPluginBase

tresult EditControllerEx1::initialize(FUnknown* context)
{
    if (initialized)
        return kResultFalse;
    if (context != nullptr)
        context->addRef();
    hostContext = context;
    initialized = true;
    return kResultOk;
}

tresult EditControllerEx1::terminate()
{
    if (componentHandler != nullptr)
    {
        componentHandler->release();
        componentHandler = nullptr;
    }
    if (hostContext != nullptr)
    {
        hostContext->release();
        hostContext = nullptr;
    }
    initialized = false;
    return kResultOk;
}

// ---------------------------------------------------------------- IEditController

tresult EditControllerEx1::setComponentState(IBStream*) { return kNotImplemented; }
tresult EditControllerEx1::setState(IBStream*) { return kNotImplemented; }
tresult EditControllerEx1::getState(IBStream*) { return kNotImplemented; }

int32 EditControllerEx1::getParameterCount() { return static_cast<int32>(parameters.size()); }

tresult EditControllerEx1::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    if (paramIndex < 0 || static_cast<size_t>(paramIndex) >= parameters.size())
        return kInvalidArgument;
    info = parameters[static_cast<size_t>(paramIndex)].info;
    return kResultOk;
}

tresult EditControllerEx1::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
    const Parameter* p = findParameterEntry(id);
    if (p == nullptr || string == nullptr)
        return kInvalidArgument;
    char text[64];
    ParamValue plain = normalizedParamToPlain(id, valueNormalized);
    std::to_chars_result r = p->info.stepCount > 0
                                 ? std::to_chars(text, text + sizeof text - 1, static_cast<long long>(plain))
                                 : std::to_chars(text, text + sizeof text - 1, plain, std::chars_format::fixed, 2);
    if (r.ec != std::errc())
        return kInvalidArgument;
    *r.ptr = 0;
    Utf8ToUtf16(string, 128, text);
    return kResultOk;
}

tresult EditControllerEx1::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
    if (findParameterEntry(id) == nullptr || string == nullptr)
        return kInvalidArgument;
    char text[64];
    size_t n = Utf16ToUtf8(text, sizeof text, string);
    const char* begin = text;
    while (*begin == ' ')
        ++begin;
    double plain = 0.0;
    std::from_chars_result r = std::from_chars(begin, text + n, plain);
    if (r.ec != std::errc() || !std::isfinite(plain))
        return kResultFalse;
    valueNormalized = plainParamToNormalized(id, plain);
    return kResultOk;
}

ParamValue EditControllerEx1::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
    const Parameter* p = findParameterEntry(id);
    if (p == nullptr || p->info.stepCount <= 0)
        return valueNormalized;
    double steps = p->info.stepCount;
    double plain = std::floor(Clamp01(valueNormalized) * (steps + 1.0));
    return plain > steps ? steps : plain;
}

ParamValue EditControllerEx1::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
    const Parameter* p = findParameterEntry(id);
    if (p == nullptr || p->info.stepCount <= 0)
        return Clamp01(plainValue);
    return Clamp01(plainValue / p->info.stepCount);
}

ParamValue EditControllerEx1::getParamNormalized(ParamID id)
{
    const Parameter* p = findParameterEntry(id);
    return p != nullptr ? p->value : 0.0;
}

tresult EditControllerEx1::setParamNormalized(ParamID id, ParamValue value)
{
    Parameter* p = findParameterEntry(id);
    if (p == nullptr || std::isnan(value))
        return kInvalidArgument;
    p->value = Clamp01(value);
    return kResultOk;
}

tresult EditControllerEx1::setComponentHandler(IComponentHandler* handler)
{
    if (handler == componentHandler)
        return kResultTrue;
    if (handler != nullptr)
        handler->addRef();
    if (componentHandler != nullptr)
        componentHandler->release();
    componentHandler = handler;
    return kResultOk;
}

IPlugView* EditControllerEx1::createView(FIDString) { return nullptr; }

// ---------------------------------------------------------------- IEditController2

tresult EditControllerEx1::setKnobMode(int32) { return kResultFalse; }
tresult EditControllerEx1::openHelp(TBool) { return kResultFalse; }
tresult EditControllerEx1::openAboutBox(TBool) { return kResultFalse; }

// ---------------------------------------------------------------- IUnitInfo

tresult EditControllerEx1::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
    if (unitIndex < 0 || unitIndex > static_cast<int32>(units.size()))
        return kInvalidArgument;
    if (unitIndex > 0)
    {
        info = units[static_cast<size_t>(unitIndex - 1)];
        return kResultOk;
    }
    info.id = kRootUnitId;
    info.parentUnitId = kNoParentUnitId;
    CopyString16(info.name, 128, u"Root");
    info.programListId = kNoProgramListId;
    return kResultOk;
}

tresult EditControllerEx1::addUnit(UnitID id, const char16* name, UnitID parentUnitId)
{
    auto known = [&](UnitID u) {
        return u == kRootUnitId ||
               std::any_of(units.begin(), units.end(), [&](const UnitInfo& unit) { return unit.id == u; });
    };
    if (id == kRootUnitId || id == kNoParentUnitId || known(id) || !known(parentUnitId))
        return kInvalidArgument;
    UnitInfo info{};
    info.id = id;
    info.parentUnitId = parentUnitId;
    CopyString16(info.name, 128, name);
    info.programListId = kNoProgramListId;
    units.push_back(info);
    return kResultOk;
}

tresult EditControllerEx1::getProgramListInfo(int32, ProgramListInfo&) { return kInvalidArgument; }
tresult EditControllerEx1::getProgramName(ProgramListID, int32, String128) { return kInvalidArgument; }
tresult EditControllerEx1::getProgramInfo(ProgramListID, int32, CString, String128) { return kInvalidArgument; }
tresult EditControllerEx1::hasProgramPitchNames(ProgramListID, int32) { return kResultFalse; }
tresult EditControllerEx1::getProgramPitchName(ProgramListID, int32, int16, String128) { return kResultFalse; }
tresult EditControllerEx1::selectUnit(UnitID unitId)
{
    const bool known = unitId == kRootUnitId ||
                       std::any_of(units.begin(), units.end(), [&](const UnitInfo& unit) { return unit.id == unitId; });
    return known ? kResultOk : kInvalidArgument;
}

tresult EditControllerEx1::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID& unitId)
{
    unitId = kRootUnitId;
    return kResultOk;
}

tresult EditControllerEx1::setUnitProgramData(int32, int32, IBStream*) { return kNotImplemented; }

// ---------------------------------------------------------------- parameters

tresult EditControllerEx1::addParameter(const ParameterInfo& info)
{
    if (info.id > kMaxPluginParamId || parameterIndex.count(info.id) != 0)
        return kInvalidArgument;
    Parameter p{info, Clamp01(info.defaultNormalizedValue)};
    p.info.title[127] = p.info.shortTitle[127] = p.info.units[127] = 0;
    parameterIndex.emplace(info.id, parameters.size());
    parameters.push_back(p);
    return kResultOk;
}

tresult EditControllerEx1::addParameter(ParamID id, const char16* title, int32 stepCount, ParamValue defaultNormalized,
                                        int32 flags, UnitID unitId, const char16* units, const char16* shortTitle)
{
    ParameterInfo info{};
    info.id = id;
    CopyString16(info.title, 128, title);
    CopyString16(info.shortTitle, 128, shortTitle);
    CopyString16(info.units, 128, units);
    info.stepCount = stepCount < 0 ? 0 : stepCount;
    info.defaultNormalizedValue = Clamp01(defaultNormalized);
    info.unitId = unitId;
    info.flags = flags;
    return addParameter(info);
}

void EditControllerEx1::removeAllParameters()
{
    parameters.clear();
    parameterIndex.clear();
}

EditControllerEx1::Parameter* EditControllerEx1::findParameterEntry(ParamID id)
{
    auto it = parameterIndex.find(id);
    return it != parameterIndex.end() ? &parameters[it->second] : nullptr;
}

const ParameterInfo* EditControllerEx1::findParameter(ParamID id) const
{
    auto it = parameterIndex.find(id);
    return it != parameterIndex.end() ? &parameters[it->second].info : nullptr;
}

// ---------------------------------------------------------------- calls to the host

tresult EditControllerEx1::beginEdit(ParamID id)
{
    return componentHandler != nullptr ? componentHandler->beginEdit(id) : kNotInitialized;
}

tresult EditControllerEx1::performEdit(ParamID id, ParamValue valueNormalized)
{
    return componentHandler != nullptr ? componentHandler->performEdit(id, valueNormalized) : kNotInitialized;
}

tresult EditControllerEx1::endEdit(ParamID id)
{
    return componentHandler != nullptr ? componentHandler->endEdit(id) : kNotInitialized;
}

tresult EditControllerEx1::restartComponent(int32 flags)
{
    return componentHandler != nullptr ? componentHandler->restartComponent(flags) : kNotInitialized;
}

}  // namespace KVst3
