// The analyser's comparison curve on the in-process clipboard and in the saved settings: the
// curve's binary form (exactly 4096 bytes restore it bit for bit, any other length gives zeros),
// the copy buttons (a kind that is off copies nothing), paste between two analysers, the
// "Comparison" child written only while the comparison is on, and damaged payloads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/KLock.h"
#include "equalizer/KAnalyzerDisplay.h"
#include "equalizer/KAnalyzerEngine.h"
#include "equalizer/KAnalyzerGraphs.h"
#include "io/KClipboard.h"
#include "io/KXMLItem.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControl.h"

namespace
{

constexpr int32_t Points = KAnalyzerSettings::ComparisonPointCount;
constexpr double Rate = 44100.0;

// A curve with every value distinct and some awkward ones (tiny, huge, exact zero).
std::vector<float> TestCurve()
{
    std::vector<float> curve(Points);
    for (int32_t i = 0; i < Points; ++i)
        curve[i] = std::ldexp(float(i % 97 + 1) / 97.0f, (i % 61) - 40);
    curve[0] = 0.0f;
    curve[1] = 1e-38f;
    curve[2] = 3.4e38f;
    return curve;
}

uint32_t Format() { return KRegisterClipboardFormat(KString(KClipboardAnalyzerResults)); }

// A "KAnalyzerSpectrum" document holding the bytes as its hexadecimal content.
void PutPayload(const std::vector<uint8_t>& bytes, const char* root = KClipboardAnalyzerSpectrum)
{
    KXMLItem element{KString(root)};
    element.WriteBinary(bytes.data(), int32_t(bytes.size()), false);
    KClipboardPutXML(Format(), element);
}

std::vector<uint8_t> BytesOf(const std::vector<float>& curve)
{
    std::vector<uint8_t> bytes(curve.size() * sizeof(float));
    std::memcpy(bytes.data(), curve.data(), bytes.size());
    return bytes;
}

bool AllZero(const float* values)
{
    for (int32_t i = 0; i < Points; ++i)
        if (values[i] != 0.0f)
            return false;
    return true;
}

// An analyser that analyses: enabled, a display attached, configured at 44.1 kHz.
class Analyzer : public KSpectralAnalyzerAdvanced
{
public:
    explicit Analyzer(bool average = true)
    {
        Kinds[0].Enabled = average ? 1 : 0;
        Kinds[2].Enabled = 1;
        SetDisplay(this);
        Reconfigure(Rate, true);
    }
    // A second of a 1 kHz sine at half scale.
    void FeedSine()
    {
        std::vector<float> block(4096);
        for (int32_t start = 0; start < int32_t(Rate); start += int32_t(block.size()))
        {
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = 0.5f * float(std::sin(2.0 * M_PI * 1000.0 * double(start + int32_t(i)) / Rate));
            float* channels[2] = {block.data(), block.data()};
            FeedAnalyzer(channels, int32_t(block.size()), 2);
        }
    }
    std::vector<float> Raw(int32_t kind)
    {
        std::vector<float> out(Points, 0.0f);
        GetSpectrum(stateA, out.data(), kind, KAnalyzerSettings::Deharmonize);
        return out;
    }
};

// A copy button as the settings window makes it: tagged with its kind, or untagged.
struct CopyButton
{
    explicit CopyButton(int32_t kind) : root(nullptr, KString("root"))
    {
        root.CreateTreeLock();
        button = new KButton(&root, KString("comparecopy"), KContentDataRef::MakeEmpty());
        if (kind >= 0)
            button->GetTags().Attach(0, new KAnalyzerKindTag(kind), true);
    }
    KOnClickParams Click()
    {
        KOnClickParams params;
        params.sender = button;
        return params;
    }
    KControl root;
    KButton* button;
};

class Comparison : public ::testing::Test
{
protected:
    void SetUp() override { KClipboardPutText(KString("before")); }
};

}  // namespace

TEST_F(Comparison, CurveFormHolds8192HexDigitsAndRestoresExactly)
{
    std::vector<float> curve = TestCurve();
    KXMLItem element{KString("Comparison")};
    KAnalyzerStoreCurve(curve.data(), true, element);
    const std::string text = element.GetText().ToUTF8();
    EXPECT_EQ(text.size(), 8192u);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos);

    std::vector<float> back(Points, -1.0f);
    KAnalyzerStoreCurve(back.data(), false, element);
    EXPECT_EQ(std::memcmp(back.data(), curve.data(), Points * sizeof(float)), 0);
}

TEST_F(Comparison, OnlyExactly4096BytesRestoreTheCurve)
{
    const std::vector<uint8_t> exact = BytesOf(TestCurve());
    struct Case
    {
        const char* name;
        size_t size;
        bool restores;
    } cases[] = {{"empty", 0, false},  {"4092", 4092, false}, {"4095", 4095, false},
                 {"4096", 4096, true}, {"4097", 4097, false}, {"8192", 8192, false}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes(c.size, 0x3F);
        if (!bytes.empty())  // an empty vector's data() may be null
            std::memcpy(bytes.data(), exact.data(), std::min(c.size, exact.size()));
        // Through the clipboard, as a paste reads it.
        PutPayload(bytes);
        Analyzer analyzer;
        std::fill(std::begin(analyzer.ComparisonData), std::end(analyzer.ComparisonData), 7.0f);
        analyzer.PasteComparison(analyzer.ComparisonData);
        EXPECT_TRUE(analyzer.ComparisonEnable) << c.name;
        EXPECT_TRUE(analyzer.ComparisonVisible()) << c.name;
        if (c.restores)
            EXPECT_EQ(std::memcmp(analyzer.ComparisonData, exact.data(), exact.size()), 0) << c.name;
        else
            EXPECT_TRUE(AllZero(analyzer.ComparisonData)) << c.name;
    }
}

TEST_F(Comparison, PasteIgnoresTheRootNameAndGivesZerosWithoutTheFormat)
{
    const std::vector<float> curve = TestCurve();
    PutPayload(BytesOf(curve), "SomethingElse");
    Analyzer analyzer;
    const int64_t before = analyzer.reconfigureCount[0];
    analyzer.OnComparePaste();
    EXPECT_EQ(std::memcmp(analyzer.ComparisonData, curve.data(), Points * sizeof(float)), 0);
    // The paste applies the settings without new channel states.
    EXPECT_EQ(analyzer.reconfigureCount[0], before + 1);

    KClipboardPutText(KString("no curve here"));
    analyzer.OnComparePaste();
    EXPECT_TRUE(AllZero(analyzer.ComparisonData));
}

TEST_F(Comparison, CopyFromAnOffKindKeepsTheClipboard)
{
    Analyzer analyzer(false);
    analyzer.FeedSine();
    const std::vector<float> marker(Points, 0.25f);
    PutPayload(BytesOf(marker));
    struct Case
    {
        const char* name;
        int32_t tag;
    } cases[] = {{"kind 0 is off", 0}, {"kind 1 is off", 1}, {"kind 3 is off", 3}, {"tag outside", 4}, {"tag -1", -2}};
    for (const Case& c : cases)
    {
        CopyButton button(c.tag);
        if (c.tag == -2)
            button.button->GetTags().Attach(0, new KAnalyzerKindTag(-1), true);
        KOnClickParams click = button.Click();
        analyzer.OnCompareCopy(&click);
        Analyzer reader;
        reader.PasteComparison(reader.ComparisonData);
        EXPECT_EQ(std::memcmp(reader.ComparisonData, marker.data(), Points * sizeof(float)), 0) << c.name;
    }
}

TEST_F(Comparison, CopyAndPasteCarryTheRawSpectrumBetweenAnalysers)
{
    Analyzer source;
    source.FeedSine();
    // Display settings do not touch the copied curve.
    source.Slope = 9.0;
    source.Gain = 20.0;
    for (int32_t kind : {0, 2})
    {
        const std::vector<float> raw = source.Raw(kind);
        ASSERT_FALSE(AllZero(raw.data())) << kind;
        CopyButton button(kind);
        KOnClickParams click = button.Click();
        source.OnCompareCopy(&click);

        Analyzer target;
        target.OnComparePaste();
        EXPECT_EQ(std::memcmp(target.ComparisonData, raw.data(), Points * sizeof(float)), 0) << kind;
    }
    // Without a tag the first enabled kind is copied.
    source.Kinds[0].Enabled = 0;
    CopyButton untagged(-1);
    KOnClickParams click = untagged.Click();
    source.OnCompareCopy(&click);
    Analyzer target;
    target.OnComparePaste();
    const std::vector<float> maximum = source.Raw(2);
    EXPECT_EQ(std::memcmp(target.ComparisonData, maximum.data(), Points * sizeof(float)), 0);
}

// The pasted curve is shown with the receiving analyser's post-processing: its Slope tilts it by
// that many dB per octave from the lowest display point, whatever the source's Slope was.
TEST_F(Comparison, AnotherInstancesSlopeTiltsThePastedCurve)
{
    Analyzer source;
    source.FeedSine();
    source.Slope = -9.0;
    CopyButton button(0);
    KOnClickParams click = button.Click();
    source.OnCompareCopy(&click);

    Analyzer target;
    target.SetFractionLength(0.0);  // no smoothing: the tilt alone
    KAnalyzerDisplay display(target);
    target.OnComparePaste();
    ASSERT_TRUE(target.ComparisonVisible());
    ASSERT_FALSE(AllZero(target.ComparisonData));
    struct Case
    {
        double slope;
    } cases[] = {{0.0}, {3.0}, {-4.5}, {9.0}};
    for (const Case& c : cases)
    {
        {
            KScopedLock hold(target.analyzerLock);
            target.Slope = c.slope;
        }
        display.ComputeMaxLevel();
        const float* shown = display.Comparison().raw;
        int32_t wrong = 0;
        for (int32_t i = 0; i < Points; ++i)
        {
            const double octaves = double(i) * KAnalyzerPost::OctavesPerPoint;
            const double expected = double(target.ComparisonData[i]) * std::pow(10.0, c.slope * octaves / 20.0);
            if (std::abs(double(shown[i]) - expected) > 1e-5 * std::abs(expected) + 1e-30)
                ++wrong;
        }
        EXPECT_EQ(wrong, 0) << c.slope;
        EXPECT_EQ(shown[0], target.ComparisonData[0]) << c.slope;
    }
}

TEST_F(Comparison, SavedOnlyWhileOnAndNotReadBackWhenOff)
{
    const std::vector<float> curve = TestCurve();
    Analyzer analyzer;
    std::copy(curve.begin(), curve.end(), analyzer.ComparisonData);

    analyzer.ComparisonEnable = 1;
    KXMLItem on{KString("Analyzer")};
    analyzer.StoreSettings(true, on);
    const KXMLItem* child = on.FindSubItem(KString("Comparison"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetText().ToUTF8().size(), 8192u);
    Analyzer restored;
    restored.StoreSettings(false, on);
    EXPECT_TRUE(restored.ComparisonEnable);
    EXPECT_EQ(std::memcmp(restored.ComparisonData, curve.data(), Points * sizeof(float)), 0);

    analyzer.ComparisonEnable = 0;
    KXMLItem off{KString("Analyzer")};
    analyzer.StoreSettings(true, off);
    EXPECT_EQ(off.FindSubItem(KString("Comparison")), nullptr);
    // A curve stored beside a comparison that is off is not read back.
    KXMLItem stale{KString("Analyzer")};
    analyzer.StoreSettings(true, stale);
    KAnalyzerStoreCurve(analyzer.ComparisonData, true, *stale.ObtainSubItem(KString("Comparison")));
    Analyzer fresh;
    fresh.StoreSettings(false, stale);
    EXPECT_FALSE(fresh.ComparisonEnable);
    EXPECT_TRUE(AllZero(fresh.ComparisonData));
}

// Damaged clipboard and state payloads: random lengths, random bytes, non-finite values, hex text
// with junk. A paste or load never crashes and gives either the exact curve or zeros, and every
// value is a finite magnitude.
TEST_F(Comparison, DamagedPayloadsGiveExactCurvesOrZeros)
{
    std::mt19937 random(4096);
    const std::vector<uint8_t> exact = BytesOf(TestCurve());
    Analyzer analyzer;
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint8_t> bytes;
        const int shape = round % 5;
        if (shape == 0)
            bytes.resize(random() % 9000);
        else
            bytes = exact;
        for (uint8_t& b : bytes)
            if (shape == 0 || random() % 64 == 0)
                b = uint8_t(random());
        if (shape == 2 && !bytes.empty())
            bytes.resize(bytes.size() - 1 - random() % 8);
        const bool viaClipboard = round % 2 == 0;
        if (shape == 3)
        {
            // Hex text with characters that are no digits.
            KXMLItem element{KString(KClipboardAnalyzerSpectrum)};
            std::string text(8192, '0');
            for (char& ch : text)
                ch = "0123456789abcdefxyz -\n"[random() % 22];
            element.SetText(KString(text.c_str()));
            KClipboardPutXML(Format(), element);
            analyzer.PasteComparison(analyzer.ComparisonData);
        }
        else if (shape == 4)
        {
            // Raw clipboard bytes that are not even XML.
            std::string junk(random() % 200, '\0');
            for (char& ch : junk)
                ch = char(random());
            if (!junk.empty())
            {
                KByteBufferRef buffer = KByteBufferRef::Copy(junk.data(), int32_t(junk.size()));
                KClipboardPutData(Format(), buffer);
            }
            analyzer.OnComparePaste();
        }
        else if (viaClipboard)
        {
            PutPayload(bytes);
            analyzer.PasteComparison(analyzer.ComparisonData);
        }
        else
        {
            KXMLItem state{KString("Analyzer")};
            state.SetAttribute(KString("ComparisonEnable"), KString("1"));
            state.ObtainSubItem(KString("Comparison"))->WriteBinary(bytes.data(), int32_t(bytes.size()), false);
            analyzer.StoreSettings(false, state);
        }
        for (int32_t i = 0; i < Points; ++i)
            ASSERT_TRUE(std::isfinite(analyzer.ComparisonData[i]) && analyzer.ComparisonData[i] >= 0.0f)
                << "round " << round << " value " << i;
        if (bytes.size() != exact.size() && shape != 3 && shape != 4)
        {
            ASSERT_TRUE(AllZero(analyzer.ComparisonData)) << "round " << round;
        }
    }
}
