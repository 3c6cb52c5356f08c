// The KAF sample file reader: the maker's own format, a 60-byte little-endian header followed by
// planar 32-bit integer samples that stand for the header's peak amplitude at full scale.
#pragma once

class KAudioSample;
class KStream;

// Reads a whole KAF file from the stream into the sample.
void LoadKAFSample(KAudioSample& sample, KStream& stream);
