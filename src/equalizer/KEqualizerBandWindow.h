// KEqualizerBandWindow (KEqualizerBase::KBandWindow): the "Band {0} settings" window of one band:
// the filter type as nine picture buttons, the "General" panel (frequency, Q, gain, order, "Invert
// gain"), the "Harmonics" panel, copy and paste of the whole band and an OK button. The controls
// edit the band editor's shown copy of the band; every change reaches the band record through the
// band editor's change handler.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/KStringList.h"
#include "equalizer/KEqualizerBand.h"
#include "ui/controls/KDialogButtons.h"
#include "ui/controls/KWindow.h"

class KButton;
class KCaptionButton;
class KControlValue;
class KEqualizerBandClipboard;
class KEqualizerBandEditor;
template <class T>
struct KOnItemParams;

class KEqualizerBandWindow : public KWindow
{
public:
    static constexpr int32_t TypeCount = 9;
    static constexpr int32_t OrderCount = 10;

    // [user-interface] Builds the window for band index (0 .. 7) of the editor's equalizer; not
    // shown yet.
    KEqualizerBandWindow(KEqualizerBandEditor& editor, int32_t band);
    ~KEqualizerBandWindow() override;

    // [user-interface] The type buttons' contents (name and slope at the band's order), the current
    // type's button switched, and Order, Gain and Q enabled for the types that have them.
    void RefreshTypeButtons();
    // The type button's text: the type's name and, for a type with a slope, "<p><i>(N dB/oct)" at
    // the order (0 .. 9).
    static KString TypeDescription(int32_t type, int32_t order);
    // [user-interface] Every value control shows the band's values again.
    void ActualiseValues();

    void OnTypeClick(KOnClickParams* params);
    void OnTypeDoubleClick(KOnClickParams* params);
    void OnInvertGain(KOnItemParams<KCaptionButton*>* params);
    void OnOrderChange(KOnNotifyParams* params);
    // The "Linear" button: the spacing written into the band, then the band editor's handler.
    void OnLinearClick(KOnItemParams<KCaptionButton*>* params);
    void OnPaste(KOnNotifyParams* params);

    int32_t GetBandIndex() const { return band; }
    KButton* GetTypeButton(int32_t type) const { return type >= 0 && type < TypeCount ? typeButtons[type] : nullptr; }
    // The description the type's button shows now (TypeDescription at the band's order).
    KString GetTypeText(int32_t type) const { return type >= 0 && type < TypeCount ? typeTexts[type] : KString(); }
    KControl* GetOrderControl() const { return orderSwitcher; }
    KControl* GetGainControl() const { return gainTracker; }
    KControl* GetQControl() const { return qTracker; }
    KEqualizerBandClipboard& GetClipboard() { return *clipboard; }
    KButton* GetOkButton() const { return dialogButtons.GetOkButton(); }

private:
    void Build();
    KControl* AddValue(KControl* panel, const char* label, const char* id, KValue* value, int32_t field,
                       const char* help);
    void AfterBandEdit();

    KEqualizerBandEditor* editor;
    KEqualizerBand* record;
    int32_t band;
    KDialogButtons dialogButtons;
    KButton* typeButtons[TypeCount] = {};
    KString typeTexts[TypeCount];
    std::vector<KControlValue*> valueControls;
    KControl* orderSwitcher = nullptr;
    KControl* gainTracker = nullptr;
    KControl* qTracker = nullptr;
    KStringList orderTexts;
    std::unique_ptr<KEqualizerBandClipboard> clipboard;
};
