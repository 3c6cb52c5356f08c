// KOrvanta beside an open equalizer, as a host runs them: both plug-ins loaded through their VST 2.4
// entries into one process, stereo at 48 kHz in blocks of 512, the same eight bands switched on at
// +4.8 dB, a fixed noise input, and the CPU time each takes per second of audio (best of three).
// KOrvanta runs each of its modes, set through a state document as a host restores one; the peer is
// LSP's Parametric Equalizer x16 Stereo in its IIR mode with eight Bell bands. The FFT mode is also
// held against the arithmetic floor of its own method, measured in the same run: per 2048-sample hop
// and channel one real forward and one real inverse 32768-point transform (FFTW single precision,
// measured plans) and the spectrum multiply.
//
//   bench_peer_equalizer [--korvanta PATH] [--peer PATH] [--seconds S] [--only normal|off|linear|fft|floor|peer]
//
// --only runs one of the figures alone (for a profiler) and prints it without the ratios.
// Without the peer library (Debian's lsp-plugins-vst) only KOrvanta's own figures are printed.
#include <fftw3.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "testhost/KTestHostVST2.h"

namespace
{

constexpr double SampleRate = 48000.0;
constexpr int Block = 512;
constexpr int Channels = 2;
constexpr int Bands = 8;
constexpr double BandGainDb = 4.8;
constexpr double BandQ = 0.707107;
// KOrvanta's default band frequencies (a third of a decade apart from 43.1 Hz).
constexpr double BandLog10[Bands] = {1.634363329,   1.96769666233, 2.30102999566, 2.634363329,
                                     2.96769666233, 3.30102999566, 3.634363329,   3.96769666233};

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

bool Exists(const std::string& path)
{
    struct stat s
    {
    };
    return stat(path.c_str(), &s) == 0;
}

// The fixed stereo noise every run gets, long enough for a whole measured pass.
struct Signal
{
    std::vector<float> data[Channels];

    explicit Signal(int frames)
    {
        std::mt19937 random(20261228);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (std::vector<float>& channel : data)
        {
            channel.resize(static_cast<size_t>(frames));
            for (float& v : channel)
                v = noise(random);
        }
    }
    int Frames() const { return static_cast<int>(data[0].size()); }
};

// One measured pass: CPU seconds per second of audio for `seconds` of the signal through the
// plug-in, from rest, after one second of warming up. Non-finite output fails the run.
double MeasurePass(KTestHost::PluginHost& host, const Signal& signal, double seconds)
{
    std::vector<float> out[Channels];
    for (std::vector<float>& channel : out)
        channel.assign(Block, 0.0f);
    const int frames = signal.Frames();
    auto run = [&](int total, bool check) {
        for (int done = 0; done < total; done += Block)
        {
            const int at = done % (frames - Block);
            const float* ins[Channels] = {signal.data[0].data() + at, signal.data[1].data() + at};
            float* outs[Channels] = {out[0].data(), out[1].data()};
            host.process(ins, outs, Block);
            if (check)
                for (const std::vector<float>& channel : out)
                    for (float v : channel)
                        if (!std::isfinite(v))
                            throw KTestHost::HostError("non-finite output");
        }
    };
    const int total = static_cast<int>(seconds * SampleRate);
    host.prepare(SampleRate, Block);
    run(static_cast<int>(SampleRate), true);
    const double start = CpuSeconds();
    run(total, false);
    return (CpuSeconds() - start) / (static_cast<double>(total) / SampleRate);
}

// KOrvanta's state document in its plain form, as a host restores it: the mode, and the eight bands
// as Peak bands at +4.8 dB (or all of them off).
std::vector<uint8_t> KOrvantaState(const char* mode, bool bandsOn)
{
    std::string bands;
    for (int b = 0; b < Bands; ++b)
    {
        char point[200];
        std::snprintf(point, sizeof point, "<point enabled=\"%d\" q=\"%.6f\" type=\"Peak\" x=\"%.11f\" y=\"%.1f\"/>",
                      bandsOn ? 1 : 0, BandQ, BandLog10[b], BandGainDb);
        bands += point;
    }
    const std::string attributes =
        std::string("halfgain=\"0\" parameterdepth=\"1\" parametergain=\"0\" parametermodeEnum=\"") + mode +
        "\" parameterSoftSaturation=\"0\"";
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><settings ChannelMode=\"Left + Right\" " +
                             attributes + " PresetIndex=\"0\"><Graph>" + bands +
                             "</Graph><Analyzer Enabled=\"0\"/></settings>";
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Display(KTestHost::Vst2Host& host, int index)
{
    char text[256] = {};
    host.dispatch(KVst2::effGetParamDisplay, index, 0, text);
    return text;
}

int FindParameter(KTestHost::Vst2Host& host, const std::string& name)
{
    const int count = host.getEffect()->numParams;
    for (int i = 0; i < count; ++i)
    {
        char text[256] = {};
        host.dispatch(KVst2::effGetParamName, i, 0, text);
        if (name == text)
            return i;
    }
    throw KTestHost::HostError("the peer has no parameter " + name);
}

// Sets an enumerated parameter to the entry whose display is `entry`.
void SetEntry(KTestHost::Vst2Host& host, int index, const std::string& entry)
{
    for (int step = 0; step <= 1024; ++step)
    {
        host.setParameter(static_cast<uint32_t>(index), step / 1024.0);
        if (Display(host, index) == entry)
            return;
    }
    throw KTestHost::HostError("no entry " + entry);
}

// Sets a parameter whose display rises with its value to the value nearest `target`.
void SetNumber(KTestHost::Vst2Host& host, int index, double target)
{
    double low = 0.0, high = 1.0;
    for (int step = 0; step < 40; ++step)
    {
        const double middle = 0.5 * (low + high);
        host.setParameter(static_cast<uint32_t>(index), middle);
        (std::atof(Display(host, index).c_str()) < target ? low : high) = middle;
    }
    host.setParameter(static_cast<uint32_t>(index), 0.5 * (low + high));
}

void SetUpPeer(KTestHost::Vst2Host& host)
{
    SetEntry(host, FindParameter(host, "mode"), "IIR");
    for (int b = 0; b < Bands; ++b)
    {
        const std::string n = std::to_string(b);
        SetEntry(host, FindParameter(host, "ft_" + n), "Bell");
        SetNumber(host, FindParameter(host, "f_" + n), std::pow(10.0, BandLog10[b]));
        SetNumber(host, FindParameter(host, "g_" + n), BandGainDb);
        SetNumber(host, FindParameter(host, "q_" + n), BandQ);
    }
}

// The floor of the FFT mode per second of audio: per hop and channel a forward and an inverse real
// transform of 32768 points and the multiply of the spectrum by a real gain per bin.
class FFTFloor
{
public:
    static constexpr int N = 32768;
    static constexpr int Hop = 2048;

    FFTFloor() : real(fftwf_alloc_real(N)), spectrum(fftwf_alloc_complex(N / 2 + 1)), gain(fftwf_alloc_real(N / 2 + 1))
    {
        forward = fftwf_plan_dft_r2c_1d(N, real, spectrum, FFTW_MEASURE);
        inverse = fftwf_plan_dft_c2r_1d(N, spectrum, real, FFTW_MEASURE | FFTW_DESTROY_INPUT);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (int i = 0; i < N; ++i)
            real[i] = noise(random);
        for (int k = 0; k <= N / 2; ++k)
            gain[k] = 1.0f / static_cast<float>(N);
    }
    ~FFTFloor()
    {
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(inverse);
        fftwf_free(gain);
        fftwf_free(spectrum);
        fftwf_free(real);
    }
    FFTFloor(const FFTFloor&) = delete;
    FFTFloor& operator=(const FFTFloor&) = delete;

    double Pass(double seconds)
    {
        const int hops = static_cast<int>(seconds * SampleRate / Hop) * Channels;
        const double start = CpuSeconds();
        for (int h = 0; h < hops; ++h)
        {
            fftwf_execute(forward);
            for (int k = 0; k <= N / 2; ++k)
            {
                spectrum[k][0] *= gain[k];
                spectrum[k][1] *= gain[k];
            }
            fftwf_execute(inverse);
        }
        return (CpuSeconds() - start) / seconds;
    }

private:
    float* real;
    fftwf_complex* spectrum;
    float* gain;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

void Row(const char* what, double cpu) { std::printf("  %-44s %8.3f ms per second of audio\n", what, 1e3 * cpu); }

void Ratio(const char* what, double ratio, double goal)
{
    std::printf("  %-44s %8.3f   (goal at most %.2f)%s\n", what, ratio, goal, ratio <= goal ? "" : "   MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    std::string korvanta = KORVANTA_PLUGIN;
    std::string peer = "/usr/lib/vst/lsp-plugins/para-equalizer-x16-stereo.so";
    double seconds = 30.0;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--korvanta")
            korvanta = argv[i + 1];
        else if (option == "--peer")
            peer = argv[i + 1];
        else if (option == "--seconds")
            seconds = std::max(1.0, std::atof(argv[i + 1]));
        else if (option == "--only")
            only = argv[i + 1];
        else
        {
            std::fprintf(stderr, "usage: %s [--korvanta PATH] [--peer PATH] [--seconds S] [--only FIGURE]\n", argv[0]);
            return 2;
        }
    }

    try
    {
        const Signal signal(static_cast<int>(SampleRate) * 4);
        std::printf("stereo, %.0f Hz, blocks of %d, eight bands at +%.1f dB, %.0f s of noise, best of three rounds\n",
                    SampleRate, Block, BandGainDb, seconds);

        // Every figure is measured once per round, the rounds one after the other, so that a
        // passing load on the machine falls on all of them alike; each keeps its best round.
        struct Figure
        {
            std::string key;
            std::function<double()> pass;
            double best = 1e30;
        };
        std::vector<Figure> figures;
        std::vector<std::unique_ptr<KTestHost::Vst2Host>> hosts;
        auto korvantaIn = [&](const std::string& key, const char* mode, bool bandsOn) {
            hosts.push_back(std::make_unique<KTestHost::Vst2Host>(korvanta));
            KTestHost::Vst2Host& host = *hosts.back();
            if (!host.loadState(KOrvantaState(mode, bandsOn)))
                throw KTestHost::HostError(std::string("KOrvanta refused the state for ") + mode);
            figures.push_back({key, [&host, &signal, seconds] { return MeasurePass(host, signal, seconds); }});
        };
        auto wanted = [&](const char* key) { return only.empty() || only == key; };
        if (wanted("normal"))
            korvantaIn("normal", "Normal", true);
        if (wanted("off"))
            korvantaIn("off", "Normal", false);
        if (wanted("linear"))
            korvantaIn("linear", "Linear-phase", true);
        if (wanted("fft"))
            korvantaIn("fft", "Linear-phase FFT based", true);
        std::unique_ptr<FFTFloor> floorMethod;
        if (wanted("floor"))
        {
            floorMethod = std::make_unique<FFTFloor>();
            figures.push_back({"floor", [&floorMethod, seconds] { return floorMethod->Pass(seconds); }});
        }
        if (wanted("peer") && Exists(peer))
        {
            hosts.push_back(std::make_unique<KTestHost::Vst2Host>(peer));
            KTestHost::Vst2Host& host = *hosts.back();
            SetUpPeer(host);
            figures.push_back({"peer", [&host, &signal, seconds] { return MeasurePass(host, signal, seconds); }});
        }
        if (figures.empty())
            throw KTestHost::HostError("no figure " + only);
        for (int round = 0; round < 3; ++round)
            for (Figure& f : figures)
                f.best = std::min(f.best, f.pass());
        auto figure = [&](const char* key) {
            for (const Figure& f : figures)
                if (f.key == key)
                    return f.best;
            return 0.0;
        };
        if (!only.empty())
        {
            Row(only.c_str(), figure(only.c_str()));
            return 0;
        }
        const double normal = figure("normal");
        const double bandsOff = figure("off");
        const double linear = figure("linear");
        const double fft = figure("fft");
        const double floor = figure("floor");
        const double lsp = figure("peer");

        std::printf("\nCPU time\n");
        Row("KOrvanta \"Normal\"", normal);
        Row("KOrvanta \"Normal\", every band off", bandsOff);
        Row("KOrvanta \"Linear-phase\"", linear);
        Row("KOrvanta \"Linear-phase FFT based\"", fft);
        Row("floor of the FFT method (FFTW, measured)", floor);
        if (lsp > 0.0)
            Row("LSP Parametric Equalizer x16 Stereo, IIR", lsp);
        else
            std::printf("  (no %s: install lsp-plugins-vst for the peer)\n", peer.c_str());

        std::printf("\nRatios\n");
        if (lsp > 0.0)
        {
            Ratio("\"Normal\" / LSP IIR", normal / lsp, 1.0);
            Ratio("every band off / LSP IIR", bandsOff / lsp, 0.2);
        }
        Ratio("\"Linear-phase\" / \"Normal\"", linear / normal, 2.5);
        Ratio("\"Linear-phase FFT based\" / its floor", fft / floor, 1.3);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "bench_peer_equalizer: %s\n", e.what());
        return 1;
    }
    return 0;
}
