#pragma once
// What the headless windows' row tests compare against, measured inside the test program on the
// product's own classes (KHeadlessWindowsPlaces' probe, the same sources as the built library):
// whether the editor is fixed in size, the main menu a click on "settings" opens, its commands in order (-1 for a separator) and its
// picture; in the "Settings" window's own coordinates, the rectangles of its channel-mode and
// automation-protection panels with their pictures for a fresh instance whose state carried a
// block size of 100 (surround off, no protection box checked) and for one of 256 (its box
// checked), and the middles of the channel-mode boxes and of the protection boxes; in the MIDI
// settings window the menu opens, once its controllers and first row are enabled by clicks, the
// rectangle of the selected row's controller selector and its picture showing controller 1 (its
// item 1, "1 - Modulation wheel") and controller 7.
#include <algorithm>
#include <vector>

#include "common/KTestXML.h"
#include "integration/headlesswindows/KHeadlessWindowsPlaces.h"
#include "plugin/KAudioPlugin.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KColorBox.h"

namespace KHeadlessWindowsPlaces
{

struct RowPlaces
{
    bool measured = false;
    bool fixedWindow = false;  // the editor resizes in neither direction
    std::vector<int32_t> menuCommands;
    int32_t menuWidth = 0;
    int32_t menuHeight = 0;
    std::vector<uint32_t> menuPicture;  // 0x00RRGGBB, row by row
    Rect channelPanel;
    Rect protectionPanel;
    std::vector<uint32_t> channelSurroundOff;
    std::vector<uint32_t> protectionNone;     // a loaded block size of 100
    std::vector<uint32_t> protectionDefault;  // 256: its box checked
    std::vector<Point> channelBoxes;          // by mode
    std::vector<Point> protectionBoxes;       // by level
    Rect controllerSelector;
    std::vector<uint32_t> controller1;
    std::vector<uint32_t> controller7;
};

class RowProbe : public Probe
{
public:
    RowPlaces MeasureRows()
    {
        RowPlaces rows;
        const KWindowsPlaces::Places& windows = KWindowsPlaces::Measured();
        SetUp();
        KKelvaneAudioEffectPlugin& host = Make();
        OpenEditor(host);
        if (KControl* root = Root(host))
        {
            MeasureMenu(host, root, rows);
            const std::vector<uint32_t> channel256 = MeasureSettings(host, "256", rows, rows.protectionDefault);
            const std::vector<uint32_t> channel100 = MeasureSettings(host, "100", rows, rows.protectionNone);
            if (channel100 == channel256)
                rows.channelSurroundOff = channel100;
            if (windows.measured)
                MeasureControllerSelector(host, windows, rows);
        }
        rows.measured =
            !rows.menuCommands.empty() && !rows.menuPicture.empty() && !rows.channelSurroundOff.empty() &&
            !rows.protectionNone.empty() && !rows.protectionDefault.empty() &&
            rows.protectionNone != rows.protectionDefault &&
            rows.channelBoxes.size() == size_t(KAudioPlugin::ChannelModeCount) &&
            rows.protectionBoxes.size() == size_t(KKelvaneAudioEffectPlugin::SettingsWindow::ProtectionLevelCount);
        TearDown();
        return rows;
    }

private:
    std::vector<uint32_t> Picture(KControl* window)
    {
        KBitmap bitmap;
        if (!System()->CopyWindowBitmap(window, bitmap))
            return {};
        std::vector<uint32_t> pixels(bitmap.GetPixels(),
                                     bitmap.GetPixels() + size_t(bitmap.GetWidth()) * size_t(bitmap.GetHeight()));
        for (uint32_t& pixel : pixels)
            pixel &= 0x00FFFFFFu;
        return pixels;
    }

    void MeasureMenu(KKelvaneAudioEffectPlugin& host, KControl* root, RowPlaces& rows)
    {
        const Point settings = Middle(root, root->GetScreenOrigin(), "settings");
        if (settings.x < 0)
            return;
        rows.fixedWindow = !root->GetResizableXFlag() && !root->GetResizableYFlag();
        Click(root, settings.x, settings.y);
        KMenu* menu = host.mainMenu.get();
        if (menu == nullptr || !menu->GetShownFlag())
            return;
        for (int32_t i = 0; i < menu->GetItemCount(); ++i)
        {
            KMenuItem* item = menu->GetItem(i);
            rows.menuCommands.push_back(item->IsEnabled() ? item->GetCommand() : -1);
        }
        KControl* window = menu->GetRoot();
        rows.menuWidth = window->GetEffectiveWidth();
        rows.menuHeight = window->GetEffectiveHeight();
        rows.menuPicture = Picture(window);
        menu->CloseMenu();
        Pump();
    }

    // The settings window of an instance whose state carried the block size: the protection
    // panel's picture goes to `protection`, the channel-mode panel's is returned.
    std::vector<uint32_t> MeasureSettings(KKelvaneAudioEffectPlugin& host, const char* blockSize, RowPlaces& rows,
                                          std::vector<uint32_t>& protection)
    {
        using Settings = KKelvaneAudioEffectPlugin::SettingsWindow;
        host.CloseSettingsWindow();
        Pump();
        const auto state = KTestXML::ParseXml(std::string("<settings MaxLFOBlockSize=\"") + blockSize + "\"/>");
        host.LoadStateFrom(*state);
        Pump();
        host.ExecuteMainMenuCommand(KKelvaneAudioEffectPlugin::MenuSettings);
        Pump();
        Settings* window = host.settingsWindow.window;
        if (window == nullptr)
            return {};
        rows.channelPanel = InWindow(Find(window, "Channel"));
        rows.protectionPanel = InWindow(Find(window, "Modulator"));
        rows.channelBoxes.clear();
        for (int32_t mode = 0; mode < KAudioPlugin::ChannelModeCount; ++mode)
            rows.channelBoxes.push_back(BoxMark(window->GetChannelModeBox(mode)));
        rows.protectionBoxes.clear();
        for (KCheckBox* box : window->GetProtectionGroup().GetBoxes())
            rows.protectionBoxes.push_back(BoxMark(box));
        const std::vector<uint32_t> picture = Picture(window);
        const int32_t width = window->GetEffectiveWidth();
        protection = Crop(picture, width, rows.protectionPanel);
        std::vector<uint32_t> channel = Crop(picture, width, rows.channelPanel);
        host.CloseSettingsWindow();
        Pump();
        return channel;
    }
    // The controller selector of the MIDI settings window opened as the menu opens it, with row 0
    // at its default controller 1, then at 7.
    void MeasureControllerSelector(KKelvaneAudioEffectPlugin& host, const KWindowsPlaces::Places& windows,
                                   RowPlaces& rows)
    {
        const auto open = [&]() -> ControllerEditor* {
            host.CloseControllerEditor();
            Pump();
            host.OpenControllerEditor(-1, false);
            Pump();
            return host.controllerEditor;
        };
        const auto selector = [](ControllerEditor* window) -> KControl* {
            KControl* controllers = window != nullptr ? window->GetControllersPanel() : nullptr;
            KControl* midi = controllers != nullptr ? Find(controllers, "MIDI") : nullptr;
            return midi != nullptr ? Find(midi, "Controller") : nullptr;
        };
        ControllerEditor* window = open();
        if (selector(window) == nullptr)
            return;
        Click(window, windows.midiEnable.x, windows.midiEnable.y);
        Click(window, windows.midiCheck0.x, windows.midiCheck0.y);
        if (host.midiControllers.controllers[0].controller != 1 || !host.midiControllers.controllers[0].IsEnabled())
            return;
        rows.controllerSelector = InWindow(selector(window));
        rows.controller1 = WindowCrop(window, rows.controllerSelector);
        host.midiControllers.controllers[0].controller = 7;
        window = open();
        const Rect again = InWindow(selector(window));
        const Rect& first = rows.controllerSelector;
        if (again.left == first.left && again.top == first.top && again.right == first.right &&
            again.bottom == first.bottom)
            rows.controller7 = WindowCrop(window, rows.controllerSelector);
        host.CloseControllerEditor();
        Pump();
    }
    // The check mark of a box, at its left as a click on it toggles the box.
    static Point BoxMark(KControl* box)
    {
        const Rect r = InWindow(box);
        return r.Valid() ? Point{r.left + 4, (r.top + r.bottom + 1) / 2} : Point{};
    }
};

// Measured once per program, without a display (the editor is made in memory).
inline const RowPlaces& MeasuredRows()
{
    static const RowPlaces rows = KWindowsPlaces::MeasureWithoutDisplay(&RowProbe::MeasureRows);
    return rows;
}

// ---------------------------------------------------------------- the multiparameter editor

// The first multiparameter in banks mode with four banks and three targets; each target's banks
// are four little-endian single floats written out in hexadecimal.
inline const char* const kTargetBanks[3] = {
    "000000000000803E0000003F0000803F",  // 0, 0.25, 0.5, 1
    "0000803F0000003F0000803E00000000",  // 1, 0.5, 0.25, 0
    "0000803E0000403F0000003F0000803E",  // 0.25, 0.75, 0.5, 0.25
};
inline const char* const kTargetNames[3] = {"Gain", "Dry/wet", "Soft saturation"};
inline std::string ThreeTargetsInFourBanks()
{
    std::string element = "<MultiParameter0 Mode=\"Banks\" BankCount=\"4\" Value=\"0\">";
    for (int i = 0; i < 3; ++i)
        element += std::string("<Parameter ParameterName=\"") + kTargetNames[i] + "\" FullRange=\"4\">" +
                   kTargetBanks[i] + "</Parameter>";
    return element + "</MultiParameter0>";
}

// In "Multiparameter 1" as the strip opens it for ThreeTargetsInFourBanks (its own coordinates):
// the target list's "delete", bank 3's "Random", the bank count's tracker and the part of the
// window the columns of banks 3 and 4 take; the middles of the first three banks' boxes.
struct BankPlaces
{
    bool measured = false;
    Point deleteTarget;
    Point random2;
    Point bankCount;
    Rect columns34;
    std::vector<Point> boxes;
};

class BankProbe : public Probe
{
public:
    BankPlaces MeasureBanks()
    {
        BankPlaces banks;
        const KWindowsPlaces::Places& windows = KWindowsPlaces::Measured();
        SetUp();
        KKelvaneAudioEffectPlugin& host = Make();
        OpenEditor(host);
        const auto state = KTestXML::ParseXml("<settings><MultiParameters>" + ThreeTargetsInFourBanks() +
                                              "</MultiParameters></settings>");
        host.LoadStateFrom(*state);
        Pump();
        if (KControl* root = Root(host);
            root != nullptr && windows.measured && host.multiParameters[0].GetTargetCount() == 3)
        {
            Click(root, windows.strip0.x, windows.strip0.y);
            Pump();
            if (auto* window = dynamic_cast<KAudioEffectPluginToAudioPluginAdapter::MultiParameterEditor*>(
                    host.GetOpenMultiParameterEditor(0)))
            {
                banks.deleteTarget = MiddleOf(InWindow(Find(window, "delete")));
                banks.random2 = MiddleOf(InWindow(Find(window->GetBankColumn(2), "Random")));
                KControl* count = Find(window, "BankCount");
                banks.bankCount = MiddleOf(InWindow(count != nullptr ? Find(count, "Banks") : nullptr));
                const Rect third = InWindow(window->GetBankColumn(2)), fourth = InWindow(window->GetBankColumn(3));
                if (third.Valid() && fourth.Valid())
                    // As much of them as the window shows (the bank area scrolls).
                    banks.columns34 =
                        Rect{std::min(third.left, fourth.left), std::min(third.top, fourth.top),
                             std::min(std::max(third.right, fourth.right), window->GetEffectiveWidth() - 1),
                             std::min(std::max(third.bottom, fourth.bottom), window->GetEffectiveHeight() - 1)};
                for (int32_t b = 0; b < 3; ++b)
                    banks.boxes.push_back(MiddleOf(InWindow(window->GetBankBox(b))));
                banks.measured = banks.boxes[0].x >= 0 && banks.boxes[1].x >= 0 && banks.boxes[2].x >= 0 &&
                                 banks.deleteTarget.x >= 0 && banks.random2.x >= 0 && banks.bankCount.x >= 0 &&
                                 banks.columns34.Valid();
            }
        }
        TearDown();
        return banks;
    }
};

inline const BankPlaces& MeasuredBanks()
{
    static const BankPlaces banks = KWindowsPlaces::MeasureWithoutDisplay(&BankProbe::MeasureBanks);
    return banks;
}

}  // namespace KHeadlessWindowsPlaces
