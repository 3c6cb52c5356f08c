/*
 * Rolls the period blocks over, resets the channel gains and deletes the owned object;
 * construction runs the same two resets that later calls use.
 */
#include "plugin/KProcessState.h"

KProcessState::KProcessState()
{
    NextPeriod();
    ResetChannelGains();
}

KProcessState::~KProcessState()
{
    delete owned;
    owned = nullptr;
}

void KProcessState::NextPeriod()
{
    for (Period& p : periods)
    {
        // The count must be compared before it is zeroed below. A count of 3 with limit 4 clears
        // the flag; a count of 4 keeps it, as does 0 with limit 0.
        if (p.count < p.limit)
            p.flag = 0;
        p.previous = p.current;
        p.count = 0;
    }
}

void KProcessState::ResetChannelGains()
{
    for (double& g : channelGains)
        g = 1.0;
}

void KClearContentDataList(KList<KContentDataRef*>& list, bool keep)
{
    if (!keep)
        for (KContentDataRef* record : list)
            delete record;  // its handle drops the shared content's reference
    list.Clear();
}
