// What the style configuration tests share: the file dialog fixture (a main window, modal steps,
// a private folder) whose window manager paints with the textured style, a styles folder of its
// own holding "Default.krf" (the built-in pack) and "Blue.krf" (the same with a marker), the
// configuration windows installed, and a runner that drives a command opening the configuration
// window modally.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestTexturedStyle.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "io/KStdFileStream.h"
#include "io/KXMLItem.h"
#include "presets/KBaseStyleConfiguration.h"
#include "presets/KTexturedStyleConfiguration.h"
#include "ui/controls/KColorEditor.h"
#include "ui/controls/KColorSelectButton.h"
#include "ui/controls/KTracker.h"
#include "ui/filedialog/KFileDialogTestSupport.h"
#include "ui/window/style/KStyleConfigurator.h"
#include "ui/window/style/KTexturedStyle.h"

namespace KStyleConfigurationTests
{

using KFileDialogTests::K;
using KFileDialogTests::S;

// The attribute a test pack carries to tell it from the built-in one.
constexpr const char* MarkerName = "testmarker";

// The settings of the style as its Save writes them.
inline std::unique_ptr<KXMLItem> SettingsOf(KStyle& style)
{
    auto settings = std::make_unique<KXMLItem>(KString("StyleConfiguration"));
    style.SaveSettings(*settings);
    return settings;
}

inline std::string Attribute(const KXMLItem& item, const char* name)
{
    return item.GetAttributeOrDefault(KString(name), KString("<none>")).ToUTF8();
}

// The attributes Style.cfg carries, in one text for comparisons.
inline std::string SettingsText(const KXMLItem& item)
{
    std::string text;
    for (const char* name : {"Style", "maincolor0", "maincolor1", "maincolor2", "maincolor3", "ResizeX", "ResizeY"})
        text += std::string(name) + "=" + Attribute(item, name) + " ";
    return text;
}

class Fixture : public KTestTextured::Fixture<KFileDialogTests::Fixture>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(KGetModule(), nullptr);
        ASSERT_TRUE(KGetModule()->GetResources().HasResource(KString("kstyle"))) << "the build embeds no style pack";
        KFileDialogTests::Fixture::SetUp();
        ASSERT_TRUE(textured != nullptr && textured->HasResources());
        styles = std::make_unique<KTestFiles::TestFolder>(Root());
        // The built-in pack as the styles folder's "Default", and a marked copy as "Blue".
        {
            KSafeFileStream out(K(StylesPath() + "/Default.krf"));
            textured->SaveResource(out);
            out.Commit();
        }
        WritePack(StylesPath() + "/Blue.krf", "blue");
        textured->SetStyleFolder(K(StylesPath()));
        std::unique_ptr<KXMLItem> settings = SettingsOf(*textured);
        settings->SetAttribute(KString("Style"), KString("Default"));
        textured->LoadSettings(*settings);
        textured->ReadDefinition(windows.get());
        ASSERT_EQ(textured->GetCurrentStyleName(), KString("Default"));
        KInstallStyleConfiguration();
        // Both windows keep their state under one id: each test starts without what another left.
        KWindow probe(nullptr, KString(KBaseStyleConfiguration::WindowId), KString(), 1);
        KOS::DeleteFile(S(probe.GetStateFileName()));
    }
    void TearDown() override
    {
        KSetBaseStyleConfigurator(nullptr);
        KSetTexturedStyleConfigurator(nullptr);
        styles.reset();
        if (headless != nullptr)
            KFileDialogTests::Fixture::TearDown();
    }

    std::string StylesPath() const { return styles->Path(); }
    // The built-in pack with the marker set in its definition, written to the path.
    void WritePack(const std::string& path, const char* marker)
    {
        KStdFileStream in(K(StylesPath() + "/Default.krf"), KStdFileStream::ReadOnly);
        KResourcePack pack;
        pack.Load(in);
        pack.GetTable().SetAttribute(KString(MarkerName), KString(marker));
        KSafeFileStream out(K(path));
        pack.Save(out);
        out.Commit();
    }
    std::string Marker() { return Attribute(textured->GetResources()->GetTable(), MarkerName); }

    template <class W>
    static W* Shown()
    {
        for (KControl* root : KGetWindows()->GetRootWindows())
            if (auto* window = dynamic_cast<W*>(root); window != nullptr && window->GetShownFlag())
                return window;
        return nullptr;
    }
    static KBaseStyleConfiguration* Configuration() { return Shown<KBaseStyleConfiguration>(); }
    static KControl* InConfiguration(const char* id)
    {
        KBaseStyleConfiguration* window = Configuration();
        return window != nullptr ? Find(window, id) : nullptr;
    }
    // A step that clicks the control of that id in the configuration window.
    std::function<void()> ClickId(const char* id)
    {
        return [this, id] {
            KControl* control = InConfiguration(id);
            ASSERT_NE(control, nullptr) << id;
            ClickCentre(control);
        };
    }

    // Runs the command (which opens a configuration window modally) while the steps run; whatever
    // is still open when they run dry is asked to close, innermost first.
    void RunWindow(const std::function<void()>& command, std::vector<std::function<void()>> steps)
    {
        steps.insert(steps.begin(), Pause());
        awaiting = nullptr;
        script->Start(
            std::move(steps),
            [this] {
                if (KMessageDialogWindow* message = OpenMessage())
                    headless->PostMessage(system->GetHandle(message), KWin::WM_CLOSE, 0, 0);
                if (KFileDialog* dialog = OpenDialog())
                    headless->PostMessage(system->GetHandle(dialog), KWin::WM_CLOSE, 0, 0);
                if (KColorEditor* editor = Shown<KColorEditor>())
                    headless->PostMessage(system->GetHandle(editor), KWin::WM_CLOSE, 0, 0);
                if (KBaseStyleConfiguration* window = Configuration())
                    headless->PostMessage(system->GetHandle(window), KWin::WM_CLOSE, 0, 0);
            },
            [this] {
                if (Configuration() == nullptr)
                    return false;
                if (awaiting && !awaiting())
                    return false;
                awaiting = nullptr;
                return true;
            });
        command();
        Pump();
        script->Stop();
        Pump();
        EXPECT_EQ(Configuration(), nullptr) << "the window closed";
    }
    // Configure of the style with the main window as the parent, driven by the steps.
    bool RunConfigure(std::vector<std::function<void()>> steps)
    {
        bool changed = false;
        RunWindow([&] { changed = textured->Configure(main); }, std::move(steps));
        return changed;
    }

    // A press on the tracker's slider dragged to the place nearest the normalized position and
    // released there.
    void DragTracker(KControl* tracker, double position)
    {
        const KPoint start = SliderPoint(tracker);
        int32_t best = start.x;
        double bestDistance = 1e9;
        for (int32_t x = 0; x < tracker->GetEffectiveWidth(); ++x)
        {
            const double distance = std::fabs(tracker->GetStyle()->GetTrackerPosition(tracker, x) - position);
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = x;
            }
        }
        headless->MouseMove(ScreenPoint(tracker, start.x, start.y));
        headless->MouseButton(KTestWidgets::Left, true);
        headless->MouseMove(ScreenPoint(tracker, best, start.y));
        headless->MouseButton(KTestWidgets::Left, false);
    }
    // A point of the tracker's slider outside its value text.
    static KPoint SliderPoint(KControl* tracker)
    {
        const KRect text = tracker->GetStyle()->GetTrackerValueRect(tracker);
        const int32_t y = tracker->GetEffectiveHeight() / 2;
        for (int32_t x = 2; x < tracker->GetEffectiveWidth() - 2; ++x)
            if (!text.Contains(x, y))
                return KPoint{x, y};
        ADD_FAILURE() << "the tracker has no slider outside its text";
        return KPoint{0, y};
    }

    std::unique_ptr<KTestFiles::TestFolder> styles;
};

}  // namespace KStyleConfigurationTests
