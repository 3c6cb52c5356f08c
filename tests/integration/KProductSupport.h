#pragma once
// Shared by the integration tests of the product's own behaviour through both host interfaces: where
// its host parameters are, their normalised values, tones and their levels, and a small reader and
// writer of the state document that knows nothing of the product's own XML code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "integration/KBadInputSupport.h"
#include "testhost/KTestHostPlugin.h"
#include "testhost/KTestHostVST3.h"
#include "testhost/KTestHostWave.h"

namespace KProduct
{

using KTestHost::PluginHost;
using KTestHost::PluginKind;

inline const std::string kPlugin = KORVANTA_PLUGIN;

// Every mode delays by the same amount, so that switching never changes what the host is told.
constexpr int kLatency = 32768;
// The VST 2.4 texts are cut to this many characters.
constexpr size_t kVst2TextLength = 24;

inline const char* KindName(PluginKind kind) { return kind == PluginKind::Vst2 ? "Vst2" : "Vst3"; }

// Keeps DISPLAY as it was when made and puts it back when it goes; with `clear` the test runs
// without one (the library shows editors only on a display it can reach).
class DisplayVariable
{
public:
    explicit DisplayVariable(bool clear = false)
    {
        if (const char* old = std::getenv("DISPLAY"))
        {
            had = true;
            previous = old;
        }
        if (clear)
            unsetenv("DISPLAY");
    }
    ~DisplayVariable()
    {
        if (had)
            setenv("DISPLAY", previous.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    DisplayVariable(const DisplayVariable&) = delete;
    DisplayVariable& operator=(const DisplayVariable&) = delete;

private:
    bool had = false;
    std::string previous;
};

inline std::unique_ptr<PluginHost> Open(PluginKind kind) { return KTestHost::OpenPlugin(kind, kPlugin); }

// A suite run through both interfaces, with configuration folders of its own.
class BothInterfaces : public KBadInput::PrivateHome, public ::testing::WithParamInterface<PluginKind>
{
protected:
    PluginKind kind() const { return GetParam(); }
};

inline std::string KindTestName(const ::testing::TestParamInfo<PluginKind>& info) { return KindName(info.param); }

// ---------------------------------------------------------------- host parameters

// The effect's globals come first (the processing mode is not among them), then the band parameters.
constexpr uint32_t kDryWet = 0;
constexpr uint32_t kGain = 1;
constexpr uint32_t kSoftSaturation = 2;
constexpr int kBands = 8;
constexpr int kFieldsPerBand = 7;
enum BandField
{
    FieldEnable,
    FieldFrequency,
    FieldGain,
    FieldQ,
    FieldType,
    FieldHarmonics,
    FieldSemitones
};
inline uint32_t BandParameter(int band, BandField field)
{
    return 3 + static_cast<uint32_t>(band * kFieldsPerBand + field);
}
constexpr uint32_t kBandParameterEnd = 3 + kBands * kFieldsPerBand;

inline std::string BandParameterName(int band, BandField field)
{
    static const char* const words[kFieldsPerBand] = {"Enable",    "Frequency",          "Gain", "Q", "Type",
                                                      "Harmonics", "Harmonics semitones"};
    const std::string number = std::to_string(band + 1);
    return "Equalizer band " + number + " - " + words[field] + " " + number;
}

// The name as the interface shows it.
inline std::string Shown(PluginKind kind, const std::string& name)
{
    return kind == PluginKind::Vst2 ? name.substr(0, std::min(name.size(), kVst2TextLength)) : name;
}

// The plug-in's own parameters: without the VST3 bypass and MIDI controller proxies.
inline std::vector<KTestHost::ParameterDescription> OwnParameters(PluginHost& host)
{
    std::vector<KTestHost::ParameterDescription> own;
    for (const auto& p : host.parameters())
        if (p.stateful)
            own.push_back(p);
    return own;
}

// The id of the parameter shown with this (full) name; throws when there is none.
inline uint32_t FindParameter(PluginKind kind, PluginHost& host, const std::string& name)
{
    for (const auto& p : host.parameters())
        if (p.name == Shown(kind, name))
            return p.id;
    throw std::runtime_error("no parameter named " + name);
}

// The momentary preset triggers: not part of any state.
inline std::set<uint32_t> TriggerParameters(PluginKind kind, PluginHost& host)
{
    return {FindParameter(kind, host, "Preset trigger - previous"), FindParameter(kind, host, "Preset trigger - next")};
}

inline KTestHost::ParameterDescription Describe(PluginHost& host, uint32_t id)
{
    for (const auto& p : host.parameters())
        if (p.id == id)
            return p;
    throw std::runtime_error("no parameter " + std::to_string(id));
}

constexpr double kLogLow = 1.3010299956639813;  // log10 20
constexpr double kLogHigh = 4.301029995663981;  // log10 20000
inline double FrequencyValue(double hz) { return (std::log10(hz) - kLogLow) / (kLogHigh - kLogLow); }
inline double BandGainValue(double db) { return (db + 24.0) / 48.0; }
inline double OutputGainValue(double db) { return (db + 24.0) / 48.0; }
inline double QValue(double q) { return std::pow((10.0 - q) / 9.95, 4.0); }
enum FilterType
{
    TypePeak = 0,
    TypeLowShelf = 1,
    TypeHighShelf = 2,
    TypeLowPass = 3,
    TypeNotch = 8
};
inline double TypeValue(int type) { return type / 8.0; }

// A Peak band of `band` at hz with the gain and Q, switched on, through host parameters.
inline void SetPeak(PluginHost& host, int band, double hz, double db, double q)
{
    host.setParameter(BandParameter(band, FieldType), TypeValue(TypePeak));
    host.setParameter(BandParameter(band, FieldFrequency), FrequencyValue(hz));
    host.setParameter(BandParameter(band, FieldGain), BandGainValue(db));
    host.setParameter(BandParameter(band, FieldQ), QValue(q));
    host.setParameter(BandParameter(band, FieldEnable), 1.0);
}

// ---------------------------------------------------------------- signals

inline std::vector<float> Sine(double hz, double rate, size_t frames, double amplitude, size_t start = 0)
{
    std::vector<float> s(frames, 0.0f);
    constexpr double twoPi = 6.283185307179586;
    for (size_t i = start; i < frames; ++i)
        s[i] = static_cast<float>(amplitude * std::sin(twoPi * hz * static_cast<double>(i - start) / rate));
    return s;
}

inline double Rms(const std::vector<float>& s, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count && i < s.size(); ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(count));
}

inline double Decibels(double ratio) { return 20.0 * std::log10(ratio); }

inline KTestHost::WaveData Stereo(std::vector<float> left, std::vector<float> right, int rate = 44100)
{
    KTestHost::WaveData wave;
    wave.sampleRate = rate;
    wave.format = KTestHost::SampleFormat::Float32;
    wave.channels = {std::move(left), std::move(right)};
    return wave;
}

// Two tones at 44.1 kHz, the right one off centre.
inline KTestHost::WaveData StereoSignal(size_t frames)
{
    KTestHost::WaveData wave;
    wave.sampleRate = 44100;
    wave.channels.assign(2, std::vector<float>(frames));
    for (size_t i = 0; i < frames; ++i)
    {
        wave.channels[0][i] = 0.5f * static_cast<float>(std::sin(0.031 * static_cast<double>(i)));
        wave.channels[1][i] = 0.25f * static_cast<float>(std::cos(0.017 * static_cast<double>(i))) - 0.1f;
    }
    return wave;
}

// ---------------------------------------------------------------- the state document

// An element with its attributes in document order and its child elements; text is not kept.
struct XmlNode
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlNode> children;

    const std::string* attribute(const std::string& key) const
    {
        for (const auto& a : attributes)
            if (a.first == key)
                return &a.second;
        return nullptr;
    }
    std::string value(const std::string& key) const
    {
        const std::string* v = attribute(key);
        return v != nullptr ? *v : std::string("(missing)");
    }
    void set(const std::string& key, const std::string& v)
    {
        for (auto& a : attributes)
            if (a.first == key)
            {
                a.second = v;
                return;
            }
        attributes.emplace_back(key, v);
    }
    void remove(const std::string& key)
    {
        attributes.erase(
            std::remove_if(attributes.begin(), attributes.end(), [&](const auto& a) { return a.first == key; }),
            attributes.end());
    }
    const XmlNode* child(const std::string& childName) const
    {
        for (const auto& c : children)
            if (c.name == childName)
                return &c;
        return nullptr;
    }
    size_t count(const std::string& childName) const
    {
        return static_cast<size_t>(
            std::count_if(children.begin(), children.end(), [&](const XmlNode& c) { return c.name == childName; }));
    }
};

class XmlReader
{
public:
    explicit XmlReader(const std::string& text) : s(text) {}

    XmlNode document()
    {
        skipProlog();
        XmlNode root = element();
        skipMisc();
        if (at != s.size())
            fail("content after the root element");
        return root;
    }

private:
    [[noreturn]] void fail(const std::string& what) const
    {
        throw std::runtime_error("state XML: " + what + " at " + std::to_string(at));
    }
    void space()
    {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\r' || s[at] == '\n'))
            ++at;
    }
    bool starts(const char* t) const { return s.compare(at, std::char_traits<char>::length(t), t) == 0; }
    void skipPast(const char* t)
    {
        const size_t end = s.find(t, at);
        if (end == std::string::npos)
            fail(std::string("no ") + t);
        at = end + std::char_traits<char>::length(t);
    }
    void skipMisc()
    {
        for (;;)
        {
            space();
            if (starts("<?"))
                skipPast("?>");
            else if (starts("<!--"))
                skipPast("-->");
            else
                return;
        }
    }
    void skipProlog() { skipMisc(); }
    std::string name()
    {
        const size_t from = at;
        while (at < s.size() && s[at] != ' ' && s[at] != '>' && s[at] != '/' && s[at] != '=' && s[at] != '\t' &&
               s[at] != '\r' && s[at] != '\n')
            ++at;
        if (at == from)
            fail("a name is missing");
        return s.substr(from, at - from);
    }
    static std::string decode(const std::string& raw)
    {
        std::string out;
        for (size_t i = 0; i < raw.size(); ++i)
        {
            if (raw[i] != '&')
            {
                out += raw[i];
                continue;
            }
            static const std::pair<const char*, char> entities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool known = false;
            for (const auto& [entity, c] : entities)
                if (raw.compare(i, std::char_traits<char>::length(entity), entity) == 0)
                {
                    out += c;
                    i += std::char_traits<char>::length(entity) - 1;
                    known = true;
                    break;
                }
            if (!known)
                out += raw[i];
        }
        return out;
    }
    XmlNode element()
    {
        if (!starts("<"))
            fail("an element is missing");
        ++at;
        XmlNode node;
        node.name = name();
        for (;;)
        {
            space();
            if (starts("/>"))
            {
                at += 2;
                return node;
            }
            if (starts(">"))
            {
                ++at;
                break;
            }
            std::string key = name();
            space();
            if (!starts("="))
                fail("'=' is missing");
            ++at;
            space();
            if (at >= s.size() || (s[at] != '"' && s[at] != '\''))
                fail("a quote is missing");
            const char quote = s[at++];
            const size_t end = s.find(quote, at);
            if (end == std::string::npos)
                fail("an attribute is not closed");
            node.attributes.emplace_back(std::move(key), decode(s.substr(at, end - at)));
            at = end + 1;
        }
        for (;;)
        {
            const size_t next = s.find('<', at);
            if (next == std::string::npos)
                fail("element " + node.name + " is not closed");
            at = next;
            if (starts("</"))
            {
                at += 2;
                if (name() != node.name)
                    fail("element " + node.name + " is closed by another name");
                space();
                if (!starts(">"))
                    fail("'>' is missing");
                ++at;
                return node;
            }
            if (starts("<!--"))
            {
                skipPast("-->");
                continue;
            }
            node.children.push_back(element());
        }
    }

    const std::string& s;
    size_t at = 0;
};

inline std::string Escape(const std::string& raw)
{
    std::string out;
    for (char c : raw)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

inline void WriteXml(const XmlNode& node, std::string& out)
{
    out += '<' + node.name;
    for (const auto& [key, v] : node.attributes)
        out += ' ' + key + "=\"" + Escape(v) + '"';
    if (node.children.empty())
    {
        out += "/>";
        return;
    }
    out += '>';
    for (const XmlNode& c : node.children)
        WriteXml(c, out);
    out += "</" + node.name + '>';
}

inline std::string XmlText(const XmlNode& root)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    WriteXml(root, out);
    return out;
}

// The document inside a saved state: inflated when it is a zlib stream, else as it is.
inline std::string StateText(const std::vector<uint8_t>& state)
{
    if (state.size() > 2 && state[0] == 0x78)
    {
        const std::vector<uint8_t> inner = KBadInput::Inflate(state);
        return std::string(inner.begin(), inner.end());
    }
    return std::string(state.begin(), state.end());
}

inline XmlNode StateDocument(const std::vector<uint8_t>& state)
{
    const std::string text = StateText(state);
    return XmlReader(text).document();
}

inline std::vector<uint8_t> PlainState(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}
inline std::vector<uint8_t> CompressedState(const std::string& text) { return KBadInput::Deflate(PlainState(text)); }

// The host's saved state with its multiparameters replaced by the elements, written out as text
// (XmlNode keeps no element text, which the banks are); empty when the state has no settings root.
inline std::vector<uint8_t> StateWithMultiParameters(const std::vector<uint8_t>& saved, const std::string& elements)
{
    XmlNode root = StateDocument(saved);
    root.children.erase(std::remove_if(root.children.begin(), root.children.end(),
                                       [](const XmlNode& c) { return c.name == "MultiParameters"; }),
                        root.children.end());
    std::string text = XmlText(root);
    const size_t end = text.rfind("</settings>");
    if (end == std::string::npos)
        return {};
    text.insert(end, "<MultiParameters>" + elements + "</MultiParameters>");
    return CompressedState(text);
}

// The processing mode lives in the state only.
inline const char* const kModeNames[3] = {"Normal", "Linear-phase", "Linear-phase FFT based"};

// The host's state with another processing mode; the rest as it is now.
inline std::vector<uint8_t> StateWithMode(PluginHost& host, int mode)
{
    XmlNode root = StateDocument(host.saveState());
    root.set("parametermodeEnum", kModeNames[mode]);
    return CompressedState(XmlText(root));
}

inline bool SetMode(PluginHost& host, int mode) { return host.loadState(StateWithMode(host, mode)); }

}  // namespace KProduct
