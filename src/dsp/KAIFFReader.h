// The AIFF sample file reader: big-endian integer PCM of 8, 16, 24 or 32 bits.
#pragma once

class KAudioSample;
class KStream;

// Reads a whole AIFF file from the stream into the sample.
void LoadAiffSample(KAudioSample& sample, KStream& stream);
