// Copy and paste of a whole band through the band windows' caption buttons: a band copied from
// one window and pasted in another is the same "EqBand" element; pasted data without "q" is the
// widest band; a clipboard without band data changes nothing and says why; what the window shows
// follows the paste.
#include <gtest/gtest.h>

#include <string>

#include "common/KTestClipboard.h"
#include "core/KException.h"
#include "dsp/KAudioFilters.h"
#include "equalizer/KEqualizerBandClipboard.h"
#include "equalizer/bandwindow/KBandWindowFixture.h"
#include "io/KClipboard.h"
#include "io/KXMLItem.h"
#include "ui/controls/KCaptionButton.h"

namespace
{

class BandWindowClipboard : public KTestBandWindow::Fixture
{
protected:
    void Open(int32_t band)
    {
        Equalizer().ShowBandWindow(band, false);
        Pump();
        ASSERT_NE(Current(), nullptr);
        ASSERT_EQ(Current()->GetBandIndex(), band);
    }
    void Caption(const char* name)
    {
        ASSERT_TRUE(KCaptionButton::Run(Current(), KString(name))) << name;
        Pump();
    }
    static uint32_t Format() { return KRegisterClipboardFormat(KString("EqBand")); }
    static std::string ClipboardBytes()
    {
        KByteBufferRef bytes;
        KClipboardGetData(Format(), bytes);
        return bytes.Size() > 0 ? std::string(reinterpret_cast<const char*>(bytes.Data()), size_t(bytes.Size()))
                                : std::string();
    }
    static void PutBytes(const std::string& bytes)
    {
        KClipboardPutData(Format(), KByteBufferRef::Copy(bytes.data(), int32_t(bytes.size())));
    }

    KOS::InProcessClipboard store;
    KTestClipboard::BackendScope scope{store};
};

TEST_F(BandWindowClipboard, BandTwoPastedIntoBandFiveIsTheSameEqBandElement)
{
    Equalizer().EditBand(1, [](KEqualizerBand& b) {
        b.type = KAudioFilters::LowPass;
        b.enabled = true;
        b.logFrequency = 3.25;
        b.gainDb = -7.5;
        b.q = 0.3;
        b.order = 6;
        b.harmonicsDepth = -0.25;
        b.harmonicsMaxCount = 5;
        b.harmonicsSemitones = 7.0;
        b.harmonicEnabled[3] = 0;
        b.harmonicsLinear = true;
        b.right = false;
    });
    Equalizer().EditBand(4, [](KEqualizerBand& b) { b.enabled = false; });
    Open(1);
    Caption("copy");
    const std::string bandTwo = ClipboardBytes();
    ASSERT_NE(bandTwo.find("<EqBand"), std::string::npos) << bandTwo;

    Open(4);
    Caption("paste");
    // Copied again from band 5, the clipboard holds what band 2 gave, byte for byte.
    Caption("copy");
    EXPECT_EQ(ClipboardBytes(), bandTwo);
    // The window shows the pasted band: its type pressed, Gain off for a low-pass, its order's slope.
    EXPECT_TRUE(Current()->GetTypeButton(KAudioFilters::LowPass)->IsSwitched());
    EXPECT_FALSE(Current()->GetTypeButton(KAudioFilters::Peak)->IsSwitched());
    EXPECT_FALSE(Current()->GetGainControl()->GetEnabledFlag());
    EXPECT_EQ(Current()->GetTypeText(KAudioFilters::LowPass).ToUTF8(), "Low-pass<p><i>(168 dB/oct)");
    // Pasting twice changes nothing more.
    Caption("paste");
    Caption("copy");
    EXPECT_EQ(ClipboardBytes(), bandTwo);
}

TEST_F(BandWindowClipboard, PastedDataWithoutQIsTheWidestBand)
{
    struct Case
    {
        const char* what;
        const char* xml;
        double Q;
    } cases[] = {
        {"no q", "<EqBand x=\"3\" y=\"6\" type=\"0\"/>", 0.05},
        {"a Q", "<EqBand x=\"3\" y=\"6\" type=\"0\" q=\"2\"/>", 2.0},
        // A Q beyond the range is the range's end, never a filter that cannot be designed.
        {"a Q too high", "<EqBand x=\"3\" y=\"6\" type=\"0\" q=\"1000\"/>", 10.0},
    };
    Open(3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Equalizer().EditBand(3, [](KEqualizerBand& b) { b.SetQ(0.7071); });
        PutBytes(c.xml);
        Caption("paste");
        EXPECT_NEAR(Band(3).GetQ(), c.Q, 1e-9);
        EXPECT_EQ(Band(3).gainDb, 6.0);
        EXPECT_EQ(Band(3).logFrequency, 3.0);
    }
}

TEST_F(BandWindowClipboard, AClipboardWithoutABandElementChangesNothing)
{
    Equalizer().EditBand(6, [](KEqualizerBand& b) {
        b.gainDb = 4.5;
        b.type = KAudioFilters::HighShelf;
    });
    Open(6);
    const KString shownGain = ValueControl(Current(), "Gain")->GetContent().GetText();
    PutBytes(" \r\n\t ");
    std::string message;
    try
    {
        Current()->GetClipboard().GetManager().OnPasteClicked(nullptr);
    }
    catch (const KException& failure)
    {
        message = failure.GetMessage().ToUTF8();
    }
    Pump();
    EXPECT_EQ(message, "The XML does not contain any elements.");
    EXPECT_EQ(Band(6).gainDb, 4.5);
    EXPECT_EQ(Band(6).type, KAudioFilters::HighShelf);
    EXPECT_EQ(ValueControl(Current(), "Gain")->GetContent().GetText(), shownGain);
}

}  // namespace
