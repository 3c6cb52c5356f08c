/*
 * Gives an editor view its default behaviour: it stores what the host hands over and leaves the
 * window work to two virtual hooks. attached records the parent before it runs attachedToParent,
 * and removed runs removedFromParent before it drops the parent, so both hooks can read
 * systemWindow. Wheel, key, focus and resize requests are declined unless a derived class
 * overrides them.
 */
#include "platform/vst3/PlugView.h"

#include <cstring>

namespace KVst3
{

PlugView::PlugView(const ViewRect* initial)
{
    if (initial != nullptr)
        rect = *initial;
}

PlugView::~PlugView() = default;

tresult PlugView::queryInterface(const TUID _iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (OfferInterface<IPlugView>(_iid, this, obj) || OfferInterface<FUnknown>(_iid, this, obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

uint32 PlugView::release()
{
    // The count goes into a local because the members are gone after `delete this`.
    uint32 count = refCount.remove();
    if (count == 0)
        delete this;
    return count;
}

tresult PlugView::isPlatformTypeSupported(FIDString type)
{
    // The null test comes first because strcmp needs a valid string.
    return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult PlugView::attached(void* parent, FIDString type)
{
    if (isPlatformTypeSupported(type) != kResultTrue)
        return kResultFalse;
    systemWindow = parent;
    attachedToParent();
    return kResultOk;
}

tresult PlugView::removed()
{
    removedFromParent();
    systemWindow = nullptr;
    return kResultOk;
}

tresult PlugView::onWheel(float) { return kResultFalse; }
tresult PlugView::onKeyDown(char16, int16, int16) { return kResultFalse; }
tresult PlugView::onKeyUp(char16, int16, int16) { return kResultFalse; }

tresult PlugView::getSize(ViewRect* size)
{
    if (size == nullptr)
        return kInvalidArgument;
    *size = rect;
    return kResultOk;
}

tresult PlugView::onSize(ViewRect* newSize)
{
    if (newSize == nullptr)
        return kInvalidArgument;
    // Only records the rectangle; a derived view that has to resize its window must override this.
    rect = *newSize;
    return kResultOk;
}

tresult PlugView::onFocus(TBool) { return kResultFalse; }

tresult PlugView::setFrame(IPlugFrame* frame)
{
    // Replaces the frame held before. A null frame drops it, and getRunLoop then returns an empty
    // pointer.
    plugFrame = IPtr<IPlugFrame>(frame);
    return kResultOk;
}

tresult PlugView::canResize() { return kResultFalse; }
tresult PlugView::checkSizeConstraint(ViewRect*) { return kResultFalse; }

IPtr<Linux::IRunLoop> PlugView::getRunLoop() const { return QueryInterface<Linux::IRunLoop>(plugFrame.get()); }

}  // namespace KVst3
