/*
 * Answers the calls a plug-in makes back into its host and keeps what they asked for, so that the
 * host can look at it afterwards. Edits and restart requests go into the shared recorder first and
 * then to an optional callback. The run loop has no thread or clock of its own: handlers are
 * called only when runRound or fireTimers is, and they may register or unregister entries while
 * the same lists are being walked.
 */
#include "testhost/KTestHostVST3Objects.h"

#include <algorithm>

#include "platform/vst3/KVST3Ref.h"
#include "platform/vst3/KVST3Text.h"
#include "testhost/KTestHostX11.h"

namespace KTestHost
{

using namespace KVst3;

// ---------------------------------------------------------------- HostApplication

tresult HostApplication::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (OfferInterface<IHostApplication>(iid, this, obj) || OfferInterface<FUnknown>(iid, this, obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

tresult HostApplication::getName(String128 name)
{
    if (name == nullptr)
        return kInvalidArgument;
    CopyString16(name, 128, u"KTestHost");
    return kResultOk;
}

tresult HostApplication::createInstance(TUID, TUID, void** obj)
{
    // A caller that ignores the result then finds null and not an uninitialised pointer.
    if (obj != nullptr)
        *obj = nullptr;
    return kResultFalse;
}

// ---------------------------------------------------------------- ComponentHandler

tresult ComponentHandler::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (OfferInterface<IComponentHandler>(iid, this, obj) || OfferInterface<FUnknown>(iid, this, obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

tresult ComponentHandler::beginEdit(ParamID id)
{
    recorder.begin(id);
    return kResultOk;
}

tresult ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
    recorder.perform(id, valueNormalized);
    if (onPerform)
        onPerform(id, valueNormalized);
    return kResultOk;
}

tresult ComponentHandler::endEdit(ParamID id)
{
    recorder.end(id);
    return kResultOk;
}

tresult ComponentHandler::restartComponent(int32 restart)
{
    recorder.restart(restart);
    // Flags only accumulate: requests 2 and then 8 leave 10, while the callback gets each
    // request's own flags.
    flags |= restart;
    if (onRestart)
        onRestart(restart);
    return kResultOk;
}

// ---------------------------------------------------------------- PlugFrame

PlugFrame::~PlugFrame() = default;

tresult PlugFrame::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // Both bases derive from FUnknown, so each cast names the one meant; FUnknown goes through
    // IPlugFrame whichever base was asked, which gives the object one identity.
    if (OfferInterface<IPlugFrame>(iid, static_cast<IPlugFrame*>(this), obj) ||
        OfferInterface<Linux::IRunLoop>(iid, static_cast<Linux::IRunLoop*>(this), obj) ||
        OfferInterface<FUnknown>(iid, static_cast<IPlugFrame*>(this), obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

tresult PlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;
    ++resizes;
    lastSize = *newSize;
    view->onSize(newSize);
    return kResultOk;
}

tresult PlugFrame::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;
    handler->addRef();
    handlers.push_back({handler, fd});
    return kResultOk;
}

tresult PlugFrame::unregisterEventHandler(Linux::IEventHandler* handler)
{
    auto it = std::find_if(handlers.begin(), handlers.end(), [&](const Handler& h) { return h.handler == handler; });
    if (handler == nullptr || it == handlers.end())
        return kInvalidArgument;
    // Off the list before the release, because that may destroy the handler. One call removes one
    // entry with its one reference.
    handlers.erase(it);
    handler->release();
    return kResultOk;
}

tresult PlugFrame::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms)
{
    if (handler == nullptr)
        return kInvalidArgument;
    handler->addRef();
    timers.push_back({handler, ms});
    return kResultOk;
}

tresult PlugFrame::unregisterTimer(Linux::ITimerHandler* handler)
{
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.handler == handler; });
    // The null test matters here: entries nulled during firing would match a null handler.
    if (handler == nullptr || it == timers.end())
        return kInvalidArgument;
    // Erasing while fireTimers walks the list would shift it: with A, B and C, A leaving at index
    // 0 would move B there, and index 1 would fire C, skipping B.
    it->handler = nullptr;
    if (!firing)
        timers.erase(it);
    handler->release();
    return kResultOk;
}

void PlugFrame::fireTimers()
{
    firing = true;
    // Timers registered while firing wait for the next round.
    const size_t count = timers.size();
    // Walked by index because onTimer may register a timer and reallocate the vector; the second
    // bound covers a list cleared meanwhile.
    for (size_t i = 0; i < count && i < timers.size(); ++i)
        if (timers[i].handler != nullptr)
            timers[i].handler->onTimer();
    firing = false;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [](const Timer& t) { return t.handler == nullptr; }),
                 timers.end());
}

void PlugFrame::runRound()
{
    std::vector<int> fds;
    for (const Handler& h : handlers)
        fds.push_back(h.fd);
    std::vector<bool> ready;
    if (!fds.empty() && PollReadable(fds, 0, ready) > 0)
    {
        // A handler may unregister itself (or another) while it runs: look each up again.
        const std::vector<Handler> snapshot = handlers;
        // The snapshot has the order of fds, so ready[i] belongs to snapshot[i]; handlers
        // registered during this round wait for the next.
        for (size_t i = 0; i < snapshot.size(); ++i)
        {
            if (!ready[i])
                continue;
            const bool still = std::any_of(handlers.begin(), handlers.end(),
                                           [&](const Handler& h) { return h.handler == snapshot[i].handler; });
            if (still)
                snapshot[i].handler->onFDIsSet(snapshot[i].fd);
        }
    }
    fireTimers();
}

size_t PlugFrame::timerCount() const
{
    return static_cast<size_t>(std::count_if(timers.begin(), timers.end(), [](const Timer& t) { return t.handler; }));
}

size_t PlugFrame::eventHandlerCount() const { return handlers.size(); }

// Entries nulled during firing are not counted, and the references taken at registration are not
// released, since that too would call the handler. Two timers and one descriptor give 3, a second
// call 0.
size_t PlugFrame::dropLeftovers()
{
    // The handlers may be gone with their view: they are forgotten, never called.
    size_t left = timerCount() + handlers.size();
    timers.clear();
    handlers.clear();
    return left;
}

}  // namespace KTestHost
