// The MPEG audio sample file reader: MPEG-1/2 audio as plain files (with or without ID3 tags),
// inside RIFF WAVE files and inside MPEG program streams, decoded to 16-bit PCM.
#pragma once

class KAudioSample;
class KStream;

// Reads a whole MPEG audio stream into the sample.
void LoadMpegSample(KAudioSample& sample, KStream& stream);
