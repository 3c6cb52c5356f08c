#pragma once
// The objects a VST3 host hands to a plug-in: the host application (initialize's context), the
// component handler that records edits, and the plug frame with its Linux run loop. They belong to
// the host (members of Vst3Host): addRef and release only count, so the host can check at the end
// that the plug-in gave back every reference it took.
// [host set-up | user-interface] All on the test host's one thread; the plug-in must not call
// them from another.
#include <functional>
#include <vector>

#include "platform/vst3/KVST3Abi.h"
#include "testhost/KTestHostEdits.h"

namespace KTestHost
{

class HostApplication : public KVst3::IHostApplication
{
public:
    KVst3::tresult queryInterface(const KVst3::TUID iid, void** obj) override;
    KVst3::uint32 addRef() override { return ++references; }
    KVst3::uint32 release() override { return --references; }

    KVst3::tresult getName(KVst3::String128 name) override;  // "KTestHost"
    // Messages and attribute lists are not offered: *obj is null, kResultFalse.
    KVst3::tresult createInstance(KVst3::TUID cid, KVst3::TUID iid, void** obj) override;

    // References the plug-in holds (the host's own one not counted).
    KVst3::uint32 heldByPlugin() const { return references - 1; }

private:
    KVst3::uint32 references = 1;
};

class ComponentHandler : public KVst3::IComponentHandler
{
public:
    explicit ComponentHandler(EditRecorder& recorder) : recorder(recorder) {}

    KVst3::tresult queryInterface(const KVst3::TUID iid, void** obj) override;
    KVst3::uint32 addRef() override { return ++references; }
    KVst3::uint32 release() override { return --references; }

    KVst3::tresult beginEdit(KVst3::ParamID id) override;
    // Recorded, then handed to onPerform (the host forwards the value to the processor).
    KVst3::tresult performEdit(KVst3::ParamID id, KVst3::ParamValue valueNormalized) override;
    KVst3::tresult endEdit(KVst3::ParamID id) override;
    KVst3::tresult restartComponent(KVst3::int32 flags) override;

    std::function<void(KVst3::ParamID, KVst3::ParamValue)> onPerform;
    // Told of every restart request after it is recorded.
    std::function<void(KVst3::int32)> onRestart;
    KVst3::int32 restartFlags() const { return flags; }  // every flag asked for so far
    KVst3::uint32 heldByPlugin() const { return references - 1; }

private:
    EditRecorder& recorder;
    KVst3::int32 flags = 0;
    KVst3::uint32 references = 1;
};

class PlugFrame : public KVst3::IPlugFrame, public KVst3::Linux::IRunLoop
{
public:
    PlugFrame() = default;
    ~PlugFrame();
    PlugFrame(const PlugFrame&) = delete;
    PlugFrame& operator=(const PlugFrame&) = delete;

    KVst3::tresult queryInterface(const KVst3::TUID iid, void** obj) override;
    KVst3::uint32 addRef() override { return ++references; }
    KVst3::uint32 release() override { return --references; }

    // Grants every size: records it and calls the view's onSize within the call.
    KVst3::tresult resizeView(KVst3::IPlugView* view, KVst3::ViewRect* newSize) override;

    // Each registration holds one reference to the handler until it is unregistered.
    KVst3::tresult registerEventHandler(KVst3::Linux::IEventHandler* handler, KVst3::Linux::FileDescriptor fd) override;
    KVst3::tresult unregisterEventHandler(KVst3::Linux::IEventHandler* handler) override;
    KVst3::tresult registerTimer(KVst3::Linux::ITimerHandler* handler, KVst3::Linux::TimerInterval ms) override;
    KVst3::tresult unregisterTimer(KVst3::Linux::ITimerHandler* handler) override;

    // One round of the run loop: every registered timer fires once. Descriptors are not watched
    // (the host has no display connection). Handlers may unregister themselves while firing.
    void fireTimers();
    // One round as a host's run loop: every registered descriptor that is readable now gets
    // onFDIsSet, then every timer fires once.
    void runRound();
    size_t timerCount() const;
    size_t eventHandlerCount() const;
    // Forgets whatever is still registered (without calling it: it may be gone) and answers how many
    // registrations the plug-in left behind.
    size_t dropLeftovers();

    int resizeRequests() const { return resizes; }
    const KVst3::ViewRect& lastRequestedSize() const { return lastSize; }
    KVst3::uint32 heldByPlugin() const { return references - 1; }

private:
    struct Timer
    {
        KVst3::Linux::ITimerHandler* handler;
        KVst3::Linux::TimerInterval interval;
    };
    struct Handler
    {
        KVst3::Linux::IEventHandler* handler;
        KVst3::Linux::FileDescriptor fd;
    };
    std::vector<Timer> timers;  // unregistered entries are nulled while firing, removed after
    std::vector<Handler> handlers;
    bool firing = false;
    int resizes = 0;
    KVst3::ViewRect lastSize{0, 0, 0, 0};
    KVst3::uint32 references = 1;
};

}  // namespace KTestHost
