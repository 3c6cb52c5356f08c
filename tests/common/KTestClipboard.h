// What clipboard tests share: a scope that serves the clipboard functions from one back end (an
// in-process store, an X11 clipboard ...) and puts the one before back when it ends.
//
//     KOS::InProcessClipboard store;
//     KTestClipboard::BackendScope scope{store};
#pragma once

#include "platform/os/KOSClipboard.h"

namespace KTestClipboard
{

// Serves the clipboard functions from one back end for as long as it lives.
class BackendScope
{
public:
    explicit BackendScope(KOS::ClipboardBackend& backend) : previous(KOS::SetClipboardBackend(&backend)) {}
    ~BackendScope() { KOS::SetClipboardBackend(previous); }
    BackendScope(const BackendScope&) = delete;
    BackendScope& operator=(const BackendScope&) = delete;

private:
    KOS::ClipboardBackend* previous;
};

}  // namespace KTestClipboard
