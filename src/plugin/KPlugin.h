// KPlugin and KAudioEffectPlugin: the host-independent effect interface. Requests reach an
// effect two ways. Its host (KPluginHost) makes, attaches and releases it through the effect's
// interface function, as operation codes with a four-slot argument record that end in Dispatch:
// 0 makes the effect and hands it the host callback, 2 answers its parameter list, 3 tells it it
// is attached, 7 answers the effect object itself and 1 deletes it. In between, the product
// shell works on the object that operation 7 answered: it calls the virtual operations below
// directly (block size and rate, Process, ProcessUpdate, settings, latency, tail, updates,
// randomising) and Dispatch itself only for operation 4, and the effect's parameters reach it
// through KParameterEffect. Dispatch still serves every code for callers that hold only the
// interface function. The effect answers back through the host callback (CallHost). The same
// interface stores the effect's parameters as XML attributes, loads them back and randomises them.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/KEvent.h"
#include "core/KList.h"
#include "core/KLock.h"
#include "core/KObject.h"
#include "core/KString.h"
#include "plugin/KParameter.h"
#include "plugin/KParameterInfo.h"

class KXMLItem;
class KXMLStorage;
class KPlugin;

// The argument record of one operation: four slots, each a kind and a pointer-sized value.
// Operations read slot 0 as their first argument and slot 1 as their second.
class KPluginCallArgs
{
public:
    enum Kind : int32_t
    {
        KindEmpty = 0,
        KindValue = 1,
        KindObject = 2,  // owned by the record, deleted when the record is cleared or destroyed
    };
    static constexpr int SlotCount = 4;

    struct Slot
    {
        int32_t kind = KindEmpty;
        intptr_t value = 0;
    };

    KPluginCallArgs() = default;
    ~KPluginCallArgs() { Clear(); }
    KPluginCallArgs(const KPluginCallArgs&) = delete;
    KPluginCallArgs& operator=(const KPluginCallArgs&) = delete;

    // Every slot becomes empty; owned objects are deleted.
    void Clear() noexcept;
    // Out-of-range slots are ignored by the setters and read as empty by the getters.
    void SetValue(int slot, intptr_t value);
    void SetPointer(int slot, const void* pointer) { SetValue(slot, reinterpret_cast<intptr_t>(pointer)); }
    // The record takes the object (a previous owned object of the slot is deleted).
    void SetObject(int slot, KObject* object);

    int32_t GetKind(int slot) const { return InRange(slot) ? slots[slot].kind : KindEmpty; }
    intptr_t GetValue(int slot) const { return InRange(slot) ? slots[slot].value : 0; }
    template <class T>
    T* GetPointer(int slot) const
    {
        return reinterpret_cast<T*>(GetValue(slot));
    }

    Slot slots[SlotCount];

private:
    static bool InRange(int slot) { return slot >= 0 && slot < SlotCount; }
    void ReleaseSlot(int slot) noexcept;
};

// The host callback: host object, operation, arguments; answers an integer.
using KPluginHostCallback = intptr_t (*)(void* hostObject, int32_t operation, KPluginCallArgs* args);
// An effect's interface function: the effect (none to create one), operation, arguments.
using KPluginInterfaceFunction = intptr_t (*)(KPlugin* effect, int32_t operation, KPluginCallArgs* args);

// What the plug-in model needs of a preset manager: loading a random preset of an owner. The
// preset subsystem's managers implement it.
class KRandomPresetSource
{
public:
    virtual ~KRandomPresetSource();
    // [user-interface] Loads a random preset of the owner.
    virtual void Randomize(void* presetOwner) = 0;
    // [user-interface] The random preset of the manager's own owner.
    virtual void RandomizeOwner() = 0;
};

// One sub-preset: an owner whose preset manager loads a random preset with probability
// 1 / divisor when the plug-in is randomised. Only kinds 0 and 1 take part.
struct KPluginSubPreset
{
    void* owner = nullptr;
    KRandomPresetSource* manager = nullptr;  // not owned
    int32_t kind = 0;
    int32_t divisor = 1;
};

// The plug-in's change callbacks: [any thread], they only post (the parameter panel installs them).
using KPluginStatesCallback = void (*)(KPlugin* plugin);                // enable states changed
using KPluginValueCallback = void (*)(KPlugin* plugin, int32_t index);  // one value changed

// The plug-in's 8-slot tag table of {tag, kind, object}: every lookup starts at slot 5 and
// visits the eight slots once, wrapping after slot 7. The editor enters itself here.
class KPluginTagTable
{
public:
    static constexpr int SlotCount = 8;
    static constexpr int FirstSlot = 5;
    static constexpr int32_t FreeTag = -1;
    static constexpr int32_t Borrowed = KOwnedObjectSlot::Referenced;

    struct Entry
    {
        int32_t tag = FreeTag;
        int32_t kind = 0;
        KObject* object = nullptr;
    };

    // The slot already holding the tag, else the first free one, gets {tag, kind, object}.
    // False (and nothing stored) when neither exists or the tag is the free tag.
    bool Attach(int32_t tag, KObject* object, int32_t kind = Borrowed);
    // The object under the tag, or null.
    KObject* Find(int32_t tag) const;
    // Frees the tag's slot (objects are never deleted here); false when the tag is absent.
    bool Remove(int32_t tag);
    int UsedCount() const;
    Entry& operator[](int slot) { return entries_[slot]; }
    const Entry& operator[](int slot) const { return entries_[slot]; }

private:
    int SlotOf(int32_t tag) const;
    Entry entries_[SlotCount];
};

class KPlugin : public KEventTarget, public KParameterEffect
{
public:
    // Operation codes of the effect interface.
    enum Operation : int32_t
    {
        OpSetHost = 0,
        OpDelete = 1,
        OpGetParameters = 2,
        OpAttached = 3,
        OpParameterChanged = 4,
        OpCreateEditor = 5,
        OpDestroyEditor = 6,
        OpGetEffect = 7,  // served by the interface function itself
        OpSaveSettings = 11,
        OpLoadSettings = 12,
        OpHook13 = 13,
        OpHook14 = 14,
        OpRandomize = 15,
        OpHook20 = 20,
    };
    // Requests of the effect to its host (through the host callback).
    enum HostRequest : int32_t
    {
        RequestHook0 = 0,
        RequestNotify1 = 1,
        RequestGroupLoaded = 2,  // sent after LoadParameterGroup
        RequestNotify3 = 3,      // carries slot 0
        RequestNotify7 = 7,
    };

    // [host set-up] Made by the interface function on operation 0.
    KPlugin();
    // [host set-up] Operation 1 (the effect deletes itself once no block is inside its lock).
    ~KPlugin() override;
    KPlugin(const KPlugin&) = delete;
    KPlugin& operator=(const KPlugin&) = delete;

    // ---- the virtual operations, in slot order
    // [any thread] Answers the operation's result; unknown operations answer -1. A missing
    // record reads as an empty one. Each operation runs on its caller's thread, as marked below.
    virtual intptr_t Dispatch(int32_t operation, KPluginCallArgs* args);
    // [host set-up] Operation 0: keeps both and answers the plug-in's own address, which the
    // host keeps as its plug-in.
    virtual intptr_t SetHost(void* hostObject, KPluginHostCallback callback);
    // [host set-up] Operation 3: the host has finished loading the plug-in.
    virtual void OnAttached() {}
    // [any thread & processing lock held] For every Float descriptor the committed value
    // becomes its current value (the shell calls it from InitProcessing).
    virtual void CommitParameters();
    // [any thread] Operation 4, and every parameter whose value was stored not silently.
    void ParameterChanged(int32_t /*index*/) override {}
    // [any thread] Rebuilds what the processing derives from the parameters: after a change,
    // a load, a randomisation, from InitProcessing, and before a block (ApplyPendingUpdate).
    virtual void UpdateProcessing() {}
    // [user-interface] Operation 5.
    virtual void CreateEditor(void* /*parent*/) {}
    // [user-interface] Operation 6.
    virtual void DestroyEditor(void* /*editor*/) {}
    // [any thread & settings lock held] Operation 11: every descriptor as one attribute, then
    // StorePluginSettings in store mode. Answers false.
    virtual bool SaveSettings(KXMLItem* element);
    // [any thread & settings lock held] Operation 12: every descriptor read back and clamped;
    // then, under the lock, StorePluginSettings in load mode; then SettingsLoaded,
    // UpdateProcessing, CommitParameters. Answers false.
    virtual bool LoadSettings(KXMLItem* element);
    // [any thread & settings lock held] The effect stores its own nodes here (both directions).
    virtual void StorePluginSettings(KXMLStorage& /*context*/) {}
    // [user-interface] Descriptors from first up to (not including) the next group descriptor
    // after it, under names stripped of leading and trailing digits so a band's group fits any
    // other band.
    virtual void SaveParameterGroup(int32_t first, KXMLItem* element);
    // [user-interface] The same range read back; then SettingsLoaded, UpdateProcessing,
    // CommitParameters and request 2 to the host.
    virtual void LoadParameterGroup(int32_t first, KXMLItem* element);
    // [any thread] After a load of settings or of a parameter group.
    virtual void SettingsLoaded() {}
    // [any thread] Operation 13.
    virtual void OnHook13() {}
    // [any thread] Operation 14.
    virtual intptr_t OnHook14(intptr_t /*argument*/) { return -1; }
    // [user-interface] Operation 15: every descriptor randomised (not forced); amount 1 also
    // randomises the sub-presets; then UpdateProcessing. Answers 0.
    virtual intptr_t Randomize(double amount);
    // [user-interface & settings, editor and processing locks held]
    virtual void RandomizeSubPresets();
    // [user-interface] The random preset of every descriptor that carries a preset manager.
    virtual void RandomizeParameterPresets();
    // [any thread] Operation 20.
    virtual intptr_t OnHook20(intptr_t /*first*/, intptr_t /*second*/) { return -1; }

    // ---- the parameters' view of the effect
    // [any thread] Marks the deferred full update (taken before the next block).
    void RequestFullUpdate() override { MarkPendingUpdate(); }
    // [any thread]
    KSynchronizer* GetParameterLock() override { return lockPointer; }
    // [host set-up] The parameter factory points it at the plug-in's processing lock.
    void SetParameterLock(KSynchronizer* lock) override { lockPointer = lock ? lock : &lock_; }

    // ---- descriptors: the array, then the further list while it is in use
    int32_t GetDescriptorCount() const;
    KParameterInfo* GetDescriptor(int32_t index);  // null outside
    // The attribute name of a descriptor: "parameter" + key (for a group: the key stripped
    // of leading and trailing blanks, control characters and digits).
    static KString AttributeName(const KParameterInfo& info, bool group);
    // One descriptor written into / read from the element by its type.
    static void SaveDescriptor(const KParameterInfo& info, KXMLItem& element, bool group);
    static void LoadDescriptor(KParameterInfo& info, const KXMLItem& element, bool group);

    // ---- the pending full update (kept apart from the parameter list's flag byte, which other
    // threads read without atomics)
    // [any thread]
    void MarkPendingUpdate();
    // [any thread]
    bool IsUpdatePending() const;
    // [any thread] Clears the mark and answers whether it was set.
    bool TakePendingUpdate();

    // [any thread] Sends a request to the host; -1 without a host callback.
    intptr_t CallHost(int32_t request, KPluginCallArgs* args = nullptr);

    // ---- the editor link (the parameter panel)
    // [any thread] A host's change of descriptor index's value: runs the value callback.
    void ParameterValueStored(int32_t index) override { NotifyValueChanged(index); }
    // [user-interface] Installs both callbacks (null clears), under the link lock.
    void SetChangeCallbacks(KPluginStatesCallback states, KPluginValueCallback value);
    // [any thread] Runs the installed callback under the link lock; nothing without one.
    void NotifyStatesChanged();
    void NotifyValueChanged(int32_t index);
    // [user-interface] editorOpen = 1 / 0, then Dispatch(OpCreateEditor / OpDestroyEditor) with
    // the user container in slot 0.
    void NotifyEditorAttached(KObject* userContainer);
    void NotifyEditorDetached(KObject* userContainer);
    // [any thread] Guards the callbacks and the "EdPt" tag entry against a panel going away on
    // the user-interface thread while another thread posts to it.
    KLock& GetEditorLinkLock() { return editorLinkLock_; }

    // The tag under which the parameter panel enters itself ("EdPt").
    static constexpr int32_t EditorTag =
        static_cast<int32_t>(static_cast<uint32_t>('E') | (static_cast<uint32_t>('d') << 8) |
                             (static_cast<uint32_t>('P') << 16) | (static_cast<uint32_t>('t') << 24));

    KPluginHostCallback hostCallback = nullptr;
    void* hostObject = nullptr;
    // Where the plug-in and derived classes lock: the plug-in's own lock until the parameter
    // factory points it at the plug-in object's processing lock.
    KSynchronizer* lockPointer;
    KParameterList parameters;
    KList<KPluginSubPreset> subPresets;
    KPluginTagTable tags;       // written only under the link lock
    KString name;               // the plug-in's name (the advanced window is name + "Advanced")
    int32_t parameterMode = 0;  // 0 trackers, 1 knobs, 2 value buttons
    std::atomic<uint8_t> editorOpen{0};

protected:
    // The range [first, end) of a parameter group starting at first.
    int32_t GroupEnd(int32_t first);

private:
    KLock lock_;
    std::atomic<bool> pendingUpdate_{false};
    KLock editorLinkLock_;
    KPluginStatesCallback statesCallback_ = nullptr;  // both under editorLinkLock_
    KPluginValueCallback valueCallback_ = nullptr;
};

// The audio effect: block size, rate, processing, latency and tail on top of KPlugin.
class KAudioEffectPlugin : public KPlugin
{
public:
    enum AudioOperation : int32_t
    {
        OpSetBlockSizeAndRate = 100,
        OpProcess = 101,
        OpGetProperty = 102,
        OpGetLatency = 103,
        OpSetOption = 104,
        OpGetTail = 105,
        OpProcessUpdate = 106,
        OpHook107 = 107,
    };

    KAudioEffectPlugin() = default;
    // [host set-up] Operation 1.
    ~KAudioEffectPlugin() override;

    // [any thread] Operations 100 to 107; every other goes to KPlugin::Dispatch.
    intptr_t Dispatch(int32_t operation, KPluginCallArgs* args) override;

    // ---- the added virtual operations, in slot order
    // [any thread & processing lock held] Operation 100; the shell calls it from
    // InitProcessing.
    virtual int32_t SetBlockSizeAndRate(int32_t blockSize, double sampleRate) = 0;
    // [any thread] Operation 107.
    virtual void OnHook107() {}
    // [audio & processing lock held] Operation 101: one (sub-)block.
    virtual void Process(float** inputs, float** outputs, int32_t sampleCount, intptr_t fourth) = 0;
    // [user-interface] Operation 106: idle-time work.
    virtual void ProcessUpdate() {}
    // [any thread] Operation 102.
    virtual int32_t GetProperty() { return 0; }
    // [any thread] Operation 103: samples at the processing rate.
    virtual int32_t GetLatency() { return 0; }
    // [any thread] Operation 105.
    virtual int32_t GetTail() { return 0; }
    // [any thread] Operation 104.
    virtual void SetOption(int32_t /*value*/) {}

    // [audio & processing lock held] When the pending-update mark is set: clears it and runs
    // UpdateProcessing. The product host calls it before each block; a change made meanwhile
    // marks it again.
    void ApplyPendingUpdate();
};
