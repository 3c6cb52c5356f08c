#pragma once
// A host's parent "window" in memory: hosts without a display (test hosts, renderers) hand the
// editor this record instead of a window id, and the editor hands each finished picture back
// through its callback. The layout is plain C with natural alignment, shared with such hosts.
//
// The offer, per interface:
// - VST3: the view answers kResultTrue to isPlatformTypeSupported(KHeadlessPlatformType) and is
//   attached with (record, KHeadlessPlatformType).
// - VST 2.4: the host announces the record with effVendorSpecific (index KHeadlessVendorIndex,
//   value 0, ptr record); an effect that answers 1 takes the ptr of the next effEditOpen that
//   equals it as the record instead of a window id.
// The record stays valid until removed / effEditClose returns.
//
// From version 2 on the record carries an input entry: the editor fills it in when it attaches
// (and clears it when it detaches), and the host hands pointer and key input through it in the
// editor's client coordinates. The input is queued and handled when the host next pumps the
// editor (effEditIdle, the run loop), as the window system's own input would be. A record of
// version 1 is still taken; it gets pictures only.
#include <cstdint>

inline constexpr const char* KHeadlessPlatformType = "KHeadlessParent";
inline constexpr int32_t KHeadlessParentMagic = 0x4B48646C;  // 'KHdl'
inline constexpr int32_t KHeadlessVendorIndex = KHeadlessParentMagic;
inline constexpr int32_t KHeadlessParentVersion = 2;
inline constexpr int32_t KHeadlessParentOldestVersion = 1;

struct KHeadlessParentRecord;
// pixels: 0xAARRGGBB words (blue, green, red, alpha in memory), top row first, strideBytes apart.
using KHeadlessPresentProc = void (*)(KHeadlessParentRecord* parent, const uint32_t* pixels, int32_t width,
                                      int32_t height, int32_t strideBytes);

struct KHeadlessParentRecord
{
    int32_t magic;    // KHeadlessParentMagic
    int32_t version;  // KHeadlessParentVersion
    void* host;       // the host's own pointer
    KHeadlessPresentProc present;
};
static_assert(sizeof(KHeadlessParentRecord) == 24);

// ---- version 2: input from the host

enum KHeadlessInputKind : int32_t
{
    KHeadlessMouseMove = 1,
    KHeadlessMouseDown = 2,
    KHeadlessMouseUp = 3,
    // value: the wheel delta, 120 a notch, positive away from the user.
    KHeadlessMouseWheel = 4,
    // value: a Windows virtual-key code.
    KHeadlessKeyDown = 5,
    KHeadlessKeyUp = 6,
    // value: one UTF-16 unit of typed text.
    KHeadlessCharacter = 7,
};

// Modifier bits of an input event.
enum KHeadlessModifier : int32_t
{
    KHeadlessShift = 1,
    KHeadlessControl = 2,
    KHeadlessAlt = 4,
};

struct KHeadlessInputEvent
{
    int32_t kind;  // KHeadlessInputKind
    int32_t x;     // client coordinates of the editor (pointer kinds)
    int32_t y;
    int32_t button;     // 0 left, 1 right, 2 middle (down and up)
    int32_t modifiers;  // KHeadlessModifier bits held
    int32_t value;      // wheel delta, key code or character
};
static_assert(sizeof(KHeadlessInputEvent) == 24);

// [user-interface] Queues one event for the editor; 1 when taken, 0 when refused (an unknown kind,
// a button outside 0..2, an editor that went).
using KHeadlessInputProc = int32_t (*)(void* context, const KHeadlessInputEvent* event);

// A record of version 2 or later: the common part, then the input entry. The host sets both entry
// fields to null; the editor fills them in while it is attached.
struct KHeadlessParentRecord2
{
    KHeadlessParentRecord base;
    KHeadlessInputProc input;
    void* inputContext;
};
static_assert(sizeof(KHeadlessParentRecord2) == 40);

// The record behind a host's pointer when it is one of a version this library takes with a
// callback; null for anything else.
inline KHeadlessParentRecord* KAsHeadlessParent(void* pointer)
{
    auto* record = static_cast<KHeadlessParentRecord*>(pointer);
    if (record == nullptr || record->magic != KHeadlessParentMagic || record->version < KHeadlessParentOldestVersion ||
        record->version > KHeadlessParentVersion || record->present == nullptr)
        return nullptr;
    return record;
}

// The input entry of a record that has one (version 2 or later); null for a version 1 record,
// whose memory ends before it.
inline KHeadlessParentRecord2* KHeadlessInputOf(KHeadlessParentRecord* record)
{
    if (record == nullptr || record->version < 2)
        return nullptr;
    return reinterpret_cast<KHeadlessParentRecord2*>(record);
}
