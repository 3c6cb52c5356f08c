// Counts the notify events a test listens to and remembers the last sender:
//     KTestEvents::NotifyLog log;
//     control->OnNotify().AddHandler(&log, &KTestEvents::NotifyLog::On);
#pragma once

#include "core/KEvent.h"
#include "core/KObject.h"

namespace KTestEvents
{

class NotifyLog : public KEventTarget
{
public:
    void On(KOnNotifyParams* p)
    {
        ++count;
        sender = p->sender;
    }
    int count = 0;
    KObject* sender = nullptr;
};

}  // namespace KTestEvents
