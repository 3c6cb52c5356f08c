// KEqualizerBandEditor: the equalizer's band controls outside the graphs: the band settings window
// (one at a time), the rows of the band list, the nine band-type bitmaps and the refresh of all of
// them after a change made elsewhere (graph, host automation, state loads, paste).
//
// Threads: everything here runs on the user-interface thread. Other threads reach the controls only
// through a posted refresh (KEqualizerAudioEffectPlugin posts one after loading a state). The value
// controls never read the band records, which host threads write under the band lock: they show
// and edit a copy per band, taken from the record by every refresh and written back by every edit.
#pragma once

#include <cstdint>
#include <vector>

#include "core/KEvent.h"
#include "graphics/KBitmap.h"
#include "ui/controls/KControl.h"

#include "equalizer/KEqualizerBand.h"
#include "plugin/KUnitValues.h"

class KEqualizerBase;
class KEqualizerBandWindow;
class KButton;
template <class T>
struct KOnItemParams;
class KCaptionButton;

// The band tags of a band control: the band, the filter type of a type button (-1 for others) and
// the host parameter of the band it edits (-1: all seven).
class KEqualizerBandTags : public KObject
{
public:
    KEqualizerBandTags(int32_t band, int32_t type, int32_t field) : band(band), type(type), field(field) {}
    int32_t band;
    int32_t type;
    int32_t field;
};

// The band controls' frequency: log10 Hz over the band range, typed in hertz, the default the band
// index's place (log-spaced in ninths). A typed number <= 0 gives the lowest frequency; a text
// that is no number (or "nan") changes nothing.
class KEqualizerValueFrequency : public KValueFrequencyLog
{
public:
    KEqualizerValueFrequency(KEqualizerBand& band, int32_t index);
    bool ParseValue(const KString& text) override;
};

// The band controls' gain: dB within -24 .. 24, default 0, shown as "{+0.2} dB".
class KEqualizerValueGain : public KValueDouble
{
public:
    explicit KEqualizerValueGain(KEqualizerBand& band);
};

class KEqualizerBandEditor : public KEventTarget
{
public:
    static constexpr int32_t TagsTag = KMakeControlTag('E', 'Q', 'B', 'T');
    static constexpr int32_t BandTypeCount = 9;
    // Opacity of a disabled band's switch image and text (of 256).
    static constexpr int32_t DisabledOpacity = 60;

    explicit KEqualizerBandEditor(KEqualizerBase& equalizer);
    ~KEqualizerBandEditor() override;
    KEqualizerBandEditor(const KEqualizerBandEditor&) = delete;
    KEqualizerBandEditor& operator=(const KEqualizerBandEditor&) = delete;

    // [user-interface] Attaches the band tags to the control (owned by its tag table).
    static void SetBandTags(KControl* control, int32_t band, int32_t type, int32_t field);
    // The control's band tags, or null.
    static const KEqualizerBandTags* GetBandTags(const KControl* control);

    // [user-interface] Deletes the owned window, builds one for the band (0 .. 7) and shows it:
    // asChild over the editor's root window (top-level when there is no editor), otherwise as a
    // top-level window. An index outside 0 .. 7 does nothing.
    void ShowBandWindow(int32_t band, bool asChild);
    // [user-interface] The band window's close event: it is no longer current (it stays owned).
    void OnBandWindowClosed(KOnNotifyParams* params);
    // [user-interface] The host closed the editor: a shown band window closes (hidden, it stays
    // owned, so this is safe from inside one of its own handlers).
    void CloseBandWindow();

    // [user-interface] The band list into the panel: a six-column grid with a header row and one
    // row per band, then every band refreshed.
    void BuildBandList(KControl* panel);
    // [user-interface] A right click on a band switch or a click on a type button: the band's
    // window as a top-level window.
    void OnBandListClick(KOnClickParams* params);
    // [user-interface] A band switch of the list toggled: its band reported, every band refreshed.
    void OnBandSwitchClick(KOnClickParams* params);
    // [user-interface] A band value control changed: the parameter in its tags reported (all seven
    // without one), the filters updated, the editor repainted and every band refreshed.
    void OnBandValueChange(KOnNotifyParams* params);
    void BandValueChanged(KControl* sender);
    // [user-interface] The harmonics' "Linear" button: filter update, repaint, refresh.
    void OnLinearChange(KOnItemParams<KCaptionButton*>* params);

    // [user-interface] The copy of the band (index clamped to 0 .. 7) that the list's and the band
    // window's controls are bound to.
    KEqualizerBand& ShownBand(int32_t band) { return shownBands[ClampBand(band)]; }
    // [user-interface] The shown copy taken from the band record again (under the band lock).
    void TakeShownBand(int32_t band);
    // [user-interface] What a control edited in the shown copy into the band record, under the band
    // lock and clamped: the field of its host parameter (0 .. 6), or for any other field number
    // the band settings no host parameter carries (order, harmonics count, switches and spacing).
    // Fields the control does not edit keep what another thread wrote meanwhile; the copy is then
    // taken again.
    void CommitShownBand(int32_t band, int32_t field);

    // [user-interface] What a change made elsewhere needs for one band: the list's type bitmap and
    // switch, the Gain and Q controls enabled by type, every value control of the list row and of
    // the current band window showing the band's values again.
    void UpdateBandControls(int32_t band);

    // [user-interface] The editor goes: the list references are cleared, the band window deleted.
    void ReleaseEditorReferences();

    // [user-interface] The nine bitmaps by the type's lower-case id ("peak", "lowshelf", ...
    // "lowpass6", "highpass6", "bandpass", "notch") from the style's resources, else from the
    // built-in style's pack; tried once, a missing one stays empty.
    void LoadBandTypeBitmaps();
    KBitmap* GetBandTypeBitmap(int32_t type);

    KEqualizerBase& GetEqualizer() const { return *equalizer; }

    // The editor's graph control (not owned): repainted after band changes; its root window is the
    // owner of band windows shown as a child.
    KControl* editorRoot = nullptr;
    // The owned window and the current one (null once it closed).
    KEqualizerBandWindow* ownedBandWindow = nullptr;
    KEqualizerBandWindow* currentBandWindow = nullptr;

    // The band list's references per band.
    std::vector<KControl*> bandControls[8];
    std::vector<KControl*> bandGainControls[8];
    KButton* bandEnableButton[8] = {};
    KButton* bandTypeButton[8] = {};
    KControl* bandQControl[8] = {};

private:
    static int32_t ClampBand(int32_t band)
    {
        return band < 0 ? 0 : band >= KEqualizerBandCount ? KEqualizerBandCount - 1 : band;
    }

    KEqualizerBase* equalizer;
    KEqualizerBand shownBands[KEqualizerBandCount];
    KBitmap bandTypeBitmaps[BandTypeCount];
    bool bandTypeBitmapsTried = false;
};
