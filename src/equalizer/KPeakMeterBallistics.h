#pragma once
// KPeakMeterBallistics: the shared values of one meter item's channels and how a block's peak
// moves them. The audio thread writes them and the editor reads them without a lock: every value
// is one lock-free atomic, so a reader sees either the old or the new value, never a torn one.
//
// A level is a decaying squared peak (time constant 0.3 s); a hold keeps the highest peak for 2 s
// and then drops to the current one; the maximum is the highest peak since the last reset. Before
// a sample rate is set the decay is exp(-1/256) per sample and a hold lasts 256 samples.
#include <atomic>
#include <cstdint>

class KPeakMeterBallistics
{
public:
    static constexpr int32_t MaxChannels = 8;
    static constexpr int32_t DefaultHoldSamples = 256;
    static constexpr double ReleaseSeconds = 0.3;
    static constexpr double HoldSeconds = 2.0;
    // Added to every level: a single-precision constant widened to double.
    static constexpr double LevelBias = double(1e-15f);

    KPeakMeterBallistics();

    // [any thread] The decay and the hold time of every channel for the rate (samples per
    // second); a rate of (about) 0 stops the decay at once.
    void SetSampleRate(double rate);
    // [audio] One block's peak (a non-negative amplitude) of n samples; a channel outside
    // 0..MaxChannels-1 is ignored, a peak that is no number or below 0 counts as 0.
    void ProcessPeak(int32_t channel, double peak, int32_t samples);
    // [audio] The same for a gain factor: the reduction 1 - gain, kept within 0..1 (gains above 1
    // are no reduction), moves the values.
    void ProcessGain(int32_t channel, double gain, int32_t samples);
    // [any thread]
    void ResetLevels();
    void ResetMaximum() { maximum_.store(0.0, std::memory_order_relaxed); }

    // [any thread] What the editor reads.
    double GetLevel(int32_t channel) const { return Load(channels_[Index(channel)].level); }
    double GetHold(int32_t channel) const { return Load(channels_[Index(channel)].hold); }
    int32_t GetHoldCounter(int32_t channel) const
    {
        return channels_[Index(channel)].holdCounter.load(std::memory_order_relaxed);
    }
    int32_t GetHoldTime(int32_t channel) const
    {
        return channels_[Index(channel)].holdTime.load(std::memory_order_relaxed);
    }
    double GetDecay(int32_t channel) const { return Load(channels_[Index(channel)].decay); }
    double GetDecayComplement(int32_t channel) const { return Load(channels_[Index(channel)].complement); }
    double GetMaximum() const { return Load(maximum_); }

    // The bar values of the display scales (0 bottom, 1 top).
    // Peaks on the square-root amplitude scale: the level is squared, so its fourth root.
    static double PeakBar(double level);
    static double PeakHoldBar(double hold);
    // Reductions hanging from the top on the square-root scale.
    static double ReductionBar(double level);
    static double ReductionHoldBar(double hold);
    // Reductions on a dB scale from range (negative dB, bottom) to 0 dB (top), within 0..1; a
    // gain of (almost) 0 lies at the bottom.
    static double LogReductionBar(double level, double range);
    static double LogReductionHoldBar(double hold, double range);

private:
    struct Channel
    {
        std::atomic<double> level{0.0};
        std::atomic<double> decay{0.0};
        std::atomic<double> complement{0.0};
        std::atomic<double> hold{0.0};
        std::atomic<int32_t> holdCounter{0};
        std::atomic<int32_t> holdTime{DefaultHoldSamples};
    };

    static int32_t Index(int32_t channel) { return channel < 0 || channel >= MaxChannels ? 0 : channel; }
    static double Load(const std::atomic<double>& value) { return value.load(std::memory_order_relaxed); }
    void Move(Channel& channel, double x, int32_t samples);

    Channel channels_[MaxChannels];
    std::atomic<double> maximum_{0.0};
};
