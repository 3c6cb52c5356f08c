#pragma once
// Base of a VST3 editor view on Linux: accepts "X11EmbedWindowID", keeps the parent window id, the
// size and the host's plug frame (with one reference), and reaches the host's run loop through the
// frame. The view starts with one reference (the host's, from createView).
#include "platform/vst3/KVST3Abi.h"
#include "platform/vst3/KVST3Ref.h"

namespace KVst3
{

class PlugView : public IPlugView
{
public:
    explicit PlugView(const ViewRect* rect = nullptr);  // [user-interface] from createView
    virtual ~PlugView();
    PlugView(const PlugView&) = delete;
    PlugView& operator=(const PlugView&) = delete;

    // ---- FUnknown: IPlugView and FUnknown.
    tresult queryInterface(const TUID _iid, void** obj) override;  // [any thread]
    uint32 addRef() override { return refCount.add(); }            // [any thread]
    uint32 release() override;                                     // [any thread]

    // ---- IPlugView
    // [user-interface] All of them.
    tresult isPlatformTypeSupported(FIDString type) override;  // kResultTrue for X11EmbedWindowID
    // Keeps the parent and calls attachedToParent; kResultFalse for another platform type.
    tresult attached(void* parent, FIDString type) override;
    tresult removed() override;                // calls removedFromParent, then forgets the parent
    tresult onWheel(float distance) override;  // kResultFalse: not used
    tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) override;  // kResultFalse: not used
    tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) override;    // kResultFalse: not used
    tresult getSize(ViewRect* size) override;
    tresult onSize(ViewRect* newSize) override;  // keeps the size
    tresult onFocus(TBool state) override;       // kResultFalse
    tresult setFrame(IPlugFrame* frame) override;
    tresult canResize() override;                          // kResultFalse
    tresult checkSizeConstraint(ViewRect* rect) override;  // kResultFalse

    // ---- helpers
    void* getSystemWindow() const { return systemWindow; }
    bool isAttached() const { return systemWindow != nullptr; }
    IPlugFrame* getFrame() const { return plugFrame.get(); }
    const ViewRect& getRect() const { return rect; }
    void setRect(const ViewRect& r) { rect = r; }
    // [user-interface] The host's run loop, asked from the frame; empty without frame or run loop.
    IPtr<Linux::IRunLoop> getRunLoop() const;
    uint32 getRefCount() const { return refCount.get(); }

protected:
    virtual void attachedToParent() {}   // [user-interface] inside attached
    virtual void removedFromParent() {}  // [user-interface] inside removed

    ViewRect rect{0, 0, 0, 0};
    void* systemWindow = nullptr;  // the X11 Window id of the host's parent, carried in the pointer
    IPtr<IPlugFrame> plugFrame;

private:
    RefCount refCount;
};

}  // namespace KVst3
