/*
 * Connects one equalizer band to the clipboard manager. Copying stores a snapshot of the band,
 * pasting edits the band under the supplied locks, and the manager's change event then passes the
 * band index on to the equalizer.
 */
#include "equalizer/KEqualizerBandClipboard.h"

#include <optional>

#include "io/KXMLItem.h"

KEqualizerBandClipboardItem::KEqualizerBandClipboardItem(KEqualizerBase& equalizer, int32_t band,
                                                         const KEqualizerBandLocks& locks)
    : equalizer(&equalizer), band(band), locks(locks)
{
}

void KEqualizerBandClipboardItem::Store(KXMLStorage& storage)
{
    if (storage.IsStoring())
    {
        KEqualizerBand copy = equalizer->GetBand(band);
        copy.Store(storage);
        return;
    }
    // Members go in reverse: processing, editor, settings.
    std::optional<KScopedLock> settings, editor, processing;
    // The optionals hold a lock only where a pointer was given. They stay in scope until the
    // function returns, so the locks cover the whole EditBand call.
    if (locks.settings != nullptr)
        settings.emplace(*locks.settings);
    if (locks.editor != nullptr)
        editor.emplace(*locks.editor);
    if (locks.processing != nullptr)
        processing.emplace(*locks.processing);
    equalizer->EditBand(band, [&](KEqualizerBand& target) {
        // Read into a copy: a routine that fails halfway leaves the band as it was.
        KEqualizerBand read = target;
        // Starting from the target matters for the type, which Store leaves alone when the element
        // has none.
        read.Store(storage);
        // The graph's display state is not part of the copy.
        read.displayGain = target.displayGain;
        read.displayWidthGain = target.displayWidthGain;
        read.dragCounter = target.dragCounter;
        read.highlighted = target.highlighted;
        target = read;
    });
}

KEqualizerBandClipboard::KEqualizerBandClipboard(KEqualizerBase& equalizer, int32_t band,
                                                 const KEqualizerBandLocks& locks)
    : item(equalizer, band, locks)
{
    // The manager gets the item's address; item is declared before manager, so it is built first
    // and destroyed last.
    manager.Configure(&item, KString(FormatName), KString(FileTypeName), Extensions, KString(), KString(), true);
    manager.OnChange().AddHandler(this, &KEqualizerBandClipboard::OnBandPasted);
}

KEqualizerBandClipboard::~KEqualizerBandClipboard() = default;

void KEqualizerBandClipboard::OnBandPasted(KOnNotifyParams* /*params*/)
{
    item.GetEqualizer().OnBandChanged(item.GetBandIndex());
}
