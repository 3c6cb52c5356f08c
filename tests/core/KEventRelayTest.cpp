// KEvent::OnRelay: a composite control forwards its children's notifications to its own event,
// later through the same processor when the child posted, at once when the child fired.
#include <gtest/gtest.h>

#include <vector>

#include "core/KEvent.h"
#include "core/KEventProcessor.h"

namespace
{

// Keeps sender and processor side by side, so a test can tell a posted delivery, which carries its
// processor, from a fired one, where it is null.
struct Recorder : KEventTarget
{
    void OnNotify(KOnNotifyParams* params)
    {
        senders.push_back(params->sender);
        processors.push_back(params->processor);
    }
    std::vector<KObject*> senders;
    std::vector<KEventProcessor*> processors;
};

struct Relay
{
    KEvent<KOnNotifyParams> child;   // the child control's event
    KEvent<KOnNotifyParams> parent;  // the composite's notify event
    // The parent event is itself the bound target. Members are destroyed in reverse order, so
    // parent goes before child, and child must cope with losing its target.
    Relay() { child.AddHandler(&parent, &KEvent<KOnNotifyParams>::OnRelay); }
};

TEST(EventRelay, APostedNotificationReachesTheCompositeLaterThroughTheSameProcessor)
{
    KEventProcessor processor;
    Relay relay;
    Recorder composite;
    relay.parent.AddHandler(&composite, &Recorder::OnNotify);
    KObject sender;
    KOnNotifyParams record;
    record.sender = &sender;
    ASSERT_TRUE(relay.child.Post(&processor, record));
    EXPECT_TRUE(composite.senders.empty());
    processor.ProcessEvents();  // the child's record: relayed, queued again
    processor.ProcessEvents();  // the composite's
    ASSERT_EQ(composite.senders.size(), 1u);
    EXPECT_EQ(composite.senders[0], &sender);
    EXPECT_EQ(composite.processors[0], &processor);
    EXPECT_EQ(relay.parent.GetQueuedCount(), 0);
}

TEST(EventRelay, AFiredNotificationReachesTheCompositeAtOnce)
{
    Relay relay;
    Recorder composite;
    relay.parent.AddHandler(&composite, &Recorder::OnNotify);
    KObject sender;
    KOnNotifyParams record;
    record.sender = &sender;
    EXPECT_TRUE(relay.child.Fire(record));
    ASSERT_EQ(composite.senders.size(), 1u);
    EXPECT_EQ(composite.senders[0], &sender);
    // The null processor of a fired record is what makes the relay fire on instead of posting.
    EXPECT_EQ(composite.processors[0], nullptr);
}

TEST(EventRelay, WithoutHandlersTheRelayReportsFalseAndQueuesNothing)
{
    KEventProcessor processor;
    KEvent<KOnNotifyParams> target;
    KObject sender;
    // The null round takes the firing path and the other the posting path; both must answer false
    // while nothing is bound. The cast gives both list elements one type, which the loop needs.
    for (KEventProcessor* through : {static_cast<KEventProcessor*>(nullptr), &processor})
    {
        KOnNotifyParams record;
        record.processor = through;
        record.sender = &sender;
        EXPECT_FALSE(target.OnRelay(&record)) << (through != nullptr);
        EXPECT_EQ(target.GetQueuedCount(), 0);
    }
    // A null record is answered with false and nothing is queued.
    EXPECT_FALSE(target.OnRelay(nullptr));
    Recorder bound;
    target.AddHandler(&bound, &Recorder::OnNotify);
    KOnNotifyParams posted;
    posted.processor = &processor;
    EXPECT_TRUE(target.OnRelay(&posted));
    // The same kind of call that queued nothing above now queues one record, because a handler is
    // bound.
    EXPECT_EQ(target.GetQueuedCount(), 1);
    EXPECT_TRUE(bound.senders.empty()) << "posted, not fired";
    processor.ProcessEvents();
    EXPECT_EQ(bound.senders.size(), 1u);
}

}  // namespace
