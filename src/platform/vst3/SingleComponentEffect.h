#pragma once
// One object that is at the same time the processor component and the edit controller. Hosts find
// the controller by asking the component for IEditController, so getControllerClassId answers
// kNotImplemented. The object starts with one reference and deletes itself when the last one goes.
#include "platform/vst3/AudioEffect.h"
#include "platform/vst3/EditControllerEx1.h"
#include "platform/vst3/KVST3Ref.h"

namespace KVst3
{

class SingleComponentEffect : public AudioEffect, public EditControllerEx1
{
public:
    SingleComponentEffect() = default;
    ~SingleComponentEffect() override = default;

    // ---- FUnknown, shared by every interface of the object.
    // [any thread] Answers the component's interfaces (FUnknown and IPluginBase as the IComponent
    // sub-object), then the controller's.
    tresult queryInterface(const TUID _iid, void** obj) override;
    uint32 addRef() override { return refCount.add(); }  // [any thread]
    uint32 release() override;                           // [any thread] the last one deletes the object

    // ---- IPluginBase, the same for both sides: the first call initialises both parts; a second one
    // (the host initialising the controller side of the same object) answers kResultFalse.
    tresult initialize(FUnknown* context) override;  // [host set-up & created]
    tresult terminate() override;                    // [host set-up & initialized]

    tresult getControllerClassId(TUID classId) override;  // [host set-up & created] kNotImplemented

    uint32 getRefCount() const { return refCount.get(); }
    using AudioEffect::getHostContext;
    using AudioEffect::isInitialized;

private:
    RefCount refCount;
};

}  // namespace KVst3
