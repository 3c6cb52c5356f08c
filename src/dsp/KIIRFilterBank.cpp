#include "dsp/KIIRFilterBank.h"

void KIIRFilter::FreeStates() { KAudioFilters::ReleaseStates(states, StateCount); }

void KIIRFilterSet4::FreeStates()
{
    for (Slot& slot : slots)
    {
        KAudioFilters::ReleaseStates(slot.states, 3);
        slot.delay[0] = 0;
        slot.delay[1] = 0;
    }
}

void KIIRFilterSet10::FreeStates() { KAudioFilters::ReleaseStates(states, StateCount); }

KIIRFilterBank::~KIIRFilterBank() { Release(); }

void KIIRFilterBank::Release()
{
    // Every record, not only the first ones: a channel left holding old memory would
    // start its next use with a click.
    for (KIIRFilter& record : records)
        record.FreeStates();
}
