// KProcessState: the processing-state record kept in an effect's parameter list and in
// the product host. Its own operations only clear the record and roll its four period
// blocks over; what the blocks and the trailing entries mean is their owners' business.
#pragma once

#include <cstdint>

#include "core/KList.h"
#include "core/KObject.h"
#include "plugin/KContentData.h"

class KProcessState
{
public:
    static constexpr int32_t PeriodCount = 4;
    static constexpr int32_t ChannelCount = 8;

    struct Period
    {
        int32_t flag = 0;
        int32_t count = 0;
        int32_t limit = 0;
        double previous = 0.0;
        double current = 0.0;
    };

    // Clears every field, then NextPeriod and ResetChannelGains.
    KProcessState();
    // Deletes the owned object.
    ~KProcessState();
    KProcessState(const KProcessState&) = delete;
    KProcessState& operator=(const KProcessState&) = delete;

    // For each block: a count below its limit clears the flag; previous := current;
    // count := 0.
    void NextPeriod();
    // The eight channel gains become 1.0.
    void ResetChannelGains();

    int32_t leading = 0;
    Period periods[PeriodCount];
    int32_t separators[PeriodCount] = {};  // the word after each block
    int32_t word = 0;
    KObject* owned = nullptr;
    double channelGains[ChannelCount] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    int32_t trailing0 = 0;
    int32_t trailing1 = 0;
    uint8_t trailing2 = 1;
    int32_t trailing3 = 0;
    int32_t trailing4 = 1;
};

// Clears a list of owned content records: with keep = false each record's shared
// content loses one reference and the record is deleted; with keep = true the records
// are only dropped. The storage is freed either way.
void KClearContentDataList(KList<KContentDataRef*>& list, bool keep);
