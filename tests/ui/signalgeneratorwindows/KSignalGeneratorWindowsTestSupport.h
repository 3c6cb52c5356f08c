// What the tests of the signal generator's advanced and harmonics windows share: the file dialog
// fixture (a main window as the owner, modal steps, a private folder), input aimed at controls of
// any open window, and sample files made in the test by byte or by sox and lame.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/KTestSampleFiles.h"
#include "common/KTestTools.h"
#include "core/KEventProcessor.h"
#include "dsp/KSignalGenerator.h"
#include "ui/controls/KTracker.h"
#include "ui/filedialog/KFileDialogTestSupport.h"
#include "ui/window/style/KStyle.h"

namespace KSignalGeneratorWindowsTests
{

using KFileDialogTests::K;

// Counts the notifications of an event and remembers their senders.
struct NotifyLog : KEventTarget
{
    void On(KOnNotifyParams* params) { senders.push_back(params != nullptr ? params->sender : nullptr); }
    std::vector<KObject*> senders;
};

inline std::vector<float> Table(const KSignalGenerator& generator)
{
    return std::vector<float>(generator.outputTable, generator.outputTable + KSignalGenerator::WaveTableSize);
}

inline std::vector<float> Custom(const KSignalGenerator& generator)
{
    return std::vector<float>(generator.customSample, generator.customSample + KSignalGenerator::WaveTableSize);
}

inline double MaxDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 1e30;
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::fabs(double(a[i]) - double(b[i])));
    return worst;
}

inline bool SamePicture(const KBitmap& a, const KBitmap& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x)
            if (a.At(x, y) != b.At(x, y))
                return false;
    return true;
}

inline int RunQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

inline void WriteBytes(const std::string& path, const KTestSampleFiles::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// A mono 16-bit WAV file of the values (each -32768 .. 32767) at 44100 Hz.
inline void WriteWave16(const std::string& path, const std::vector<int16_t>& values, int rate = 44100)
{
    KTestSampleFiles::Bytes data;
    for (int16_t v : values)
        KTestSampleFiles::PutLE(data, static_cast<uint16_t>(v), 2);
    WriteBytes(path, KTestSampleFiles::Wave(1, 1, rate, 16, data));
}

class Fixture : public KFileDialogTests::Fixture
{
protected:
    void SetUp() override
    {
        KFileDialogTests::Fixture::SetUp();
        // The steps find the windows the test shows at the positions their controls report.
        main->OnNotify().AddHandler(&ownerNotes, &NotifyLog::On);
    }

    // Shows the window over the main window without blocking and lays it out.
    void ShowOver(KControl* window)
    {
        window->Show(main);
        system->Activate(window);
        Pump();
        window->SetMinimalSizesDetectedFlag(false);
        window->RelayoutWindow();
        window->Invalidate();
        Pump();
    }

    // Steps that open the file of that name in the test's folder with the dialog's "ok".
    std::vector<std::function<void()>> Open(const std::string& name)
    {
        return {
            [this] { ASSERT_TRUE(OpenDialog()->SetPath(KRoot(), false)); },
            Await([this] { return OpenDialog()->GetSelector()->GetFileList()->GetItemCount() > 0; }),
            [this, name] { EXPECT_TRUE(ClickRow(OpenDialog()->GetSelector()->GetFileList(), name.c_str())) << name; },
            Pause(), [this] { ClickCentre(OpenDialog()->GetOkButton()); }};
    }

    // ---- input at a control's own coordinates, in whatever window shows it; each ends with Pump()
    void MoveOn(KControl* control, int32_t x, int32_t y)
    {
        headless->MouseMove(ScreenPoint(control, x, y));
        Pump();
    }
    void PressOn(KControl* control, int32_t x, int32_t y, int button = KTestWidgets::Left)
    {
        headless->MouseMove(ScreenPoint(control, x, y));
        headless->MouseButton(button, true);
        Pump();
    }
    void ReleaseOn(KControl* control, int32_t x, int32_t y, int button = KTestWidgets::Left)
    {
        headless->MouseMove(ScreenPoint(control, x, y));
        headless->MouseButton(button, false);
        Pump();
    }
    void ClickOn(KControl* control, int32_t x, int32_t y, int button = KTestWidgets::Left)
    {
        PressOn(control, x, y, button);
        ReleaseOn(control, x, y, button);
        headless->AdvanceTime(KWin::HeadlessSystem::DoubleClickTime + 100);
    }
    void KeyTimes(uint32_t key, int times)
    {
        for (int i = 0; i < times; ++i)
        {
            headless->Key(key, true);
            headless->Key(key, false);
        }
        Pump();
    }

    // A point of the tracker's slider outside its value text (a press there would open the entry).
    KPoint SliderPoint(KControl* tracker)
    {
        const KRect text = tracker->GetStyle()->GetTrackerValueRect(tracker);
        const int32_t y = tracker->GetEffectiveHeight() / 2;
        for (int32_t x = 2; x < tracker->GetEffectiveWidth() - 2; ++x)
            if (!text.Contains(x, y))
                return KPoint{x, y};
        ADD_FAILURE() << "the tracker has no slider outside its text";
        return KPoint{0, y};
    }
    // Puts the tracker's value to its default with a right click (which also focuses it), then
    // steps it up with the arrow key.
    void ResetAndStep(KControl* tracker, int steps)
    {
        const KPoint p = SliderPoint(tracker);
        ClickOn(tracker, p.x, p.y);
        ClickOn(tracker, p.x, p.y, KTestWidgets::Right);
        KeyTimes(steps >= 0 ? KWin::VK_UP : KWin::VK_DOWN, steps >= 0 ? steps : -steps);
    }

    NotifyLog ownerNotes;
};

}  // namespace KSignalGeneratorWindowsTests
