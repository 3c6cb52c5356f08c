#pragma once
// KRunNetworkJob: blocking network work (a request to the maker's server) started from a handler
// of the user-interface thread. The job runs on the network worker (KGetNetWorker), and the
// calling thread waits for it inside a message loop of its own, so the editor keeps painting, its
// timers keep ticking and a progress window's Cancel button answers. The job is handed one cancel
// flag to pass to every blocking call: the user's confirmed Cancel sets it, and so does a stop of
// the worker (the library unloading). The call returns only once the job has ended, so a job may
// refer to the caller's locals.
//
//   KString answer;
//   KRunNetworkJob([&](const std::atomic<bool>& cancel) { answer = Fetch(url, cancel); }, editor,
//                  KTranslate(KString("Fetching news...")));
#include <atomic>
#include <cstdint>
#include <functional>

#include "core/KString.h"

class KControl;
class KNetWorker;
class KProgressWindow;

// [user-interface] Runs job on the network worker while this thread keeps handling its
// messages (the editor keeps painting); with progressText not empty a progress window over
// owner shows the text and a Cancel button for the time the job runs (window: an existing one
// to use instead, e.g. over several jobs). The job's cancel flag is set by the worker's stop
// flag or by Cancel; a cancel raises "Processing has been cancelled." here; the job's
// KException is raised again here.
void KRunNetworkJob(const std::function<void(const std::atomic<bool>& cancel)>& job, KControl* owner,
                    const KString& progressText, KProgressWindow* window = nullptr);

namespace KNetworkJob
{
// How often the worker's stop flag is looked at while a job runs, in milliseconds: a stop reaches
// the job's cancel flag within this time.
constexpr uint32_t StopPollMilliseconds = 20;
// [any thread] The worker the jobs run on from now on (null: the library's own, KGetNetWorker);
// the previous one is returned. Tests give each case a worker of its own.
KNetWorker* SetWorker(KNetWorker* worker);
}  // namespace KNetworkJob
