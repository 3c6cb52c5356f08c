/*
 * Joins the processor and controller halves in one object with a single reference count, so a
 * reference to either side keeps both alive. The processor half starts first and stops last.
 */
#include "platform/vst3/SingleComponentEffect.h"

namespace KVst3
{

tresult SingleComponentEffect::queryInterface(const TUID _iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAudioEffect(_iid, obj) || queryEditController(_iid, obj, false))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

uint32 SingleComponentEffect::release()
{
    uint32 count = refCount.remove();
    if (count == 0)
        delete this;
    return count;
}

tresult SingleComponentEffect::initialize(FUnknown* context)
{
    tresult result = AudioEffect::initialize(context);
    // A refused start returns before the controller half is touched.
    if (result != kResultOk)
        return result;
    result = EditControllerEx1::initialize(context);
    if (result != kResultOk)
    {
        // Undoes the first half, so that the processor side is not left initialised alone.
        AudioEffect::terminate();
        return result;
    }
    return kResultOk;
}

tresult SingleComponentEffect::terminate()
{
    EditControllerEx1::terminate();
    return AudioEffect::terminate();
}

tresult SingleComponentEffect::getControllerClassId(TUID) { return kNotImplemented; }

}  // namespace KVst3
