#pragma once
// The clipboard manager of a band settings window: "copy" and "paste" of one equalizer band under
// the format "EqBand" (file type "Equalizer band", extension "keqb" for load and save).
//
// The band lives in the equalizer, guarded by its band lock, and the audio thread plays filters
// designed from it; so the manager's object is a handle on the band, not the record itself. A copy
// writes a copy of the band taken under the band lock. A paste reads the element into a copy (every
// value brought into range by the band's store routine) and puts it in place in one step under the
// plug-in's locks, in their order (settings, editor, processing), and then the band lock; the
// filters are redesigned by the change handler, outside those locks, when the posted change
// event arrives.
#include <cstdint>

#include "core/KLock.h"
#include "equalizer/KEqualizerBase.h"
#include "ui/controls/KClipboardManager.h"

// The plug-in's locks a paste takes, in this order; a missing one is skipped.
struct KEqualizerBandLocks
{
    KSynchronizer* settings = nullptr;
    KSynchronizer* editor = nullptr;
    KSynchronizer* processing = nullptr;
};

// One band of an equalizer as the clipboard manager carries it.
class KEqualizerBandClipboardItem : public KObject
{
public:
    KEqualizerBandClipboardItem(KEqualizerBase& equalizer, int32_t band, const KEqualizerBandLocks& locks);

    // [user-interface] Store mode: the band's copy writes itself into the current element. Load
    // mode: the element is read into a copy of the band (attributes it lacks read as their
    // defaults, the type stays, every value is clamped), which replaces the stored fields of the
    // band under the locks; a failure of the reading changes nothing.
    void Store(KXMLStorage& storage);

    KEqualizerBase& GetEqualizer() const { return *equalizer; }
    int32_t GetBandIndex() const { return band; }

private:
    KEqualizerBase* equalizer;
    int32_t band;
    KEqualizerBandLocks locks;
};

using KEqualizerBandClipboardManager = KClipboardManagerT<KEqualizerBandClipboardItem>;

// The band window's manager with its band: configured with "EqBand", "Equalizer band", "keqb",
// empty load and save titles and re-layout after reading, and bound to its own change event,
// whose handler reports the band to the host, redesigns the filters and refreshes the band's
// editor controls (KEqualizerBase::OnBandChanged). The window binds its own handler beside it.
class KEqualizerBandClipboard : public KEventTarget
{
public:
    static constexpr const char* FormatName = "EqBand";
    static constexpr const char* FileTypeName = "Equalizer band";
    static constexpr const char* Extensions = "keqb";

    // [user-interface] band: 0 .. 7.
    KEqualizerBandClipboard(KEqualizerBase& equalizer, int32_t band, const KEqualizerBandLocks& locks = {});
    ~KEqualizerBandClipboard() override;
    KEqualizerBandClipboard(const KEqualizerBandClipboard&) = delete;
    KEqualizerBandClipboard& operator=(const KEqualizerBandClipboard&) = delete;

    // [user-interface] "copy" and "paste" in the owner's caption bar; no "load" or "save".
    void AddCaptionButtons(KControl* owner) { manager.AddCaptionButtons(owner, true, false); }

    KEqualizerBandClipboardManager& GetManager() { return manager; }
    KEqualizerBandClipboardItem& GetItem() { return item; }

private:
    // [user-interface]
    void OnBandPasted(KOnNotifyParams* params);

    KEqualizerBandClipboardItem item;
    KEqualizerBandClipboardManager manager;
};
