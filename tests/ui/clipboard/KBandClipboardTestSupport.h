// What the band clipboard tests share: a band whose every field differs from its default, and the
// text of a band's stored fields for comparisons.
#pragma once

#include <cstdint>
#include <string>

#include "equalizer/KEqualizerBand.h"

namespace KBandClipboardTest
{

// A band with no field at its default, chosen so that its XML form reads back exactly.
inline KEqualizerBand Unusual()
{
    KEqualizerBand b;
    b.logFrequency = 3.25;
    b.gainDb = -7.5;
    b.enabled = true;
    b.SetQ(2.5);
    b.type = KAudioFilters::HighShelf;
    b.order = 4;
    b.left = false;
    b.right = true;
    b.harmonicsDepth = 0.5;
    b.harmonicsMaxCount = 5;
    b.harmonicsSemitones = 7.0;
    b.harmonicsLinear = true;
    b.harmonicEnabled[3] = 0;
    b.harmonicEnabled[15] = 0;
    return b;
}

// Every stored field of a band, for comparisons.
inline std::string Fields(const KEqualizerBand& b)
{
    std::string s = std::to_string(b.logFrequency) + " " + std::to_string(b.gainDb) + " " + std::to_string(b.enabled) +
                    " " + std::to_string(b.q) + " " + std::to_string(b.type) + " " + std::to_string(b.order) + " " +
                    std::to_string(b.left) + std::to_string(b.right) + " " + std::to_string(b.harmonicsDepth) + " " +
                    std::to_string(b.harmonicsMaxCount) + " " + std::to_string(b.harmonicsSemitones) + " " +
                    std::to_string(b.harmonicsLinear) + " ";
    for (uint8_t h : b.harmonicEnabled)
        s += char('0' + h);
    return s;
}

}  // namespace KBandClipboardTest
