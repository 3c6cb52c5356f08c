/*
 * Connects the host with the effect: parameter access and look-up, saved state, channel layout,
 * oversampling and latency. Most parameter calls go on to KAutomationRegistry, while changes of
 * width, mode or oversampling are stored under locks and followed by InitProcessing. Where locks
 * nest here, the order is settingsLock, editorLock, processingLock, and new code must keep to it
 * to avoid a deadlock. The look-up caches have their own cacheLock_ and are built on the first
 * search after being invalidated.
 */
#include "plugin/KAudioPlugin.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/KException.h"
#include "core/KNameTables.h"
#include "core/KStringUtils.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "io/KStream.h"
#include "io/KXMLItem.h"
#include "plugin/KAudioChannelProcessor.h"

// ---------------------------------------------------------------- channel modes

const KAudioPlugin::ChannelModeInfo KAudioPlugin::ChannelModes[ChannelModeCount] = {
    {"Left + Right", 2, 2, false, "L+R", "Default setting for stereo (or mono) processing."},
    {"Left", 1, 2, false, "L", "Processes the left channel only."},
    {"Right", 1, 2, false, "R", "Processes the right channel only."},
    {"Mid", 1, 2, true, "M", "Processes mono content."},
    {"Side", 1, 2, true, "S", "Processes stereo content."},
    {"Mid + Side", 2, 2, true, "M+S", "Processes mono & stereo contents separately."},
    {"Left + Right (neg)", 2, 2, true, "L+R-", "Processes both channels, but inverts the right one."},
    {"Surround", 8, 8, false, "7.1", "Surround processing of up to 8 channels."},
};

KString KAudioPlugin::ChannelModeDisplayName(int32_t mode)
{
    if (mode < 0 || mode >= ChannelModeCount)
        return KString();
    return KString(ChannelModes[mode].displayName);
}

KString KAudioPlugin::ChannelModeShortName(int32_t mode)
{
    if (mode < 0 || mode >= ChannelModeCount)
        return KString();
    return KString(ChannelModes[mode].shortName);
}

KString KAudioPlugin::ChannelModeHelp(int32_t mode)
{
    if (mode < 0 || mode >= ChannelModeCount)
        return KString();
    // Only the description is translated; the mode's name appears as the table has it.
    const KString description = KTranslate(KString::FromUTF8(ChannelModes[mode].description));
    return KString("<p><b>") + KString(ChannelModes[mode].displayName) + KString("</b><p>") + description;
}

KString KAudioPlugin::ChannelModeStoredName(int32_t mode)
{
    if (mode < 0 || mode >= ChannelModeCount)
        return KString();
    // Stored names come from KChannelModeName rather than from the table's display names, so the
    // two can differ.
    return KChannelModeName(mode);
}

// Ignores case and tries the stored names of all modes before any display name, so a stored name
// wins if a text fits both. The short names in the table are not searched. Empty or unknown text
// gives -1.
int32_t KAudioPlugin::ParseChannelModeName(const KString& name)
{
    if (name.IsEmpty())
        return -1;
    for (int32_t m = 0; m < ChannelModeCount; ++m)
        if (KStringUtils::CompareNoCase(name, KChannelModeName(m)) == 0)
            return m;
    for (int32_t m = 0; m < ChannelModeCount; ++m)
        if (KStringUtils::CompareNoCase(name, KString(ChannelModes[m].displayName)) == 0)
            return m;
    return -1;
}

// ---------------------------------------------------------------- host side

KAudioPluginAdapter::~KAudioPluginAdapter() = default;

// ---------------------------------------------------------------- construction

KAudioPlugin::KAudioPlugin()
{
    hostSampleRate = sampleRate;
    sortAdapters = true;
    makerName = KString("Kelvane");
    LoadBuiltInPresets();
}

KAudioPlugin::~KAudioPlugin()
{
    // The update thread reads the editor-update list: it stops before anything goes.
    StopAutomationUpdates();
    CancelEditorUpdate();
    // The shell removes its adapters first; whatever is left goes while the locks
    // and the effect pointers they may use still exist.
    ClearAutomationAdapters();
    if (editor != nullptr)
    {
        // The member is cleared before the delete, so code that tests editor while it is being
        // destroyed finds null.
        KEditor* doomed = editor;
        editor = nullptr;
        delete doomed;
    }
    {
        KScopedLock hold(cacheLock_);
        nameCache_.Clear();
        idCache_.Clear();
        idCacheBuilt_ = false;
        nameCacheBuilt_ = false;
    }
    for (ChannelProcessorSlot& slot : channelProcessors)
    {
        // Only processors made by CreateChannelProcessor are marked as owned and deleted; a slot
        // without the mark just loses its pointer.
        if (slot.owned)
            delete slot.processor;
        slot.processor = nullptr;
        slot.owned = false;
    }
    presetList.Clear();
}

void KAudioPlugin::LoadBuiltInPresets()
{
    // This runs from the constructor, where an escaping exception would abort the whole
    // construction. A missing module, a missing resource or a failed parse therefore just leaves
    // the list empty.
    try
    {
        KModule* module = KGetModule();
        if (module == nullptr)
            return;
        KResource* resource = module->GetResources().FindResource(KString("kpresets"));
        if (resource == nullptr)
            return;
        KStream& stream = resource->OpenStream();
        if (!presetDocument.Parse(stream))
            return;
        // The list keeps the pointers the iterator returns for the document's children, so
        // presetDocument must stay unchanged while the list is in use.
        KXMLItem::Iterator children(&presetDocument, KString("preset"));
        while (KXMLItem* child = children.Next())
            presetList.Add(child);
    }
    catch (...)
    {
        // A broken resource leaves no built-in presets; nothing is reported.
        presetList.Clear();
    }
}

// ---------------------------------------------------------------- routing

void KAudioPlugin::GenerateMIDIEvent(int32_t deltaFrames, const uint8_t bytes[4])
{
    // Without a host adapter the event is dropped.
    if (hostAdapter != nullptr)
        hostAdapter->GenerateMIDIEvent(deltaFrames, bytes);
}

// The host is told the visible count, whereas the look-ups further down run over
// GetTotalParameterCount.
int32_t KAudioPlugin::GetParameterCount() { return GetVisibleParameterCount(); }

void KAudioPlugin::SetParameter(int32_t index, double value, bool silent)
{
    KAutomationRegistry::SetParameter(index, value, silent);
}

void KAudioPlugin::SetParameterIfChanged(int32_t index, double value, bool silent)
{
    KGuarded("KAudioPlugin::SetParameterIfChanged", [&] {
        int32_t local = 0;
        // Turns the host's index into an adapter and the index within it; an index that no adapter
        // covers is ignored.
        AutomationAdapter* adapter = FindAutomationAdapter(index, &local);
        if (adapter == nullptr)
            return;
        // Coarser than the adapter's own test: hosts echo values back with rounding.
        if (std::fabs(adapter->GetValue(local) - value) > 1e-7)
            adapter->SetValue(local, value, silent);
    });
}

// The readers below take the processing lock: the block writes the values they read (the
// interpolation, the preset triggers), and a host asks from its own threads. The lock is the
// innermost one, and nothing inside takes another of the plug-in's.
double KAudioPlugin::GetParameter(int32_t index)
{
    KScopedLock hold(processingLock);
    return KAutomationRegistry::GetParameter(index);
}

KString KAudioPlugin::GetParameterName(int32_t index) { return KAutomationRegistry::GetParameterName(index); }

KString KAudioPlugin::GetParameterID(int32_t index)
{
    return KGuarded("KAudioPlugin::GetParameterID", KString(), [&] {
        int32_t local = 0;
        const AutomationAdapter* adapter = FindAutomationAdapter(index, &local);
        if (adapter == nullptr)
            return KString();
        // The three parts are joined without separators, so a prefix has to bring its own blank:
        // "Band 1 " and "Gain" give "Band 1 Gain". The result is the key of the identifier cache
        // and, normalised, of the name cache, so changing how it is built also changes what both
        // searches find.
        KString id = adapter->prefix;
        id.Append(adapter->GetIdentifier(local));
        id.Append(adapter->GetName(local));
        return id;
    });
}

KString KAudioPlugin::GetParameterExtraText(int32_t) { return KString(); }

KString KAudioPlugin::GetParameterValueName(int32_t index)
{
    KScopedLock hold(processingLock);
    return KAutomationRegistry::GetParameterValueName(index);
}

KString KAudioPlugin::GetParameterValueNameFrom01(int32_t index, double value)
{
    KScopedLock hold(processingLock);
    return KAutomationRegistry::GetParameterValueNameFrom01(index, value);
}

double KAudioPlugin::ParseParameterValueName(int32_t index, const KString& text)
{
    KScopedLock hold(processingLock);
    return KAutomationRegistry::ParseParameterValueName(index, text);
}

KString KAudioPlugin::GetParameterUnitsName(int32_t index) { return KAutomationRegistry::GetParameterUnitsName(index); }

// Interpolation belongs to the automation adapters (KAutomationAdapter::IsInterpolated, run by
// InterpolationPrepare); neither host road asks these by host index, so they keep their defaults.
bool KAudioPlugin::IsParameterInterpolated(int32_t) { return false; }

void KAudioPlugin::SetParameterInterpolating(int32_t, bool) {}

int32_t KAudioPlugin::GetParameterType(int32_t index) { return KAutomationRegistry::GetParameterType(index); }

double KAudioPlugin::GetParameterDefaultValue(int32_t index)
{
    return KAutomationRegistry::GetParameterDefaultValue(index);
}

void KAudioPlugin::SendAutomationToHost(int32_t index, double value) { SendValueToHost(index, value); }

void KAudioPlugin::SendAllParametersToHost()
{
    KGuarded(KHere(), [&] {
        if (hostAdapter == nullptr)
            return;
        const int32_t count = GetParameterCount();
        // GetParameter takes and releases the processing lock for each value, so this loop does
        // not hold it while sending, and a block may run between two values.
        for (int32_t i = 0; i < count; ++i)
            SendValueToHost(i, GetParameter(i));
    });
}

// ---------------------------------------------------------------- look-ups

int32_t KAudioPlugin::LookUp(const KNameDictionary& cache, const KString& key) const
{
    const KNameDictionary::Entry* entry = cache.Find(key);
    return entry != nullptr ? entry->value : -1;
}

// Expects the caller to hold cacheLock_. It builds the ID of each parameter, so the first search
// after an invalidation is the slow one.
void KAudioPlugin::BuildIdentifierCache()
{
    idCache_.Clear();
    idCacheBuilt_ = true;
    const int32_t total = GetTotalParameterCount();
    for (int32_t i = 0; i < total; ++i)
        idCache_.Insert(GetParameterID(i), i);
}

void KAudioPlugin::BuildNameCache()
{
    nameCache_.Clear();
    nameCacheBuilt_ = true;
    const int32_t total = GetTotalParameterCount();
    // The keys are normalised IDs, not plain names, so the prefix takes part in the match.
    for (int32_t i = 0; i < total; ++i)
        nameCache_.Insert(NormalizeParameterID(GetParameterID(i)), i);
}

KString KAudioPlugin::NormalizeParameterID(const KString& identifier)
{
    KString text = identifier;
    // Has to come before the general rule. "LFO - Shape - Shape" becomes "LFO Shape"; with the
    // blanks handled first it would end as "LFO Shape Shape" and no longer match here.
    text.ReplaceNoCase(KString("- Shape - Shape"), KString("Shape"));
    text.ReplaceNoCase(KString(" - "), KString(" "));
    return text;
}

// Moves bracketed text in front of the capitalised word before it, giving the word order that IDs
// use. "Gain (Band 1)" becomes "Band 1 Gain", and "Filter Gain (Left)" becomes "Filter Left Gain".
KString KAudioPlugin::NormalizeParameterName(const KString& name)
{
    KString text = name;
    // Each pass removes one opening bracket, so the loop ends even when brackets are nested.
    for (;;)
    {
        const int open = text.IndexOf(u'(');
        if (open <= 0)  // none, or the name begins with it: used as it stands
            break;
        const int close = text.IndexOf(u')', open + 1);
        if (close < 0)
            break;
        int p = open - 1;
        // Walks back to a capital A to Z that follows a blank; without one p reaches 0 and the
        // text goes to the very front.
        while (p > 0 && !(text[p - 1] <= u' ' && text[p] >= u'A' && text[p] <= u'Z'))
            --p;
        const KString inner = text.Mid(open + 1, close - open - 1);
        // The blank before the bracket goes with it; a letter there stays.
        const int from = text[open - 1] <= u' ' ? open - 1 : open;
        text.Delete(from, close - from + 1);
        KString moved = inner;
        moved.Append(" ");
        text.Insert(p, moved);
    }
    return text;
}

int32_t KAudioPlugin::FindParameterByID(const KString& identifier)
{
    // An empty identifier means the first parameter, not a failure; the failure answer is -1.
    if (identifier.IsEmpty())
        return 0;
    KScopedLock hold(cacheLock_);
    if (!idCacheBuilt_)
        BuildIdentifierCache();
    const int32_t found = LookUp(idCache_, identifier);
    if (found >= 0)
        return found;
    // An identifier without a band is tried as the first band's: "Gain" also finds "Band 1 Gain".
    return LookUp(idCache_, KConcat("Band 1 ", identifier));
}

// Searches in order of certainty: the exact ID, the normalised name, the normalised name in band
// 1, then the number of shared words.
int32_t KAudioPlugin::FindParameterByName(const KString& name, KString* foundID)
{
    // FindParameterByID takes cacheLock_ itself, so it is called before the lock is taken below. A
    // match here returns at once and leaves foundID unwritten.
    const int32_t byID = FindParameterByID(name);
    if (byID >= 0)
        return byID;

    const KString normalized = NormalizeParameterName(name);
    int32_t found = -1;
    {
        KScopedLock hold(cacheLock_);
        if (!nameCacheBuilt_)
            BuildNameCache();
        found = LookUp(nameCache_, normalized);
        if (found < 0)
            found = LookUp(nameCache_, KConcat("Band 1 ", normalized));
    }
    if (found < 0)
    {
        // Last resort: the parameter that shares the most words.
        int32_t best = 0;
        // From here on the search cannot fail: if no other parameter shares a word, the answer is
        // parameter 0. Among equal scores the lowest index stays, because a later one must be
        // strictly better.
        found = 0;
        const int32_t total = GetTotalParameterCount();
        for (int32_t i = 1; i < total; ++i)
        {
            const int32_t score = name.WordOverlap(GetParameterID(i));
            if (score > best)
            {
                best = score;
                found = i;
            }
        }
    }
    if (foundID != nullptr)
        *foundID = GetParameterID(found);
    return found;
}

void KAudioPlugin::PrepareDestroyTemporaryAdapters()
{
    CancelEditorUpdate();
    KScopedLock hold(cacheLock_);
    // Cached indices lose their meaning when the set of adapters changes. Dropping the flags is
    // enough, since the next search clears and refills each cache under this same lock.
    idCacheBuilt_ = false;
    nameCacheBuilt_ = false;
}

// ---------------------------------------------------------------- state

void KAudioPlugin::Store(KXMLStorage& context)
{
    // Store serves both directions. Saving has nothing to add here; after loading, an open editor
    // has to be laid out again.
    if (context.IsStoring())
        return;
    KScopedLock hold(editorLock);
    if (editor != nullptr)
        editor->UpdateLayout();
}

void KAudioPlugin::SaveState(KStream& stream)
{
    KXMLItem settings(KString("settings"));
    // The second argument sets the direction: 1 writes into the item, and 0 in LoadStateFrom reads
    // from it.
    KXMLStorage context(&settings, 1);
    Store(context);
    settings.SaveCompressed(stream, KString("utf-8"));
}

bool KAudioPlugin::LoadState(KStream& stream)
{
    // The restoring guard below runs inside the outer lambda: both report this function.
    const KGuardLabel here = KHere();
    return KGuarded(here, false, [&] {
        // Parsed apart first: data that cannot be read leaves the state as it is. Only a whole
        // document counts: a state cut short would otherwise load as the part that arrived.
        KXMLItem settings;
        if (!settings.LoadFromStream(stream, true))
            return false;
        // A document that reads as XML but fails halfway would leave a mix of two states: the
        // previous one comes back, and the failure is still the caller's answer.
        KXMLItem previous(KString("settings"));
        {
            KScopedLock hold(settingsLock);
            KXMLStorage saving(&previous, 1);
            Store(saving);
        }
        try
        {
            LoadStateFrom(settings);
        }
        catch (...)
        {
            // The inner guard keeps a second failure, during the restoring, from replacing the
            // first. The throw then passes the original exception to the outer guard, whose
            // fallback answer is false.
            KGuarded(here, [&] { LoadStateFrom(previous); });
            throw;
        }
        return true;
    });
}

void KAudioPlugin::LoadStateFrom(KXMLItem& settings)
{
    // Blocks arriving meanwhile find the lock taken and play silence.
    KScopedLock hold(settingsLock);
    KXMLStorage context(&settings, 0);
    Store(context);
}

// ---------------------------------------------------------------- channels

int32_t KAudioPlugin::EffectiveWidth() const { return hostWidth >= 0 ? hostWidth : channelsPerGroup; }

// An unknown mode counts as mode 0, Left + Right, so the table is not read out of range.
static int32_t ClampMode(int32_t mode) { return mode >= 0 && mode < KAudioPlugin::ChannelModeCount ? mode : 0; }

int32_t KAudioPlugin::GetInputChannels()
{
    // A plug-in without named inputs takes no audio in, whatever width the host has set.
    if (inputChannelNames.IsEmpty())
        return 0;
    // The smaller of width and mode counts: Surround on a stereo track gives 2, and Left + Right
    // on a mono track gives 1.
    return std::min(EffectiveWidth(), ChannelModes[ClampMode(channelMode)].ioChannels);
}

int32_t KAudioPlugin::GetOutputChannels()
{
    return std::min(EffectiveWidth(), ChannelModes[ClampMode(channelMode)].ioChannels);
}

int32_t KAudioPlugin::GetProcessedInputChannels()
{
    if (inputChannelNames.IsEmpty())
        return 0;
    // Counts the channels the effect works on, which may be fewer than pass through: the Left mode
    // carries two and processes one.
    return std::min(EffectiveWidth(), modeProcessedMax);
}

int32_t KAudioPlugin::GetProcessedOutputChannels()
{
    // Mid and side need a pair to be formed from. With any other number of group inputs the
    // effective width is returned instead.
    if (ChannelModes[ClampMode(channelMode)].matrixed)
        return groupInputChannels == 2 ? modeProcessedMax : EffectiveWidth();
    return std::min(EffectiveWidth(), modeProcessedMax);
}

int32_t KAudioPlugin::GetInputGroupCount()
{
    // Six names at two per group make three groups, the main input and two sidechains. The test
    // avoids dividing by zero.
    return channelsPerGroup > 0 ? inputChannelNames.Count() / channelsPerGroup : 0;
}

int32_t KAudioPlugin::GetOutputGroupCount()
{
    return channelsPerGroup > 0 ? outputChannelNames.Count() / channelsPerGroup : 0;
}

void KAudioPlugin::SetChannelLayout(int32_t inputWidth, int32_t outputWidth)
{
    // The widths are read by the block processing: change them where it cannot run.
    KScopedLock editing(editorLock);
    KScopedLock processing(processingLock);
    hostInputWidth = inputWidth;
    hostOutputWidth = outputWidth;
    // Only a change of the larger width restarts the processing: going from 2 in and 2 out to 1 in
    // and 2 out stores the new widths but leaves hostWidth at 2.
    const int32_t larger = std::max(inputWidth, outputWidth);
    if (larger != hostWidth)
    {
        hostWidth = larger;
        InitProcessing();
    }
}

void KAudioPlugin::SetChannelMode(int32_t mode)
{
    if (mode < 0 || mode >= ChannelModeCount)
        return;
    KScopedLock editing(editorLock);
    KScopedLock processing(processingLock);
    // Records the request only; channelMode, which the channel counts read, is not written here.
    // InitProcessing runs even if the mode is the same as before.
    channelModeRequested = mode;
    InitProcessing();
}

static KString NumberedName(const char* base, int64_t number)
{
    KString name(base);
    name.Append(KStringUtils::IntToText(number));
    return name;
}

// The bus count includes the main input, so 0 and 1 both give no sidechain. A single sidechain has
// no bus number, while several are numbered from 1: three stereo buses give In L, In R, Sidechain
// L 1, Sidechain R 1, Sidechain L 2 and Sidechain R 2.
void KAudioPlugin::MakeChannelNames(int32_t inputBusCount, bool surround)
{
    const int32_t buses = std::clamp(inputBusCount, 0, MaxChannels / GroupStride);
    inputChannelNames.Clear();
    outputChannelNames.Clear();
    if (surround)
    {
        for (int32_t i = 0; i < SurroundChannels; ++i)
            inputChannelNames.Add(NumberedName("In ", i));
        for (int32_t i = 0; i < SurroundChannels; ++i)
            outputChannelNames.Add(NumberedName("Out ", i));
        if (buses == 2)
            for (int32_t i = 0; i < SurroundChannels; ++i)
                inputChannelNames.Add(NumberedName("Sidechain ", i));
        else if (buses > 2)
            for (int32_t c = 1; c < buses; ++c)
                for (int32_t i = 0; i < SurroundChannels; ++i)
                {
                    KString name = NumberedName("Sidechain ", c);
                    name.Append(" ");
                    name.Append(KStringUtils::IntToText(i));
                    inputChannelNames.Add(name);
                }
        // Has to match the names just made, because the group counts are the list lengths divided
        // by it.
        channelsPerGroup = SurroundChannels;
        return;
    }
    inputChannelNames.Add(KString("In L"));
    inputChannelNames.Add(KString("In R"));
    outputChannelNames.Add(KString("Out L"));
    outputChannelNames.Add(KString("Out R"));
    if (buses == 2)
    {
        inputChannelNames.Add(KString("Sidechain L"));
        inputChannelNames.Add(KString("Sidechain R"));
    }
    else if (buses > 2)
        for (int32_t c = 1; c < buses; ++c)
        {
            inputChannelNames.Add(NumberedName("Sidechain L ", c));
            inputChannelNames.Add(NumberedName("Sidechain R ", c));
        }
    channelsPerGroup = 2;
}

// ---------------------------------------------------------------- oversampling and latency

void KAudioPlugin::SetOversamplingFactor(int32_t factor)
{
    // A request for 48 becomes 32, and the clamped value is what gets compared, so asking for 48
    // again changes nothing and takes no lock.
    factor = std::clamp(factor, 1, KAudioChannelProcessor::MaxFactor);
    if (factor == oversamplingFactor)
        return;
    KScopedLock settings(settingsLock);
    KScopedLock editing(editorLock);
    KScopedLock processing(processingLock);
    oversamplingFactor = factor;
    InitProcessing();
}

int32_t KAudioPlugin::GetLatency()
{
    const int32_t factor = std::max(oversamplingFactor, 1);
    // The effect's own latency is in high-rate samples, so it is divided, rounding down: 100
    // samples at factor 8 become 12. The resampler's share added below is already in host samples.
    int32_t latency = GetProcessingLatency() / factor;
    if (factor > 1)
        latency += KAudioChannelProcessor::LatencyFor(factor, highQualityResampling, hostSampleRate);
    return latency;
}

void KAudioPlugin::UpdateReportedLatency()
{
    const int32_t latency = GetLatency();
    if (latency == reportedLatency)
        return;
    // Stored before the host is told, so a host that responds by asking for another update finds
    // the value unchanged and does not start a loop.
    reportedLatency = latency;
    if (hostAdapter != nullptr)
        hostAdapter->ReportLatency();
}

KAudioChannelProcessor* KAudioPlugin::CreateChannelProcessor(int32_t index, bool update)
{
    if (index < 0 || index >= MaxChannels)
        return nullptr;
    ChannelProcessorSlot& slot = channelProcessors[index];
    // The processor is made on the first request for this channel, and later calls return the same
    // one. Without update a new processor stays at its defaults, factor 1 and 44100 Hz.
    if (slot.processor == nullptr)
    {
        slot.processor = new KAudioChannelProcessor();
        slot.owned = true;
    }
    if (update)
    {
        // Update may redesign filters and reset the queues that the block uses, so it must not
        // overlap with a block.
        KScopedLock processing(processingLock);
        slot.processor->Update(oversamplingFactor, highQualityResampling, hostSampleRate);
    }
    return slot.processor;
}

KAudioChannelProcessor* KAudioPlugin::GetChannelProcessor(int32_t index) const
{
    if (index < 0 || index >= MaxChannels)
        return nullptr;
    return channelProcessors[index].processor;
}

void KAudioPlugin::SetChannelProcessorsNormalResampling(bool on)
{
    KScopedLock processing(processingLock);
    // Reaches only the processors that exist now; one created later starts with the low-pass on.
    for (ChannelProcessorSlot& slot : channelProcessors)
        if (slot.processor != nullptr)
            slot.processor->SetNormalResampling(on);
}

// Higher choices mean shorter blocks: 0 gives 2048 samples, 2 gives 32 and 4 gives 1. Any other
// choice gives -1, which SetAutomationProtection takes as a reason to keep the current size.
int32_t KAudioPlugin::AutomationProtectionBlockSize(int32_t choice)
{
    static constexpr int32_t Sizes[] = {2048, 256, 32, 8, 1};
    if (choice < 0 || choice >= static_cast<int32_t>(std::size(Sizes)))
        return -1;
    return Sizes[choice];
}

void KAudioPlugin::SetAutomationProtection(int32_t choice)
{
    const int32_t size = AutomationProtectionBlockSize(choice);
    if (size > 0)
        interpolationBlockSize = size;
}

KString KAudioPlugin::GetCompactName() const
{
    // Works on a copy, so productName keeps its blanks.
    KString name = productName;
    name.RemoveBlanks();
    return name;
}
