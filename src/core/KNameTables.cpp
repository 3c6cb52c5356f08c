#include "core/KNameTables.h"

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KStringUtils.h"

const char* const KFilterTypeNames[9] = {
    "Peak", "LowShelf", "HighShelf", "LowPass", "HighPass", "LowPass6", "HighPass6", "BandPass", "Notch",
};

const char* const KLowPassSlopeNames[11] = {
    "LP 6", "LP 12", "LP 24", "LP 36", "LP 48", "LP 60", "LP 72", "LP 84", "LP 96", "LP 108", "LP 120",
};

const char* const KHighPassSlopeNames[11] = {
    "HP 6", "HP 12", "HP 24", "HP 36", "HP 48", "HP 60", "HP 72", "HP 84", "HP 96", "HP 108", "HP 120",
};

const char* const KEnvelopeShapeNames[12] = {
    "Mode 1",   "Mode 2", "Mode 3", "Free 1", "Double 1",  "Smooth 1",
    "Smooth 2", "Stairs", "Pulses", "Saw",    "Triangles", "Sines",
};

const char* const KEnvelopeModeNames[2] = {"Mode 1", "Mode 2"};

const char* const KChannelModeNames[8] = {
    "Left + Right", "Left", "Right", "Mono", "Stereo", "Mono + Stereo", "Left + Right (neg)", "Surround",
};

constinit const KKeywordIndex<9> KFilterTypeIndex(KFilterTypeNames);
constinit const KKeywordIndex<11> KLowPassSlopeIndex(KLowPassSlopeNames);
constinit const KKeywordIndex<11> KHighPassSlopeIndex(KHighPassSlopeNames);
constinit const KKeywordIndex<12> KEnvelopeShapeIndex(KEnvelopeShapeNames);
constinit const KKeywordIndex<2> KEnvelopeModeIndex(KEnvelopeModeNames);
constinit const KKeywordIndex<8> KChannelModeIndex(KChannelModeNames);

KString KFilterTypeName(int type) { return KFilterTypeIndex.Name(type); }
KString KLowPassSlopeName(int slope) { return KLowPassSlopeIndex.Name(slope); }
KString KHighPassSlopeName(int slope) { return KHighPassSlopeIndex.Name(slope); }
KString KEnvelopeShapeName(int shape) { return KEnvelopeShapeIndex.Name(shape); }
KString KEnvelopeModeName(int mode) { return KEnvelopeModeIndex.Name(mode); }
KString KChannelModeName(int mode) { return KChannelModeIndex.Name(mode); }

int KParseFilterType(const KString& text) { return KFilterTypeIndex.Lookup(text); }
int KParseLowPassSlope(const KString& text) { return KLowPassSlopeIndex.Lookup(text); }
int KParseHighPassSlope(const KString& text) { return KHighPassSlopeIndex.Lookup(text); }
int KParseEnvelopePointType(const KString& text) { return KEnvelopeShapeIndex.Lookup(text); }
int KParseSmoothingType(const KString& text) { return KEnvelopeModeIndex.Lookup(text); }
int KParseChannelMode(const KString& text) { return KChannelModeIndex.Lookup(text); }

namespace
{
const char* const AlignmentNames[11] = {"center,center", "left,center", "right,center", "yyy",
                                        "center,top",    "left,top",    "right,top",    "xxx",
                                        "center,bottom", "left,bottom", "right,bottom"};
constinit const KKeywordIndex<11> AlignmentIndex(AlignmentNames);
}  // namespace

int32_t KParseAlignment(const KString& text)
{
    if (text.IsEmpty())
        return 0;
    const int value = AlignmentIndex.Lookup(text);
    // The index answers 0 for an unknown text as for the first keyword.
    if (value == 0 && KStringUtils::CompareNoCase(text, KString::FromLiteral(AlignmentNames[0])) != 0)
        KRaiseUntranslated(
            KFormatterRef(KTranslate("Invalid KAlignment identifier to parse ({0}).")).Arg(text).GetText());
    return value;
}
